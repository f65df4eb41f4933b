#include "std/key_reader.h"

#include "platform/machine.h"

namespace txt {
namespace {

// Mouse driver text cursor (INT 33h AX=0Ah, software cursor): screen and cursor
// masks as attribute/character words.
struct TextCursor {
    uint16_t screen_mask;
    uint16_t cursor_mask;
};
constexpr TextCursor normal_cursor{0x47FF, 0x4500};
constexpr TextCursor both_buttons_cursor{0x4000, 0x4F58};  // a red "X"
constexpr TextCursor after_both_cursor{0x40FF, 0x4F00};

// Button status word of INT 33h: both left and right held.
constexpr uint16_t left_and_right_held = 3;

void set_text_cursor(pc::Machine& machine, TextCursor cursor) {
    machine.mouse.set_text_cursor(0, cursor.screen_mask, cursor.cursor_mask);
}

void reset_mouse(pc::Machine& machine, KeyReader& reader) {
    reader.mouse_not_reset = false;
    const pc::Mouse::ResetResult result = machine.mouse.reset();
    if (result.ax == 0) {
        reader.mouse_present = false;
        return;
    }
    reader.mouse_buttons = result.bx;
    set_text_cursor(machine, normal_cursor);
}

// One look at the driver's release data: a click code, 296, or 0.
uint16_t poll_buttons(pc::Machine& machine, KeyReader& reader) {
    struct Button {
        int index;
        uint16_t code;
    };
    const Button buttons[] = {{0, key_left_click}, {1, key_right_click}, {2, key_middle_click}};
    const int count = reader.mouse_buttons > 2 ? 3 : 2;
    for (int i = 0; i < count; ++i) {
        const pc::Mouse::ReleaseData data = machine.mouse.release_data(buttons[i].index);
        reader.mouse_x = data.x;
        reader.mouse_y = data.y;
        if (data.status == left_and_right_held) return key_both_buttons;
        if (data.count > 0) return buttons[i].code;
    }
    return 0;
}

constexpr uint8_t ctrl_c = 3;

// Both buttons went down together: show the "X" until both are up again.
void wait_both_released(pc::Machine& machine) {
    set_text_cursor(machine, both_buttons_cursor);
    bool left_up = false, right_up = false;
    while (!left_up || !right_up) {
        machine.poll_point();
        const pc::Mouse::ReleaseData left = machine.mouse.release_data(0);
        const pc::Mouse::ReleaseData right = machine.mouse.release_data(1);
        if (left.count > 0) left_up = true;
        if (right.count > 0) right_up = true;
        // A release the first look already took is not counted again: the buttons
        // being up is as good.
        if ((right.status & left_and_right_held) == 0) left_up = right_up = true;
        if (!left_up || !right_up) machine.idle();
    }
    set_text_cursor(machine, after_both_cursor);
}

uint16_t double_of(uint16_t click) {
    switch (click) {
    case key_left_click: return key_left_double;
    case key_right_click: return key_right_double;
    case key_middle_click: return key_middle_double;
    default: return click;
    }
}

}  // namespace

uint16_t classify_click(ClickState& state, uint16_t click, uint32_t now_ticks) {
    uint16_t code = click;
    const bool soon = state.clicked_before && now_ticks - state.last_tick < double_click_ticks;
    if (soon) {
        if (state.last_click == click) code = double_of(click);
        state.last_click = 0;
    } else {
        state.last_click = click;
    }
    state.last_tick = now_ticks;
    state.clicked_before = true;
    return code;
}

uint16_t read_key(pc::Machine& machine, KeyReader& reader) {
    if (reader.mouse_not_reset) reset_mouse(machine, reader);
    for (;;) {
        machine.poll_point();
        if (machine.quit_requested()) return 0;
        const pc::Keyboard& keyboard = machine.keyboard;
        if (keyboard.buffer_head() != keyboard.buffer_tail()) {
            const uint8_t ch = machine.console.getch();
            if (ch == 0 && machine.quit_requested()) return 0;
            reader.high_bit = ch > 127 ? 1 : 0;
            if (ch == ctrl_c) {
                // Ctrl-C typed at a prompt is DOS's break: the program's handler
                // runs, or without one DOS ends the program.
                machine.dos.raise_break();
                machine.dos.check_break();
                continue;
            }
            if (ch == 0) return static_cast<uint16_t>(128 + machine.console.getch());
            return ch;
        }
        if (reader.mouse_present) {
            const uint16_t event = poll_buttons(machine, reader);
            if (event == key_both_buttons) {
                reader.clicks.last_click = 0;
                wait_both_released(machine);
                return event;
            }
            if (event != 0) return classify_click(reader.clicks, event, machine.clock.ticks());
        }
        machine.idle();
    }
}

}  // namespace txt
