#include "runtime/dict/word_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/dict/syllable_text.h"

namespace {

// A reading of toneless syllables (initial index, final index) per character.
std::vector<uint8_t> reading(std::initializer_list<std::pair<int, int>> syllables) {
    std::vector<uint8_t> r;
    for (auto [initial, fin] : syllables) {
        r.push_back(dict::key_byte(initial));
        r.push_back(static_cast<uint8_t>(fin));
    }
    return r;
}

// 寄给 read ji gei; 给予 read gei yu and ji yu; 中 alone; 中国 and 中国人.
std::vector<uint8_t> image() {
    std::vector<dict::WordFactEntry> entries = {
        {"中国人", 90, {reading({{25, 20}, {10, 30}, {19, 7}})}},
        {"寄给", 40, {reading({{12, 9}, {10, 6}})}},
        {"给予", 60, {reading({{10, 6}, {2, 31}}), reading({{12, 9}, {2, 31}})}},
        {"中", 200, {}},
        {"中国", 150, {reading({{25, 20}, {10, 30}})}},
    };
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(dict::build_word_facts(entries, out, error)) << error;
    return out;
}

TEST(WordFacts, WordsAreFoundWithTheirWeightsAndReadings) {
    dict::WordFacts f;
    ASSERT_EQ(dict::word_facts_load(f, image()), 0);
    struct Case {
        const char* word;
        bool known;
        int weight;
    } cases[] = {{"中国", true, 150}, {"中国人", true, 90},  {"中", true, 200},
                 {"寄给", true, 40},  {"给予", true, 60},    {"中华", false, 0},
                 {"国", false, 0},    {"中国人民", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        std::string stored = c.word;
        for (char& ch : stored) ch = static_cast<char>(ch & 0x7F);
        stored[0] = static_cast<char>(stored[0] | 0x80);  // a word mark is no part of the word
        dict::WordFact w;
        ASSERT_EQ(dict::find_word_fact(f, reinterpret_cast<const uint8_t*>(stored.data()),
                                       stored.size(), w),
                  c.known);
        if (c.known) {
            EXPECT_EQ(w.weight, c.weight);
        }
    }
    dict::WordFact w;
    ASSERT_TRUE(dict::find_word_fact(f, reinterpret_cast<const uint8_t*>("寄给"), 4, w));
    EXPECT_TRUE(dict::word_reads(w, 1, dict::key_byte(10), 6));   // gei
    EXPECT_FALSE(dict::word_reads(w, 1, dict::key_byte(12), 9));  // not ji
    EXPECT_TRUE(dict::word_reads(w, 1, dict::key_byte(10), -1));  // an initial alone
    ASSERT_TRUE(dict::find_word_fact(f, reinterpret_cast<const uint8_t*>("给予"), 4, w));
    EXPECT_TRUE(dict::word_reads(w, 0, dict::key_byte(12), 9));  // both readings
    EXPECT_TRUE(dict::word_reads(w, 0, dict::key_byte(10), 6));
}

TEST(WordFacts, DamagedFilesAreRefused) {
    const std::vector<uint8_t> good = image();
    dict::WordFacts f;
    // Cut anywhere, the file is no file.
    for (size_t n = 0; n < good.size(); ++n) {
        EXPECT_EQ(dict::word_facts_load(f, std::span<const uint8_t>(good.data(), n)), -1) << n;
        EXPECT_FALSE(f.available);
    }
    struct Damage {
        size_t offset;
        uint8_t value;
    } damages[] = {
        {0, 'X'},    // magic
        {8, 0xFF},   // more records than the bytes hold
        {12, 9},     // a word of nine characters
        {12, 0},     // of none
        {14, 5},     // five readings
        {15, 0x41},  // a character outside GB2312
        {19, 0x10},  // a key byte below 80h
        {20, 38},    // a final past the last
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> bad = good;
        bad[d.offset] = d.value;
        EXPECT_EQ(dict::word_facts_load(f, bad), -1) << d.offset;
    }
    // Records out of order: a search could miss, so the file is refused.
    std::vector<dict::WordFactEntry> two = {{"中国", 1, {}}, {"中", 1, {}}};
    std::vector<uint8_t> ordered;
    std::string error;
    ASSERT_TRUE(dict::build_word_facts(two, ordered, error));
    std::vector<uint8_t> swapped(ordered.begin(), ordered.begin() + 12);
    swapped.insert(swapped.end(), ordered.begin() + 17, ordered.end());  // 中国 first
    swapped.insert(swapped.end(), ordered.begin() + 12, ordered.begin() + 17);
    EXPECT_EQ(dict::word_facts_load(f, swapped), -1);
    EXPECT_EQ(dict::word_facts_load(f, ordered), 0);
}

TEST(WordFacts, WeightClassesDoubleEveryTwelveSteps) {
    EXPECT_EQ(dict::weight_class(0), 0);
    EXPECT_EQ(dict::weight_class(1), 12);
    EXPECT_EQ(dict::weight_class(1e300), 255);
    EXPECT_EQ(dict::weight_class(4095) - dict::weight_class(1023), 24);
}

}  // namespace
