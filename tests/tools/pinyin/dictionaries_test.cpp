// The built korinpy.dic and korinlx.dic, read through the runtime's loaders.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "runtime/dict/assoc_dict.h"
#include "runtime/dict/byte_io.h"
#include "runtime/dict/pinyin_dict.h"
#include "runtime/dict/syllable_text.h"
#include "tools/common/gb_table.h"
#include "tools/common/word_list.h"

namespace {

// The built dictionaries are loaded from the program directory and checked through the same
// lookups the runtime uses. A file that can't be opened reads as empty, so the tests check the
// size or the loader's result before going on. The pinyin tests share a fixture that loads the
// dictionary afresh for each test, while the word tests load their own block. Both dictionaries
// store GB2312 characters with the high bit of their bytes free for other use, so the tests set it
// again before comparing.
std::vector<std::uint8_t> read_file(const std::string& name) {
    std::ifstream in(std::string(HX_PROGRAM_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Puts the file at the start of a zero-filled buffer of the full shared size and has the runtime
// take it from there. A fatal failure in SetUp keeps the test body from running.
class Korinpy : public ::testing::Test {
protected:
    void SetUp() override {
        file = read_file("korinpy.dic");
        ASSERT_FALSE(file.empty());
        buffer.assign(dict::kSharedBufferSize, 0);
        std::copy(file.begin(), file.end(), buffer.begin());
        d.buffer = buffer;
        ASSERT_EQ(dict::pinyin_take_loaded(d, static_cast<std::uint32_t>(file.size()), 0), 0);
    }
    std::vector<std::uint8_t> file, buffer;
    dict::PinyinDictionary d;
};

TEST_F(Korinpy, LeavesRoomForTheUser) { EXPECT_LE(file.size() + 1000, dict::kSharedBufferSize); }

TEST_F(Korinpy, IndexIsSortedAndEndsWithTheEndEntry) {
    // An entry is 4 bytes: a two-byte key, then a 16-bit start counted in characters. The loop
    // stops before the last entry because each step also reads the next one.
    const std::uint8_t* ix = d.index();
    for (std::uint32_t i = 0; i + 1 < d.entry_count; ++i) {
        const std::uint8_t* e = ix + 4 * i;
        const std::uint8_t* next = e + 4;
        ASSERT_GE(e[0], 0x80);
        ASSERT_LE(e[0], 0x9A);
        // Keys must rise strictly, so no key occurs twice. The step into the end entry skips this
        // check: with 5 entries, keys are compared for i = 0 to 2, and i = 3 checks only its own
        // range and the starts.
        if (i + 2 < d.entry_count) {
            ASSERT_TRUE(e[0] < next[0] || (e[0] == next[0] && e[1] < next[1])) << i;
        }
        ASSERT_LE(dict::load_u16(e + 2), dict::load_u16(next + 2));
    }
    // The end entry's key lies above the range of the real ones, and its start equals the total
    // number of characters.
    const std::uint8_t* end = ix + 4 * (d.entry_count - 1);
    EXPECT_GT(end[0], 0x9A);
    EXPECT_EQ(dict::load_u16(end + 2), d.char_count);
}

TEST_F(Korinpy, ListsEveryHanziAndTheSymbols) {
    std::set<std::uint16_t> listed;
    const std::uint8_t* chars = d.characters();
    for (std::uint32_t i = 0; i < d.char_count; ++i) {
        // Stored bytes 0x30 0x21 become 0xB0A1 once both high bits are set.
        listed.insert(
            static_cast<std::uint16_t>((chars[2 * i] | 0x80) << 8 | (chars[2 * i + 1] | 0x80)));
    }
    tools::GbTable gb;
    int hanzi = 0;
    // The range also runs over codes that are no character, such as those with a low byte under
    // 0xA1; the table gives 0 for them and they are skipped. The 6763 left are the 3755
    // first-level and 3008 second-level hanzi.
    for (unsigned code = 0xB0A1; code <= 0xF7FE; ++code) {
        if (gb.unicode_of(static_cast<std::uint16_t>(code)) == 0) continue;
        ++hanzi;
        EXPECT_TRUE(listed.count(static_cast<std::uint16_t>(code))) << std::hex << code;
    }
    EXPECT_EQ(hanzi, 6763);
    std::size_t n = 0;
    // The symbols are filed under the initial v, which begins no pinyin syllable. n counts bytes,
    // two to a character.
    const std::uint8_t* symbols = dict::find_initial_group(d, dict::kInitialV, 0, n);
    ASSERT_NE(symbols, nullptr);
    std::set<std::uint16_t> sym;
    for (std::size_t i = 0; i < n; i += 2)
        sym.insert(static_cast<std::uint16_t>((symbols[i] | 0x80) << 8 | (symbols[i + 1] | 0x80)));
    for (std::uint16_t want : {0xA1A3, 0xA3AC, 0xA1B6, 0xA1F9})
        EXPECT_TRUE(sym.count(want)) << std::hex << want;  // 。，《 →
}

// A syllable without a tone brings the characters of its tones together, so the order by use
// decides which comes first.
TEST_F(Korinpy, CommonCharacterComesFirstInTonelessLists) {
    struct Case {
        const char* syllable;
        const char* first;  // GB2312
    } cases[] = {{"de", "的"},    {"shi", "是"}, {"yi", "一"},  {"bu", "不"},    {"le", "了"},
                 {"zai", "在"},   {"ren", "人"}, {"you", "有"}, {"wo", "我"},    {"ta", "他"},
                 {"zhe", "这"},   {"ge", "个"},  {"men", "们"}, {"zhong", "中"}, {"lai", "来"},
                 {"shang", "上"}, {"da", "大"},  {"wei", "为"}, {"he", "和"},    {"guo", "国"}};
    for (const Case& c : cases) {
        int initial = 0, fin = 0;
        ASSERT_EQ(dict::parse_pinyin(std::string_view(c.syllable), initial, fin), 0) << c.syllable;
        std::size_t n = 0;
        const std::uint8_t* group = dict::find_initial_group(d, initial, fin, n);
        ASSERT_NE(group, nullptr) << c.syllable;
        std::vector<std::uint8_t> list(group, group + n);
        // The length handed over is capped at kSortCopyBytes, so in a longer group the expected
        // character must stand within that many bytes.
        auto sorted = dict::sort_by_use(d, list.data(),
                                        std::min<std::size_t>(n, dict::kSortCopyBytes), false);
        ASSERT_GE(sorted.size(), 2u);
        // The cast matters where char is signed: the first byte of 的, 0xB5, would otherwise
        // compare as a negative number. The list holds it as 0x35.
        EXPECT_EQ(sorted[0] | 0x80, static_cast<std::uint8_t>(c.first[0])) << c.syllable;
        EXPECT_EQ(sorted[1] | 0x80, static_cast<std::uint8_t>(c.first[1])) << c.syllable;
    }
}

// Here the tone is part of the key, so a reading filed under the wrong tone fails. Tone 5 is the
// neutral tone, as in le and zhe.
TEST_F(Korinpy, PolyphonesStandUnderTheirCommonReadings) {
    struct Case {
        const char* syllable;
        int tone;
        const char* character;
    } cases[] = {{"le", 5, "了"},    {"liao", 3, "了"},  {"hang", 2, "行"},  {"xing", 2, "行"},
                 {"zhong", 1, "中"}, {"zhong", 4, "中"}, {"chang", 2, "长"}, {"zhang", 3, "长"},
                 {"zhong", 4, "重"}, {"chong", 2, "重"}, {"zhe", 5, "着"},   {"zhao", 2, "着"}};
    for (const Case& c : cases) {
        int initial = 0, fin = 0;
        ASSERT_EQ(dict::parse_pinyin(std::string_view(c.syllable), initial, fin), 0);
        std::size_t n = 0;
        const std::uint8_t* chars =
            dict::find_syllable(d, initial, dict::final_tone_byte(fin, c.tone), n);
        bool found = false;
        // A missing syllable gives a null pointer, which skips the loop and leaves found false.
        // Steps of 2 keep a match from straddling two characters.
        for (std::size_t i = 0; chars && i < n; i += 2) {
            found = found || ((chars[i] | 0x80) == static_cast<std::uint8_t>(c.character[0]) &&
                              (chars[i + 1] | 0x80) == static_cast<std::uint8_t>(c.character[1]));
        }
        EXPECT_TRUE(found) << c.syllable << c.tone;
    }
}

TEST(Korinlx, StartTableRisesToTheDataLength) {
    auto file = read_file("korinlx.dic");
    ASSERT_GE(file.size(), dict::kAssocIndexSize);
    std::uint16_t prev = 0;
    // The 16-bit starts begin at byte 64 of the file. Equal neighbours are allowed; a start may
    // only not fall.
    for (std::uint32_t i = 0; i < dict::kAssocStartCount; ++i) {
        std::uint16_t s = 0;
        ASSERT_TRUE(dict::get_u16(file, 64 + 2 * i, s));
        ASSERT_GE(s, prev) << i;
        prev = s;
    }
    // Starts count pairs of bytes, so the last one doubled is the length of the data after the
    // index: a last start of 1000 would mean 2000 bytes.
    EXPECT_EQ(2u * prev, file.size() - dict::kAssocIndexSize);
    EXPECT_LE(2u * prev, dict::kAssocDataMax);

    std::vector<std::uint8_t> block(dict::kAssocBlockSize);
    dict::AssocDictionary a;
    a.block = block;
    ASSERT_EQ(dict::assoc_load_image(a, file), 0);
    // 中 has 中国 among its two-character words, which come first.
    std::size_t n = 0;
    // The words come without their first character, so 中国 is stored under 中 (D6 D0) as 国 alone: B9
    // FA with the high bits cleared, 39 7A.
    const std::uint8_t* words = dict::find_words(a, 0xD6, 0xD0, n);
    ASSERT_NE(words, nullptr);
    bool guo = false;
    std::size_t i = 0;
    // A first byte of 0x80 or above marks a longer word and ends the two-character ones.
    for (; i + 1 < n && words[i] < 0x80; i += 2)
        guo = guo || (words[i] == (0xB9 & 0x7F) && words[i + 1] == (0xFA & 0x7F));
    EXPECT_TRUE(guo);
    EXPECT_LT(i, n);  // longer words follow
}

TEST(Korinlx, LeavesOutTheBlockedWordsAndKeepsTheirInnocentNeighbours) {
    tools::GbTable gb;
    std::set<std::string> blocked =
        tools::read_word_set(gb, std::string(HX_SOURCE_DIR) + "/data/blocked_words.txt", 2);
    auto file = read_file("korinlx.dic");
    std::vector<std::uint8_t> block(dict::kAssocBlockSize);
    dict::AssocDictionary a;
    a.block = block;
    ASSERT_EQ(dict::assoc_load_image(a, file), 0);
    // Every word as GB2312 bytes, under its first character.
    auto words_of = [&](std::uint8_t first, std::uint8_t second) {
        std::set<std::string> out;
        std::size_t n = 0;
        const std::uint8_t* w = dict::find_words(a, first, second, n);
        for (std::size_t p = 0; w && p < n;) {
            std::string word{static_cast<char>(first | 0x80), static_cast<char>(second | 0x80)};
            std::size_t q = p + 2;
            // A longer word has the high bit only on its first stored byte and runs until the next
            // byte that has it. Under 中, B9 7A 48 4B is one word: q goes from 2 to 4 and the
            // result is 中国人. A two-character word after it would be swallowed, so the short ones
            // must come first.
            if (w[p] >= 0x80) {
                while (q < n && w[q] < 0x80) ++q;
            }
            for (std::size_t k = p; k < q && k < n; ++k) word += static_cast<char>(w[k] | 0x80);
            out.insert(word);
            p = q;
        }
        return out;
    };
    std::size_t words = 0;
    // 0xB0 to 0xD7 are the lead bytes of the first-level hanzi.
    for (int h = 0xB0; h <= 0xD7; ++h) {
        for (int l = 0xA1; l <= 0xFE; ++l) {
            for (const std::string& w :
                 words_of(static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(l))) {
                EXPECT_FALSE(blocked.count(w));
                ++words;
            }
        }
    }
    // Without this bound, a dictionary that yields no words would pass the loop above.
    EXPECT_GT(words, 10000u);
    struct Case {
        const char* first;  // GB2312
        const char* kept;
        const char* left_out;
    } cases[] = {{"我", "我们", "我操"}, {"人", "人才", "人渣"}, {"操", "操作", "操蛋"}};
    // Each kept word shares its first character with the one left out, so dropping a character's
    // whole list would fail too.
    for (const Case& c : cases) {
        std::set<std::string> w =
            words_of(static_cast<std::uint8_t>(c.first[0]), static_cast<std::uint8_t>(c.first[1]));
        EXPECT_TRUE(w.count(c.kept)) << c.kept;
        EXPECT_FALSE(w.count(c.left_out));
    }
}

}  // namespace
