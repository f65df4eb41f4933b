/*
 * Checks the conversion between GB2312 and Unicode and the stepping through UTF-8. The code tables
 * are tested in both directions first, then the conversion of whole card texts that rests on such
 * codes, then the reader that takes one character at a time. Bad input is never fatal in these
 * cases: it becomes U+FFFD, and the tests fix how many bytes each replacement stands for.
 */
#include "exchange/unicode.h"

#include <gtest/gtest.h>

#include "tests/support/utf8.h"

namespace exchange {
namespace {

using hxtest::u8s;

TEST(GbTables, EveryGb2312CodeGoesThereAndBack) {
    size_t characters = 0;
    // Tries all 94 x 94 = 8836 pairs. Those without a character give 0 and are skipped, so the
    // count below would reveal a hole in the table.
    for (int first = 0xA1; first <= 0xFE; ++first) {
        for (int second = 0xA1; second <= 0xFE; ++second) {
            const char32_t c = gb_to_unicode(static_cast<uint8_t>(first), static_cast<uint8_t>(second));
            if (c == 0) continue;
            ++characters;
            ASSERT_EQ(unicode_to_gb(c), (first << 8) | second) << std::hex << first << second;
        }
    }
    EXPECT_EQ(characters, 7445u);  // GB2312's 682 symbols and 6763 characters
}

// The older character is accepted on the way in only: 30FB gives A1A4, but A1A4 gives back 00B7.
TEST(GbTables, BothMappingsInUseReachTheSameCode) {
    struct Case {
        char32_t modern, older;
        uint16_t code;
    };
    const Case cases[] = {
        {0x00B7, 0x30FB, 0xA1A4},  // middle dot, katakana middle dot
        {0x2014, 0x2015, 0xA1AA},  // em dash, horizontal bar
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gb_to_unicode(static_cast<uint8_t>(c.code >> 8), static_cast<uint8_t>(c.code)), c.modern);
        EXPECT_EQ(unicode_to_gb(c.modern), c.code);
        EXPECT_EQ(unicode_to_gb(c.older), c.code);
    }
    EXPECT_EQ(unicode_to_gb(U'A'), 0);      // ASCII is the caller's
    EXPECT_EQ(unicode_to_gb(0x1F600), 0);   // no emoji in GB2312
    EXPECT_EQ(unicode_to_gb(U'\u93AE'), 0);  // 鎮: traditional, not GB2312
}

TEST(CardTextToUtf8, WritesBytesThatAreNoGb2312AsReplacements) {
    struct Case {
        const char* what;
        std::string gb;
        std::string utf8;
        size_t bad;
    };
    // An unassigned pair is replaced as one, while a high byte before ASCII is replaced alone and
    // the z after it survives. The literal is split before "b" because a hexadecimal escape would
    // otherwise swallow that letter.
    const Case cases[] = {
        {"ASCII and Chinese", "Zhang 张三", u8s(u8"Zhang 张三"), 0},
        {"a pair of row 10, which holds nothing", "a\xAA\xA1" "b", u8s(u8"a\uFFFDb"), 1},
        {"a high byte before ASCII", "\xB0z", u8s(u8"\uFFFDz"), 1},
        {"a high byte at the end", "z\xB0", u8s(u8"z\uFFFD"), 1},
        {"80h", "\x80", u8s(u8"\uFFFD"), 1},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a count that is never written fails.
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
        {"\xC0\xAF" "a", U"\uFFFD\uFFFDa"},   // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
        {"\xE5\xBC", U"\uFFFD\uFFFD"},          // cut short
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        std::u32string got;
        // next_utf8() moves the position itself, by at least one byte, or this loop would not end.
        // F4 90 80 80 lies above 10FFFF and gives four replacements, one for each byte.
        for (size_t at = 0; at < c.text.size();) got += next_utf8(c.text, at);
        EXPECT_EQ(got, c.characters);
        EXPECT_EQ(utf8_length(c.text), c.characters.size());
    }
}

}  // namespace
}  // namespace exchange
