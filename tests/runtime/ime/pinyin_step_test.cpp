// The PinYin key decision on its own: the entry state, the key and what was
// typed give the next state and what is done, without a dictionary or a screen.
#include <gtest/gtest.h>

#include "runtime/ime/pinyin_method.h"

namespace {

using hx::EntryState;
using hx::PinyinAction;

// Backspace reaches the method as key code 136, the same value the rig's keys() sends for "\b". It
// lies above the 7-bit characters, so it can share one uint16_t key field with letters, digits and
// punctuation without meeting any of them.
constexpr uint16_t backspace = 136;

// One row of the table: the members down to no_association are the input of a step, the rest is
// what it must return. Rows fill the members by position and stop early when the defaults do, so a
// new member belongs at the end; put in the middle, it would shift the later values of the longer
// rows.
struct Case {
    const char* name;
    EntryState state;
    // The keys typed before this one; the key being decided is not among them.
    const char* keys;
    uint16_t key;
    PinyinAction action;
    // The state the step itself returns, which need not be where the entry ends up. Cancelling
    // "zhong1" with a slash still gives delivered here, while the method test that types "zhong/"
    // ends in state 0.
    EntryState next;
    // What was typed beyond the keys (defaults: tone entry and association on).
    int level_start = 0;
    // Given by hand, not worked out from the keys: "zh" is two characters long, yet its row sets
    // one_letter, and that alone turns the digit 2 from a tone into a selection.
    bool one_letter = false, just_selected = false, keypad = false, flagged = false;
    // Worded as negatives so that a row which leaves them out runs with tone entry and association
    // on.
    bool no_tone_entry = false, no_association = false;
    // Marks of the step.
    int opens_level_at = -1;
    // clear_flag does not depend on the flag being raised: a plain tone digit expects it too, with
    // flagged false. drop_apostrophe goes with level_back when an apostrophe stands before the
    // syllable removed, as in "xi'a".
    bool restart = false, clear_flag = false, drop_apostrophe = false;
};

TEST(PinyinStep, KeysByStateAndTyping) {
    using A = PinyinAction;
    using E = EntryState;
    // To read a long row, count from level_start: in the row for "zhong" and g, the 0 is
    // level_start, the six false values run from one_letter to no_association, and the 5 is
    // opens_level_at.
    const Case cases[] = {
        // Selection, paging and cancelling while a list is shown.
        {"space selects", E::candidates, "zhong", ' ', A::select, E::candidates},
        {"comma pages", E::words, "zhongg", ',', A::page, E::words},
        {"slash cancels", E::delivered, "zhong1", '/', A::cancel, E::delivered},
        {"no entry: space is text", E::none, "", ' ', A::to_field, E::none},
        {"no entry: slash is text", E::none, "", '/', A::to_field, E::none},
        // A digit in a list of typed keys is a tone unless something says otherwise.
        {"digit is a tone", E::candidates, "zhong", '1', A::tone, E::candidates, 0, false, false,
         false, false, false, false, -1, false, true},
        {"keypad digit selects", E::candidates, "zhong", '1', A::select, E::candidates, 0, false,
         false, true},
        {"digit after an initial selects", E::candidates, "zh", '2', A::select, E::candidates, 0,
         true},
        {"ALT+digit selects without reordering", E::candidates, "zhong", '2', A::select_fixed,
         E::candidates, 0, false, false, false, true, false, false, -1, false, true},
        {"tone entry off: digit selects", E::candidates, "zhong", '2', A::select_fixed,
         E::candidates, 0, false, false, false, false, true},
        {"tone entry off, numeral: digit goes on", E::candidates, "i3", '4', A::numeral,
         E::candidates, 0, false, false, false, false, true},
        {"digit in a word list selects", E::words, "zhongg", '1', A::select, E::words},
        {"digit in the tone list selects", E::delivered, "zhong1", '1', A::select, E::delivered},
        {"digit 0 asks for the tone", E::candidates, "zhong", '0', A::tone_prompt, E::candidates, 0,
         false, false, false, false, false, false, -1, false, true},
        {"tone after an apostrophe is refused", E::candidates, "xi'", '1', A::refuse, E::candidates,
         0, false, false, false, false, false, false, -1, false, true},
        {"digit without keys is text", E::none, "", '5', A::to_field, E::none},
        // Backspace.
        {"Backspace after a selection goes to the field", E::candidates, "zhong", backspace,
         A::to_field, E::candidates, 0, false, true},
        {"Backspace in an association list goes to the field", E::association, "", backspace,
         A::to_field, E::association},
        {"Backspace after a tone closes the list", E::delivered, "zhong1", backspace, A::close_list,
         E::none},
        {"Backspace takes a key back", E::candidates, "zhong", backspace, A::take_back,
         E::candidates},
        {"Backspace over the only key cancels", E::candidates, "z", backspace, A::cancel,
         E::candidates},
        {"Backspace with no keys is the field's", E::none, "", backspace, A::to_field, E::none},
        {"Backspace inside the second syllable", E::words, "zhongguo", backspace, A::take_back,
         E::words, 5},
        {"Backspace over the second syllable", E::words, "zhongg", backspace, A::level_back,
         E::candidates, 5},
        {"Backspace over it after a tone", E::words, "zhong1g", backspace, A::level_back,
         E::delivered, 6},
        {"Backspace over it after an apostrophe", E::words, "xi'a", backspace, A::level_back,
         E::candidates, 3, false, false, false, false, false, false, -1, false, false, true},
        {"Backspace over the third syllable", E::third_syllable, "zhongguor", backspace,
         A::level_back, E::words, 8},
        {"Backspace over the fourth syllable", E::fourth_syllable, "zhonghuarenm", backspace,
         A::level_back, E::third_syllable, 11},
        // Letters and the levels they open.
        {"first letter", E::none, "", 'z', A::letter, E::none},
        {"letter goes on the syllable", E::candidates, "zhon", 'g', A::letter, E::candidates},
        {"a letter that begins a syllable opens the words", E::candidates, "zhong", 'g', A::letter,
         E::words, 0, false, false, false, false, false, false, 5},
        {"n never begins one", E::candidates, "xia", 'n', A::letter, E::candidates},
        {"after an apostrophe the level is open already", E::words, "zhong'", 'g', A::letter,
         E::words, 6},
        {"a letter after a tone opens the words", E::delivered, "zhong1", 'g', A::letter, E::words,
         0, false, false, false, false, false, false, 6},
        {"a third syllable", E::words, "zhongguo", 'r', A::letter, E::third_syllable, 5, false,
         false, false, false, false, false, 8},
        {"no fifth syllable", E::fourth_syllable, "zhonghuarenmin", 'g', A::letter,
         E::fourth_syllable, 11},
        {"no association: no second syllable", E::candidates, "zhong", 'g', A::letter,
         E::candidates, 0, false, false, false, false, false, true},
        {"a letter after a selection begins anew", E::candidates, "zhong", 'h', A::letter, E::none,
         0, false, true, false, false, false, false, -1, true},
        {"a letter in an association list begins anew", E::association, "", 'h', A::letter, E::none,
         0, false, false, false, false, false, false, -1, true},
        {"the 21st key is refused", E::candidates, "zhongzhongzhongzhong", 'a', A::refuse,
         E::candidates},
        // The apostrophe.
        {"apostrophe opens the words", E::candidates, "xi", '\'', A::apostrophe, E::words, 0, false,
         false, false, false, false, false, 3},
        {"apostrophe opens the fourth syllable", E::third_syllable, "zhongguoren", '\'',
         A::apostrophe, E::fourth_syllable, 8, false, false, false, false, false, false, 12},
        {"apostrophe without a list is text", E::none, "", '\'', A::to_field, E::none},
        {"apostrophe in the fourth syllable is text", E::fourth_syllable, "zhonghuarenm", '\'',
         A::to_field, E::fourth_syllable, 11},
        {"a second apostrophe is refused", E::words, "xi'", '\'', A::refuse, E::words, 3},
        {"apostrophe without association is refused", E::candidates, "xi", '\'', A::refuse,
         E::candidates, 0, false, false, false, false, false, true},
        // Numerals after "i".
        {"numeral letter", E::candidates, "i3", 'b', A::numeral, E::candidates},
        {"numeral Backspace", E::candidates, "i3", backspace, A::numeral, E::candidates},
        {"numeral Backspace over the i", E::none, "i", backspace, A::cancel, E::none},
        {"numeral apostrophe is text", E::candidates, "i3", '\'', A::to_field, E::candidates},
        {"other keys are text", E::candidates, "zhong", '-', A::to_field, E::candidates},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, so nothing typed in one row carries over to the next.
        hx::PinyinTyped typed;
        typed.keys = c.keys;
        // Index in keys where the current syllable begins. It decides what Backspace does: with
        // start 5, "zhongguo" only loses its last key, but in "zhongg" the key at 5 is the last
        // one, so the whole level goes.
        typed.level_start = c.level_start;
        typed.one_letter = c.one_letter;
        typed.just_selected = c.just_selected;
        typed.keypad_digit = c.keypad;
        typed.flagged = c.flagged;
        typed.tone_entry = !c.no_tone_entry;
        typed.association = !c.no_association;
        // The result depends on these three arguments alone, so rows can be added or reordered
        // freely.
        const hx::PinyinStep step = hx::pinyin_step(c.state, c.key, typed);
        EXPECT_EQ(step.action, c.action);
        EXPECT_EQ(step.next, c.next);
        // Index of the first key of a syllable opened by this step, or -1 if none opens. "zhong"
        // and g give 5, "zhong1" and g give 6 because the tone takes a place, and "xi" with an
        // apostrophe gives 3, just past the apostrophe at 2. A g after "zhong'" gives -1, since
        // the apostrophe opened that level already.
        EXPECT_EQ(step.level_start, c.opens_level_at);
        // Set when a letter follows a selection or comes in an association list: the old keys no
        // longer count and next falls back to none.
        EXPECT_EQ(step.restart, c.restart);
        EXPECT_EQ(step.clear_flag, c.clear_flag);
        EXPECT_EQ(step.drop_apostrophe, c.drop_apostrophe);
    }
}

}  // namespace
