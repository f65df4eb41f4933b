// hxpygbk.dic as read from disk: load, then the characters of every syllable,
// each of which must lie in the file and be a GBK code outside GB2312.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "runtime/dict/gbk_pinyin.h"
#include "runtime/dict/syllable_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dict::GbkPinyin g;
    if (dict::gbk_pinyin_load(g, {data, size}) != 0) return 0;
    size_t total = 0;
    for (int initial = 0; initial < dict::kInitialCount; ++initial) {
        for (int fin = -1; fin < dict::kFinalCount; ++fin) {
            const std::span<const uint8_t> codes =
                dict::gbk_characters(g, dict::key_byte(initial), fin);
            if (codes.size() % 2 != 0 ||
                (!codes.empty() && (codes.data() < g.image.data() ||
                                    codes.data() + codes.size() > g.image.data() + g.image.size())))
                std::abort();
            for (size_t k = 0; k < codes.size(); k += 2)
                if (codes[k] < 0x81 || (codes[k] >= 0xA1 && codes[k + 1] >= 0xA1)) std::abort();
            total += codes.size();
        }
    }
    return total == 0xFFFFFFFF;
}
