// The key codes of the keyboard layer: a character as its byte (1-127), an
// extended key (BIOS character 0 or E0h) as 128 + its scan code, the keypad and
// editing keys that the classification moves, mouse buttons from 296, Shift
// variants from 320. Every layer above names keys by these constants.
#pragma once

#include <cstdint>

namespace hx::key {

inline constexpr uint16_t ctrl_c = 3;
inline constexpr uint16_t ctrl_p = 16;
inline constexpr uint16_t esc = 27;
inline constexpr uint16_t space = 32;
inline constexpr uint16_t ctrl_backspace = 127;
inline constexpr uint16_t ctrl_break = 128;  // character and scan code both 0
inline constexpr uint16_t alt_esc = 129;
inline constexpr uint16_t keypad_enter = 130;
inline constexpr uint16_t backspace = 136;
inline constexpr uint16_t tab = 137;
inline constexpr uint16_t ctrl_enter = 138;
inline constexpr uint16_t ctrl_space = 139;  // Space with Ctrl or Alt held
inline constexpr uint16_t enter = 141;
inline constexpr uint16_t shift_tab = 143;
inline constexpr uint16_t alt_z = 172;
inline constexpr uint16_t alt_x = 173;
inline constexpr uint16_t alt_comma = 179;
inline constexpr uint16_t alt_period = 180;
inline constexpr uint16_t home = 199;
inline constexpr uint16_t up = 200;
inline constexpr uint16_t page_up = 201;
inline constexpr uint16_t left = 203;
inline constexpr uint16_t right = 205;
inline constexpr uint16_t end = 207;
inline constexpr uint16_t down = 208;
inline constexpr uint16_t page_down = 209;
inline constexpr uint16_t f1 = 187;  // F1 to F10: 128 + scan codes 3Bh-44h
inline constexpr uint16_t f2 = 188;
inline constexpr uint16_t f3 = 189;
inline constexpr uint16_t f4 = 190;
inline constexpr uint16_t f5 = 191;
inline constexpr uint16_t f6 = 192;
inline constexpr uint16_t f7 = 193;
inline constexpr uint16_t f8 = 194;
inline constexpr uint16_t f9 = 195;
inline constexpr uint16_t f10 = 196;
inline constexpr uint16_t ins = 210;
inline constexpr uint16_t del = 211;
inline constexpr uint16_t alt_f1 = 232;  // ALT+F1 to ALT+F10: 232-241
inline constexpr uint16_t alt_f2 = 233;
inline constexpr uint16_t alt_f3 = 234;
inline constexpr uint16_t alt_f4 = 235;
inline constexpr uint16_t alt_f5 = 236;
inline constexpr uint16_t alt_f6 = 237;
inline constexpr uint16_t alt_f7 = 238;
inline constexpr uint16_t alt_f8 = 239;
inline constexpr uint16_t alt_f9 = 240;
inline constexpr uint16_t alt_f10 = 241;
inline constexpr uint16_t ctrl_end = 245;
inline constexpr uint16_t ctrl_home = 247;
inline constexpr uint16_t alt_1 = 248;  // ALT+1 to ALT+9: 248-256
inline constexpr uint16_t alt_0 = 257;
inline constexpr uint16_t alt_f11 = 267;
inline constexpr uint16_t alt_f12 = 268;
inline constexpr uint16_t ctrl_ins = 274;
inline constexpr uint16_t shift_ins = 336;  // Ins (210) moved by the Shift rule

}  // namespace hx::key
