// SUPER.VGA lines: the table takes any bytes, line by line, within its capacity.
#include <cstdint>
#include <cstdlib>

#include "config/super_vga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cfg::ChipSetTable table;
    char line[cfg::chip_set_line_max + 1];
    size_t length = 0;
    // Runs one step past the data, so a last line without a newline is added too; empty input
    // gives one empty line.
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            line[length] = 0;
            table.add_line(line, length);
            (void)cfg::parse_chip_set_numbers(line, length);
            length = 0;
            continue;
        }
        // Bytes past chip_set_line_max are dropped, which keeps the last place in the buffer for
        // the closing zero.
        if (length < cfg::chip_set_line_max) line[length++] = static_cast<char>(data[i]);
    }
    if (table.count < 0 || table.count > cfg::chip_set_capacity) std::abort();
    return 0;
}
