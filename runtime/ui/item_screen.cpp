/*
 * Runs a screen of buttons, toggles, labels and fields, one of which has the focus, until the
 * callback or a confirmed Escape ends it. A pass of item_screen_run gets a key, from field_edit on
 * a field and by polling elsewhere, and item_step turns it into a new focus, a press or a
 * hand-over without drawing anything. The loop then draws the change and calls the callback for a
 * press. Texts and toggle values are changed in the caller's own array. The prompts at the end run
 * the same editor for a single field.
 */
#include "runtime/ui/item_screen.h"

#include "platform/machine.h"
#include "runtime/ime/field_editor.h"
#include "runtime/ime/input_bar.h"
#include "runtime/input/key_codes.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/mouse.h"
#include "runtime/ui/boxes.h"

namespace hx {
namespace {

// Key codes the loop acts on.
constexpr int key_editor_escape = -1;
constexpr int key_enter_editor = 0;

constexpr const char* toggle_on = "●";
constexpr const char* toggle_off = "○";

void draw_text_in(Display& d, const char* text, int row, int col, int width, ColorPair c) {
    fill_text_row(d, row, col, width, c.bg);
    screen_set_colors(d, c.fg, c.bg);
    screen_draw_text(d, text, row, col);
}

// The first item under the mouse: its row, and its columns from its column to
// column + width + 1.
int item_at(std::span<const Item> items, int row, int col) {
    // The two extra columns match the width + 2 that item_draw gives a button: column 10 with
    // width 6 takes clicks on columns 10 to 17.
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        if (it.row == row && col >= it.column && col <= it.column + it.width + 1)
            return static_cast<int>(i);
    }
    return -1;
}

// The next item on the same row in direction `step`, or `current`.
int on_row(std::span<const Item> items, int current, int step) {
    const int count = static_cast<int>(items.size());
    // Does not wrap: with rows 5, 5, 6, 5 a step of +1 from item 1 passes over item 2 and gives 3,
    // and from 3 it stays at 3.
    for (int i = current + step; i >= 0 && i < count; i += step)
        if (items[static_cast<size_t>(i)].row == items[static_cast<size_t>(current)].row) return i;
    return current;
}

// Starts the editor again on the same buffer until a key ends it: 0 or a double click returns 0,
// -1 or a quit request returns -1.
int prompt(ImeContext& ctx, char* buffer, int row, int col, int width, int fg, int bg,
           bool full_width_quote = false) {
    int cursor = -1;
    for (;;) {
        const int key = field_edit(ctx, buffer, row, col, width, fg, bg, cursor, full_width_quote);
        if (key == 0 || key == mouse_left_double) return 0;
        if (key == -1 || key == quit_request) return -1;
    }
}

}  // namespace

void pause_ticks(Io& io, int32_t ticks) {
    io.pc.present();
    const uint32_t start = timer_ticks(io);
    // The unsigned difference read as signed stays right when the counter wraps: from FFFFFFFEh to
    // 3 it gives 5 ticks.
    while (static_cast<int32_t>(timer_ticks(io) - start) < ticks)
        io.pc.idle_until(start + static_cast<uint32_t>(ticks));
}

void input_bar_switch(ImeContext& ctx, bool on) {
    ctx.io.ime.input_active = on;
    if (on) imode_redraw_bar(ctx);
    else imode_clear_bar(ctx);
}

void item_draw(ImeContext& ctx, const ItemColors& colors, const Item& item, bool highlighted,
               bool pressed) {
    Display& d = ctx.io;
    const ColorPair focus_or_normal = highlighted ? colors.focus : colors.normal;
    switch (item.kind) {
    case ItemKind::button:
        push_button(d, item.text, item.row, item.column, item.width + 2, !pressed, highlighted);
        // Keeps the sunk face in view before item_screen_run goes on to the callback, which may
        // end the screen.
        if (pressed && highlighted) pause_ticks(ctx.io, press_ticks);
        break;
    case ItemKind::toggle:
        // Only the mark shows the focus. It takes 2 columns and the caption starts at +3, so one
        // column stays between them.
        draw_text_in(d, item.value > 0 ? toggle_on : toggle_off, item.row, item.column, 2,
                     focus_or_normal);
        draw_text_in(d, item.text, item.row, item.column + 3, item.width, colors.normal);
        break;
    case ItemKind::label:
        draw_text_in(d, item.text, item.row, item.column, item.width, colors.focus);
        break;
    case ItemKind::field:
        draw_text_in(d, item.text, item.row, item.column, item.width,
                     highlighted ? colors.focus : colors.field);
        break;
    }
}

// Settles the end of a pass: an index past either end goes round to the other, so of 5 items 5
// becomes 0 and -1 becomes 4, and Enter on a button becomes a press. The span must not be empty,
// since the settled index is read; item_screen_run returns early for that.
ItemStep item_pass_end(std::span<const Item> items, int current, int key, bool press) {
    const int count = static_cast<int>(items.size());
    ItemStep step;
    step.key = key;
    step.press = press;
    step.current = current >= count ? 0 : current < 0 ? count - 1 : current;
    if (key == key::enter && items[static_cast<size_t>(step.current)].kind == ItemKind::button)
        step.press = true;
    return step;
}

ItemStep item_step(std::span<const Item> items, int current, int key, int mouse_row,
                   int mouse_col) {
    const int count = static_cast<int>(items.size());
    const Item& item = items[static_cast<size_t>(current)];
    bool press = false;
    switch (key) {
    case key_editor_escape:
    case key::ctrl_c:
    case key::esc:
    case key::alt_esc:
    case mouse_both: return {ItemAction::confirm_escape, current, false, key};
    case key_enter_editor:
    case key::keypad_enter:
    case key::enter: {
        // Enter walks the fields, but not onto the button after the last one.
        const bool button_next =
            current + 1 < count && !items[static_cast<size_t>(current) + 1].is_field();
        // On the last item there is no next one, so a field there moves past the end and
        // item_pass_end wraps to item 0. On a button the focus stays, for item_pass_end to turn
        // key::enter into a press.
        if (item.kind != ItemKind::button && !button_next) ++current;
        break;
    }
    case key::space:
    case key::ctrl_space: press = true; break;
    case key::tab:
    case key::down: ++current; break;
    case key::shift_tab:
    case key::up: --current; break;
    case key::left: current = on_row(items, current, -1); break;
    case key::right: current = on_row(items, current, +1); break;
    case mouse_left:
    case mouse_right:
    case mouse_middle: {
        const int hit = item_at(items, mouse_row, mouse_col);
        if (hit >= 0) {
            current = hit;
            if (!items[static_cast<size_t>(hit)].is_field()) press = true;
            key = key::enter;
        }
        break;
    }
    default: return {ItemAction::to_callback, current, false, key};
    }
    return item_pass_end(items, current, key, press);
}

// Returns the callback's reply when that is 0 or less, 0 on a quit request, and -1 on a confirmed
// Escape or a count below 1. The callback gets -1 once before the first drawing, 0 for a press,
// and otherwise a key that item_step had no use for.
int item_screen_run(ImeContext& ctx, const ItemColors& colors, Item* items, int count, int first,
                    const ItemCallback& callback, const HintDisplay& hint) {
    if (count <= 0) return -1;
    Io& io = ctx.io;
    const std::span<const Item> all(items, static_cast<size_t>(count));
    int current = first >= 0 && first < count ? first : 0;
    // Set back to -1 whenever the focus moves, an item is pressed or the callback asks for a
    // redraw, so that one field's position is not carried into another.
    int cursor = -1;
    auto draw_all = [&] {
        for (int i = 0; i < count; ++i) item_draw(ctx, colors, items[i], i == current, false);
    };
    auto show_hint = [&] {
        if (hint) hint(items[current].hint);
    };

    callback(-1, current);
    draw_all();
    show_hint();

    for (;;) {
        const int previous = current;
        int key = 0;
        int y = 0, x = 0;
        Item& item = items[current];
        if (item.is_field()) {
            input_bar_switch(ctx, true);
            ctx.name_field = item.names;
            key = field_edit(ctx, item.text, item.row, item.column, item.width, colors.focus.fg,
                             colors.focus.bg, cursor, item.full_width_quote);
            ctx.name_field = false;
            // Only the position counts. It is read without taking an event, so a
            // key typed right after the editor returned is not lost.
            mouse_position(io, key > 0 ? static_cast<uint16_t>(key) : uint16_t{0}, y, x);
        } else {
            input_bar_switch(ctx, false);
            mouse_show_request(io, true);
            do {
                key = input_poll_idle(io, y, x);
            } while (key == 0);
            mouse_show_request(io, false);
        }

        ItemStep step = item_step(all, current, key, y / io.screen.geo.pitch, x / 8);
        // The second key is read even when there is no hint to show the question, and only
        // key::esc leaves.
        if (step.action == ItemAction::confirm_escape) {
            if (hint) hint(escape_confirmation);
            const int next = input_get_key(io);
            if (next != key::esc) show_hint();
            // The answer is not a key of its own: it only ends the pass (Escape
            // leaves, Enter presses a button).
            step = item_pass_end(all, current, next, false);
        } else if (step.action == ItemAction::to_callback) {
            const ItemReply reply = callback(key, current);
            // A quit request always ends the screen, whatever the callback said.
            if (static_cast<int>(reply) <= 0) return static_cast<int>(reply);
            if (key == quit_request) return 0;
            if (reply == ItemReply::redraw || reply == ItemReply::to_first) {
                cursor = -1;
                draw_all();
            }
            step = item_pass_end(all, current, key, false);
            // Setting the index is enough: the focus change below draws both items.
            if (reply == ItemReply::to_first) step.current = 0;
        }

        current = step.current;
        const bool press = step.press;
        Item& now = items[current];
        if (now.kind == ItemKind::toggle && press) {
            // Flipped before the callback is called with 0, so the item already holds the new
            // value then.
            now.value = now.value == 0 ? 1 : 0;
            item_draw(ctx, colors, now, true, true);
        }
        if (current != previous || press) {
            cursor = -1;
            // The old item goes first: when a press leaves the focus in place, both calls draw the
            // same item and the second must win.
            item_draw(ctx, colors, items[previous], false, false);
            item_draw(ctx, colors, now, true, press);
            show_hint();
        }
        if (press && !now.is_field()) {
            const ItemReply reply = callback(0, current);
            if (static_cast<int>(reply) <= 0) {
                item_draw(ctx, colors, now, true, false);
                pause_ticks(io, end_ticks);
                return static_cast<int>(reply);
            }
            if (reply == ItemReply::redraw || reply == ItemReply::to_first) {
                cursor = -1;
                draw_all();
            }
            // The focus change above has already run in this pass, so the move to item 0 is drawn
            // here.
            if (reply == ItemReply::to_first && current != 0) {
                item_draw(ctx, colors, now, false, false);
                current = 0;
                item_draw(ctx, colors, items[0], true, false);
                show_hint();
            }
        }
        if (step.key == key::esc) {
            input_bar_switch(ctx, false);
            return -1;
        }
    }
}

int prompt_plain(ImeContext& ctx, char* buffer, int row, int col, int width, int fg, int bg) {
    input_bar_switch(ctx, false);
    return prompt(ctx, buffer, row, col, width, fg, bg);
}

int prompt_chinese(ImeContext& ctx, char* buffer, int row, int col, int width, int fg, int bg,
                   bool full_width_quote) {
    // The bar is off after the prompt, whatever its state was before.
    input_bar_switch(ctx, true);
    const int result = prompt(ctx, buffer, row, col, width, fg, bg, full_width_quote);
    input_bar_switch(ctx, false);
    return result;
}

}  // namespace hx
