// The PinYin method over a small dictionary: lookups, tones, numerals, words of
// several syllables, selection keys, dynamic ordering and association.
#include <gtest/gtest.h>

#include <set>

#include "pinyin_fixture.h"

namespace hxtest {
namespace {

// The numbers compared with state() in these tests: 0 no entry, 1 a list after a tone or one kept
// open after a pick, 2 association, 3 one syllable without a tone, 4 and 5 words of two and three
// syllables.
TEST(PinyinMethod, SpacePutsTheFirstCandidateIntoTheField) {
    PinyinRig r;
    r.keys("zhong");
    EXPECT_EQ(r.state(), 3);
    EXPECT_EQ(r.bar_at(5).substr(0, 5), "zhong");
    r.keys(" ");
    EXPECT_EQ(r.field(), gb("中"));
    // 中 went in once: its use count rose by 11.
    const size_t at = 2 * static_cast<size_t>(level1("中"));
    // Counts take two bytes for each level-1 character, low byte first, hence the doubled index;
    // the shift binds tighter than the or. The fixture starts 中 at 500, so one pick makes it 511.
    EXPECT_EQ(r.dicts.pinyin.use_counts[at] | r.dicts.pinyin.use_counts[at + 1] << 8, 500 + 11);
}

TEST(PinyinMethod, ToneNarrowsToTheDictionaryOrderAndToneLessListsGoByUse) {
    PinyinRig r;
    // The tone limits the list to one dictionary group, shown in that group's own order.
    r.keys("zhong1");
    EXPECT_EQ(r.state(), 1);
    EXPECT_EQ(r.shown(), (Words{"中", "钟", "终"}));

    PinyinRig all;
    all.keys("zhong");
    const Words w = all.shown();
    // Tones 1, 3 and 4 hold 3 + 2 + 3 = 8 characters, but 中 stands under both 1 and 4 and is
    // listed once. The fixture's counts 500, 300 and 100 fix the first three places; the other
    // four characters have count 0, so they are checked as a set.
    ASSERT_EQ(w.size(), 7u);
    EXPECT_EQ((Words{w[0], w[1], w[2]}), (Words{"中", "重", "种"}));  // by use count
    EXPECT_EQ((std::set<std::string>(w.begin(), w.end())),
              (std::set<std::string>{"中", "钟", "终", "种", "肿", "重", "众"}));
}

TEST(PinyinMethod, SyllableBoundaries) {
    struct Case {
        const char* keys;
        int state;
        Words shown;
    } cases[] = {
        {"xian", 3, {"先", "鲜", "现", "线"}},  // a and n never begin a syllable
        {"xi'an", 4, {"西安"}},                 // the apostrophe does
        {"zhongguo", 4, {"中国", "中国人"}},    // g after g begins one
        {"zhongguoren", 5, {"中国人"}},
        {"zhonghua", 4, {"中华", "中华人民"}},
    };
    for (const Case& c : cases) {
        PinyinRig r;
        r.keys(c.keys);
        EXPECT_EQ(r.state(), c.state) << c.keys;
        EXPECT_EQ(r.shown(), c.shown) << c.keys;
    }
}

TEST(PinyinMethod, BackspaceWalksBackThroughTheLevels) {
    PinyinRig r;
    r.keys("zhongguoren");
    // These take back "ren", and the two-syllable list returns in full, not just the word that had
    // been left. The next three take back "guo" and leave "zhong".
    r.keys("\b\b\b");
    EXPECT_EQ(r.state(), 4);
    EXPECT_EQ(r.shown(), (Words{"中国", "中国人"}));
    r.keys("\b\b\b");
    EXPECT_EQ(r.state(), 3);
    EXPECT_EQ(r.shown().front(), gb("中"));
    // The apostrophe goes with the second syllable's last key.
    PinyinRig a;
    a.keys("xi'a\b");
    EXPECT_EQ(a.state(), 3);
    // Read as a C string, so a zero has to follow "xi" in the buffer once the keys are taken back.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.ime.key_buffer.data())), "xi");
    EXPECT_EQ(a.shown(), (Words{"西", "希", "洗"}));
    // The word can be typed again from there.
    a.keys("'an ");
    EXPECT_EQ(a.field(), gb("西安"));
}

// After a leading i the keys become characters one by one: digits turn into figures, and letters
// into units such as b to 百 and y to 月. The list holds the single result, so space puts it in, and
// Backspace takes off its last character.
TEST(PinyinMethod, NumeralsAfterI) {
    struct Case {
        const char* keys;
        const char* word;
    } cases[] = {{"i123", "一二三"}, {"ib", "百"}, {"i20y", "二○月"}, {"i12\b", "一"}};
    for (const Case& c : cases) {
        PinyinRig r;
        r.keys(c.keys);
        EXPECT_EQ(r.shown(), (Words{c.word})) << c.keys;
        r.keys(" ");
        EXPECT_EQ(r.field(), gb(c.word)) << c.keys;
    }
}

TEST(PinyinMethod, LoneVShowsTheSymbols) {
    PinyinRig r;
    r.keys("v");
    EXPECT_EQ(r.shown(), (Words{"，", "。", "！"}));
    // Selection counts from 0, so 1 is the second symbol. It selects although the rig has tone
    // entry on.
    r.keys("1");  // one letter: digits select
    EXPECT_EQ(r.field(), gb("。"));
}

TEST(PinyinMethod, DigitIsAToneOrASelection) {
    struct Case {
        bool tone_entry;
        bool keypad;
        const char* field;
        int state;
        Words shown;
    } cases[] = {
        {true, false, "", 1, {"麻"}},  // tone 2
        {false, false, "马", 0, {}},   // the third candidate
        {true, true, "马", 0, {}},     // keypad digits always select
        {false, true, "马", 0, {}},
    };
    for (const Case& c : cases) {
        PinyinRig r;
        r.settings.pinyin_no_tone = c.tone_entry ? 0 : 1;
        r.settings.no_auto_lianxiang = 1;
        r.keys("ma");
        EXPECT_EQ(r.shown(), (Words{"妈", "麻", "马", "吗"}));
        if (c.keypad) r.keypad_digit('2');
        else r.keys("2");
        EXPECT_EQ(r.field(), gb(c.field)) << c.tone_entry << c.keypad;
        EXPECT_EQ(r.state(), c.state) << c.tone_entry << c.keypad;
        if (c.state != 0) {
            EXPECT_EQ(r.shown(), c.shown);
        }
    }
}

TEST(PinyinMethod, ToneErrors) {
    PinyinRig r;
    // take_tones gives the beeps since it was last asked, so this discards earlier ones.
    r.take_tones();
    r.keys("ma6");  // no such tone: beep and the prompt, the list stays
    EXPECT_EQ(r.take_tones(), 1);
    EXPECT_EQ(r.state(), 3);
    EXPECT_EQ(r.shown().size(), 4u);
    EXPECT_EQ(r.ime.key_count, 2);
    r.keys("4");  // ma4 has no characters: beep, the digit is not kept
    EXPECT_EQ(r.take_tones(), 1);
    EXPECT_EQ(r.ime.key_count, 2);
    // Accepted as a tone because both refused digits left the keys at "ma".
    r.keys("1");
    EXPECT_EQ(r.shown(), (Words{"妈"}));
    EXPECT_EQ(r.take_tones(), 0);
}

TEST(PinyinMethod, SeventhLetterIsNotLookedUp) {
    PinyinRig r;
    r.keys("zhuang");
    const Words before = r.shown();
    EXPECT_EQ(before.size(), 3u);
    // i is a vowel and does not begin a syllable, so it lengthens this one to seven letters. The
    // key is stored, yet the list for zhuang (two characters of tone 1, one of tone 4) stays on
    // show.
    r.keys("i");
    EXPECT_EQ(r.ime.key_count, 7);
    EXPECT_EQ(r.state(), 3);
    EXPECT_EQ(r.shown(), before);
}

TEST(PinyinMethod, TwentyKeysAtMost) {
    PinyinRig r;
    r.take_tones();
    // The i and 19 digits make exactly 20 keys, taken without a beep. The 21st is refused with
    // one, and the count stays.
    r.keys("i1234567890123456789");
    EXPECT_EQ(r.ime.key_count, 20);
    EXPECT_EQ(r.take_tones(), 0);
    r.keys("1");
    EXPECT_EQ(r.ime.key_count, 20);
    EXPECT_EQ(r.take_tones(), 1);
}

TEST(PinyinMethod, AltDigitLeavesListAndOrderWithToneEntryOff) {
    for (const bool tone_entry : {false, true}) {
        PinyinRig r;
        r.settings.pinyin_no_tone = tone_entry ? 0 : 1;
        r.keys("zhong");
        const Words before = r.shown();
        // By use count the list runs 中, 重, 种, and selection starts at 0, so 2 is 种.
        r.alt_digit('2');
        EXPECT_EQ(r.field(), gb("种")) << tone_entry;
        if (tone_entry) {
            EXPECT_EQ(r.state(), 0);  // the flag was dropped: the entry closes
        } else {
            EXPECT_EQ(r.state(), 1);  // the list stays for further picks
            EXPECT_EQ(r.shown(), before);
        }
        EXPECT_EQ(r.syllable(25, 20, 3), gb("种肿"));
    }
}

TEST(PinyinMethod, DynamicOrderAfterAToneRewritesTheDictionary) {
    for (const int dynamic : {1, 0}) {
        PinyinRig r;
        r.settings.dynamic_order = static_cast<uint8_t>(dynamic);
        r.settings.no_auto_lianxiang = 1;
        // Once a tone is accepted digits select, so the second 1 means entry 1, 钟. With dynamic
        // order on, 钟 moves to the front of its tone's group in the dictionary itself; with it
        // off, the group keeps its order.
        r.keys("zhong11");  // tone 1, then the second candidate
        EXPECT_EQ(r.field(), gb("钟"));
        EXPECT_EQ(r.syllable(25, 20, 1), gb(dynamic ? "钟中终" : "中钟终"));
    }
}

TEST(PinyinMethod, ToneLessPicksChangeOnlyTheBar) {
    PinyinRig r;
    r.settings.no_auto_lianxiang = 1;
    r.keys("zhong");
    r.keypad_digit('1');  // the second candidate, 重, by a key that reorders
    EXPECT_EQ(r.field(), gb("重"));
    // A list without a tone is gathered from several tone groups, and a pick from it leaves those
    // groups as they were. The two groups that hold 中 are checked.
    EXPECT_EQ(r.syllable(25, 20, 4), gb("重众中"));
    EXPECT_EQ(r.syllable(25, 20, 1), gb("中钟终"));
}

// Before a pick 中 is followed by 国, 华, 心, 国人, 华人民: single characters first, then longer
// continuations. A pick moves its continuation to the front of its own part, so 华人民 passes 国人 but
// not 心, and 国 is already in place. At this level a digit selects even with tone entry on, 1 being
// the second entry.
TEST(PinyinMethod, WordPicksMoveTheContinuationInTheAssociationList) {
    struct Case {
        const char* keys;
        const char* field;
        Words words;  // of 中 afterwards
    } cases[] = {
        {"zhonghua1", "中华人民", {"国", "华", "心", "华人民", "国人"}},
        {"zhonghua ", "中华", {"华", "国", "心", "国人", "华人民"}},
        {"zhongguo ", "中国", {"国", "华", "心", "国人", "华人民"}},
    };
    for (const Case& c : cases) {
        PinyinRig r;
        r.keys(c.keys);
        EXPECT_EQ(r.field(), gb(c.field)) << c.keys;
        EXPECT_EQ(r.words_of("中"), c.words) << c.keys;
        EXPECT_EQ(r.state(), 0) << c.keys;  // no association after a word
    }
}

TEST(PinyinMethod, AssociationAfterAOneCharacterPick) {
    PinyinRig r;
    r.keys("zhong ");
    EXPECT_EQ(r.state(), 2);
    EXPECT_EQ(r.bar_at(5).rfind(utf8(u8"+ 联想"), 0), 0u);
    EXPECT_EQ(r.shown(), (Words{"国", "华", "心", "国人", "华人民"}));
    // The list holds continuations, not whole words: space adds 国 to the 中 already in the field.
    r.keys(" ");
    EXPECT_EQ(r.field(), gb("中国"));
    EXPECT_EQ(r.state(), 0);  // no second association
    // Backspace after a pick goes to the field.
    r.keys("\b");
    // One Backspace removed both bytes of 国.
    EXPECT_EQ(r.field(), gb("中"));
}

TEST(PinyinMethod, NoAutomaticAssociationButAltXStillWorks) {
    PinyinRig r;
    r.settings.no_auto_lianxiang = 1;
    r.keys("zhong ");
    EXPECT_EQ(r.state(), 0);
    EXPECT_EQ(r.field(), gb("中"));

    r.ime.input_active = true;
    int state_after_alt_x = -1;
    Words shown_after_alt_x;
    // Everything is scheduled before r.edit, which runs the editor until Enter: first ALT+X, then
    // a reading of the list, a space to pick from it, and Enter. State and list are copied in
    // between because the pick closes them before edit returns.
    r.key(pc::PcKey::x, pc::KeyMods{.alt = true});
    r.at(2, [&](pc::Machine&) {
        state_after_alt_x = r.state();
        shown_after_alt_x = r.shown();
    });
    r.at(4, [](pc::Machine& m) { m.keyboard.press(pc::PcKey::space, {}); });
    r.at(8, [](pc::Machine& m) { m.keyboard.press(pc::PcKey::enter, {}); });
    const auto e = r.edit(gb("中"));
    EXPECT_EQ(state_after_alt_x, 2);
    EXPECT_EQ(shown_after_alt_x.front(), gb("国"));
    EXPECT_EQ(e.text, gb("中国"));
}

TEST(PinyinMethod, TypedContinuationComesFirstAndIsPromoted) {
    PinyinRig r;
    r.keys("zhong ");
    ASSERT_EQ(r.state(), 2);
    // 花 stands first in the dictionary and these characters have count 0, so 华 leads because 中 was
    // just put in and 中华 is a word. The pick then moves 华 ahead of 国 in 中's own list.
    r.keys("hua");  // 花 华 滑 画 话 in the dictionary; 华 continues 中
    EXPECT_EQ(r.state(), 3);
    EXPECT_EQ(r.shown().front(), gb("华"));
    r.keys(" ");
    EXPECT_EQ(r.field(), gb("中华"));
    EXPECT_EQ(r.words_of("中").front(), gb("华"));
    EXPECT_EQ(r.state(), 2);  // 华's own continuations
    // Comes from the fixture word 华人.
    EXPECT_EQ(r.shown(), (Words{"人"}));
}

TEST(PinyinMethod, TolerancePairs) {
    struct Case {
        int tolerance;
        const char* keys;
        std::set<std::string> shown;
    } cases[] = {
        {0, "zi", {"字", "自"}},
        {1, "zi", {"字", "自", "知", "之"}},                    // z also finds zh
        {1, "xi", {"西", "希", "洗", "先", "鲜", "现", "线"}},  // i also finds ian
        {2, "xi", {"西", "希", "洗"}},                          // above 1: no final pairs
        {2, "zi", {"字", "自", "知", "之"}},
        {1, "zhi", {"知", "之"}},  // pairs are one-way
    };
    for (const Case& c : cases) {
        PinyinRig r;
        const std::string pairs = "z zh\ni ian\n";
        dict::load_tolerance_text(r.dicts.tolerance,
                                  {reinterpret_cast<const uint8_t*>(pairs.data()), pairs.size()});
        r.settings.pinyin_tolerance = static_cast<uint8_t>(c.tolerance);
        r.keys(c.keys);
        const Words w = r.shown();
        EXPECT_EQ(std::set<std::string>(w.begin(), w.end()), c.shown) << c.tolerance << c.keys;
        EXPECT_EQ(w.size(), c.shown.size()) << "no character twice";
    }
}

TEST(PinyinMethod, SlashCancelsAndKeysWithoutEntryGoToTheField) {
    PinyinRig r;
    // The slash is used up: it empties the entry and does not reach the field itself.
    r.keys("zhong/");
    EXPECT_EQ(r.state(), 0);
    EXPECT_EQ(r.ime.key_count, 0);
    EXPECT_EQ(r.field(), "");
    // With no entry open a digit is neither a tone nor a selection and the apostrophe separates
    // nothing, so these are typed as they are.
    r.keys("5,'");
    EXPECT_EQ(r.field(), "5,'");
}

TEST(PinyinMethod, WhatTheMethodMadeOfAKey) {
    using R = hx::KeyResult;
    struct Case {
        const char* typed;
        uint16_t key;
        R result;
    } cases[] = {
        {"", 'z', R::accepted()},
        {"", '5', R::to_field('5')},       // no letters: a digit is text
        {"zhong", '-', R::to_field('-')},  // not a PinYin key
        {"zhong", '1', R::accepted()},     // a tone
        {"zhong", '0', R::rejected()},     // no tone: the prompt
        {"zhong", '7', R::rejected()},
        {"xi'", '\'', R::rejected()},    // a second apostrophe
        {"zhong1", '4', R::rejected()},  // the tone list has no fourth entry
        {"zhong1", '2', R::accepted()},  // selects 钟
        {"xx", 'x', R::accepted()},      // found nothing: the keys stay
    };
    for (const Case& c : cases) {
        PinyinRig r;
        r.keys(c.typed);
        EXPECT_EQ(r.py.key(r.ctx, c.key), c.result) << c.typed << " + " << char(c.key);
    }
}

TEST(PinyinMethod, ReadingsOfACharacter) {
    PinyinRig r;
    char out[64];
    // The readings are written as text, syllable and tone number followed by a space. 中 has two
    // because it stands in the groups for zhong1 and zhong4. The result is 0 for a character that
    // no group holds.
    EXPECT_GT(hx::pinyin_reading(r.dicts.pinyin, 0xD6, 0xD0, out, sizeof out), 0);  // 中
    EXPECT_EQ(std::string(out), "zhong1 zhong4 ");
    EXPECT_EQ(hx::pinyin_reading(r.dicts.pinyin, 0xB0, 0xA1, out, sizeof out), 0);  // 啊: none
}

}  // namespace
}  // namespace hxtest
