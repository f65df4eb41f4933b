#include "runtime/ime/gbk_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/dict/gbk_pinyin.h"
#include "runtime/dict/syllable_text.h"

namespace hx {
namespace {

// A small hxpygbk.dic: 镕 (E946) under rong, 喆 (86B4) under zhe and under
// ji, and other GBK codes under ji, lu-umlaut and a.
dict::GbkPinyin small_file() {
    std::vector<dict::GbkSyllable> syllables = {
        {dict::key_byte(25), 5, "\x86\xB4"},          // zhe
        {dict::key_byte(12), 9, "\x81\x40\x86\xB4"},  // ji
        {dict::key_byte(19), 20, "\xE9\x46"},         // rong
        {dict::key_byte(14), 31, "\x81\x41"},         // lu-umlaut
        {dict::key_byte(0), 0, "\x81\x42"},           // a
    };
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(dict::build_gbk_pinyin(syllables, image, error)) << error;
    dict::GbkPinyin g;
    EXPECT_EQ(dict::gbk_pinyin_load(g, image), 0);
    return g;
}

TEST(GbkReading, EveryListThatHoldsTheCharacterInSyllableOrder) {
    const dict::GbkPinyin g = small_file();
    struct Case {
        uint8_t lead, trail;
        bool zhuyin;
        std::string shown;
    };
    const Case cases[] = {
        {0xE9, 0x46, false, "rong "},
        {0x86, 0xB4, false, "ji zhe "},
        {0x81, 0x41, false, "luu "},  // u-umlaut as GB2312 readings spell it
        {0x81, 0x42, false, "a "},
        {0x81, 0x43, false, ""},                          // in no list
        {0xE9, 0x46, true, "\xA8\xD6\xA8\xE8\xA8\xE5 "},  // ㄖㄨㄥ
    };
    for (const Case& c : cases) {
        char out[64];
        const int n = gbk_reading(g, c.lead, c.trail, c.zhuyin, out, sizeof out);
        EXPECT_EQ(std::string(out), c.shown) << std::hex << int{c.lead} << int{c.trail};
        EXPECT_EQ(n, static_cast<int>(c.shown.size()));
    }
}

TEST(GbkReading, ASpellingThatDoesNotFitIsLeftOutAndNoFileGivesNothing) {
    const dict::GbkPinyin g = small_file();
    char out[6];
    EXPECT_EQ(gbk_reading(g, 0x86, 0xB4, false, out, sizeof out), 3);
    EXPECT_EQ(std::string(out), "ji ");
    EXPECT_EQ(gbk_reading(dict::GbkPinyin{}, 0xE9, 0x46, false, out, sizeof out), 0);
    EXPECT_EQ(std::string(out), "");
    EXPECT_EQ(gbk_reading(g, 0xE9, 0x46, false, out, 0), 0);
}

}  // namespace
}  // namespace hx
