// tolerate.dic as read from disk.
#include <cstddef>
#include <cstdint>

#include "runtime/dict/tolerance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dict::TolerancePairs pairs;
    dict::load_tolerance_text(pairs, {data, size});
    // The counts come first because the loops below use them as array bounds.
    if (pairs.initial_count > dict::kTolerancePairMax ||
        pairs.final_count > dict::kTolerancePairMax) {
        __builtin_trap();
    }
    for (int i = 0; i < pairs.initial_count; ++i) {
        // Both sides of a pair are checked, and the limit itself is allowed: 26 passes, 27 traps.
        // Finals work alike with 37.
        if (pairs.initial_from[i] > 26 || pairs.initial_to[i] > 26) __builtin_trap();
    }
    for (int i = 0; i < pairs.final_count; ++i) {
        if (pairs.final_from[i] > 37 || pairs.final_to[i] > 37) __builtin_trap();
    }
    return 0;
}
