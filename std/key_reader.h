// The key reader of the text-mode programs: one 16-bit code per keystroke or
// mouse click, from the BIOS keyboard buffer, the DOS console and the mouse
// driver.
#pragma once

#include <cstdint>

namespace pc {
class Machine;
}

namespace txt {

// Codes other than characters (1-255) and extended keys (128 + scan code).
inline constexpr uint16_t key_both_buttons = 296;  // left and right held together
inline constexpr uint16_t key_left_click = 297;
inline constexpr uint16_t key_right_click = 298;
inline constexpr uint16_t key_left_double = 299;
inline constexpr uint16_t key_right_double = 300;
inline constexpr uint16_t key_middle_click = 301;
inline constexpr uint16_t key_middle_double = 302;

// Two clicks of one button less than this many BIOS ticks apart make a double click.
inline constexpr uint32_t double_click_ticks = 5;

struct ClickState {
    uint16_t last_click = 0;  // 0: none remembered
    uint32_t last_tick = 0;   // tick count of the previous click, remembered or not
    bool clicked_before = false;
};

// Turns a click into the code to return: the double click of its button when the
// same button was clicked less than double_click_ticks before; a click of another
// button inside that time is returned as it is and forgets the remembered one.
uint16_t classify_click(ClickState& state, uint16_t click, uint32_t now_ticks);

struct KeyReader {
    bool mouse_present = true;
    bool mouse_not_reset = true;  // the driver is reset on the first read
    int mouse_buttons = 0;
    int16_t mouse_x = 0;  // last position reported, in mouse coordinates
    int16_t mouse_y = 0;
    ClickState clicks;
    // 1 when the last key read had a code above 127.
    uint16_t high_bit = 0;
};

// Waits for and returns the next code. Every poll passes through the machine's
// poll point and lets it idle when nothing came. 0 only when the user closed the
// window or the host asked the program to end. Ctrl-C is not returned: it
// raises the DOS break (which ends a program without a Ctrl-C handler).
uint16_t read_key(pc::Machine& machine, KeyReader& reader);

}  // namespace txt
