// Host input to PC keys, as pure functions over bytes and key codes: the
// terminal's escape sequences (xterm, VT220, rxvt, the Linux console), the SDL
// scan codes of a window, and the US layout of the ASCII characters. The
// front-ends feed the results to the BIOS keyboard, whose own translation then
// makes the (character, scan code) words a real PC gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keyboard.h"

namespace pc {

// A key and the modifiers held with it.
struct KeyStroke {
    PcKey key = PcKey::esc;
    KeyMods mods;
    // Keypad keys only: the NumLock state the key was typed with (a terminal
    // sends digits and cursor functions of the keypad as different sequences).
    std::optional<bool> num_lock;
};

// The key a US keyboard gives an ASCII character (0x00-0x7F): letters and
// symbols with Shift where needed, control characters as Ctrl+key (0x00 is
// Ctrl+Space, 0x1C-0x1F Ctrl+\ ] 6 -), 0x08 Ctrl+H, 0x09 Tab, 0x0D Enter,
// 0x1B Esc, 0x7F Backspace. Nothing for bytes above 0x7F.
std::optional<KeyStroke> ascii_key(uint8_t ch);

// One decoded piece of terminal input.
struct TermEvent {
    enum class Kind : uint8_t {
        ignored,    // bytes used up with no effect (unknown sequence, invalid byte)
        key,        // stroke
        text,       // text: UTF-8 of one or more non-ASCII characters
        mouse,      // an SGR (or X10) mouse report
        clipboard,  // text: the terminal's answer to a clipboard query (OSC 52)
    };
    Kind kind = Kind::ignored;
    KeyStroke stroke;
    std::string text;
    // Mouse: button 0 left, 1 middle, 2 right (the terminal's numbering),
    // -1 a motion with no button; cell column and row from 0.
    int mouse_button = -1;
    bool mouse_down = false;
    bool mouse_motion = false;
    int mouse_col = 0;
    int mouse_row = 0;
};

struct TermDecodeOptions {
    // The byte the terminal sends for Backspace (the tty's erase character,
    // 0x7F on most terminals, 0x08 on some); the other one is Ctrl+Backspace.
    uint8_t backspace = 0x7F;
};

// Longest escape sequence, and longest clipboard answer, taken whole; longer
// input is dropped as garbage rather than buffered without end.
inline constexpr size_t max_escape_length = 64;
inline constexpr size_t max_clipboard_reply = 1 << 20;

// Decodes one event from the front of in and returns the bytes it used. 0 means
// in ends inside a sequence and more bytes may follow; final says no more bytes
// are coming (the lone-ESC timeout ran out), so whatever is there is decided:
// a lone ESC is Esc, "ESC [" is Alt+[, a cut UTF-8 character is dropped.
size_t decode_term_input(std::string_view in, bool final, const TermDecodeOptions& options,
                         TermEvent& out);

// The PC key at an SDL scan code (SDL_Scancode values), or nothing for keys a
// PC keyboard does not have. Pause gives brk (the front-end sends it only with
// Ctrl held, as Ctrl+Break).
std::optional<PcKey> sdl_scancode_key(int scancode);

// Keeps an SDL window from typing a key twice. With text input enabled SDL
// reports a key both as a key event and as text; the key event has already
// given the BIOS word, so ASCII text right after a key is dropped. Text with no
// key event right before it (committed by a host input method, which takes the
// keys it composes from) is entered: ASCII as key presses, other characters as
// raw GBK bytes. Non-ASCII text is always entered.
class TextInputFilter {
public:
    // A key went down; pairs says its text, if the host makes any, is the same
    // keystroke (false for the modifier keys, which type nothing).
    void key_down(bool pairs) { pending_printable_ = pairs; }
    // Any other event in between ends the pairing.
    void other_event() { pending_printable_ = false; }
    // The text event: what of it still has to be entered.
    std::string take_text(std::string_view utf8);

private:
    bool pending_printable_ = false;
};

// Base64 for the terminal clipboard (OSC 52). decode skips nothing but the
// padding: any other byte outside the alphabet makes it fail.
std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace pc
