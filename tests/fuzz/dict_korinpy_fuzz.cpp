// korinpy.dic as read from disk: load, every lookup, use counts, edits, save.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/dict/pinyin_dict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> buffer(dict::kSharedBufferSize, 0);
    // Only the copy is cut to the buffer; pinyin_take_loaded still gets the full size, so a file
    // longer than the buffer is offered with its real length.
    const size_t n = size < buffer.size() ? size : buffer.size();
    if (n) std::memcpy(buffer.data(), data, n);
    dict::PinyinDictionary d;
    d.buffer = buffer;
    if (dict::pinyin_take_loaded(d, static_cast<uint32_t>(size), 7) != 0) return 0;
    size_t len = 0;
    for (int initial = 0; initial <= 26; ++initial) {
        dict::find_initial_group(d, initial, -1, len);
        for (int fin = 0; fin < 38; fin += 7) dict::find_initial_group(d, initial, fin, len);
        for (int ft = 1; ft <= 190; ft += 13) {
            const uint8_t* chars = dict::find_syllable(d, initial, ft, len);
            // list_readings takes a two-byte character, so a shorter list has nothing to pass.
            if (chars && len >= 2) {
                char out[128];
                dict::list_readings(d, chars[0], chars[1], (ft & 1) != 0, out);
                // The lookup gives a read-only view, so sorting and counting work on a copy.
                std::vector<uint8_t> list(chars, chars + len);
                dict::sort_by_use(d, list.data(), list.size(), (ft & 2) != 0);
                dict::count_use(d, list.data(), list.size());
            }
        }
    }
    // Keys run from 80h to 9Ah: a byte of 30 leaves 3, so 83h. The tests on n keep short input
    // from being read at 64 and 65.
    const uint8_t key = n > 64 ? static_cast<uint8_t>(0x80 | (data[64] % 27)) : 0x80;
    const uint8_t ft = n > 65 ? data[65] : 1;
    dict::pinyin_add_character(d, key, ft, 0x30, 0x21);
    dict::pinyin_remove_character(d, key, ft, 0x30, 0x21);
    dict::pinyin_prepare_save(d, 3);
    return 0;
}
