// The one source of input events: BIOS keys turned into 16-bit key codes, with
// the mouse buttons merged in, the periodic jobs run while the program waits,
// and input_get_key with its hot keys.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/input/input_state.h"

namespace hx {

// Ticks in one minute, as the runtime counts them.
inline constexpr uint32_t ticks_per_minute = 1090;

// The key code of a quit request (the window closed, SIGTERM, SIGHUP): given by
// every read from then on, so that any loop waiting for keys sees it and the
// program can store, save and end.
inline constexpr uint16_t quit_request = 0xFFFE;

// How one BIOS key word classifies (before the Ctrl and Shift rules).
struct KeyClass {
    uint16_t code = 0;
    bool keypad_digit = false;
    bool raw_character = false;
};
KeyClass classify_key(uint8_t ch, uint8_t scan);

// The Ctrl, Alt and Shift rules over a classified key: the final code, or
// emergency_exit for Ctrl+Alt+ESC. `shift_state` holds the BIOS shift bits.
inline constexpr uint16_t emergency_exit = 0xFFFF;
uint16_t apply_shift_rules(uint16_t code, uint8_t scan, uint8_t shift_state);

// The message the emergency exit prints, kept with bit 7 of every byte set so
// that it does not stand in the program as plain text; decoded just before use.
const uint8_t* emergency_message_stored();
std::string emergency_message();

// 1 when the BIOS reports a 101/102-key keyboard; starts the break callback's clock.
int kbd_enhanced_present(InputIo& io);
// Registers the break callback; an empty one leaves the registration as it is.
void input_set_break_callback(InputIo& io, std::function<void(BreakCall)> callback);
// Registers what runs at every look for input (InputState::poll_hook).
void input_set_poll_hook(InputIo& io, std::function<void()> hook);
// One key code, or 0 when no key and no mouse button is pending. Never waits.
uint16_t kbd_read_key(InputIo& io);
// kbd_read_key and the mouse position in pixels.
uint16_t input_poll(InputIo& io, int& y, int& x);
// input_poll and the screen-saver check.
uint16_t input_poll_idle(InputIo& io, int& y, int& x);
// Waits up to n ticks; the first event that arrives ends the wait and is used up.
uint16_t input_wait_ticks(InputIo& io, int32_t n);
// Blocks until there is a key code for the caller (never 0).
uint16_t input_get_key(InputIo& io);
// Tells the user on the input bar that n characters of host text (an input
// method's commit, a paste) were left out because the run's repertoire (GBK,
// or GB2312 with HXPC_TEXT=gb2312) lacks them. The note
// stays until the next key (ime.bar_redraw); with the text cursor on the bar
// row (a prompt) there is no room for it and only the error beep sounds.
void input_dropped_note(InputIo& io, int n);
// The 32-bit BIOS tick count.
uint32_t timer_ticks(InputIo& io);

// The longest an idle poll sleeps when nothing falls due sooner (about a second).
inline constexpr uint32_t max_idle_ticks = 18;
// The tick at which the next job of the input loop falls due, for an idle poll
// to sleep until: the cursor blink (none where the host blinks the cursor),
// the break callback, the screen saver with the mouse in that cell, and the
// end of a timed wait. Never after a job's tick; at most max_idle_ticks after now.
uint32_t next_job_tick(const InputState& in, const SettingsRecord& settings, uint32_t now,
                       int mouse_cell_row, int mouse_cell_col, int columns,
                       bool host_blinks_cursor = false);

}  // namespace hx
