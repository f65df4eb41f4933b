// The BIOS keyboard: the INT 9 translation of key presses into (character, scan
// code) words in the 16-word buffer of the BIOS data area, the shift-state bytes,
// and INT 16h functions 00h/10h (read), 01h/11h (peek) and 02h/12h (shift state).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace pc {

// A physical key, by its set-1 make code; keys sent with an E0h prefix have
// 0x100 added (the grey cursor block, keypad Enter and "/", right Ctrl and Alt).
enum class PcKey : uint16_t {
    esc = 0x01,
    d1 = 0x02,
    d2,
    d3,
    d4,
    d5,
    d6,
    d7,
    d8,
    d9,
    d0 = 0x0B,
    minus = 0x0C,
    equals = 0x0D,
    backspace = 0x0E,
    tab = 0x0F,
    q = 0x10,
    w,
    e,
    r,
    t,
    y,
    u,
    i,
    o,
    p,
    lbracket = 0x1A,
    rbracket = 0x1B,
    enter = 0x1C,
    lctrl = 0x1D,
    a = 0x1E,
    s,
    d,
    f,
    g,
    h,
    j,
    k,
    l,
    semicolon = 0x27,
    apostrophe = 0x28,
    grave = 0x29,
    lshift = 0x2A,
    backslash = 0x2B,
    z = 0x2C,
    x,
    c,
    v,
    b,
    n,
    m,
    comma = 0x33,
    period = 0x34,
    slash = 0x35,
    rshift = 0x36,
    kp_star = 0x37,
    lalt = 0x38,
    space = 0x39,
    capslock = 0x3A,
    f1 = 0x3B,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10 = 0x44,
    numlock = 0x45,
    scrolllock = 0x46,
    kp7 = 0x47,
    kp8,
    kp9,
    kp_minus = 0x4A,
    kp4 = 0x4B,
    kp5,
    kp6,
    kp_plus = 0x4E,
    kp1 = 0x4F,
    kp2,
    kp3,
    kp0 = 0x52,
    kp_dot = 0x53,
    f11 = 0x57,
    f12 = 0x58,
    kp_enter = 0x11C,
    rctrl = 0x11D,
    kp_slash = 0x135,
    ralt = 0x138,
    home = 0x147,
    up = 0x148,
    pgup = 0x149,
    left = 0x14B,
    right = 0x14D,
    end = 0x14F,
    down = 0x150,
    pgdn = 0x151,
    ins = 0x152,
    del = 0x153,
    brk = 0x200,  // Ctrl+Break as one key (Pause with Ctrl)
};

struct KeyMods {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// Shift-state byte 0040:0017h (INT 16h AH=02h).
struct ShiftFlags {
    static constexpr uint8_t right_shift = 0x01;
    static constexpr uint8_t left_shift = 0x02;
    static constexpr uint8_t ctrl = 0x04;
    static constexpr uint8_t alt = 0x08;
    static constexpr uint8_t scroll_lock = 0x10;
    static constexpr uint8_t num_lock = 0x20;
    static constexpr uint8_t caps_lock = 0x40;
    static constexpr uint8_t insert = 0x80;
};

// The word one key gives in a shift state (ShiftFlags bits), as INT 9 stores it,
// and whether only the enhanced functions (10h/11h) deliver it. valid is false
// for keys that store nothing (modifiers, undefined combinations).
struct KeyTranslation {
    bool valid = false;
    uint16_t word = 0;
    bool enhanced_only = false;
};
KeyTranslation translate_key(PcKey key, uint8_t flags);
// The word as function 00h/01h gives it: nullopt for enhanced-only words; E0h
// grey-key characters become 00h; keypad Enter and "/" get their classic scan codes.
std::optional<uint16_t> classic_word(uint16_t word, bool enhanced_only);

class Keyboard {
public:
    explicit Keyboard(bool enhanced);

    // --- the front-end side (the keyboard controller and INT 9) ---------------
    void key_down(PcKey key);
    void key_up(PcKey key);
    // A whole keystroke: modifiers down, the key down and up, modifiers up.
    void press(PcKey key, KeyMods mods);
    // A character with scan code 0, as Alt+keypad or another program gives it.
    void put_raw(uint8_t ch);
    // A byte of host text (an input method's commit, a paste) with scan code
    // 0, as a resident input program puts it in; the word is the one put_raw
    // stores, but the reader can tell it came as text (from_text).
    void put_text_byte(uint8_t ch);
    // Any word straight into the buffer; false when the buffer is full.
    bool put_word(uint16_t word);
    void set_num_lock(bool on);
    void set_caps_lock(bool on);

    // --- the BIOS data area ------------------------------------------------------
    uint16_t buffer_head() const { return head_; }  // 0040:001Ah
    uint16_t buffer_tail() const { return tail_; }  // 0040:001Ch
    bool buffer_empty() const { return head_ == tail_; }
    uint8_t shift_flags() const { return shift_flags_; }  // 0040:0017h
    uint8_t shift_flags_ext() const;                      // INT 16h AH=12h, AH byte
    bool enhanced() const { return enhanced_; }           // 0040:0096h bit 4

    // --- INT 16h -------------------------------------------------------------------
    // AH=00h (enhanced=false) / 10h (true): take the next word. Returns nullopt on
    // an empty buffer (the blocking wait is the machine's). Function 00h skips the
    // enhanced-only keys (F11, F12, ...) and gives 00h for the E0h of grey keys.
    std::optional<uint16_t> read(bool enhanced);
    // Whether the word read() took last was put in by put_text_byte: a byte of
    // a character, never a key the program gives a meaning of its own.
    bool from_text() const { return last_from_text_; }
    // Whether the next word in the buffer is a byte of host text.
    bool next_from_text() const {
        return head_ != tail_ && text_[static_cast<size_t>((head_ - buffer_start) / 2)];
    }
    // AH=01h / 11h: the next word without taking it.
    std::optional<uint16_t> peek(bool enhanced) const;

    // Ctrl+Break was pressed since the last take (the DOS break check reads it).
    bool take_break();

    // Characters of host text (an input method's commit, a paste) that the
    // run's repertoire lacks and that the front-end therefore left out; the
    // program takes the count to tell the user.
    void count_dropped(int n);
    int take_dropped();

private:
    static constexpr uint16_t buffer_start = 0x1E;
    static constexpr uint16_t buffer_end = 0x3E;
    // Extended shift byte (AH of function 12h).
    static constexpr uint8_t ext_left_ctrl = 0x01;
    static constexpr uint8_t ext_left_alt = 0x02;
    static constexpr uint8_t ext_right_ctrl = 0x04;
    static constexpr uint8_t ext_right_alt = 0x08;
    static constexpr uint8_t ext_scroll_down = 0x10;
    static constexpr uint8_t ext_num_down = 0x20;
    static constexpr uint8_t ext_caps_down = 0x40;
    bool put(uint16_t word, bool enhanced_only, bool text = false);
    static void set_flag(uint8_t& byte, uint8_t bit, bool on);

    bool enhanced_;
    std::array<uint16_t, 16> buffer_{};
    std::array<bool, 16> enhanced_only_{};  // per slot: a word function 00h skips
    std::array<bool, 16> text_{};           // per slot: a byte of host text
    bool last_from_text_ = false;
    uint16_t head_ = 0x1E, tail_ = 0x1E;  // offsets in the BIOS data area, 001Eh-003Dh
    uint8_t shift_flags_ = 0;
    uint8_t shift_flags_ext_ = 0;
    int alt_number_ = -1;  // Alt+keypad composition; -1 when none is running
    bool break_ = false;
    int dropped_ = 0;
};

}  // namespace pc
