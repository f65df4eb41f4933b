// The PinYin method over the built dictionaries (korinpy.dic, korinlx.dic,
// hxwords.dic), keys typed as a typist types them: what the bar offers for
// words, later syllables, splits, context and u-umlaut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "../../runtime/ime/pinyin_fixture.h"
#include "platform/encoding.h"

namespace hxtest {
namespace {

// The dictionaries of the program directory, or of HX_TYPIST_DATA when set
// (to measure other dictionaries with the same typist).
std::vector<uint8_t> read_program_file(const std::string& name) {
    const char* other = std::getenv("HX_TYPIST_DATA");
    std::ifstream in(std::string(other && *other ? other : HX_PROGRAM_DIR) + "/" + name,
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The PinYin rig with the shipped dictionaries in place of the small ones.
struct BuiltRig : PinyinRig {
    explicit BuiltRig(RigOptions options = {}) : PinyinRig(options) {
        const std::vector<uint8_t> pinyin = read_program_file("korinpy.dic");
        const std::vector<uint8_t> lx = read_program_file("korinlx.dic");
        const std::vector<uint8_t> words = read_program_file("hxwords.dic");
        std::fill(pinyin_buffer.begin(), pinyin_buffer.end(), 0);
        std::copy(pinyin.begin(), pinyin.end(), pinyin_buffer.begin());
        EXPECT_EQ(dict::pinyin_take_loaded(dicts.pinyin, static_cast<uint32_t>(pinyin.size()), 0),
                  0);
        EXPECT_EQ(dict::assoc_load_image(dicts.assoc, lx), 0);
        if (!std::getenv("HX_TYPIST_DATA")) {
            EXPECT_EQ(dict::word_facts_load(dicts.words, words), 0);
            EXPECT_EQ(dict::gbk_pinyin_load(dicts.gbk, read_program_file("hxpygbk.dic")), 0);
        }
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
    // Picked, the word moves forward in 中's list as it did when the list
    // was the words alone.
    {
        PinyinRig p;
        const std::vector<std::string> two = {"中国", "中华人民", "中华民族"};
        ASSERT_TRUE(dict::build_association_dictionary(header, two, image, error)) << error;
        ASSERT_EQ(dict::assoc_load_image(p.dicts.assoc, image), 0);
        p.keys("zhong ");
        p.keys("hua");
        ASSERT_EQ(p.shown()[1], gb("华民族"));
        p.keypad_digit('1');  // the second entry, by a key that reorders
        EXPECT_EQ(p.field(), gb("中华民族"));
        EXPECT_EQ(p.words_of("中"), (Words{"国", "华民族", "华人民"}));
    }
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
    } cases[] = {
        {"bu ", "shi", "是"}, {"de ", "shi", "是"}, {"bu ", "yao", "要"}, {"wo ", "men", "们"}};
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
        const char* word;  // offered: first, or on the first page
        bool first;
        const char* after;  // a word that must come after it, or not at all
    } cases[] = {
        // A later syllable er.
        {"di'er", "第二", true, nullptr},
        {"dier", "第二", true, nullptr},
        {"ran'er", "然而", true, nullptr},
        {"shi'er", "十二", false, nullptr},
        {"nver", "女儿", true, nullptr},
        {"conger", "从而", true, nullptr},
        {"yiner", "因而", false, nullptr},
        // Splits other than the greedy one.
        {"buneng", "不能", true, nullptr},
        {"keneng", "可能", true, nullptr},
        {"quanguo", "全国", true, nullptr},
        {"zhineng", "智能", false, nullptr},
        {"meinian", "每年", true, nullptr},
        {"sange", "三个", true, nullptr},
        {"xinan", "西南", true, nullptr},
        // An unfinished syllable is not cut: zo goes on to zou, not z'o'u.
        {"zou", "走", true, nullptr},
        {"zoulu", "走路", true, nullptr},
        // Words the old word list lacked.
        {"bushi", "不是", true, "不时"},
        {"buyao", "不要", true, nullptr},
        {"youren", "有人", true, nullptr},
        {"sannian", "三年", true, nullptr},
        {"zuozai", "坐在", false, nullptr},
        {"jiaoda", "较大", false, nullptr},
        {"bianshi", "便是", false, nullptr},
        // The word's own frequency, not its first character's.
        {"yijing", "已经", true, "一经"},
        {"jishu", "技术", false, "级数"},
        {"zhongyao", "重要", true, "中药"},
        {"wenhua", "文化", true, "问话"},
        {"shijie", "世界", false, "时节"},
        // Its own reading: 寄给 is ji gei.
        {"jiji", "积极", true, nullptr},
        // v for u-umlaut.
        {"nvren", "女人", true, nullptr},
        {"lvxing", "旅行", true, nullptr},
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
    // Backspace over a letter too many gives the word again (kenengx, then
    // Backspace: 可能).
    r.fresh();
    r.keys("kenengx\b");
    ASSERT_FALSE(r.shown().empty());
    EXPECT_EQ(r.shown().front(), gb("可能"));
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
    } cases[] = {{"lv", "绿"},  {"lv", "律"},  {"nv", "女"},
                 {"lve", "略"}, {"nve", "虐"}, {"luu", "律"}};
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

// The entries on show as GBK text: a GBK entry as its code.
Words gbk_shown(const PinyinRig& r) {
    Words out;
    const hx::ImeState& ime = r.ime;
    for (int at = 0; ime.candidates && at < ime.candidate_length;) {
        const int next = hx::cand_next_entry(ime.candidates, ime.candidate_length, at);
        uint8_t lead = 0, trail = 0;
        std::string e;
        if (hx::cand_gbk_entry(ime.candidates + at, next - at, lead, trail)) {
            e = {static_cast<char>(lead), static_cast<char>(trail)};
        } else {
            for (int i = at; i < next; ++i)
                e.push_back(static_cast<char>(ime.candidates[i] | 0x80));
        }
        out.push_back(e);
        at = next;
    }
    return out;
}

// Pages on to the GBK character and picks it by a key that reorders.
bool pick_gbk(PinyinRig& r, uint8_t want_lead, uint8_t want_trail) {
    for (int pages = 0; pages < 50; ++pages) {
        int k = 0;
        for (int at = r.ime.page_first; at < r.ime.page_next;
             at = hx::cand_next_entry(r.ime.candidates, r.ime.candidate_length, at), ++k) {
            uint8_t lead = 0, trail = 0;
            const int next = hx::cand_next_entry(r.ime.candidates, r.ime.candidate_length, at);
            if (hx::cand_gbk_entry(r.ime.candidates + at, next - at, lead, trail) &&
                lead == want_lead && trail == want_trail) {
                r.keypad_digit(k == 0 ? ' ' : k == 10 ? '0' : static_cast<char>('0' + k));
                return true;
            }
        }
        r.keys(".");
    }
    return false;
}

TEST(Typing, GbkCharactersFollowEveryGb2312CharacterOfTheirSyllable) {
    struct Case {
        const char* keys;
        const char8_t* utf8;  // the name character
    } cases[] = {{"rong", u8"镕"}, {"zhe", u8"喆"}, {"kun", u8"堃"}, {"yue", u8"玥"}};
    for (const Case& c : cases) {
        BuiltRig r;
        r.keys(c.keys);
        const Words w = gbk_shown(r);
        const std::string code = pc::utf8_to_gb(utf8(c.utf8));
        ASSERT_EQ(code.size(), 2u) << c.keys;
        const auto at = std::find(w.begin(), w.end(), code);
        ASSERT_NE(at, w.end()) << c.keys;
        // Every GB2312 character of the list comes before it.
        for (auto k = w.begin(); k != at; ++k) {
            const auto* b = reinterpret_cast<const uint8_t*>(k->data());
            EXPECT_TRUE(k->size() == 2 && b[0] >= 0xA1 && b[1] >= 0xA1) << c.keys;
        }
        for (auto k = at; k != w.end(); ++k) {
            const auto* b = reinterpret_cast<const uint8_t*>(k->data());
            EXPECT_FALSE(b[0] >= 0xA1 && b[1] >= 0xA1) << c.keys;
        }
    }
    // 镕 (E946h) picked from its page goes into the field as its code, with no
    // use count and no association list.
    BuiltRig r;
    r.keys("rong");
    const std::string rong = pc::utf8_to_gb(utf8(u8"镕"));
    ASSERT_EQ(rong, "\xE9\x46");
    const std::vector<uint8_t> counts(r.dicts.pinyin.use_counts.begin(),
                                      r.dicts.pinyin.use_counts.end());
    ASSERT_TRUE(pick_gbk(r, 0xE9, 0x46));
    EXPECT_EQ(r.field(), rong);
    EXPECT_NE(r.state(), static_cast<int>(hx::EntryState::association));
    EXPECT_EQ(
        std::vector<uint8_t>(r.dicts.pinyin.use_counts.begin(), r.dicts.pinyin.use_counts.end()),
        counts);
    // The second GBK character of rong, picked, leads them from then on,
    // right after the GB2312 ones, and the file is to be written back.
    r.fresh();
    r.keys("rong");
    const Words before = gbk_shown(r);
    const auto first_gbk = [](const Words& w) {
        return std::find_if(w.begin(), w.end(), [](const std::string& e) {
            const auto* b = reinterpret_cast<const uint8_t*>(e.data());
            return !(b[0] >= 0xA1 && b[1] >= 0xA1);
        });
    };
    const auto at = first_gbk(before);
    ASSERT_TRUE(at != before.end() && at + 1 != before.end());
    const std::string second = *(at + 1);
    ASSERT_TRUE(pick_gbk(r, static_cast<uint8_t>(second[0]), static_cast<uint8_t>(second[1])));
    EXPECT_TRUE(r.dicts.gbk.changed);
    r.fresh();
    r.keys("rong");
    const Words after = gbk_shown(r);
    ASSERT_NE(first_gbk(after), after.end());
    EXPECT_EQ(*first_gbk(after), second);

    // A second syllable taken back brings the list back whole, GBK and all.
    r.fresh();
    r.keys("rong");
    const Words whole = gbk_shown(r);
    r.keys("y\b");
    EXPECT_EQ(gbk_shown(r), whole);

    // Kept to GB2312 (HXPC_TEXT=gb2312), the lists hold GB2312 alone.
    RigOptions gb2312;
    gb2312.text = gbk::Repertoire::gb2312;
    BuiltRig old(gb2312);
    old.keys("rong");
    const Words plain = gbk_shown(old);
    EXPECT_EQ(std::find(plain.begin(), plain.end(), rong), plain.end());
    EXPECT_FALSE(plain.empty());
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

// A typist who knows the text's words types it: at each point the way that
// costs the fewest keys a character, among picking from the association list
// on show, and typing the full PinYin of the next one to four characters (a
// word of hxwords.dic, or a character by any of its readings; a word also by
// the initials of its syllables), with an apostrophe between syllables only where the letters alone
// do not find it; the keys count the letters, the page keys and the key that picks. Picks teach the
// lists as a user's do. Punctuation is left out.
struct Typist {
    BuiltRig r;
    size_t keys = 0, characters = 0;

    explicit Typist(bool by_initials) : initials(by_initials) {
        r.settings.pinyin_no_tone = 1;  // digits pick
        std::ifstream in(std::string(HX_PROGRAM_DIR) + "/hxwords.dic", std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(dict::word_facts_load(known, bytes), 0);
    }
    dict::WordFacts known;  // the words the typist knows, and their readings
    bool initials = true;
    size_t association_picks = 0, typed_picks = 0;

    // Where the entry is in the list on show: the page keys and the pick key
    // it takes (-1 when it is not there); pressed when `pick`.
    int cost_of(const std::string& entry, bool pick) {
        hx::ImeState& ime = r.ime;
        if (!ime.candidates) return -1;
        const Words w = r.shown();
        const auto it = std::find(w.begin(), w.end(), entry);
        if (it == w.end()) return -1;
        int offset = 0;
        for (auto k = w.begin(); k != it; ++k) offset += static_cast<int>(k->size());
        int presses = 0;
        while (offset >= ime.page_next && ime.page_next < ime.candidate_length && presses < 200) {
            r.keys(".");
            ++presses;
        }
        int index = 0;
        for (int at = ime.page_first; at < offset;
             at = hx::cand_next_entry(ime.candidates, ime.candidate_length, at))
            ++index;
        if (index > 10) return -1;
        if (pick)
            r.keys(std::string(1, index == 0    ? ' '
                                  : index == 10 ? '0'
                                                : static_cast<char>('0' + index)));
        return presses + 1;
    }

    // The toneless spellings of a chunk: a word's readings, or a character's.
    std::vector<std::vector<std::string>> readings(const std::string& chunk) {
        std::vector<std::vector<std::string>> out;
        const size_t n = chunk.size() / 2;
        auto toneless = [](std::string_view s) {
            std::string t;
            for (char c : s)
                if (c >= 'a' && c <= 'z') t += c;
            return t;
        };
        if (n == 1) {
            char buffer[160];
            const size_t len =
                dict::list_readings(r.dicts.pinyin, static_cast<uint8_t>(chunk[0] & 0x7F),
                                    static_cast<uint8_t>(chunk[1] & 0x7F), false, buffer);
            std::string_view all(buffer, len);
            while (!all.empty()) {
                const size_t sp = all.find(' ');
                const std::string t = toneless(all.substr(0, sp));
                if (!t.empty() &&
                    std::none_of(out.begin(), out.end(), [&](const auto& o) { return o[0] == t; }))
                    out.push_back({t});
                all = sp == std::string_view::npos ? std::string_view() : all.substr(sp + 1);
            }
            return out;
        }
        dict::WordFact f;
        if (!dict::find_word_fact(known, reinterpret_cast<const uint8_t*>(chunk.data()),
                                  chunk.size(), f))
            return out;
        for (size_t k = 0; k < f.readings; ++k) {
            std::vector<std::string> syllables;
            for (size_t c = 0; c < n; ++c) {
                const uint8_t* sy = f.syllables + 2 * (k * n + c);
                syllables.push_back(
                    toneless(dict::spell_pinyin(sy[0], dict::final_tone_byte(sy[1], 1)).view()));
            }
            out.push_back(syllables);
        }
        return out;
    }

    // The keys of the cheapest typed way to the chunk, or empty.
    std::string typed_way(const std::string& chunk, int& cost) {
        cost = -1;
        std::string best;
        std::vector<std::vector<std::string>> ways = readings(chunk);
        // The initials alone (zh, ch and sh whole) are a way too for a word.
        const size_t spelled = ways.size();
        for (size_t w = 0; initials && w < spelled && chunk.size() > 2; ++w) {
            std::vector<std::string> firsts;
            for (const std::string& syllable : ways[w]) {
                const bool two = syllable.size() > 1 && syllable[1] == 'h' &&
                                 (syllable[0] == 'z' || syllable[0] == 'c' || syllable[0] == 's');
                firsts.push_back(syllable.substr(0, two ? 2 : 1));
            }
            ways.push_back(firsts);
        }
        for (const std::vector<std::string>& syllables : ways) {
            for (bool apostrophes : {false, true}) {
                std::string k;
                for (size_t i = 0; i < syllables.size(); ++i) {
                    if (apostrophes && i > 0) k += '\'';
                    k += syllables[i];
                }
                r.fresh();
                r.keys(k);
                const int c = cost_of(chunk, false);
                r.fresh();
                if (c >= 0 && (cost < 0 || static_cast<int>(k.size()) + c < cost)) {
                    cost = static_cast<int>(k.size()) + c;
                    best = k;
                }
                if (c >= 0) break;
            }
        }
        return best;
    }

    void type(const std::string& text) {
        size_t i = 0;
        while (i < text.size()) {
            const size_t left = (text.size() - i) / 2;
            double best_rate = 1e9;
            size_t best_length = 0;
            std::string best_keys;
            bool from_association = false;
            for (size_t n = std::min<size_t>(4, left); n >= 1; --n) {
                const std::string chunk = text.substr(i, 2 * n);
                if (r.state() == static_cast<int>(hx::EntryState::association)) {
                    const Words w = r.shown();
                    if (std::find(w.begin(), w.end(), chunk) != w.end()) {
                        // Counted without moving: a page key would show; the
                        // pick itself follows below.
                        const int c = association_cost(chunk);
                        if (c > 0 && static_cast<double>(c) / static_cast<double>(n) < best_rate) {
                            best_rate = static_cast<double>(c) / static_cast<double>(n);
                            best_length = n;
                            from_association = true;
                        }
                    }
                }
            }
            for (size_t n = std::min<size_t>(4, left); n >= 1; --n) {
                const std::string chunk = text.substr(i, 2 * n);
                int c = -1;
                // The association list goes when typing begins: its cost was
                // taken above, and is taken again only if chosen.
                const std::string k =
                    from_association && best_rate <= 1.0 ? std::string() : typed_way(chunk, c);
                if (c > 0 && static_cast<double>(c) / static_cast<double>(n) < best_rate) {
                    best_rate = static_cast<double>(c) / static_cast<double>(n);
                    best_length = n;
                    best_keys = k;
                    from_association = false;
                }
            }
            ASSERT_GT(best_length, 0u) << pc::gb_to_utf8(text.substr(i, 2));
            const std::string chunk = text.substr(i, 2 * best_length);
            if (from_association) {
                keys += static_cast<size_t>(cost_of(chunk, true));
                ++association_picks;
            } else {
                ++typed_picks;
                r.fresh();
                r.keys(best_keys);
                keys += best_keys.size() + static_cast<size_t>(cost_of(chunk, true));
            }
            characters += best_length;
            i += 2 * best_length;
        }
    }

    // The association list's keys for the chunk without losing the list:
    // pages are counted on its layout, not pressed.
    int association_cost(const std::string& chunk) {
        const hx::ImeState& ime = r.ime;
        const Words w = r.shown();
        const auto it = std::find(w.begin(), w.end(), chunk);
        int offset = 0;
        for (auto k = w.begin(); k != it; ++k) offset += static_cast<int>(k->size());
        return offset < ime.page_next ? 1 : -1;  // beyond the first page: typed instead
    }
};

TEST(Typing, APresentDayTextInFewKeysACharacter) {
    std::ifstream in(std::string(HX_SOURCE_DIR) + "/tests/tools/pinyin/present_day_text.txt");
    ASSERT_TRUE(in);
    std::string text;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::string gb = pc::utf8_to_gb(line);
        for (size_t i = 0; i + 1 < gb.size();) {
            if (static_cast<uint8_t>(gb[i]) >= 0xB0) {
                text += gb.substr(i, 2);
                i += 2;
            } else {
                i += static_cast<uint8_t>(gb[i]) >= 0x80 ? 2 : 1;  // punctuation is not typed here
            }
        }
    }
    double rate = 0;
    for (bool by_initials : {false, true}) {
        Typist t(by_initials);
        t.type(text);
        ASSERT_EQ(t.characters * 2, text.size());
        rate = static_cast<double>(t.keys) / static_cast<double>(t.characters);
        std::cout << "present-day text, "
                  << (by_initials ? "full PinYin or a word's initials: " : "full PinYin: ")
                  << t.characters << " characters in " << t.keys << " keys, " << rate
                  << " a character; " << t.association_picks << " picks from the association list, "
                  << t.typed_picks << " typed\n";
    }
    EXPECT_LE(rate, 2.6);
}

}  // namespace
}  // namespace hxtest
