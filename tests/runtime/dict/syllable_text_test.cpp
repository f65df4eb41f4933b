/*
 * Checks the conversions between typed pinyin or zhuyin text and the number pairs for initial and
 * final, and the spellings made from the packed key and final-tone bytes. Parsing and spelling
 * share one numbering, so a standard pinyin spelling must come back unchanged after both steps.
 * Several texts may parse to one pair, but a pair has one spelling, so the reverse does not hold
 * for the variants. The zhuyin tables are compared with literal symbols as well, because both
 * directions depend on their order.
 */
#include "runtime/dict/syllable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using dict::parse_pinyin;
using dict::parse_zhuyin;

// result is 0 for a complete syllable, 1 for an initial alone and -1 for text that is neither.
struct ParseCase {
    const char* text;
    int result;
    int initial;  // checked when result >= 0
    int fin;
};

// The same letter can mean different finals. After j, q, x and y a "u" is final 31, as in "ju",
// but after l it is 22, and 31 must be typed "luu" or "lv". "jv" is refused, as the v form is
// taken after l and n only.
TEST(ParsePinyin, SyllablesInitialsAndRefusals) {
    const ParseCase cases[] = {
        {"zhuang", 0, 25, 26}, {"zh", 1, 25, -1},      {"ch", 1, 7, -1},   {"c", 1, 6, -1},
        {"zhi", 0, 25, 9},     {"chi", 0, 7, 9},       {"shi", 0, 21, 9},  {"xiang", 0, 23, 12},
        {"lv", 0, 14, 31},     {"nv", 0, 16, 31},      {"lve", 0, 14, 33}, {"nve", 0, 16, 33},
        {"lvv", -1, 0, 0},     {"lvn", -1, 0, 0},      {"jv", -1, 0, 0},   {"gv", -1, 0, 0},
        {"luu", 0, 14, 31},    {"lue", 0, 14, 33},     {"nue", 0, 16, 33}, {"lu", 0, 14, 22},
        {"luan", 0, 14, 25},   {"ju", 0, 12, 31},      {"jue", 0, 12, 33}, {"juan", 0, 12, 32},
        {"jun", 0, 12, 34},    {"qu", 0, 18, 31},      {"xue", 0, 23, 33}, {"yu", 0, 2, 31},
        {"yue", 0, 2, 33},     {"yuan", 0, 2, 32},     {"yun", 0, 2, 34},  {"yi", 0, 2, 9},
        {"yin", 0, 2, 15},     {"ying", 0, 2, 16},     {"ya", 0, 2, 10},   {"yan", 0, 2, 11},
        {"yang", 0, 2, 12},    {"yao", 0, 2, 13},      {"ye", 0, 2, 14},   {"yong", 0, 2, 17},
        {"you", 0, 2, 18},     {"yo", 0, 2, 36},       {"wu", 0, 4, 22},   {"wa", 0, 4, 23},
        {"wai", 0, 4, 24},     {"wan", 0, 4, 25},      {"wang", 0, 4, 26}, {"wei", 0, 4, 27},
        {"wen", 0, 4, 28},     {"weng", 0, 4, 29},     {"wo", 0, 4, 30},   {"y", 1, 2, -1},
        {"w", 1, 4, -1},       {"o", 1, 3, -1},        {"a", 0, 0, 0},     {"e", 0, 1, 5},
        {"er", 0, 1, 35},      {"ai", 0, 0, 1},        {"ou", 0, 3, 21},   {"ang", 0, 0, 3},
        {"v", 0, 26, 0},       {"i", -1, 0, 0},        {"u", -1, 0, 0},    {"", -1, 0, 0},
        {"ng", -1, 0, 0},      {"zhongguo", -1, 0, 0}, {"Zh", -1, 0, 0},   {"1a", -1, 0, 0},
        {"mx", -1, 0, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        // -7 is no valid result, so an output the parser failed to set cannot pass for a right
        // one.
        int initial = -7, fin = -7;
        EXPECT_EQ(parse_pinyin(std::string_view(c.text), initial, fin), c.result);
        if (c.result >= 0) {
            EXPECT_EQ(initial, c.initial);
            EXPECT_EQ(fin, c.fin);
        }
    }
}

TEST(ParsePinyin, OverlongTextIsNoSyllable) {
    int initial = 0, fin = 0;
    EXPECT_EQ(parse_pinyin(std::string(40, 'a'), initial, fin), -1);
    // A refusal must also reset fin, which started at 0, a valid final.
    EXPECT_EQ(fin, -1);
}

// Every standard spelling parses to its code and spells back to itself.
TEST(SpellPinyin, StandardSpellingsRoundTrip) {
    // Only the spellings that spell_pinyin itself produces belong here. "lv" would fail, since it
    // parses to the same pair as "luu" and comes back as "luu".
    const char* texts[] = {
        "a",    "ai",   "an",   "ang",   "ao",    "e",      "ei",   "en",   "eng",  "er",   "ou",
        "yi",   "ya",   "yan",  "yang",  "yao",   "ye",     "yin",  "ying", "yo",   "yong", "you",
        "yu",   "yuan", "yue",  "yun",   "wu",    "wa",     "wai",  "wan",  "wang", "wei",  "wen",
        "weng", "wo",   "ba",   "bian",  "zhong", "zhuang", "chuo", "shui", "ri",   "ci",   "ju",
        "jue",  "juan", "jun",  "qu",    "que",   "xu",     "xuan", "xun",  "lu",   "luu",  "lue",
        "nue",  "nuu",  "lian", "niang", "gui",   "kun",    "hong", "diu",  "si",   "zi",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        int initial = -1, fin = -1;
        ASSERT_EQ(parse_pinyin(std::string_view(t), initial, fin), 0);
        for (int tone = 1; tone <= 5; ++tone) {
            const dict::Spelling s =
                dict::spell_pinyin(dict::key_byte(initial), dict::final_tone_byte(fin, tone));
            EXPECT_EQ(s.view(), std::string(t) + std::to_string(tone) + " ");
        }
    }
}

TEST(SpellPinyin, FormatsAndInvalidBytes) {
    struct Case {
        int initial, fin, tone;
        const char* text;
    } cases[] = {
        {2, 0, 1, "ya1 "},    // y with a final outside the listed ones
        {4, 5, 2, "we2 "},    // w likewise
        {26, 0, 3, "va3 "},   // the symbol pseudo-initial
        {12, 22, 4, "ju4 "},  // j with plain u stays u
        {14, 31, 3, "luu3 "}, {16, 33, 4, "nue4 "}, {25, 20, 5, "zhong5 "},
    };
    // "ju4" is made here from final 22, while parsing "ju" gives 31: two pairs can share a
    // spelling, and such a pair does not survive a round trip.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(
            dict::spell_pinyin(dict::key_byte(c.initial), dict::final_tone_byte(c.fin, c.tone))
                .view(),
            c.text);
    }
    // Valid initials are 0 to 26, and final-tone bytes run from 1 to 37 * 5 + 5 = 190. Anything
    // outside gives an empty spelling, not a neighbouring table entry.
    EXPECT_EQ(dict::spell_pinyin(0x80 + 27, 1).length, 0);  // no such initial
    EXPECT_EQ(dict::spell_pinyin(0x80, 0).length, 0);       // final-tone byte 0
    EXPECT_EQ(dict::spell_pinyin(0x80, 191).length, 0);     // final 38
    EXPECT_EQ(dict::spell_zhuyin(0xFF, 1).length, 0);
}

// The tables are byte escapes; they must be the bopomofo they claim to be.
TEST(Zhuyin, TablesMatchTheirSymbols) {
    // Two bytes for each of the 27 initials, so initial 25 is at bytes 50 and 51. The last one is
    // a tilde with a blank to keep that width.
    EXPECT_EQ(dict::kZhuyinInitials,
              std::string_view("ㄚㄝㄧㄛㄨㄅㄘㄔㄉㄈㄍㄏㄐㄎㄌㄇㄋㄆㄑㄖㄙㄕㄊㄒㄗㄓ~ "));
    const char* finals[] = {"ㄚ",   "ㄞ",   "ㄢ",   "ㄤ",   "ㄠ",   "ㄜ",   "ㄟ",   "ㄣ",
                            "ㄥ",   "ㄧ",   "ㄧㄚ", "ㄧㄢ", "ㄧㄤ", "ㄧㄠ", "ㄧㄝ", "ㄧㄣ",
                            "ㄧㄥ", "ㄩㄥ", "ㄧㄡ", "ㄛ",   "ㄨㄥ", "ㄡ",   "ㄨ",   "ㄨㄚ",
                            "ㄨㄞ", "ㄨㄢ", "ㄨㄤ", "ㄨㄟ", "ㄨㄣ", "ㄨㄥ", "ㄨㄛ", "ㄩ",
                            "ㄩㄢ", "ㄩㄝ", "ㄩㄣ", "ㄦ",   "ㄧㄛ", "ㄝ"};
    for (int i = 0; i < dict::kFinalCount; ++i) {
        EXPECT_EQ(dict::kZhuyinFinals[static_cast<size_t>(i)], std::string_view(finals[i])) << i;
    }
    // Five marks of two bytes, found at 2 * (tone - 1); the one-byte marks are padded with a
    // blank.
    EXPECT_EQ(dict::kZhuyinToneMarks, std::string_view("- / ˇ\\ \xA1\xA4"));
}

// Unlike "zh" in pinyin, a lone ㄓ comes with final 9, though the result is still 1. ㄨㄥ alone goes
// to initial 3 with final 20, not to initial 4, and the tilde of the initials table is refused as
// input.
TEST(ParseZhuyin, Cases) {
    const ParseCase cases[] = {
        {"ㄓ", 1, 25, 9},       {"ㄘ", 1, 6, 9},    {"ㄖ", 1, 19, 9},  {"ㄅ", 1, 5, -1},
        {"ㄓㄨㄥ", 0, 25, 20},  {"ㄨㄥ", 0, 3, 20}, {"ㄅㄚ", 0, 5, 0}, {"ㄋㄩㄝ", 0, 16, 33},
        {"ㄧㄢ", 0, 2, 11},     {"ㄨㄟ", 0, 4, 27}, {"ㄝ", 0, 1, 5},   {"ㄜ", 0, 1, 5},
        {"ㄦ", 0, 1, 35},       {"ㄟ", 0, 1, 6},    {"ㄚ", 0, 0, 0},   {"ㄠ", 0, 0, 4},
        {"ㄛ", 0, 3, 19},       {"ㄡ", 0, 3, 21},   {"ㄩ", 0, 2, 31},  {"ㄧㄛ", 0, 2, 36},
        {"ㄨㄛ", 0, 4, 30},     {"", -1, 0, 0},     {"x", -1, 0, 0},   {"ㄅㄅ", -1, 0, 0},
        {"ㄓㄨㄥㄥ", -1, 0, 0}, {"~ ", -1, 0, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        int initial = -7, fin = -7;
        EXPECT_EQ(parse_zhuyin(c.text, initial, fin), c.result);
        if (c.result >= 0) {
            EXPECT_EQ(initial, c.initial);
            EXPECT_EQ(fin, c.fin);
        } else {
            // A caller can rely on fin being -1 after a refusal, whatever it held before.
            EXPECT_EQ(fin, -1);
        }
    }
}

TEST(SpellZhuyin, InitialFinalToneMark) {
    struct Case {
        int initial, fin, tone;
        const char* text;
    } cases[] = {
        // The two-byte tone mark, then the blank.
        {25, 20, 1, "ㄓㄨㄥ-  "}, {2, 11, 2, "ㄧㄢ/  "},     {4, 27, 3, "ㄨㄟˇ "},
        {5, 0, 4, "ㄅㄚ\\  "},    {2, 31, 5, "ㄩ\xA1\xA4 "}, {26, 0, 1, "~ ㄚ-  "},
        {0, 1, 4, "ㄞ\\  "},
    };
    // For initials 0, 2 and 4 the final already contains the whole sound, so the initial is left
    // out: 2 with 11 gives ㄧㄢ, not ㄧㄧㄢ. Initial 26 does write its tilde.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(
            dict::spell_zhuyin(dict::key_byte(c.initial), dict::final_tone_byte(c.fin, c.tone))
                .view(),
            std::string_view(c.text));
    }
}

}  // namespace
