// The item loop's key table and end-of-pass rules, on a small screen of two
// fields, two buttons and a toggle.
#include "runtime/ui/item_screen.h"

#include <utility>
#include <vector>

#include "../ime/ime_rig.h"
#include "runtime/input/key_codes.h"
#include "tests/support/case_name.h"

namespace hxtest {
namespace {

using pc::PcKey;

// A key to press, or a click at a text cell (row, column).
struct Step {
    PcKey key = PcKey::esc;
    pc::KeyMods mods{};
    // A negative row marks the step as a key press; otherwise key and mods are not used.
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
    // Key -1 is the call made before any input, and key 0 means the item was pressed.
    std::vector<std::pair<int, int>> calls;  // (key, item) in order
    // The toggle starts at 1, so a case that presses it once expects 0.
    uint8_t toggle_after = 1;
};
HXTEST_CASE_NAME(LoopCase)

class ItemLoopTest : public ::testing::TestWithParam<LoopCase> {};

// Items 1 and 2 share row 4, and items 3 and 4 share row 6, which the Left and Right cases depend
// on. The order in the array is the order Tab follows. Every value starts at 1, so the toggle
// begins switched on.
std::array<hx::Item, 5> items() {
    std::array<hx::Item, 5> it{};
    auto set = [&](int i, int row, int col, int width, hx::ItemKind kind, const char* text) {
        it[static_cast<size_t>(i)].row = static_cast<int8_t>(row);
        it[static_cast<size_t>(i)].column = static_cast<int8_t>(col);
        it[static_cast<size_t>(i)].width = static_cast<int8_t>(width);
        it[static_cast<size_t>(i)].kind = kind;
        it[static_cast<size_t>(i)].value = 1;
        // snprintf cuts the text to the item's buffer and always ends it with a zero.
        std::snprintf(it[static_cast<size_t>(i)].text, hx::item_text_size, "%s", text);
    };
    set(0, 3, 8, 10, hx::ItemKind::field, "one");
    set(1, 4, 8, 10, hx::ItemKind::field, "two");
    set(2, 4, 30, 6, hx::ItemKind::button, "B2");
    set(3, 6, 2, 4, hx::ItemKind::toggle, "T3");
    set(4, 6, 30, 6, hx::ItemKind::button, "B4");
    return it;
}

TEST_P(ItemLoopTest, KeysMoveAndPress) {
    const LoopCase& c = GetParam();
    ImeRig rig;
    // All steps are queued before the loop starts, at ticks 1, 13, 25 and so on, and reach it
    // while it waits for input.
    uint32_t tick = 1;
    for (const Step& s : c.steps) {
        rig.at(tick, [s](pc::Machine& m) {
            if (s.click_row < 0) {
                m.keyboard.press(s.key, s.mods);
            } else {
                // Aims at the middle of the cell: row 6, column 38 becomes x 308, y 123.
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
        [&](int k, int item) {
            calls.emplace_back(k, item);
            // Pressing the last button ends the loop, which then returns 0. Pressing item 2 or 3
            // lets it go on.
            if (k == 0 && item == 4) return hx::ItemReply::end;
            // The cast lets a case answer with a plain number: 2 and 1 keep the loop going, while
            // -5 ends it and becomes its result.
            if (k == 187) return static_cast<hx::ItemReply>(c.f1_result);
            return hx::ItemReply::nothing;
        },
        [&](const char* text) { hints.emplace_back(text); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(it[3].value, c.toggle_after);
}

// F1 serves as a probe, since its call names the current item. In the left and right case,
// Shift+Tab goes from 0 to 4, Right finds nothing further, Left goes to 3, Space flips the toggle,
// Left finds nothing, and F1 reports 3. One Escape only asks and a second one confirms with -1;
// Enter instead cancels the question and presses the button it stands on. Item 4 starts at column
// 30 with width 6, so a click at 37 hits and one at 38 misses.
const std::vector<LoopCase> loop_cases = {
    {"tab_to_buttons_enter_and_space_press",
     {key(PcKey::tab), key(PcKey::tab), key(PcKey::enter), key(PcKey::tab), key(PcKey::tab),
      key(PcKey::space)},
     2,
     0,
     {{-1, 0}, {0, 2}, {0, 4}}},
    {"escape_twice_in_a_field", {key(PcKey::esc), key(PcKey::esc)}, 2, -1, {{-1, 0}}},
    {"escape_then_enter_presses_the_button",
     {key(PcKey::tab), key(PcKey::tab), key(PcKey::esc), key(PcKey::enter), key(PcKey::esc),
      key(PcKey::esc)},
     2,
     -1,
     {{-1, 0}, {0, 2}}},
    {"shift_tab_wraps_to_the_last",
     {key(PcKey::tab, shift), key(PcKey::space)},
     2,
     0,
     {{-1, 0}, {0, 4}}},
    {"tab_wraps_to_the_first",
     {key(PcKey::tab, shift), key(PcKey::tab), key(PcKey::f1), key(PcKey::esc), key(PcKey::esc)},
     2,
     -1,
     {{-1, 0}, {187, 0}}},
    {"enter_walks_fields_and_stops_before_a_button",
     {key(PcKey::enter), key(PcKey::enter), key(PcKey::f1), key(PcKey::esc), key(PcKey::esc)},
     2,
     -1,
     {{-1, 0}, {187, 1}}},
    {"keypad_enter_does_not_press",
     {key(PcKey::tab), key(PcKey::tab), key(PcKey::kp_enter), key(PcKey::esc), key(PcKey::esc)},
     2,
     -1,
     {{-1, 0}}},
    {"left_right_on_one_row",
     {key(PcKey::tab, shift), key(PcKey::right), key(PcKey::left), key(PcKey::space),
      key(PcKey::left), key(PcKey::f1), key(PcKey::esc), key(PcKey::esc)},
     2,
     -1,
     {{-1, 0}, {0, 3}, {187, 3}},
     0},
    {"click_within_width_plus_two_hits", {click(6, 38), click(6, 37)}, 2, 0, {{-1, 0}, {0, 4}}},
    {"click_on_no_item_is_not_passed_on",
     {click(10, 10), key(PcKey::f1), key(PcKey::esc), key(PcKey::esc)},
     2,
     -1,
     {{-1, 0}, {187, 0}}},
    {"click_flips_a_toggle",
     {click(6, 2), key(PcKey::esc), key(PcKey::esc)},
     2,
     -1,
     {{-1, 0}, {0, 3}},
     0},
    {"click_on_a_field_highlights_it",
     {click(4, 18), key(PcKey::f1), key(PcKey::esc), key(PcKey::esc)},
     2,
     -1,
     {{-1, 0}, {187, 1}}},
    {"callback_result_ends_the_loop", {key(PcKey::f1)}, -5, -5, {{-1, 0}, {187, 0}}},
    {"callback_redraw_goes_on",
     {key(PcKey::f1), key(PcKey::esc), key(PcKey::esc)},
     1,
     -1,
     {{-1, 0}, {187, 0}}},
};

INSTANTIATE_TEST_SUITE_P(Item, ItemLoopTest, ::testing::ValuesIn(loop_cases), hxtest::case_name);

// The decision of one key on its own: the highlight, the press and what the
// loop is to do next, with no screen and no input.
TEST(ItemStep, KeysAndClicksOnTheSmallScreen) {
    namespace k = hx::key;
    using A = hx::ItemAction;
    struct Case {
        const char* name;
        int current;
        int key;
        A action;
        int next;
        bool press;
        // The key as the step leaves it. A click that hits an item is turned into Enter here,
        // while a miss keeps its mouse code.
        int key_after;
        // Only the click cases fill these in.
        int row = -1, col = -1;  // the mouse cell
    };
    // Enter moves on only when the next item is a field, so it stays on 1 and on 3, which both
    // have a button after them. Codes 0 and -1 are what the field editor gives for Enter and
    // Escape. Field 1 starts at column 8 with width 10, so the click at column 18 is past its
    // width but within the two extra columns.
    const Case cases[] = {
        {"Tab to the next item", 0, k::tab, A::move, 1, false, k::tab},
        {"Tab from the last wraps to the first", 4, k::tab, A::move, 0, false, k::tab},
        {"Up from the first wraps to the last", 0, k::up, A::move, 4, false, k::up},
        {"Shift+Tab back", 3, k::shift_tab, A::move, 2, false, k::shift_tab},
        {"Enter walks the fields", 0, k::enter, A::move, 1, false, k::enter},
        {"the editor's Enter walks too", 0, 0, A::move, 1, false, 0},
        {"Enter stops before a button", 1, k::enter, A::move, 1, false, k::enter},
        {"Enter presses a button", 2, k::enter, A::move, 2, true, k::enter},
        {"keypad Enter does not press", 2, k::keypad_enter, A::move, 2, false, k::keypad_enter},
        {"Enter on a toggle before a button stays", 3, k::enter, A::move, 3, false, k::enter},
        {"Space presses", 3, k::space, A::move, 3, true, k::space},
        {"Left with nothing before on the row", 1, k::left, A::move, 1, false, k::left},
        {"Right along the row", 1, k::right, A::move, 2, false, k::right},
        {"Left along the row", 4, k::left, A::move, 3, false, k::left},
        {"click on a button presses it as Enter", 0, hx::mouse_left, A::move, 4, true, k::enter, 6,
         37},
        {"click past its width and two misses", 0, hx::mouse_left, A::move, 0, false,
         hx::mouse_left, 6, 38},
        {"click on a field highlights it", 4, hx::mouse_right, A::move, 1, false, k::enter, 4, 18},
        {"Escape asks", 2, k::esc, A::confirm_escape, 2, false, k::esc},
        {"the editor's Escape asks", 0, -1, A::confirm_escape, 0, false, -1},
        {"both buttons ask", 3, hx::mouse_both, A::confirm_escape, 3, false, hx::mouse_both},
        {"other keys are the application's", 1, 187, A::to_callback, 1, false, 187},
    };
    // The items are constant, so no case can affect the next. A press is only reported in the
    // step, and the toggle's value does not change here.
    const auto it = items();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const hx::ItemStep step = hx::item_step(it, c.current, c.key, c.row, c.col);
        EXPECT_EQ(step.action, c.action);
        EXPECT_EQ(step.current, c.next);
        EXPECT_EQ(step.press, c.press);
        EXPECT_EQ(step.key, c.key_after);
    }
    // The answer to the confirmation ends the pass: Enter onto a button presses it.
    EXPECT_TRUE(hx::item_pass_end(it, 4, k::enter, false).press);
    // Enter presses buttons only; a toggle takes Space or a click.
    EXPECT_FALSE(hx::item_pass_end(it, 3, k::enter, false).press);
    // An index one past either end is accepted and wrapped: 5 becomes 0 and -1 becomes 4. A move
    // can therefore add or subtract one without checking the ends.
    EXPECT_EQ(hx::item_pass_end(it, 5, k::tab, false).current, 0);
    EXPECT_EQ(hx::item_pass_end(it, -1, k::tab, false).current, 4);
}

TEST(ItemScreen, DrawsEachKind) {
    ImeRig rig;
    auto it = items();
    // The backgrounds tell the parts apart: 1 for the screen, 3 for a field and 7 for the
    // highlight.
    const hx::ItemColors colors{{15, 1}, {14, 3}, {0, 7}};
    for (const hx::Item& i : it) hx::item_draw(rig.ctx, colors, i, false, false);
    EXPECT_EQ(rig.text_at(3, 8), "one");
    EXPECT_EQ(rig.machine->cells.at(3, 8).bg, 3);
    // Column 17 is the last of the field's ten, well past the three letters of its text.
    EXPECT_EQ(rig.machine->cells.at(3, 17).bg, 3);  // the whole width
    // The mark is three bytes long in UTF-8, hence the substr. The label starts three columns
    // after the mark.
    EXPECT_EQ(rig.text_at(6, 2).substr(0, 3), utf8(u8"●"));
    EXPECT_EQ(rig.text_at(6, 5).substr(0, 2), "T3");
    hx::item_draw(rig.ctx, colors, it[0], true, false);
    EXPECT_EQ(rig.machine->cells.at(3, 8).bg, 7);
    it[3].value = 0;
    hx::item_draw(rig.ctx, colors, it[3], true, false);
    EXPECT_EQ(rig.text_at(6, 2).substr(0, 3), utf8(u8"○"));
    EXPECT_EQ(rig.machine->cells.at(6, 2).bg, 7);
    // The highlight covers the mark but not the label, which keeps the screen background.
    EXPECT_EQ(rig.machine->cells.at(6, 5).bg, 1);
}

TEST(ItemScreen, PromptsEndOnEnterOrEscape) {
    ImeRig rig;
    // Room for the 20 characters the prompt allows and the closing zero.
    char buffer[21] = "ab";
    // The prompt starts with the text already in the buffer, so the typed c is added to ab.
    rig.at(1, [](pc::Machine& m) {
        m.keyboard.press(PcKey::c, {});
        m.keyboard.press(PcKey::f1, {});  // ignored
        m.keyboard.press(PcKey::enter, {});
    });
    EXPECT_EQ(hx::prompt_plain(rig.ctx, buffer, 5, 10, 20, 15, 0), 0);
    EXPECT_STREQ(buffer, "abc");
    // Both ways out, Enter with 0 and Escape with -1, must leave input switched off.
    EXPECT_FALSE(rig.ime.input_active);
    rig.at(1, [](pc::Machine& m) { m.keyboard.press(PcKey::esc, {}); });
    EXPECT_EQ(hx::prompt_chinese(rig.ctx, buffer, 5, 10, 20, 15, 0), -1);
    EXPECT_FALSE(rig.ime.input_active);
}

TEST(ItemScreen, QuitRequestEndsTheLoopAndThePrompt) {
    ImeRig rig;
    // The request comes at tick 2, after the loop has made its opening call.
    rig.at(2, [](pc::Machine& m) { m.request_quit(); });
    auto it = items();
    std::vector<int> keys;
    const int result = hx::item_screen_run(
        rig.ctx, {{15, 1}, {14, 3}, {0, 7}}, it.data(), 5, 0,
        [&](int k, int) {
            keys.push_back(k);
            return hx::ItemReply::nothing;  // even a callback that does not end it
        },
        {});
    // The loop ends although the callback answers nothing, and returns 0, the same value as an
    // ending chosen by the callback. The quit_request key is what tells them apart.
    EXPECT_EQ(result, 0);
    // Exactly two calls: the opening one and the quit. It must hold before keys[1] is read.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1], hx::quit_request);
    char buffer[8] = "";
    // No key is queued for this prompt. The quit request still stands and ends it as Escape would.
    EXPECT_EQ(hx::prompt_plain(rig.ctx, buffer, 5, 10, 7, 15, 0), -1);
}

}  // namespace
}  // namespace hxtest
