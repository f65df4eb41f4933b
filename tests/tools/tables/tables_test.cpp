// The built table methods, read through the runtime's table code.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "runtime/dict/table_dict.h"
#include "tools/common/gb_table.h"
#include "tools/common/word_list.h"

namespace {

// A file that cannot be opened gives an empty vector, not an error, so callers have to notice it
// through their own size or open checks. Binary mode keeps the table bytes unchanged on every
// platform.
std::vector<std::uint8_t> read_file(const std::string& name) {
    std::ifstream in(std::string(HX_PROGRAM_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Tables, EveryTableOpensAndKeepsTheMultiplierRule) {
    struct Case {
        char letter;
        const char* name;  // GB2312
        dict::KeyKind kind;
    } cases[] = {
        {'B', "五笔", dict::KeyKind::letters},        {'C', "仓颉", dict::KeyKind::letters},
        {'D', "电报", dict::KeyKind::digits},         {'S', "四角", dict::KeyKind::digits},
        {'I', "粤语", dict::KeyKind::letters_digits}, {'F', "全拼", dict::KeyKind::letters}};
    for (const Case& c : cases) {
        auto bytes = read_file(std::string("hxinput") + c.letter + ".dic");
        ASSERT_LE(bytes.size(), dict::kTableMaxBytes) << c.letter;
        dict::CodeTable t;
        // The header checks below mean nothing unless the table opened, so this one asserts. A
        // failure here ends the whole test, and the remaining letters go unchecked.
        ASSERT_EQ(dict::table_open(t, bytes), 0) << c.letter;
        EXPECT_TRUE(dict::multipliers_valid(t.header)) << c.letter;
        // Two GB2312 characters take four bytes, so the comparison stops at the terminating zero
        // in the fifth. A header name that merely starts with the expected one therefore fails.
        EXPECT_EQ(std::strncmp(t.header.name.data(), c.name, 6), 0) << c.letter;
        EXPECT_EQ(t.header.key_kind, static_cast<std::uint8_t>(c.kind)) << c.letter;
        // Rows 16 to 87 are the Chinese character rows of GB2312, lead bytes B0h to F7h less A0h.
        EXPECT_EQ(t.header.first_row, 16) << c.letter;
        EXPECT_EQ(t.header.last_row, 87) << c.letter;
    }
    dict::CodeTable wubi;
    auto b = read_file("hxinputB.dic");
    ASSERT_EQ(dict::table_open(wubi, b), 0);
    EXPECT_EQ(wubi.header.selection_mode, 2);  // short codes from the phrase file
    EXPECT_EQ(wubi.header.max_length, 4);
}

TEST(Tables, KnownCodesRoundTrip) {
    tools::GbTable gb;
    struct Case {
        char letter;
        char32_t character;
        const char* keys;
    } cases[] = {{'B', U'中', "khk"},   {'B', U'的', "rqyy"},  {'C', U'日', "a"},
                 {'C', U'中', "l"},     {'D', U'中', "0022"},  {'S', U'中', "50006"},
                 {'I', U'中', "zung1"}, {'F', U'中', "zhong"}, {'F', U'绿', "lv"}};
    for (const Case& c : cases) {
        auto bytes = read_file(std::string("hxinput") + c.letter + ".dic");
        dict::CodeTable t;
        ASSERT_EQ(dict::table_open(t, bytes), 0);
        std::uint16_t code = gb.gb_of(c.character);
        // Row and cell are the two GB bytes less A0h: 中 is D6D0h, which gives row 54, cell 48.
        std::uint32_t value = dict::code_of(t, (code >> 8) - 0xA0, (code & 0xFF) - 0xA0);
        // The value stored for the character must equal the typed keys encoded with this table's
        // own header; the next check turns the value back into keys, so both directions are
        // covered.
        EXPECT_EQ(value, dict::code_value(t.header, c.keys)) << c.letter << " " << c.keys;
        EXPECT_EQ(dict::keys_of_code(t, value).view(), c.keys) << c.letter;
    }
}

TEST(Tables, WubiPhrasesAreFoundInTheirBuckets) {
    auto file = read_file("hxcizuB.dic");
    ASSERT_GT(file.size(), dict::kBucketTableBytes);
    dict::SpanPhraseSource src(file);
    std::array<std::uint8_t, dict::kBucketScratchBytes> scratch{};
    std::array<std::uint8_t, 2000> out{};
    struct Case {
        const char* keys;
        const char* word;  // GB2312
    } cases[] = {{"khlg", "中国"},
                 {"wwna", "人民"},
                 {"trwu", "我们"},
                 // one-, two- and three-key short codes
                 {"q", "我"},
                 {"g", "一"},
                 {"r", "的"},
                 {"k", "中"},
                 {"kh", "中"},
                 {"tg", "生"},
                 {"trn", "我"}};
    for (const Case& c : cases) {
        std::size_t n = dict::find_phrases(src, c.keys, scratch, out);
        // The result is a length in bytes, and out is reused for each case, so only its first n
        // bytes belong to this lookup. With nothing found the string is empty and the check below
        // fails.
        std::string words(reinterpret_cast<const char*>(out.data()), n);
        EXPECT_EQ(words.find(c.word), 0u) << c.keys;  // the first offered
    }
    EXPECT_EQ(dict::find_phrases(src, "khlgq", scratch, out), 0u);  // no prefix matching
    // A character's own table code is not repeated as a phrase.
    EXPECT_EQ(dict::find_phrases(src, "khk", scratch, out), 0u);
}

TEST(Tables, WubiPhrasesLeaveOutTheBlockedWords) {
    tools::GbTable gb;
    std::set<std::string> blocked =
        tools::read_word_set(gb, std::string(HX_SOURCE_DIR) + "/data/blocked_words.txt", 2);
    // An empty or wrongly encoded set would let every check below pass, so one known entry is
    // required first.
    ASSERT_TRUE(blocked.count("我操"));
    auto file = read_file("hxcizuB.dic");
    dict::SpanPhraseSource src(file);
    std::array<std::uint8_t, dict::kBucketScratchBytes> scratch{};
    std::size_t words = 0;
    for (std::size_t b = 0; b < dict::kBucketCount; ++b) {
        const std::size_t n = dict::read_phrase_bucket(src, b, scratch);
        // Each record is ASCII keys, then a word in bytes of 80h and above, then a zero. For khlg
        // and 中国 starting at p = 0, q stops at 4, e at 8, and the next record starts at 9.
        for (std::size_t p = 0; p < n;) {
            std::size_t q = p;
            while (q < n && scratch[q] < 0x80) ++q;  // the keys
            std::size_t e = q;
            while (e < n && scratch[e] != 0) ++e;
            std::string w(reinterpret_cast<const char*>(scratch.data() + q), e - q);
            EXPECT_FALSE(blocked.count(w)) << b;
            ++words;
            p = e + 1;
        }
    }
    // Guards against a walk that found few or no records and so proved nothing. Records are
    // counted, so a word filed under two codes counts twice.
    EXPECT_GT(words, 10000u);
}

}  // namespace
