// An SDL window's keys: the PC key at each SDL scan code, and the filter that
// keeps a key from being typed twice (as a key event and as its text).
#include "platform/key_decode.h"

#include <SDL_scancode.h>

namespace pc {

// Turns the place of a key on the host keyboard into the PC key at that place. SDL scan codes name
// positions, so the host's layout plays no part: the key right of Tab gives PcKey::q even where it
// types another letter. The function keeps no state, so a key's press and release give the same
// PcKey, which key_event needs to find its entry in held_ again.
std::optional<PcKey> sdl_scancode_key(int scancode) {
    switch (static_cast<SDL_Scancode>(scancode)) {
    case SDL_SCANCODE_ESCAPE: return PcKey::esc;
    case SDL_SCANCODE_1: return PcKey::d1;
    case SDL_SCANCODE_2: return PcKey::d2;
    case SDL_SCANCODE_3: return PcKey::d3;
    case SDL_SCANCODE_4: return PcKey::d4;
    case SDL_SCANCODE_5: return PcKey::d5;
    case SDL_SCANCODE_6: return PcKey::d6;
    case SDL_SCANCODE_7: return PcKey::d7;
    case SDL_SCANCODE_8: return PcKey::d8;
    case SDL_SCANCODE_9: return PcKey::d9;
    case SDL_SCANCODE_0: return PcKey::d0;
    case SDL_SCANCODE_MINUS: return PcKey::minus;
    case SDL_SCANCODE_EQUALS: return PcKey::equals;
    case SDL_SCANCODE_BACKSPACE: return PcKey::backspace;
    case SDL_SCANCODE_TAB: return PcKey::tab;
    case SDL_SCANCODE_Q: return PcKey::q;
    case SDL_SCANCODE_W: return PcKey::w;
    case SDL_SCANCODE_E: return PcKey::e;
    case SDL_SCANCODE_R: return PcKey::r;
    case SDL_SCANCODE_T: return PcKey::t;
    case SDL_SCANCODE_Y: return PcKey::y;
    case SDL_SCANCODE_U: return PcKey::u;
    case SDL_SCANCODE_I: return PcKey::i;
    case SDL_SCANCODE_O: return PcKey::o;
    case SDL_SCANCODE_P: return PcKey::p;
    case SDL_SCANCODE_LEFTBRACKET: return PcKey::lbracket;
    case SDL_SCANCODE_RIGHTBRACKET: return PcKey::rbracket;
    case SDL_SCANCODE_RETURN: return PcKey::enter;
    case SDL_SCANCODE_LCTRL: return PcKey::lctrl;
    case SDL_SCANCODE_A: return PcKey::a;
    case SDL_SCANCODE_S: return PcKey::s;
    case SDL_SCANCODE_D: return PcKey::d;
    case SDL_SCANCODE_F: return PcKey::f;
    case SDL_SCANCODE_G: return PcKey::g;
    case SDL_SCANCODE_H: return PcKey::h;
    case SDL_SCANCODE_J: return PcKey::j;
    case SDL_SCANCODE_K: return PcKey::k;
    case SDL_SCANCODE_L: return PcKey::l;
    case SDL_SCANCODE_SEMICOLON: return PcKey::semicolon;
    case SDL_SCANCODE_APOSTROPHE: return PcKey::apostrophe;
    case SDL_SCANCODE_GRAVE: return PcKey::grave;
    case SDL_SCANCODE_LSHIFT: return PcKey::lshift;
    case SDL_SCANCODE_BACKSLASH: return PcKey::backslash;
    // The ISO keyboards' key beside Enter has a code of its own in SDL, but shares the PC key, and
    // so the held_ entry, of the backslash.
    case SDL_SCANCODE_NONUSHASH: return PcKey::backslash;
    case SDL_SCANCODE_Z: return PcKey::z;
    case SDL_SCANCODE_X: return PcKey::x;
    case SDL_SCANCODE_C: return PcKey::c;
    case SDL_SCANCODE_V: return PcKey::v;
    case SDL_SCANCODE_B: return PcKey::b;
    case SDL_SCANCODE_N: return PcKey::n;
    case SDL_SCANCODE_M: return PcKey::m;
    case SDL_SCANCODE_COMMA: return PcKey::comma;
    case SDL_SCANCODE_PERIOD: return PcKey::period;
    case SDL_SCANCODE_SLASH: return PcKey::slash;
    case SDL_SCANCODE_RSHIFT: return PcKey::rshift;
    case SDL_SCANCODE_KP_MULTIPLY: return PcKey::kp_star;
    case SDL_SCANCODE_LALT: return PcKey::lalt;
    case SDL_SCANCODE_SPACE: return PcKey::space;
    case SDL_SCANCODE_CAPSLOCK: return PcKey::capslock;
    case SDL_SCANCODE_F1: return PcKey::f1;
    case SDL_SCANCODE_F2: return PcKey::f2;
    case SDL_SCANCODE_F3: return PcKey::f3;
    case SDL_SCANCODE_F4: return PcKey::f4;
    case SDL_SCANCODE_F5: return PcKey::f5;
    case SDL_SCANCODE_F6: return PcKey::f6;
    case SDL_SCANCODE_F7: return PcKey::f7;
    case SDL_SCANCODE_F8: return PcKey::f8;
    case SDL_SCANCODE_F9: return PcKey::f9;
    case SDL_SCANCODE_F10: return PcKey::f10;
    case SDL_SCANCODE_NUMLOCKCLEAR: return PcKey::numlock;
    case SDL_SCANCODE_SCROLLLOCK: return PcKey::scrolllock;
    // The keypad keys stay apart from Home, the arrows and the rest further down. Whether kp7
    // means 7 or Home is not settled here: key_event hands the num lock state to the Keyboard
    // separately.
    case SDL_SCANCODE_KP_7: return PcKey::kp7;
    case SDL_SCANCODE_KP_8: return PcKey::kp8;
    case SDL_SCANCODE_KP_9: return PcKey::kp9;
    case SDL_SCANCODE_KP_MINUS: return PcKey::kp_minus;
    case SDL_SCANCODE_KP_4: return PcKey::kp4;
    case SDL_SCANCODE_KP_5: return PcKey::kp5;
    case SDL_SCANCODE_KP_6: return PcKey::kp6;
    case SDL_SCANCODE_KP_PLUS: return PcKey::kp_plus;
    case SDL_SCANCODE_KP_1: return PcKey::kp1;
    case SDL_SCANCODE_KP_2: return PcKey::kp2;
    case SDL_SCANCODE_KP_3: return PcKey::kp3;
    case SDL_SCANCODE_KP_0: return PcKey::kp0;
    case SDL_SCANCODE_KP_PERIOD: return PcKey::kp_dot;
    case SDL_SCANCODE_KP_DECIMAL: return PcKey::kp_dot;
    case SDL_SCANCODE_F11: return PcKey::f11;
    case SDL_SCANCODE_F12: return PcKey::f12;
    case SDL_SCANCODE_KP_ENTER: return PcKey::kp_enter;
    case SDL_SCANCODE_RCTRL: return PcKey::rctrl;
    case SDL_SCANCODE_KP_DIVIDE: return PcKey::kp_slash;
    case SDL_SCANCODE_RALT: return PcKey::ralt;
    case SDL_SCANCODE_HOME: return PcKey::home;
    case SDL_SCANCODE_UP: return PcKey::up;
    case SDL_SCANCODE_PAGEUP: return PcKey::pgup;
    case SDL_SCANCODE_LEFT: return PcKey::left;
    case SDL_SCANCODE_RIGHT: return PcKey::right;
    case SDL_SCANCODE_END: return PcKey::end;
    case SDL_SCANCODE_DOWN: return PcKey::down;
    case SDL_SCANCODE_PAGEDOWN: return PcKey::pgdn;
    case SDL_SCANCODE_INSERT: return PcKey::ins;
    case SDL_SCANCODE_DELETE: return PcKey::del;
    // key_event singles this key out: with Ctrl it is pressed and released at once, so it is not
    // entered in held_.
    case SDL_SCANCODE_PAUSE: return PcKey::brk;
    // A host key with no PC counterpart here, such as the Windows keys. key_event then tells the
    // filter of another event and sends the PC nothing.
    default: return std::nullopt;
    }
}

// Returns the part of a host text event that still has to be typed: nothing if a key press already
// gave it, otherwise the whole text. With pending_printable_ set, "x" gives an empty string; a
// Chinese character, whose UTF-8 bytes are all 0x80 or above, comes back whole whether the flag is
// set or not.
std::string TextInputFilter::take_text(std::string_view utf8) {
    const bool after_key = pending_printable_;
    // Cleared before either return, so one key press holds back one text event at most. A second
    // "x" with no key press between them is passed on.
    pending_printable_ = false;
    bool ascii = true;
    for (char c : utf8) {
        // Plain char may be signed, and then a byte such as 0xE4 would compare as -28 and pass for
        // ASCII; the cast prevents that.
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    }
    // Both conditions are needed. ASCII text without a key before it was not typed yet, and text
    // with even one character beyond ASCII is more than the key itself gave.
    if (ascii && after_key) return {};
    return std::string(utf8);
}

}  // namespace pc
