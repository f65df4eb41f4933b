// hxinput%c.dic as read from disk: open, every code and its keys.
#include <cstddef>
#include <cstdint>

#include "runtime/dict/table_dict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dict::CodeTable t;
    if (dict::table_open(t, {data, size}) != 0) return 0;
    // The answer is not used: the lookups below run whatever the header's multipliers are.
    dict::multipliers_valid(t.header);
    uint32_t sum = 0;
    for (int row = 0; row <= 95; ++row) {
        for (int column = 0; column <= 95; ++column) {
            const uint32_t code = dict::code_of(t, row, column);
            if (code) sum += dict::keys_of_code(t, code).length;
        }
    }
    // The largest 32-bit code is looked up directly, whether or not a cell of the table gave it.
    dict::keys_of_code(t, 0xFFFFFFFFu);
    return sum == 0xFFFFFFFF;
}
