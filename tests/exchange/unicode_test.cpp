#include "exchange/unicode.h"

#include <gtest/gtest.h>

#include "tests/support/utf8.h"

namespace exchange {
namespace {

using hxtest::u8s;

TEST(GbkTables, EveryCodeWithACharacterGoesThereAndBack) {
    size_t gb2312 = 0, gbk = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char32_t c =
                gbk_to_unicode(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail));
            if (c == 0) continue;
            ++gbk;
            const bool in_gb2312 = lead >= 0xA1 && trail >= 0xA1;
            if (in_gb2312) ++gb2312;
            ASSERT_EQ(unicode_to_gbk(c), (lead << 8) | trail) << std::hex << lead << trail;
            // GB2312 alone: the same code, or none, or GB2312's own for the character.
            const uint16_t gb = unicode_to_gbk(c, gbk::Repertoire::gb2312);
            if (in_gb2312) ASSERT_EQ(gb, (lead << 8) | trail) << std::hex << lead << trail;
            else
                ASSERT_TRUE(gb == 0 || gbk::is_gb2312(static_cast<uint8_t>(gb >> 8),
                                                      static_cast<uint8_t>(gb)));
        }
    }
    // GB2312's 682 symbols and 6763 characters, and the few symbols GBK
    // added in the same rows; GBK's codes (the user-defined areas hold none).
    EXPECT_GE(gb2312, 7445u);
    EXPECT_LT(gb2312, 7500u);
    EXPECT_GT(gbk, 21800u);
    EXPECT_LT(gbk, 22000u);
}

TEST(GbkTables, MapTheNameCharactersAndBothMappingsInUse) {
    struct Case {
        char32_t c;
        uint16_t gbk, gb2312;  // its code in each repertoire, 0 for none
    };
    const Case cases[] = {
        {0x00B7, 0xA1A4, 0xA1A4},  // middle dot
        {0x30FB, 0xA1A4, 0xA1A4},  // katakana middle dot, GB2312's own mapping
        {0x2014, 0xA1AA, 0xA1AA},  // em dash
        {0x2015, 0xA844, 0xA1AA},  // horizontal bar: GBK's own code, GB2312's mapping
        {U'镕', 0xE946, 0},        // GBK beyond GB2312, trail byte 'F'
        {U'喆', 0x86B4, 0},       {U'堃', 0x88D2, 0},
        {U'鎮', 0xE682, 0},                        // a traditional form: GBK has it too
        {U'张', 0xD5C5, 0xD5C5},  {0x3403, 0, 0},  // extension A
        {0x20BB7, 0, 0},                           // 𠮷, extension B
        {0x1F600, 0, 0},          {U'A', 0, 0},    // ASCII is the caller's
        {0xE000, 0, 0},                            // a user-defined code is no character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unicode_to_gbk(c.c), c.gbk) << std::hex << static_cast<uint32_t>(c.c);
        EXPECT_EQ(unicode_to_gbk(c.c, gbk::Repertoire::gb2312), c.gb2312)
            << std::hex << static_cast<uint32_t>(c.c);
    }
    EXPECT_EQ(gbk_to_unicode(0xA1, 0xAA), 0x2014u);
    EXPECT_EQ(gbk_to_unicode(0xAA, 0xA1), 0u);  // user-defined
    EXPECT_EQ(gbk_to_unicode(0xE9, 0x7F), 0u);  // 7Fh is no trail byte
}

TEST(CardTextToUtf8, WalksGbkByCharacterAndWritesBytesThatAreNoTextAsReplacements) {
    struct Case {
        const char* what;
        std::string gb;
        std::string utf8;
        size_t bad;
    };
    const Case cases[] = {
        {"ASCII and Chinese", "Zhang 张三", u8s(u8"Zhang 张三"), 0},
        {"GBK with ASCII-looking trail bytes", "\xD6\xEC\xE9\x46\xBB\xF9 F", u8s(u8"朱镕基 F"), 0},
        {"a user-defined code, which holds nothing",
         "a\xAA\xA1"
         "b",
         u8s(u8"a\uFFFDb"), 1},
        {"a lead byte before a byte that cannot trail", "\xB0 z", u8s(u8"\uFFFD z"), 1},
        {"a lead byte before ASCII that can trail is one character", "\x81\x40", u8s(u8"丂"), 0},
        {"a high byte at the end", "z\xB0", u8s(u8"z\uFFFD"), 1},
        {"80h", "\x80", u8s(u8"\uFFFD"), 1},
    };
    for (const Case& c : cases) {
        size_t bad = 99;
        EXPECT_EQ(card_text_to_utf8(c.gb, &bad), c.utf8) << c.what;
        EXPECT_EQ(bad, c.bad) << c.what;
    }
}

TEST(NextUtf8, TakesWellFormedSequencesAndStepsOverOthersByOneByte) {
    struct Case {
        std::string text;
        std::u32string characters;
    };
    const Case cases[] = {
        {u8s(u8"a张😀"), U"a张😀"},
        {"\xC0\xAF"
         "a",
         U"\uFFFD\uFFFDa"},                       // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
        {"\xE5\xBC", U"\uFFFD\uFFFD"},            // cut short
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        std::u32string got;
        for (size_t at = 0; at < c.text.size();) got += next_utf8(c.text, at);
        EXPECT_EQ(got, c.characters);
        EXPECT_EQ(utf8_length(c.text), c.characters.size());
    }
}

}  // namespace
}  // namespace exchange
