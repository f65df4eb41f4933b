// korinlx.dic as read from disk: load, find every character's words, edit.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/dict/assoc_dict.h"

// An image that assoc_load_image refuses ends the run, so searching and editing start from a
// loaded dictionary.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> block(dict::kAssocBlockSize, 0);
    dict::AssocDictionary a;
    a.block = block;
    if (dict::assoc_load_image(a, {data, size}) != 0) return 0;
    size_t len = 0;
    uint32_t sum = 0;
    for (int hi = 0xB0; hi <= 0xD7; ++hi) {
        for (int lo = 0xA1; lo <= 0xFE; ++lo) {
            const uint8_t* p =
                dict::find_words(a, static_cast<uint8_t>(hi), static_cast<uint8_t>(lo), len);
            if (p) {
                // Adding up the bytes reads the full length find_words reports, so a range that
                // leaves its memory shows under a memory checker.
                for (size_t i = 0; i < len; ++i) sum += p[i];
            }
        }
    }
    const uint8_t pair[] = {0x30, 0x21};
    const uint8_t longer[] = {0xB0, 0x21, 0x30, 0x22};
    // The remainder 0 to 39 keeps hi within 0xB0 to 0xD7, the rows searched above: a first byte of
    // 41 gives 0xB1.
    const uint8_t hi = size > 0 ? static_cast<uint8_t>(0xB0 + data[0] % 40) : 0xB0;
    for (int direction : {1, -1, 1}) {
        dict::maintain_association_word(a, direction, hi, 0xA1, pair);
        dict::maintain_association_word(a, direction, hi, 0xA2, longer);
    }
    return sum == 0xFFFFFFFF;
}
