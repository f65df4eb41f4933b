// ZhuYin on its three layouts: symbols in the key buffer, tones, the limit of
// seven symbols, keys that are no layout key, paging with "<" and ">", the
// second syllable and the readings of ALT+Z.
#include <gtest/gtest.h>

#include "methods_fixture.h"

namespace hxtest {
namespace {

std::string symbols(std::initializer_list<int> indexes) {
    std::string s;
    for (int i : indexes)
        s += std::string(hx::zhuyin_symbols.substr(static_cast<size_t>(2 * i), 2));
    return s;
}

TEST(Zhuyin, LayoutsAndSymbolText) {
    // ㄅ, ㄓ, ㄦ and the neutral tone in each layout.
    struct Case {
        int layout;
        char b, zh, er, neutral;
    } cases[] = {{0, 'b', ',', '=', '5'}, {1, '1', '5', '-', '7'}, {2, 'b', ',', '=', '5'}};
    for (const Case& c : cases) {
        EXPECT_EQ(hx::zhuyin_index(c.layout, static_cast<uint8_t>(c.b)), 0);
        EXPECT_EQ(hx::zhuyin_index(c.layout, static_cast<uint8_t>(c.zh)), 14);
        EXPECT_EQ(hx::zhuyin_index(c.layout, static_cast<uint8_t>(c.er)), 36);
        EXPECT_EQ(hx::zhuyin_index(c.layout, static_cast<uint8_t>(c.neutral)), 41);
    }
    EXPECT_EQ(hx::zhuyin_index(0, '6'), -1);
    EXPECT_EQ(hx::zhuyin_index(1, '='), 37);
    EXPECT_EQ(symbols({0, 36}), gb("ㄅㄦ"));
    EXPECT_EQ(symbols({39, 41}), bytes({0xA1, 0xA6, 0xA1, 0xA4}));
}

TEST(Zhuyin, KeysByLayout) {
    struct Case {
        uint8_t layout;
        const char* keys;
        std::string field;
        int beeps;
        Words shown;
    } cases[] = {
        {'E', "5", "5", 0, {}},       // a tone with no entry is text
        {'E', "ma5", "", 0, {"吗"}},  // ...and the neutral tone after a syllable
        {'E', ",x-1", "", 0, {"中", "钟", "终"}},
        {'E', "6", "", 1, {}},        // no layout key
        {'K', "a8=", "", 0, {"妈"}},  // KuoChiao: ㄇ ㄚ, tone 1 is "="
        {'K', "a87", "", 0, {"吗"}},
        {'K', "1", "", 0, {}},  // ㄅ: no b syllable here
        {'N', ",u-1", "", 0, {"中", "钟", "终"}},
        {'E', "ma6", "", 1, {"妈", "麻", "马", "吗"}},  // beeps, the list stays
    };
    for (const Case& c : cases) {
        MethodsRig r;
        r.settings.no_auto_lianxiang = 1;
        r.switch_to(5, c.layout);
        r.take_tones();
        r.keys(c.keys);
        EXPECT_EQ(r.field(), c.field) << c.keys;
        EXPECT_EQ(r.take_tones(), c.beeps) << c.keys;
        if (!c.shown.empty()) {
            EXPECT_EQ(r.shown(), c.shown) << c.keys;
        }
    }
    MethodsRig k;
    k.switch_to(5, 'K');
    k.keys("1");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(k.ime.key_buffer.data())), gb("ㄅ"));
    // The layout letter stands at column 4, the symbols from column 6.
    EXPECT_EQ(k.bar_at(0).substr(0, 11), utf8(u8"注音K ㄅ"));
}

TEST(Zhuyin, TheEighthSymbolBeeps) {
    MethodsRig r;
    r.switch_to(5, 'E');
    r.take_tones();
    r.keys("bpmfdtn");
    EXPECT_EQ(r.ime.key_count, 14);
    EXPECT_EQ(r.take_tones(), 0);
    r.keys("l");
    EXPECT_EQ(r.ime.key_count, 14);
    EXPECT_EQ(r.take_tones(), 1);
    r.keys("\b");
    EXPECT_EQ(r.ime.key_count, 12);
}

TEST(Zhuyin, AngleBracketsPageInEveryLayout) {
    // ㄓ alone lists every zh syllable: twelve characters, two pages.
    for (const char* layout_zh : {"E,", "K5", "N,"}) {
        MethodsRig r;
        r.switch_to(5, static_cast<uint8_t>(layout_zh[0]));
        r.keys(layout_zh + 1);
        ASSERT_EQ(r.shown().size(), 12u) << layout_zh;
        r.keys(">");
        EXPECT_EQ(r.ime.page_first, 22) << layout_zh;
        r.keys("<");
        EXPECT_EQ(r.ime.page_first, 0) << layout_zh;
        EXPECT_EQ(r.field(), "") << layout_zh;
    }
}

TEST(Zhuyin, SelectionSecondSyllableAndBackspace) {
    MethodsRig r;
    r.settings.no_auto_lianxiang = 1;
    r.switch_to(5, 'E');
    r.keys(",x-");  // ㄓㄨㄥ
    EXPECT_EQ(r.state(), 3);
    r.keys("vxo");  // ㄍ begins the second syllable: ㄍㄨㄛ
    EXPECT_EQ(r.state(), 4);
    EXPECT_EQ(r.shown(), (Words{"中国", "中国人"}));
    r.keys("\b\b\b");
    EXPECT_EQ(r.state(), 3);
    EXPECT_EQ(r.shown().front(), gb("中"));
    r.keys(" ");
    EXPECT_EQ(r.field(), gb("中"));
    // After a selection Backspace is the field's.
    r.keys("\b");
    EXPECT_EQ(r.field(), "");
}

TEST(Zhuyin, ReadingsAreZhuyin) {
    MethodsRig r;
    r.switch_to(5, 'E');
    char out[64] = {0};
    const int n = r.ctx.methods[5]->reading(0xB9, 0xFA, out, sizeof out);  // 国
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)),
              gb("ㄍㄨㄛ/  "));  // the tone mark and a blank
}

}  // namespace
}  // namespace hxtest
