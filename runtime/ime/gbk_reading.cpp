/*
 * Finds the syllables of one GBK character by searching the dictionary backwards: each initial and
 * final pair's character list is scanned for its two bytes. Each match is spelt, stripped of its
 * tone and appended to the caller's buffer, which stays zero-terminated throughout.
 */
#include "runtime/ime/gbk_reading.h"

#include <cstring>
#include <span>
#include <string_view>

#include "runtime/dict/gbk_pinyin.h"
#include "runtime/dict/syllable_text.h"

namespace hx {

int gbk_reading(const dict::GbkPinyin& gbk, uint8_t lead, uint8_t trail, bool zhuyin, char* out,
                int size) {
    if (out == nullptr || size < 1) return 0;
    out[0] = '\0';
    if (!gbk.available) return 0;
    size_t length = 0;
    for (int initial = 0; initial < dict::kInitialCount; ++initial) {
        for (int fin = 0; fin < dict::kFinalCount; ++fin) {
            const uint8_t key = dict::key_byte(initial);
            const std::span<const uint8_t> codes = dict::gbk_characters(gbk, key, fin);
            bool holds = false;
            // Stepping by two keeps the comparison on whole characters, so one's trail byte and
            // the next one's lead never match.
            for (size_t k = 0; k + 1 < codes.size() && !holds; k += 2)
                holds = codes[k] == lead && codes[k + 1] == trail;
            if (!holds) continue;
            // Spelt with the first tone, whose mark (a digit, or two bytes of
            // ZhuYin) stands just before the closing blank, and then without it.
            const dict::Spelling s = zhuyin
                                         ? dict::spell_zhuyin(key, dict::final_tone_byte(fin, 1))
                                         : dict::spell_pinyin(key, dict::final_tone_byte(fin, 1));
            const size_t mark = zhuyin ? 2 : 1;
            // Keeps the unsigned subtraction below from wrapping.
            if (s.length < mark + 1) continue;
            const std::string_view body = s.view().substr(0, s.length - mark - 1);
            // Counts the blank and the zero: "rong" needs size 6 in an empty buffer. A shorter
            // later spelling may still fit.
            if (length + body.size() + 1 >= static_cast<size_t>(size)) continue;
            std::memcpy(out + length, body.data(), body.size());
            length += body.size();
            out[length++] = ' ';
            out[length] = '\0';
        }
    }
    return static_cast<int>(length);
}

}  // namespace hx
