// The ZhuYin method (method 5): BoPoMoFo symbols typed on one of three
// keyboard layouts (0 Eten, 1 KuoChiao, 2 Veldor), collected in the key buffer
// as their GB2312 codes, and turned into characters through the PinYin
// dictionary. It shares the PinYin method's lists, levels, selection and
// association; it has two syllable levels (entry states candidates and words), no
// tolerance and no numerals, and pages with "<" and ">".
//
//   ZhuyinMethod zy{py};
//   zhuyin_install(ctx, zy);   // fills ctx.methods[5]
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/ime/ime_context.h"
#include "runtime/ime/pinyin_method.h"

namespace hx {

// The keys of the three layouts, 42 each: position i types symbol i.
inline constexpr std::string_view zhuyin_layouts =
    "bpmfdtnlvkhg7c,./j;'saorwexuiqzy890-=12345"
    "1qaz2wsxedcrfv5tgbyhn8ik,ujm9ol.0p;/-=6347"
    "bpmfdtnlgkhjqx,./rzcsaoewiuy[]67890-=12345";
inline constexpr int zhuyin_symbol_count = 42;
inline constexpr int zhuyin_initial_count = 21;  // symbols 0-20 are consonants
inline constexpr int zhuyin_tone_first = 37;     // symbols 37-41 are the tones 1-5
inline constexpr int zhuyin_max_symbol_bytes = 14;

// The 37 symbols ㄅ … ㄦ and the five tone marks, two bytes each.
extern const std::string_view zhuyin_symbols;

struct ZhuyinMethod final : MethodHandler {
    explicit ZhuyinMethod(PinyinMethod& p) : py(p) {}
    PinyinMethod& py;

    KeyResult key(ImeContext& ctx, uint16_t key) override;
    void selected(ImeContext& ctx, const Selection& selection) override;
    int reading(uint8_t first, uint8_t second, char* out, int size) const override;
};

// The symbol index (0-41) of a key in a layout, or -1.
int zhuyin_index(int layout, uint16_t key);

// One key: 0 when used, or the key for the field.
uint16_t zhuyin_key(ImeContext& ctx, ZhuyinMethod& zy, uint16_t key);

// Puts this method into ctx.methods[5].
void zhuyin_install(ImeContext& ctx, ZhuyinMethod& zy);

}  // namespace hx
