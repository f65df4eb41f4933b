// The item loop's key table and end-of-pass rules, on a small screen of two
// fields, two buttons and a toggle.
#include "runtime/ui/item_screen.h"

#include <utility>
#include <vector>

#include "../ime/ime_rig.h"
#include "tests/support/case_name.h"

namespace hxtest {
namespace {

using pc::PcKey;

// A key to press, or a click at a text cell (row, column).
struct Step {
    // Filler in a click step: the key is looked at only when click_row is negative.
    PcKey key = PcKey::esc;
    pc::KeyMods mods{};
    // A negative row marks a key step; a row of 0 or more makes the step a click and its key is
    // ignored.
    int click_row = -1;
    int click_col = -1;
};
Step key(PcKey k, pc::KeyMods m = {}) { return {k, m, -1, -1}; }
Step click(int row, int col) { return {PcKey::esc, {}, row, col}; }

constexpr pc::KeyMods shift{true, false, false};

struct LoopCase {
    const char* name;
    std::vector<Step> steps;
    int f1_result;  // what the callback answers to F1 (187)
    int result;
    std::vector<std::pair<int, int>> calls;  // (key, item) in order
    // items() starts every value at 1, so a case that leaves the toggle alone needs no entry here;
    // one that flips it once gives 0.
    uint8_t toggle_after = 1;
};
HXTEST_CASE_NAME(LoopCase)

class ItemLoopTest : public ::testing::TestWithParam<LoopCase> {};

// Row 4 holds field 1 and button 2, row 6 holds toggle 3 and button 4, so left and right have a
// neighbour to go to and clicks have gaps to miss. The cases name items by these indexes, so a
// change of order, place or width here changes their expected calls.
std::array<hx::Item, 5> items() {
    std::array<hx::Item, 5> it{};
    auto set = [&](int i, int row, int col, int width, int kind, const char* text) {
        it[static_cast<size_t>(i)].row = static_cast<int8_t>(row);
        it[static_cast<size_t>(i)].column = static_cast<int8_t>(col);
        it[static_cast<size_t>(i)].width = static_cast<int8_t>(width);
        it[static_cast<size_t>(i)].kind = static_cast<int8_t>(kind);
        it[static_cast<size_t>(i)].value = 1;
        std::snprintf(it[static_cast<size_t>(i)].text, hx::item_text_size, "%s", text);
    };
    set(0, 3, 8, 10, 0, "one");
    set(1, 4, 8, 10, 0, "two");
    set(2, 4, 30, 6, hx::item_button, "B2");
    set(3, 6, 2, 4, hx::item_toggle, "T3");
    set(4, 6, 30, 6, hx::item_button, "B4");
    return it;
}

// Schedules all the steps first, then runs the loop, which meets them as the clock goes on: the
// first at tick 1, the next at 13, then 25. The callback records each (key, item) pair, and the
// whole list is compared, so an extra call fails a case just as a lost one does.
TEST_P(ItemLoopTest, KeysMoveAndPress) {
    const LoopCase& c = GetParam();
    ImeRig rig;
    uint32_t tick = 1;
    for (const Step& s : c.steps) {
        rig.at(tick, [s](pc::Machine& m) {
            if (s.click_row < 0) {
                m.keyboard.press(s.key, s.mods);
            } else {
                // Turns a text cell of 8 by 19 pixels into a point near its middle: row 6, column
                // 37 gives x = 37 * 8 + 4 = 300 and y = 6 * 19 + 9 = 123.
                m.mouse.move_to(s.click_col * 8 + 4, s.click_row * 19 + 9);
                m.mouse.button(0, true);
                m.mouse.button(0, false);
            }
        });
        tick += 12;  // past the double-click time
    }
    auto it = items();
    std::vector<std::pair<int, int>> calls;
    std::vector<std::string> hints;
    const hx::ItemColors colors{{15, 1}, {14, 3}, {0, 7}};
    const int result = hx::item_screen_run(
        rig.ctx, colors, it.data(), static_cast<int>(it.size()), 0,
        [&](int k, int item) -> int16_t {
            // Recorded before any answer is chosen, so the call that ends the loop is in the list
            // too.
            calls.emplace_back(k, item);
            // Key 0 reports a press, and this answer makes button 4 the exit: the loop ends with
            // result 0. Pressing button 2 falls through to 2, and the loop goes on.
            if (k == 0 && item == 4) return 0;
            // F1 doubles as a probe: the item passed with 187 is the highlighted one, which is how
            // cases check where the moves before it have led.
            if (k == 187) return static_cast<int16_t>(c.f1_result);
            // Also answers the call with key -1 that stands first in every case's list; 2 lets the
            // loop go on.
            return 2;
        },
        [&](const char* text) { hints.emplace_back(text); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(it[3].value, c.toggle_after);
}

// Each script must bring its own end: a press of button 4 (result 0), two escapes in a row (-1),
// or an F1 answer that ends the loop (-5). A single escape does not end it: in
// escape_then_enter_presses_the_button the enter after it still presses item 2, and two more
// escapes are needed. For the click limits, button 4 starts at column 30 with width 6, so columns
// 30 to 37 hit and 38 misses. In left_right_on_one_row the last left finds no item further left,
// and F1 still reports item 3.
const std::vector<LoopCase> loop_cases = {
    {"tab_to_buttons_enter_and_space_press",
     {key(PcKey::tab), key(PcKey::tab), key(PcKey::enter), key(PcKey::tab), key(PcKey::tab),
      key(PcKey::space)},
     2, 0, {{-1, 0}, {0, 2}, {0, 4}}},
    {"escape_twice_in_a_field", {key(PcKey::esc), key(PcKey::esc)}, 2, -1, {{-1, 0}}},
    {"escape_then_enter_presses_the_button",
     {key(PcKey::tab), key(PcKey::tab), key(PcKey::esc), key(PcKey::enter), key(PcKey::esc),
      key(PcKey::esc)},
     2, -1, {{-1, 0}, {0, 2}}},
    {"shift_tab_wraps_to_the_last", {key(PcKey::tab, shift), key(PcKey::space)}, 2, 0,
     {{-1, 0}, {0, 4}}},
    {"tab_wraps_to_the_first",
     {key(PcKey::tab, shift), key(PcKey::tab), key(PcKey::f1), key(PcKey::esc), key(PcKey::esc)},
     2, -1, {{-1, 0}, {187, 0}}},
    {"enter_walks_fields_and_stops_before_a_button",
     {key(PcKey::enter), key(PcKey::enter), key(PcKey::f1), key(PcKey::esc), key(PcKey::esc)},
     2, -1, {{-1, 0}, {187, 1}}},
    {"keypad_enter_does_not_press", {key(PcKey::tab), key(PcKey::tab), key(PcKey::kp_enter),
                                     key(PcKey::esc), key(PcKey::esc)},
     2, -1, {{-1, 0}}},
    {"left_right_on_one_row",
     {key(PcKey::tab, shift), key(PcKey::right), key(PcKey::left), key(PcKey::space),
      key(PcKey::left), key(PcKey::f1), key(PcKey::esc), key(PcKey::esc)},
     2, -1, {{-1, 0}, {0, 3}, {187, 3}}, 0},
    {"click_within_width_plus_two_hits", {click(6, 38), click(6, 37)}, 2, 0, {{-1, 0}, {0, 4}}},
    {"click_on_no_item_is_not_passed_on",
     {click(10, 10), key(PcKey::f1), key(PcKey::esc), key(PcKey::esc)}, 2, -1,
     {{-1, 0}, {187, 0}}},
    {"click_flips_a_toggle", {click(6, 2), key(PcKey::esc), key(PcKey::esc)}, 2, -1,
     {{-1, 0}, {0, 3}}, 0},
    {"click_on_a_field_highlights_it",
     {click(4, 18), key(PcKey::f1), key(PcKey::esc), key(PcKey::esc)}, 2, -1,
     {{-1, 0}, {187, 1}}},
    {"callback_result_ends_the_loop", {key(PcKey::f1)}, -5, -5, {{-1, 0}, {187, 0}}},
    {"callback_redraw_goes_on", {key(PcKey::f1), key(PcKey::esc), key(PcKey::esc)}, 1, -1,
     {{-1, 0}, {187, 0}}},
};

INSTANTIATE_TEST_SUITE_P(Item, ItemLoopTest, ::testing::ValuesIn(loop_cases),
                         hxtest::case_name);

TEST(ItemScreen, DrawsEachKind) {
    ImeRig rig;
    auto it = items();
    // The second number of each pair is the background checked below: 1 for plain text, 3 for a
    // field, 7 for the highlighted item.
    const hx::ItemColors colors{{15, 1}, {14, 3}, {0, 7}};
    for (const hx::Item& i : it) hx::item_draw(rig.ctx, colors, i, false, false);
    EXPECT_EQ(rig.text_at(3, 8), "one");
    EXPECT_EQ(rig.machine->cells.at(3, 8).bg, 3);
    // Field 0 starts at column 8 with width 10, so its last cell is 8 + 10 - 1 = 17, well past the
    // three letters of its text.
    EXPECT_EQ(rig.machine->cells.at(3, 17).bg, 3);  // the whole width
    // The circle takes three bytes in UTF-8, hence substr(0, 3) for one character; the toggle's
    // text starts three columns after it.
    EXPECT_EQ(rig.text_at(6, 2).substr(0, 3), utf8(u8"●"));
    EXPECT_EQ(rig.text_at(6, 5).substr(0, 2), "T3");
    hx::item_draw(rig.ctx, colors, it[0], true, false);
    EXPECT_EQ(rig.machine->cells.at(3, 8).bg, 7);
    it[3].value = 0;
    // On a toggle the highlight colours the mark at column 2, while the text from column 5 on
    // keeps the plain background 1.
    hx::item_draw(rig.ctx, colors, it[3], true, false);
    EXPECT_EQ(rig.text_at(6, 2).substr(0, 3), utf8(u8"○"));
    EXPECT_EQ(rig.machine->cells.at(6, 2).bg, 7);
    EXPECT_EQ(rig.machine->cells.at(6, 5).bg, 1);
}

TEST(ItemScreen, PromptsEndOnEnterOrEscape) {
    ImeRig rig;
    // The 20 passed to the prompts is one less than the 21 bytes here, which leaves room for the
    // closing zero.
    char buffer[21] = "ab";
    rig.at(1, [](pc::Machine& m) {
        m.keyboard.press(PcKey::c, {});
        m.keyboard.press(PcKey::f1, {});  // ignored
        m.keyboard.press(PcKey::enter, {});
    });
    // Editing starts behind the text already in the buffer: "ab" and the typed c give "abc", and
    // F1 adds nothing.
    EXPECT_EQ(hx::prompt_plain(rig.ctx, buffer, 5, 10, 20, 15, 0), 0);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_FALSE(rig.ime.input_active);
    rig.at(1, [](pc::Machine& m) { m.keyboard.press(PcKey::esc, {}); });
    EXPECT_EQ(hx::prompt_chinese(rig.ctx, buffer, 5, 10, 20, 15, 0), -1);
    EXPECT_FALSE(rig.ime.input_active);
}

// The request comes at tick 2, after the first call with key -1. The callback then gets
// quit_request once, and the loop ends with 0 whatever it answers.
TEST(ItemScreen, QuitRequestEndsTheLoopAndThePrompt) {
    ImeRig rig;
    rig.at(2, [](pc::Machine& m) { m.request_quit(); });
    auto it = items();
    std::vector<int> keys;
    const int result = hx::item_screen_run(
        rig.ctx, {{15, 1}, {14, 3}, {0, 7}}, it.data(), 5, 0,
        [&](int k, int) -> int16_t {
            keys.push_back(k);
            return 2;  // even a callback that does not end it
        },
        {});
    EXPECT_EQ(result, 0);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1], hx::quit_request);
    char buffer[8] = "";
    // No key is scheduled for this prompt: the quit request still stands and ends it with -1, the
    // same result as escape.
    EXPECT_EQ(hx::prompt_plain(rig.ctx, buffer, 5, 10, 7, 15, 0), -1);
}

}  // namespace
}  // namespace hxtest
