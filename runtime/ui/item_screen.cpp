/*
 * Runs a form of fields, buttons, toggles and labels as one loop. Each pass gets a key, from the
 * field editor when the current item is a field and from the input poll otherwise, turns it into a
 * new current item, a press or a callback call, and then redraws what changed. The callback
 * decides when the form ends: a result of 0 or less leaves the loop with that value. The cursor is
 * set back to -1 whenever the highlight moves or the items are redrawn, since an old position need
 * not fit the text then edited. The one-line prompts use the same editor without items or
 * callback.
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

// Clears the full width first, so a shorter text leaves nothing of a longer one behind. The width
// does not cut the text itself.
void draw_text_in(Display& d, const char* text, int row, int col, int width, ColorPair c) {
    fill_text_row(d, row, col, width, c.bg);
    screen_set_colors(d, c.fg, c.bg);
    screen_draw_text(d, text, row, col);
}

// The first item under the mouse: its row, and its columns from its column to
// column + width + 1.
int item_at(const Item* items, int count, int row, int col) {
    for (int i = 0; i < count; ++i) {
        const Item& it = items[i];
        // Both ends count, so the hit area is width + 2 columns, the width a button is drawn with:
        // column 10 and width 6 take in columns 10 to 17.
        if (it.row == row && col >= it.column && col <= it.column + it.width + 1) return i;
    }
    return -1;
}

int prompt(ImeContext& ctx, char* buffer, int row, int col, int width, int fg, int bg,
           bool full_width_quote = false) {
    // Set once outside the loop, so an ignored key returns to the editor without asking for the
    // end position again.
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
    // The unsigned difference keeps the wait right when the tick counter wraps: from 0xFFFFFFFE to
    // 3 is 5 ticks. Zero or negative ticks return at once, after the picture has been presented.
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
    case item_button:
        push_button(d, item.text, item.row, item.column, item.width + 2, !pressed, highlighted);
        // This wait is what makes the press visible; the button stays sunk afterwards until it is
        // drawn again.
        if (pressed && highlighted) pause_ticks(ctx.io, press_ticks);
        break;
    case item_toggle:
        // Only the mark shows the highlight; the caption three columns on keeps the normal
        // colours.
        draw_text_in(d, item.value > 0 ? toggle_on : toggle_off, item.row, item.column, 2,
                     focus_or_normal);
        draw_text_in(d, item.text, item.row, item.column + 3, item.width, colors.normal);
        break;
    case item_label:
        draw_text_in(d, item.text, item.row, item.column, item.width, colors.focus);
        break;
    default:
        if (item.kind >= 0) {
            draw_text_in(d, item.text, item.row, item.column, item.width,
                         highlighted ? colors.focus : colors.field);
        }
        // Other negative kinds are not used by any screen and stay undrawn.
        break;
    }
}

// The caller owns the items: typed text and toggle states are written straight into them, and the
// callback finds them there. An empty list returns -1 without a callback call, and a first item
// out of range becomes item 0.
int item_screen_run(ImeContext& ctx, const ItemColors& colors, Item* items, int count, int first,
                    const ItemCallback& callback, const HintDisplay& hint) {
    if (count <= 0) return -1;
    Io& io = ctx.io;
    int current = first >= 0 && first < count ? first : 0;
    int cursor = -1;
    auto draw_all = [&] {
        for (int i = 0; i < count; ++i) item_draw(ctx, colors, items[i], i == current, false);
    };
    auto show_hint = [&] {
        if (hint) hint(items[current].hint);
    };

    // Called before the first drawing, so values the callback fills in appear at once. Its result
    // is not used here.
    callback(-1, current);
    draw_all();
    show_hint();

    for (;;) {
        const int previous = current;
        bool press = false;
        int key = 0;
        int y = 0, x = 0;
        Item& item = items[current];
        if (item.is_field()) {
            input_bar_switch(ctx, true);
            key = field_edit(ctx, item.text, item.row, item.column, item.width, colors.focus.fg,
                             colors.focus.bg, cursor, item.full_width_quote);
            // Only the position counts. It is read without taking an event, so a
            // key typed right after the editor returned is not lost.
            mouse_position(io, key > 0 ? static_cast<uint16_t>(key) : uint16_t{0}, y, x);
        } else {
            input_bar_switch(ctx, false);
            mouse_show_request(io, true);
            do {
                key = input_poll_idle(io, y, x);
            } while (key == 0);
            // The pointer is requested only while waiting, so that it is withdrawn before items
            // are redrawn.
            mouse_show_request(io, false);
        }
        const int mouse_row = y / io.screen.geo.pitch;
        const int mouse_col = x / 8;

        switch (key) {
        case key_editor_escape:
        case key::ctrl_c:
        case key::esc:
        case key::alt_esc:
        case mouse_both: {
            if (hint) hint(escape_confirmation);
            // The second key does not go through the switch again. Escape ends the screen at the
            // bottom of the pass, Enter on a button still presses it, and other keys are dropped.
            const int next = input_get_key(io);
            if (next == key::esc) {
                key = key::esc;
            } else {
                show_hint();
                key = next;
            }
            break;
        }
        case key_enter_editor:
        case key::keypad_enter:
        case key::enter:
            // Enter moves on only to another field, or past the last item and so round to the
            // first; it stays when a button, toggle or label follows. With fields 0 and 1 and
            // button 2, Enter goes from 0 to 1 and then stays on 1.
            if (item.kind != item_button && !(current + 1 < count && !items[current + 1].is_field()))
                ++current;
            break;
        case key::space:
        case key::ctrl_space:
            press = true;
            break;
        case key::tab:
        case key::down:
            ++current;
            break;
        case key::shift_tab:
        case key::up:
            --current;
            break;
        case key::left:
            // Searches by index, not by column, so the items of a row must stand in the array from
            // left to right. Without a match the highlight stays; there is no wrap within a row.
            for (int i = current - 1; i >= 0; --i) {
                if (items[i].row == item.row) {
                    current = i;
                    break;
                }
            }
            break;
        case key::right:
            for (int i = current + 1; i < count; ++i) {
                if (items[i].row == item.row) {
                    current = i;
                    break;
                }
            }
            break;
        case mouse_left:
        case mouse_right:
        case mouse_middle: {
            const int hit = item_at(items, count, mouse_row, mouse_col);
            if (hit >= 0) {
                current = hit;
                // A click activates a button, toggle or label at once, but only moves the
                // highlight to a field.
                if (!items[hit].is_field()) press = true;
                key = key::enter;
            }
            break;
        }
        default: {
            // Runs before the highlight is settled, with the item that was current when the key
            // arrived.
            const int result = callback(key, current);
            // A quit request always ends the screen, whatever the callback said.
            if (result <= 0) return result;
            if (key == quit_request) return 0;
            if (result == 1) {
                cursor = -1;
                draw_all();
            }
            break;
        }
        }

        // End of the pass.
        if (current >= count) current = 0;
        // One step past either end wraps: with 4 items, 4 becomes 0 and -1 becomes 3.
        if (current < 0) current = count - 1;
        Item& now = items[current];
        // Tests the item the highlight ended on, so Enter that wraps from the last item to a
        // button at index 0 presses that button in the same pass.
        if (key == key::enter && now.kind == item_button) press = true;
        if (now.kind == item_toggle && press) {
            // Flipped before the activation callback below, which therefore sees the new state.
            now.value = now.value == 0 ? 1 : 0;
            item_draw(ctx, colors, now, true, true);
        }
        if (current != previous || press) {
            cursor = -1;
            // The old item is drawn plain first. When a press leaves the highlight where it was,
            // both calls draw the same item, and the second must win for it to stay lit.
            item_draw(ctx, colors, items[previous], false, false);
            item_draw(ctx, colors, now, true, press);
            show_hint();
        }
        if (press && !now.is_field()) {
            const int result = callback(0, current);
            if (result <= 0) {
                // Shows the button raised again for a moment before the caller takes over the
                // screen.
                item_draw(ctx, colors, now, true, false);
                pause_ticks(io, end_ticks);
                return result;
            }
            if (result == 1) {
                cursor = -1;
                draw_all();
            }
        }
        if (key == key::esc) {
            // Escape can come from a field, where the input bar is still on.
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
    input_bar_switch(ctx, true);
    // The result is held so that the bar is cleared after Enter and Escape alike.
    const int result = prompt(ctx, buffer, row, col, width, fg, bg, full_width_quote);
    input_bar_switch(ctx, false);
    return result;
}

}  // namespace hx
