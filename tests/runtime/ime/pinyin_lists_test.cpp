// The PinYin method's list work on its own: syllable boundaries, moving a
// chosen entry forward, and the limits of the fixed word and tolerance areas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/dict/syllable_text.h"
#include "runtime/dict/word_facts.h"
#include "runtime/ime/pinyin_lists.h"

namespace {

TEST(PinyinLists, SyllableBoundary) {
    struct Case {
        const char* keys;  // the previous key and the new letter
        int position;
        bool begins;
    } cases[] = {
        {"gg", 5, true},  {"uu", 3, false},  // a doubled letter, but never u
        {"er", 1, false}, {"er", 3, true},   // er only where the e begins a syllable
        {"lv", 1, false}, {"nv", 1, false}, {"lv", 2, true},  {"gv", 1, true},  // v for u-umlaut
        {"na", 1, false}, {"gu", 5, false},                                     // vowels continue
        {"zh", 1, false}, {"ch", 1, false}, {"sh", 1, false}, {"gh", 4, true}, {"an", 2, false},
        {"vn", 2, false}, {"gn", 5, true},  {"ng", 4, false}, {"ag", 2, true}, {"ob", 3, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hx::begins_syllable(static_cast<uint8_t>(c.keys[0]),
                                      static_cast<uint8_t>(c.keys[1]), c.position),
                  c.begins)
            << c.keys << " at " << c.position;
    }
}

// The splits as text ("ke'neng"), in the order given; with `kept`, through
// the parses kept from the keys cut before.
std::vector<std::string> splits_of(const std::string& keys, hx::SplitParses* kept = nullptr) {
    std::array<hx::KeySplit, hx::pinyin_max_splits> out{};
    const size_t n =
        hx::key_splits({reinterpret_cast<const uint8_t*>(keys.data()), keys.size()}, out, kept);
    std::vector<std::string> texts;
    for (size_t i = 0; i < n; ++i) {
        std::string t;
        size_t cut = 0;
        for (size_t k = 0; k < keys.size(); ++k) {
            if (keys[k] == '\'') continue;
            if (cut < out[i].count && out[i].starts[cut] == k) {
                t += '\'';
                ++cut;
            }
            t += keys[k];
        }
        texts.push_back(t);
    }
    return texts;
}

TEST(PinyinLists, SplitsOfTypedKeys) {
    struct Case {
        const char* keys;
        std::vector<std::string> first;  // the splits that lead, in order
        const char* absent;              // a split never offered
    } cases[] = {
        {"keneng", {"ken'eng", "ke'neng"}, nullptr},
        {"xinan", {"xin'an", "xi'nan"}, "xina'n"},
        {"dier", {"di'er"}, nullptr},  // die'r cuts off an initial alone: later
        {"xi'an", {"xi'an"}, "xian"},  // a typed apostrophe always cuts
        {"zhongguoren", {"zhong'guo'ren"}, nullptr},
        {"lvxing", {"lv'xing"}, nullptr},
        {"sange", {"sang'e", "san'ge"}, nullptr},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> got = splits_of(c.keys);
        ASSERT_GE(got.size(), c.first.size()) << c.keys;
        EXPECT_EQ(std::vector<std::string>(
                      got.begin(), got.begin() + static_cast<std::ptrdiff_t>(c.first.size())),
                  c.first)
            << c.keys;
        if (c.absent) {
            EXPECT_EQ(std::find(got.begin(), got.end(), c.absent), got.end()) << c.keys;
        }
    }
    for (const char* none : {"", "'a", "ab1", "zhongguorenminxyz"}) {
        const std::vector<std::string> got = splits_of(none);
        EXPECT_TRUE(got.empty()) << none << " " << (got.empty() ? "" : got[0]);
    }
}

std::string stored(const char* gb) {
    std::string s = gb;
    for (char& c : s) c = static_cast<char>(static_cast<uint8_t>(c) & 0x7F);
    return s;
}
// A word entry: the first byte marked.
std::string word(const char* gb) {
    std::string s = stored(gb);
    s[0] = static_cast<char>(static_cast<uint8_t>(s[0]) | 0x80);
    return s;
}

TEST(PinyinLists, SplitsThroughKeptParsesAreTheSplitsOfTheKeysAlone) {
    // Keys as typing changes them: a key at a time, Backspace, an apostrophe,
    // a new entry that shares a beginning with the last, and one that does not.
    const std::vector<std::string> typed = {
        "x",     "xi",     "xin",   "xina",   "xinan",   "xina",        "xin",      "xin'",
        "xin'a", "xin'an", "zhong", "zhongg", "zhonggu", "zhongguoren", "zhongwen", "keneng",
        "kenen", "kenenq", "dier",  "die",    "lvxing",  "lv",          "sange",    "sang'e"};
    hx::SplitParses kept;
    for (const std::string& keys : typed)
        EXPECT_EQ(splits_of(keys, &kept), splits_of(keys)) << keys;
}

TEST(PinyinLists, ChosenEntryMovesToTheFrontOfItsPart) {
    // 啊 and 中 are level 1, 亍 (D8A1) and 丌 (D8A2) level 2, ，is a symbol.
    const std::string list = stored("中啊亍丌") + word("国人") + word("华人民");
    struct Case {
        size_t offset, length;
        std::string after;
    } cases[] = {
        {2, 2, stored("啊中亍丌") + word("国人") + word("华人民")},   // level 1: to the front
        {6, 2, stored("中啊丌亍") + word("国人") + word("华人民")},   // level 2: after level 1
        {12, 6, stored("中啊亍丌") + word("华人民") + word("国人")},  // a word: first word
        {0, 2, list},                                                 // already first
        {8, 4, list},
    };
    for (const Case& c : cases) {
        std::string s = list;
        auto* bytes = reinterpret_cast<uint8_t*>(s.data());
        EXPECT_EQ(hx::move_chosen_forward(bytes, s.size(), c.offset, c.length), c.after != list);
        EXPECT_EQ(s, c.after) << c.offset;
    }
    // Symbols keep their place.
    std::string symbols = stored("，。！");
    EXPECT_FALSE(hx::move_chosen_forward(reinterpret_cast<uint8_t*>(symbols.data()), 6, 4, 2));
    EXPECT_EQ(symbols, stored("，。！"));
}

TEST(PinyinLists, PairAreaStopsPastItsLimit) {
    // 300 characters, each continued by 中: 4 bytes a word, 1200 in all.
    std::vector<std::string> words;
    std::string base;
    for (int n = 0; n < 300; ++n) {
        const char first[3] = {static_cast<char>(0xB0 + n / 94), static_cast<char>(0xA1 + n % 94),
                               0};
        words.push_back(std::string(first) + "中");
        base += stored(first);
    }
    std::array<uint8_t, dict::kAssocHeaderSize> header{};
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(dict::build_association_dictionary(header, words, image, error)) << error;
    std::vector<uint8_t> block(dict::kAssocBlockSize);
    dict::AssocDictionary a;
    a.block = {block.data(), block.size()};
    ASSERT_EQ(dict::assoc_load_image(a, image), 0);

    hx::CharSet second;
    const std::string zhong = stored("中");
    second.add(static_cast<uint8_t>(zhong[0]), static_cast<uint8_t>(zhong[1]));
    std::array<uint8_t, hx::pinyin_pair_bytes> out{};
    const size_t n =
        hx::form_pairs(a, reinterpret_cast<const uint8_t*>(base.data()), base.size(), second, out);
    EXPECT_EQ(n, 992u);  // the last word began at 988, the first past 990 is refused
    for (size_t at = 0; at < n; at += 4) {
        EXPECT_GE(out[at], 0x80);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()) + at + 2, 2), zhong);
    }

    // Narrowing keeps whole words that are long enough for the asked character.
    const std::string three = word("中国人") + word("中国") + word("中华人民");
    hx::CharSet next;
    const std::string ren = stored("人");
    next.add(static_cast<uint8_t>(ren[0]), static_cast<uint8_t>(ren[1]));
    std::array<uint8_t, 64> narrowed{};
    const size_t m = hx::narrow_words(reinterpret_cast<const uint8_t*>(three.data()), three.size(),
                                      4, next, narrowed);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(narrowed.data()), m),
              word("中国人") + word("中华人民"));

    // With the words' readings, only a word read with the typed syllable
    // stays: 中华人民 is zhong hua ren min, so a third syllable typed ri
    // (人 in its list for the test's sake) leaves it out, ren keeps it.
    auto reading = [](std::initializer_list<std::pair<int, int>> syllables) {
        std::vector<uint8_t> r;
        for (auto [i, f] : syllables) {
            r.push_back(dict::key_byte(i));
            r.push_back(static_cast<uint8_t>(f));
        }
        return r;
    };
    std::vector<uint8_t> facts_image;
    ASSERT_TRUE(dict::build_word_facts(
        {{"中华人民", 50, {reading({{25, 20}, {11, 23}, {19, 7}, {15, 15}})}}}, facts_image, error))
        << error;
    dict::WordFacts facts;
    ASSERT_EQ(dict::word_facts_load(facts, facts_image), 0);
    for (const auto& [fin, kept] : {std::pair{7, true}, std::pair{9, false}}) {  // ren, ri
        const hx::TypedSyllable typed = hx::typed_syllable(dict::TolerancePairs{}, 19, fin, 0);
        const size_t k = hx::narrow_words(reinterpret_cast<const uint8_t*>(three.data()),
                                          three.size(), 4, next, narrowed, &facts, &typed);
        // 中国人 is unknown to these facts: it matches any reading.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(narrowed.data()), k),
                  word("中国人") + (kept ? word("中华人民") : std::string()))
            << fin;
    }
}

TEST(PinyinLists, ToleranceListIsCutAtItsSize) {
    // zhong holds 1200 characters, zong 10: with z to zh the list is zong's 10
    // and then zhong's, cut at 2000 bytes.
    std::string many, few;
    for (int n = 0; n < 1200; ++n) {
        many.push_back(static_cast<char>(0x30 + n / 94));
        many.push_back(static_cast<char>(0x21 + n % 94));
    }
    for (int n = 0; n < 10; ++n) few += stored("宗");
    std::vector<dict::PinyinEntry> entries = {
        {dict::key_byte(24), dict::final_tone_byte(20, 1), few},
        {dict::key_byte(25), dict::final_tone_byte(20, 1), many},
    };
    std::array<uint8_t, dict::kPinyinHeaderSize> header{};
    std::vector<uint16_t> counts(3755, 0);
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(dict::build_pinyin_dictionary(header, counts, entries, image, error)) << error;
    std::vector<uint8_t> buffer(dict::kSharedBufferSize);
    std::copy(image.begin(), image.end(), buffer.begin());
    dict::PinyinDictionary d;
    d.buffer = {buffer.data(), buffer.size()};
    ASSERT_EQ(dict::pinyin_take_loaded(d, static_cast<uint32_t>(image.size()), 0), 0);
    dict::TolerancePairs pairs;
    const std::string text = "z zh\n";
    dict::load_tolerance_text(pairs, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});

    std::array<uint8_t, hx::pinyin_tolerance_bytes> work{};
    const auto list = hx::gather_syllable(d, pairs, 24, 20, 1, work);
    ASSERT_EQ(list.size(), 2000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list.data()), 20), few);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list.data()) + 20, 1980),
              many.substr(0, 1980));
    // Without tolerance, the group itself.
    EXPECT_EQ(hx::gather_syllable(d, pairs, 24, 20, 0, work).size(), 20u);
}

}  // namespace
