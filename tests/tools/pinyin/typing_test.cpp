// The PinYin method over the built dictionaries (korinpy.dic, korinlx.dic,
// hxwords.dic), keys typed as a typist types them: what the bar offers for
// words, later syllables, splits, context and u-umlaut.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "../../runtime/ime/pinyin_fixture.h"
#include "platform/encoding.h"

namespace hxtest {
namespace {

std::vector<uint8_t> read_program_file(const std::string& name) {
    std::ifstream in(std::string(HX_PROGRAM_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The PinYin rig with the shipped dictionaries in place of the small ones.
struct BuiltRig : PinyinRig {
    BuiltRig() {
        const std::vector<uint8_t> pinyin = read_program_file("korinpy.dic");
        const std::vector<uint8_t> lx = read_program_file("korinlx.dic");
        const std::vector<uint8_t> words = read_program_file("hxwords.dic");
        std::fill(pinyin_buffer.begin(), pinyin_buffer.end(), 0);
        std::copy(pinyin.begin(), pinyin.end(), pinyin_buffer.begin());
        EXPECT_EQ(dict::pinyin_take_loaded(dicts.pinyin, static_cast<uint32_t>(pinyin.size()), 0), 0);
        EXPECT_EQ(dict::assoc_load_image(dicts.assoc, lx), 0);
        EXPECT_EQ(dict::word_facts_load(dicts.words, words), 0);
    }
    // A fresh entry: whatever is on the bar is cancelled.
    void fresh() {
        if (state() != 0) keys("/");
        while (ime.key_count > 0 && state() == 0) keys("\b");  // keys left with no list
        if (state() != 0) keys("/");
    }
    bool offers(const std::string& gb_word) const {
        const Words w = shown();
        return std::find(w.begin(), w.end(), gb_word) != w.end();
    }
    size_t place(const std::string& gb_word) const {
        const Words w = shown();
        return static_cast<size_t>(std::find(w.begin(), w.end(), gb_word) - w.begin());
    }
};

TEST(Typing, AnAssociationNeverHidesTheSyllablesOwnCharacters) {
    // Picked 不, then typed: the syllable's characters are all there, and the
    // words that continue 不 with them come first.
    BuiltRig r;
    r.keys("bu ");
    ASSERT_EQ(r.field(), gb("不"));
    ASSERT_EQ(r.state(), 2);
    r.keys("yao");
    EXPECT_EQ(r.shown().front(), gb("要"));
    for (const char* c : {"要", "药", "摇", "腰"}) EXPECT_TRUE(r.offers(gb(c))) << c;
    r.fresh();
    r.keys("bu'yao");
    EXPECT_EQ(r.shown().front(), gb("不要"));
    r.fresh();
    r.keys("quan ");
    ASSERT_EQ(r.field(), gb("不全"));
    r.keys("gong");
    for (const char* c : {"工", "公", "功"}) EXPECT_TRUE(r.offers(gb(c))) << c;
}

TEST(Typing, AWordContinuationJoinsTheListAndLeavingTheEntryEndsIt) {
    // 中's list holds 国 心 and the word 华人民 (no 华 alone): after 中,
    // hua offers 华人民 and then every character of hua.
    PinyinRig r;
    std::array<uint8_t, dict::kAssocHeaderSize> header{};
    std::vector<uint8_t> image;
    std::string error;
    const std::vector<std::string> words = {"中国", "中心", "中华人民"};
    ASSERT_TRUE(dict::build_association_dictionary(header, words, image, error)) << error;
    ASSERT_EQ(dict::assoc_load_image(r.dicts.assoc, image), 0);
    const Words plain_hua = [] {
        PinyinRig p;
        p.keys("hua");
        return p.shown();
    }();
    ASSERT_EQ(plain_hua.size(), 5u);

    r.keys("zhong ");
    ASSERT_EQ(r.state(), 2);
    r.keys("hua");
    Words joined = {gb("华人民")};
    joined.insert(joined.end(), plain_hua.begin(), plain_hua.end());
    EXPECT_EQ(r.shown(), joined);
    // Esc (the slash), Backspace to nothing, a pick: the next entry is plain.
    r.keys("/hua");
    EXPECT_EQ(r.shown(), plain_hua);
    r.keys("/zhong hu\b\bhua");
    EXPECT_EQ(r.shown(), plain_hua);
    r.keys("/zhong 1hua");  // 1 picks 国 from the association list
    EXPECT_EQ(r.shown(), plain_hua);
}

TEST(Typing, ContextNeverPutsAWordAheadOfAFarCommonerCharacter) {
    struct Case {
        const char* picked;  // keys that put the character into the field
        const char* keys;
        const char* first;
    } cases[] = {{"bu ", "shi", "是"}, {"de ", "shi", "是"}, {"bu ", "yao", "要"}, {"wo ", "men", "们"}};
    for (const Case& c : cases) {
        BuiltRig r;
        r.keys(c.picked);
        r.keys(c.keys);
        EXPECT_EQ(r.shown().front(), gb(c.first)) << c.picked << c.keys;
    }
}

TEST(Typing, WordsOfTheIssuesFaults) {
    constexpr size_t page = 11;
    struct Case {
        const char* keys;
        const char* word;   // offered: first, or on the first page
        bool first;
        const char* after;  // a word that must come after it, or not at all
    } cases[] = {
        // A later syllable er.
        {"di'er", "第二", true, nullptr}, {"dier", "第二", true, nullptr},
        {"ran'er", "然而", true, nullptr}, {"shi'er", "十二", false, nullptr},
        {"nver", "女儿", true, nullptr}, {"conger", "从而", true, nullptr},
        {"yiner", "因而", false, nullptr},
        // Splits other than the greedy one.
        {"buneng", "不能", true, nullptr}, {"keneng", "可能", true, nullptr},
        {"quanguo", "全国", true, nullptr}, {"zhineng", "智能", false, nullptr},
        {"meinian", "每年", true, nullptr}, {"sange", "三个", true, nullptr},
        {"xinan", "西南", true, nullptr},
        // Words the old word list lacked.
        {"bushi", "不是", true, "不时"}, {"buyao", "不要", true, nullptr},
        {"youren", "有人", true, nullptr}, {"sannian", "三年", true, nullptr},
        {"zuozai", "坐在", false, nullptr}, {"jiaoda", "较大", false, nullptr},
        {"bianshi", "便是", false, nullptr},
        // The word's own frequency, not its first character's.
        {"yijing", "已经", true, "一经"}, {"jishu", "技术", false, "级数"},
        {"zhongyao", "重要", true, "中药"}, {"wenhua", "文化", true, "问话"},
        {"shijie", "世界", false, "时节"},
        // Its own reading: 寄给 is ji gei.
        {"jiji", "积极", true, nullptr},
        // v for u-umlaut.
        {"nvren", "女人", true, nullptr}, {"lvxing", "旅行", true, nullptr},
        {"lveduo", "掠夺", true, nullptr},
    };
    BuiltRig r;
    for (const Case& c : cases) {
        r.fresh();
        r.keys(c.keys);
        const Words w = r.shown();
        ASSERT_FALSE(w.empty()) << c.keys;
        const size_t at = r.place(gb(c.word));
        EXPECT_LT(at, c.first ? 1 : page) << c.keys;
        if (c.after) {
            EXPECT_GT(r.place(gb(c.after)), at) << c.keys;
        }
    }
    // 寄给 is not under jiji at all.
    r.fresh();
    r.keys("jiji");
    EXPECT_FALSE(r.offers(gb("寄给")));
    // An apostrophe still forces its split: xi'an is 西安, never 先.
    r.fresh();
    r.keys("xi'an");
    EXPECT_FALSE(r.shown().empty());
    EXPECT_FALSE(r.offers(gb("先")));
}

TEST(Typing, VStandsForUUmlautAfterLAndN) {
    struct Case {
        const char* keys;
        const char* offered;
    } cases[] = {{"lv", "绿"}, {"lv", "律"}, {"nv", "女"}, {"lve", "略"}, {"nve", "虐"}, {"luu", "律"}};
    BuiltRig r;
    for (const Case& c : cases) {
        r.fresh();
        r.keys(c.keys);
        EXPECT_TRUE(r.offers(gb(c.offered))) << c.keys;
    }
    // v alone keeps its symbol list.
    r.fresh();
    r.keys("v");
    ASSERT_FALSE(r.shown().empty());
    EXPECT_EQ(r.shown().front(), gb("、"));
}

// The 1,000 commonest words of two syllables of a word list none of our
// dictionaries comes from (its provenance heads the file), typed as full
// PinYin without a break, as a typist types them.
TEST(Typing, CommonWordsOfTwoSyllablesTypedWhole) {
    std::ifstream in(std::string(HX_SOURCE_DIR) + "/tests/tools/pinyin/common_words.txt");
    ASSERT_TRUE(in);
    BuiltRig r;
    size_t total = 0, first = 0;
    std::string never, late;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        const size_t tab2 = line.find('\t', tab + 1);
        const std::string word = line.substr(0, tab);
        std::string keys = line.substr(tab + 1, tab2 - tab - 1);
        keys.erase(std::remove(keys.begin(), keys.end(), ' '), keys.end());
        r.fresh();
        r.keys(keys);
        ++total;
        const size_t at = r.place(pc::utf8_to_gb(word));
        const size_t count = r.shown().size();
        if (at == 0 && count > 0) {
            ++first;
        } else if (at >= count) {
            never += " " + word + "(" + keys + ")";
        } else {
            late += " " + word;
        }
    }
    std::cout << "typed whole: first " << first << " of " << total << "; never offered:" << never
              << "\nnot first:" << late << "\n";
    EXPECT_EQ(total, 1000u);
    EXPECT_GE(first * 100, total * 92);
    EXPECT_EQ(never, "");
}

}  // namespace
}  // namespace hxtest
