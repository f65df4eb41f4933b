// The state of the keyboard, mouse and sound layer, the hooks through which it
// reaches the input bar of the input-method layer above it, and the view of the
// runtime that its routines work on. The layer knows the bar only through
// these: the input-method layer implements them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "runtime/core/screen.h"

namespace hx {

// Mouse key codes.
enum MouseCode : uint16_t {
    mouse_both = 296,
    mouse_left = 297,
    mouse_right = 298,
    mouse_left_double = 299,
    mouse_right_double = 300,
    mouse_middle = 301,
    mouse_middle_double = 302,
};

// The input bar's operations, filled in by the input-method layer. Unset hooks
// do nothing (and a click on the candidate list gives no key).
struct InputHooks {
    std::function<void()> imode_redraw_bar;
    std::function<void()> imode_cancel_entry;
    std::function<void(int method)> imode_switch;
    std::function<uint16_t(int column)> cand_click_key;
};

// The entry on the input bar, as the keyboard layer routes clicks, ALT+digits
// and Escape by it. The input-method layer's state answers it.
class BarEntry {
public:
    // An entry is open: a list is shown, or a character was just delivered.
    virtual bool entry_open() const = 0;
    // An entry is open, or keys are typed that found nothing.
    virtual bool entry_unfinished() const = 0;
    // A digit chosen on the list now shown by a click keeps the list open
    // (method: the input method of the settings record).
    virtual bool click_keeps_list(uint8_t method) const = 0;
    // The next digit was chosen by ALT+digit or a click, not typed.
    virtual void mark_chosen() = 0;
    // The PinYin method can be switched to (its dictionary is there).
    virtual bool pinyin_there() const = 0;
    // A note covered the bar; the field editor draws it again.
    virtual void bar_covered() = 0;

protected:
    ~BarEntry() = default;
};

// Why the break callback runs: its interval has passed, or Ctrl-C (Ctrl+Break)
// was pressed: the callback may leave its work going on; or the program ends
// right after it (the emergency exit, the abort at a critical error): its work
// is done when it returns.
enum class BreakCall : uint8_t { interval, ctrl_c, ending };

struct InputState {
    // The break callback (the application's autosave) and its clock.
    std::function<void(BreakCall)> break_callback;
    // Run at every look for input: where the application takes the outcome
    // of work it left going on.
    std::function<void()> poll_hook;
    uint32_t last_break_tick = 0;
    uint32_t last_blink_tick = 0;
    // Time of the last input event, for the screen saver.
    uint32_t last_input_tick = 0;
    // The tick at which the timed wait in progress (input_wait_ticks) ends.
    std::optional<uint32_t> wait_end;
    // Set for one read by that wait: a byte of host text at the head of the
    // buffer stays there instead of being read.
    bool hold_text = false;

    // Per-key flags, cleared by every read.
    bool keypad_digit = false;   // a digit or "." from the numeric keypad
    bool raw_character = false;  // scan code 0, or a value above 127

    // The runtime's shutdown, run by the emergency exit before the process ends.
    std::function<void()> shutdown;

    InputHooks hooks;

    // The 256 DAC registers saved while the screen saver has the screen dark.
    std::array<uint8_t, 768> dac_copy{};
};

// The own cursor of the 800x600 mode, for which the driver draws none: 13 rows
// of a clearing mask and an inverting mask, 16 bits each, bit 15 leftmost.
struct CursorShapeRow {
    uint16_t clear;
    uint16_t invert;
};
inline constexpr std::array<CursorShapeRow, 13> own_cursor_shape = {{
    {0xC000, 0x0000},
    {0xE000, 0x4000},
    {0xF000, 0x6000},
    {0xF800, 0x7000},
    {0xFC00, 0x7800},
    {0xFE00, 0x7C00},
    {0xFF00, 0x7E00},
    {0xFF80, 0x7F00},
    {0xFF80, 0x6800},
    {0xFE00, 0x4C00},
    {0xEE00, 0x0400},
    {0x8F00, 0x0600},
    {0x0700, 0x0000},
}};

struct MouseState {
    bool present = true;
    int buttons = 0;
    bool requested_visible = false;
    bool allowed = true;  // cleared while the user types (hide_mouse_typing)
    // Own cursor (800x600): position and whether it is on the screen now.
    int x = 400;
    int y = 300;
    bool own_drawn = false;
    int drawn_x = 0, drawn_y = 0;
    // Last reported position and its 8-pixel cell.
    int last_x = 0, last_y = 0;
    int last_cell_x = 0, last_cell_y = 0;
    // Last click, for double clicks (code 0: none).
    uint16_t last_click_code = 0;
    uint32_t last_click_tick = 0;
    // Buttons whose coming release ends a both-buttons press (bit 0 left, 1 right).
    unsigned swallow_release = 0;
    // Where the last button event happened (CX, DX of the driver).
    int event_x = 0, event_y = 0;
};

// What the input routines work on.
struct InputIo : Display {
    InputState& input;
    MouseState& mouse;
    BarEntry& bar;
};

}  // namespace hx
