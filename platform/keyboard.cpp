/*
 * Turns PC key presses into the words a BIOS keyboard buffer holds and hands them back to readers.
 * key_down first updates the shift, lock and Alt-number state, then asks translate_key for the
 * word under the current flags and stores it with put. The queue is a ring between head_ and
 * tail_, with two parallel arrays recording for each slot whether its word is enhanced-only and
 * whether it came from text. read and peek walk that ring, and for callers that are not enhanced
 * they pass each word through classic_word, which rewrites it or rejects it. Every key_down of a
 * modifier or lock key needs its key_up, because the held bits decide later translations.
 */
#include "platform/keyboard.h"

namespace pc {
namespace {

// Marks a shift state that gives no word. translate_key compares against it, so no real table
// entry may have this value.
constexpr uint16_t none = 0xFFFF;

// What one key gives in each shift state, as the BIOS INT 9 handler stores it:
// scan code in the high byte, character in the low byte. Bits of enhanced_only
// mark the states whose words only the enhanced functions (10h/11h) deliver:
// 1 normal, 2 Shift, 4 Ctrl, 8 Alt.
struct KeyWords {
    uint16_t normal, shift, ctrl, alt;
    uint8_t enhanced_only;
};

// Packs scan code and character: w(0x1C, 13) is 0x1C0D.
constexpr uint16_t w(uint8_t scan, uint8_t ch) { return static_cast<uint16_t>(scan << 8 | ch); }

// Keys of the main block that are not letters, and the function keys.
KeyWords main_key(uint8_t scan) {
    // Each row is normal, Shift, Ctrl, Alt, then the mask of enhanced-only states. For 0x0F that
    // means 0x0F09, 0x0F00, 0x9400 and 0xA500, and the mask 4 | 8 hides the last two from classic
    // reads.
    switch (scan) {
    case 0x01: return {w(1, 27), w(1, 27), w(1, 27), w(1, 0), 8};
    case 0x02: return {w(2, '1'), w(2, '!'), none, w(0x78, 0), 0};
    case 0x03: return {w(3, '2'), w(3, '@'), w(3, 0), w(0x79, 0), 0};
    case 0x04: return {w(4, '3'), w(4, '#'), none, w(0x7A, 0), 0};
    case 0x05: return {w(5, '4'), w(5, '$'), none, w(0x7B, 0), 0};
    case 0x06: return {w(6, '5'), w(6, '%'), none, w(0x7C, 0), 0};
    case 0x07: return {w(7, '6'), w(7, '^'), w(7, 0x1E), w(0x7D, 0), 0};
    case 0x08: return {w(8, '7'), w(8, '&'), none, w(0x7E, 0), 0};
    case 0x09: return {w(9, '8'), w(9, '*'), none, w(0x7F, 0), 0};
    case 0x0A: return {w(0x0A, '9'), w(0x0A, '('), none, w(0x80, 0), 0};
    case 0x0B: return {w(0x0B, '0'), w(0x0B, ')'), none, w(0x81, 0), 0};
    case 0x0C: return {w(0x0C, '-'), w(0x0C, '_'), w(0x0C, 0x1F), w(0x82, 0), 0};
    case 0x0D: return {w(0x0D, '='), w(0x0D, '+'), none, w(0x83, 0), 0};
    case 0x0E: return {w(0x0E, 8), w(0x0E, 8), w(0x0E, 0x7F), w(0x0E, 0), 8};
    case 0x0F: return {w(0x0F, 9), w(0x0F, 0), w(0x94, 0), w(0xA5, 0), 4 | 8};
    case 0x1A: return {w(0x1A, '['), w(0x1A, '{'), w(0x1A, 0x1B), w(0x1A, 0), 8};
    case 0x1B: return {w(0x1B, ']'), w(0x1B, '}'), w(0x1B, 0x1D), w(0x1B, 0), 8};
    case 0x1C: return {w(0x1C, 13), w(0x1C, 13), w(0x1C, 10), w(0x1C, 0), 8};
    case 0x27: return {w(0x27, ';'), w(0x27, ':'), none, w(0x27, 0), 8};
    case 0x28: return {w(0x28, '\''), w(0x28, '"'), none, w(0x28, 0), 8};
    case 0x29: return {w(0x29, '`'), w(0x29, '~'), none, w(0x29, 0), 8};
    case 0x2B: return {w(0x2B, '\\'), w(0x2B, '|'), w(0x2B, 0x1C), w(0x2B, 0), 8};
    case 0x33: return {w(0x33, ','), w(0x33, '<'), none, w(0x33, 0), 8};
    case 0x34: return {w(0x34, '.'), w(0x34, '>'), none, w(0x34, 0), 8};
    case 0x35: return {w(0x35, '/'), w(0x35, '?'), none, w(0x35, 0), 8};
    case 0x37: return {w(0x37, '*'), w(0x37, '*'), w(0x96, 0), w(0x37, 0), 4 | 8};
    case 0x39: return {w(0x39, ' '), w(0x39, ' '), w(0x39, ' '), w(0x39, ' '), 0};
    case 0x4A: return {w(0x4A, '-'), w(0x4A, '-'), w(0x8E, 0), w(0x4A, 0), 4 | 8};
    case 0x4E: return {w(0x4E, '+'), w(0x4E, '+'), w(0x90, 0), w(0x4E, 0), 4 | 8};
    // Mask 15 covers all four states, so a classic read skips every word of this key and the next.
    case 0x57: return {w(0x85, 0), w(0x87, 0), w(0x89, 0), w(0x8B, 0), 15};
    case 0x58: return {w(0x86, 0), w(0x88, 0), w(0x8A, 0), w(0x8C, 0), 15};
    default: break;
    }
    if (scan >= 0x3B && scan <= 0x44) {  // F1-F10
        // The shifted ranges run parallel to the plain one. For scan 0x3D, n is 2, giving 0x56
        // with Shift, 0x60 with Ctrl and 0x6A with Alt.
        auto n = static_cast<uint8_t>(scan - 0x3B);
        return {w(scan, 0), w(static_cast<uint8_t>(0x54 + n), 0),
                w(static_cast<uint8_t>(0x5E + n), 0), w(static_cast<uint8_t>(0x68 + n), 0), 0};
    }
    return {none, none, none, none, 0};
}

// Returns the lower-case letter at a scan code, or 0 when the key is no letter, which
// translate_key uses as its test. The range limits match the string lengths, so the index stays
// inside: 0x1F gives row2[1], 's'.
constexpr char letter_of(uint8_t scan) {
    constexpr const char* row1 = "qwertyuiop";  // 10h-19h
    constexpr const char* row2 = "asdfghjkl";   // 1Eh-26h
    constexpr const char* row3 = "zxcvbnm";     // 2Ch-32h
    if (scan >= 0x10 && scan <= 0x19) return row1[scan - 0x10];
    if (scan >= 0x1E && scan <= 0x26) return row2[scan - 0x1E];
    if (scan >= 0x2C && scan <= 0x32) return row3[scan - 0x2C];
    return 0;
}

// The keypad's cursor/editing block 47h-53h (without 4Ah and 4Eh): cursor word,
// digit, Ctrl word, and whether the Ctrl word is enhanced-only.
struct PadKey {
    uint8_t ctrl_scan;
    // 0 says that the scan code is outside this block; the digit zero is the character '0', so the
    // two do not clash.
    char digit;
    bool ctrl_enhanced;
};
PadKey pad_key(uint8_t scan) {
    switch (scan) {
    case 0x47: return {0x77, '7', false};
    case 0x48: return {0x8D, '8', true};
    case 0x49: return {0x84, '9', false};
    case 0x4B: return {0x73, '4', false};
    case 0x4C: return {0x8F, '5', true};
    case 0x4D: return {0x74, '6', false};
    case 0x4F: return {0x75, '1', false};
    case 0x50: return {0x91, '2', true};
    case 0x51: return {0x76, '3', false};
    case 0x52: return {0x92, '0', true};
    case 0x53: return {0x93, '.', true};
    default: return {0, 0, false};
    }
}

// Alt words of the grey cursor block (E0h keys), all enhanced-only.
uint8_t grey_alt_scan(uint8_t scan) {
    // The 0 result also serves as a membership test: translate_key calls this even when Alt is up,
    // to learn whether a grey key belongs to the cursor block. 0x4C is absent because the centre
    // key has no grey twin.
    switch (scan) {
    case 0x47: return 0x97;
    case 0x48: return 0x98;
    case 0x49: return 0x99;
    case 0x4B: return 0x9B;
    case 0x4D: return 0x9D;
    case 0x4F: return 0x9F;
    case 0x50: return 0xA0;
    case 0x51: return 0xA1;
    case 0x52: return 0xA2;
    case 0x53: return 0xA3;
    default: return 0;
    }
}

}  // namespace

// Computes the word from the key and the flags alone and changes no state. The groups are tried in
// turn: grey keys, letters, keypad, then the table. Within each group Alt wins over Ctrl, and Ctrl
// over Shift.
KeyTranslation translate_key(PcKey key, uint8_t flags) {
    const auto code = static_cast<uint16_t>(key);
    const auto scan = static_cast<uint8_t>(code & 0xFF);
    const bool grey = (code & 0x100) != 0;
    const bool shift = (flags & (ShiftFlags::left_shift | ShiftFlags::right_shift)) != 0;
    const bool ctrl = (flags & ShiftFlags::ctrl) != 0;
    const bool alt = (flags & ShiftFlags::alt) != 0;
    KeyTranslation none_result{};

    // Grey keys share their low byte with other keys, so they must be settled before the scan code
    // is looked up below. Otherwise keypad "/" would be taken for the main-block key 0x35.
    if (grey) {
        if (scan == 0x1C) {  // keypad Enter
            if (alt) return {true, w(0xA6, 0), true};
            // Not marked enhanced-only, because classic_word can turn the 0xE0 scan code back into
            // 0x1C for older readers.
            if (ctrl) return {true, w(0xE0, 10), false};
            return {true, w(0xE0, 13), false};
        }
        if (scan == 0x35) {  // keypad "/"
            if (alt) return {true, w(0xA4, 0), true};
            if (ctrl) return {true, w(0x95, 0), true};
            return {true, w(0xE0, '/'), false};
        }
        if (uint8_t alt_scan = grey_alt_scan(scan)) {
            if (alt) return {true, w(alt_scan, 0), true};
            // Every scan code grey_alt_scan accepts also has an entry in pad_key, so p is filled
            // here. The low byte 0xE0 is what tells a grey key from its keypad twin: Ctrl with
            // 0x47 gives 0x77E0 here and 0x7700 from the keypad.
            PadKey p = pad_key(scan);
            if (ctrl) return {true, w(p.ctrl_scan, 0xE0), p.ctrl_enhanced};
            return {true, w(scan, 0xE0), false};
        }
        return none_result;  // right Ctrl/Alt and the like give no word
    }

    if (char letter = letter_of(scan)) {
        if (alt) return {true, w(scan, 0), false};
        // Letters map to 1-26: 'c' at scan 0x2E gives 0x2E03.
        if (ctrl) return {true, w(scan, static_cast<uint8_t>(letter - 'a' + 1)), false};
        const bool caps = (flags & ShiftFlags::caps_lock) != 0;
        // Shift and Caps Lock cancel each other, so having both on gives lower case.
        const bool upper = shift != caps;
        return {true, w(scan, static_cast<uint8_t>(upper ? letter - 'a' + 'A' : letter)), false};
    }

    PadKey p = pad_key(scan);
    if (p.digit != 0) {
        // Alt + keypad digits compose a character (done by the caller); no word here.
        if (alt) return none_result;
        if (ctrl) return {true, w(p.ctrl_scan, 0), p.ctrl_enhanced};
        const bool num = (flags & ShiftFlags::num_lock) != 0;
        // Exactly one of Shift and NumLock selects the digit. Scan 0x47 then gives 0x4737, and
        // with both or neither it gives the cursor word 0x4700.
        if (shift != num) return {true, w(scan, static_cast<uint8_t>(p.digit)), false};
        // The keypad centre key without NumLock exists only for the enhanced functions.
        return {true, w(scan, 0), scan == 0x4C};
    }

    KeyWords k = main_key(scan);
    uint16_t word = k.normal;
    // state_bit must follow the same choice as word, since it picks the matching bit of
    // enhanced_only.
    uint8_t state_bit = 1;
    if (alt) {
        word = k.alt;
        state_bit = 8;
    } else if (ctrl) {
        word = k.ctrl;
        state_bit = 4;
    } else if (shift) {
        word = k.shift;
        state_bit = 2;
    }
    if (word == none) return none_result;
    return {true, word, (k.enhanced_only & state_bit) != 0};
}

// Gives a stored word the form the older read functions expect. An empty result means that such a
// reader must not see the word, and read and peek then go on to the next one.
std::optional<uint16_t> classic_word(uint16_t word, bool enhanced_only) {
    if (enhanced_only) return std::nullopt;
    const auto ch = static_cast<uint8_t>(word & 0xFF);
    const auto scan = static_cast<uint8_t>(word >> 8);
    if (scan == 0xE0) {
        // Keypad Enter and "/" take back the scan codes of their main-block twins.
        if (ch == 13 || ch == 10) return w(0x1C, ch);
        if (ch == '/') return w(0x35, ch);
        return word;
    }
    // Strips the grey marker: 0x48E0 becomes 0x4800. A word with scan code 0 is a plain character,
    // entered by Alt+number or as a raw byte, so 0x00E0 has to stay as it is.
    if (ch == 0xE0 && scan != 0) return w(scan, 0);
    return word;
}

// The choice made here decides whether key_down and key_up keep grey keys apart or fold them onto
// their twins.
Keyboard::Keyboard(bool enhanced) : enhanced_(enhanced) {}

uint8_t Keyboard::shift_flags_ext() const { return shift_flags_ext_; }

bool Keyboard::put_word(uint16_t word) { return put(word, false); }

// Appends one word, or returns false and changes nothing when the ring is full. head_ and tail_
// are byte offsets that move by 2, so tail_ at buffer_start + 4 means slot 2. Equal offsets mean
// empty, which is why one slot must stay unused.
bool Keyboard::put(uint16_t word, bool enhanced_only, bool text) {
    uint16_t next = static_cast<uint16_t>(tail_ + 2);
    if (next >= buffer_end) next = buffer_start;
    if (next == head_) return false;  // full: 15 words, the BIOS beeps and drops the key
    size_t slot = static_cast<size_t>((tail_ - buffer_start) / 2);
    buffer_[slot] = word;
    enhanced_only_[slot] = enhanced_only;
    text_[slot] = text;
    tail_ = next;
    return true;
}

// The byte is stored with scan code 0, and is lost if the buffer is full.
void Keyboard::put_raw(uint8_t ch) { put(ch, false); }

// Like put_raw, but the slot is marked so that read can report in last_from_text_ that the byte
// came from text.
void Keyboard::put_text_byte(uint8_t ch) { put(ch, false, true); }

// Sets only the lock state. The bit that records the key as held is left alone, so a press in
// progress still ends normally with its key_up.
void Keyboard::set_num_lock(bool on) {
    shift_flags_ = static_cast<uint8_t>(on ? shift_flags_ | ShiftFlags::num_lock
                                           : shift_flags_ & ~ShiftFlags::num_lock);
}

void Keyboard::set_caps_lock(bool on) {
    shift_flags_ = static_cast<uint8_t>(on ? shift_flags_ | ShiftFlags::caps_lock
                                           : shift_flags_ & ~ShiftFlags::caps_lock);
}

void Keyboard::set_flag(uint8_t& byte, uint8_t bit, bool on) {
    byte = static_cast<uint8_t>(on ? byte | bit : byte & ~bit);
}

// Modifier, lock and break keys return from the switch without reaching the translation; Insert
// and the other keys go on to it.
void Keyboard::key_down(PcKey key) {
    // A basic (84-key) keyboard has no grey keys: they arrive as their keypad twins.
    if (!enhanced_ && key != PcKey::brk && (static_cast<uint16_t>(key) & 0x100) != 0)
        key = static_cast<PcKey>(static_cast<uint16_t>(key) & 0xFF);
    switch (key) {
    case PcKey::lshift: set_flag(shift_flags_, ShiftFlags::left_shift, true); return;
    case PcKey::rshift: set_flag(shift_flags_, ShiftFlags::right_shift, true); return;
    case PcKey::lctrl:
        // Both the shared flag and the bit for this side are set, so key_up can tell whether the
        // other Ctrl is still held.
        set_flag(shift_flags_, ShiftFlags::ctrl, true);
        set_flag(shift_flags_ext_, ext_left_ctrl, true);
        return;
    case PcKey::rctrl:
        set_flag(shift_flags_, ShiftFlags::ctrl, true);
        set_flag(shift_flags_ext_, ext_right_ctrl, true);
        return;
    case PcKey::lalt:
        set_flag(shift_flags_, ShiftFlags::alt, true);
        set_flag(shift_flags_ext_, ext_left_alt, true);
        return;
    case PcKey::ralt:
        set_flag(shift_flags_, ShiftFlags::alt, true);
        set_flag(shift_flags_ext_, ext_right_alt, true);
        return;
    case PcKey::capslock:
        // Auto-repeat sends more key_down calls without a key_up. The held bit is tested before it
        // is set, so one press toggles the lock once.
        if ((shift_flags_ext_ & ext_caps_down) == 0) shift_flags_ ^= ShiftFlags::caps_lock;
        set_flag(shift_flags_ext_, ext_caps_down, true);
        return;
    case PcKey::numlock:
        if ((shift_flags_ext_ & ext_num_down) == 0) shift_flags_ ^= ShiftFlags::num_lock;
        set_flag(shift_flags_ext_, ext_num_down, true);
        return;
    case PcKey::scrolllock:
        if ((shift_flags_ext_ & ext_scroll_down) == 0) shift_flags_ ^= ShiftFlags::scroll_lock;
        set_flag(shift_flags_ext_, ext_scroll_down, true);
        return;
    case PcKey::ins:
    case PcKey::kp0:
        // Insert toggles the insert state unless it types a digit.
        if (key == PcKey::ins ||
            ((shift_flags_ & (ShiftFlags::left_shift | ShiftFlags::right_shift)) != 0) ==
                ((shift_flags_ & ShiftFlags::num_lock) != 0)) {
            // For kp0 the test above is the opposite of translate_key's shift != num: with both or
            // neither it acts as Insert, with exactly one it types '0'. Ctrl or Alt leaves the
            // insert state unchanged.
            if ((shift_flags_ & (ShiftFlags::alt | ShiftFlags::ctrl)) == 0)
                shift_flags_ ^= ShiftFlags::insert;
        }
        break;
    case PcKey::brk:
        // Ctrl+Break: the BIOS empties the buffer, stores a zero word and sets the
        // break flag (0040:0071h bit 7) that DOS's Ctrl-C check reads.
        head_ = tail_ = buffer_start;
        // This cannot fail, as the buffer has just been emptied, and the word is visible to both
        // kinds of reader.
        put(0, false);
        break_ = true;
        return;
    default: break;
    }

    const auto code = static_cast<uint16_t>(key);
    // Grey keys are kept out of number entry because they have Alt words of their own.
    if ((shift_flags_ & ShiftFlags::alt) != 0 && (code & 0x100) == 0) {
        PadKey p = pad_key(static_cast<uint8_t>(code));
        if (p.digit >= '0' && p.digit <= '9') {
            // -1 means that no number has been started, which keeps it apart from a typed 0.
            // Pressing 1, 6, 5 takes the value from -1 to 1, 16 and 165.
            alt_number_ = (alt_number_ < 0 ? 0 : alt_number_) * 10 + (p.digit - '0');
            alt_number_ %= 1000;  // the BIOS keeps the value in one byte as it goes
            return;
        }
    }
    KeyTranslation t = translate_key(key, shift_flags_);
    if (t.valid) {
        // Alt with a letter abandons the number, so releasing Alt adds no character. A key that
        // gives no word, such as the keypad dot with Alt, leaves the number standing.
        if ((shift_flags_ & ShiftFlags::alt) != 0) alt_number_ = -1;  // a non-digit ends it
        put(t.word, t.enhanced_only);
    }
}

// Releases matter only for modifiers and locks. The grey folding must match key_down, or a release
// would clear a different bit from the one its press set.
void Keyboard::key_up(PcKey key) {
    if (!enhanced_ && key != PcKey::brk && (static_cast<uint16_t>(key) & 0x100) != 0)
        key = static_cast<PcKey>(static_cast<uint16_t>(key) & 0xFF);
    // Rebuilds the shared flags from the side bits: releasing left Ctrl while right Ctrl is down
    // leaves Ctrl on.
    auto update_shared = [this] {
        set_flag(shift_flags_, ShiftFlags::ctrl,
                 (shift_flags_ext_ & (ext_left_ctrl | ext_right_ctrl)) != 0);
        set_flag(shift_flags_, ShiftFlags::alt,
                 (shift_flags_ext_ & (ext_left_alt | ext_right_alt)) != 0);
    };
    switch (key) {
    case PcKey::lshift: set_flag(shift_flags_, ShiftFlags::left_shift, false); return;
    case PcKey::rshift: set_flag(shift_flags_, ShiftFlags::right_shift, false); return;
    case PcKey::lctrl:
        set_flag(shift_flags_ext_, ext_left_ctrl, false);
        update_shared();
        return;
    case PcKey::rctrl:
        set_flag(shift_flags_ext_, ext_right_ctrl, false);
        update_shared();
        return;
    case PcKey::lalt:
    case PcKey::ralt:
        set_flag(shift_flags_ext_, key == PcKey::lalt ? ext_left_alt : ext_right_alt, false);
        update_shared();
        // The composed character is stored only when the last Alt goes up, so update_shared has to
        // run first. The value is reduced to a byte: 300 gives 44.
        if ((shift_flags_ & ShiftFlags::alt) == 0 && alt_number_ >= 0) {
            put(static_cast<uint8_t>(alt_number_ % 256), false);  // character, scan code 0
            alt_number_ = -1;
        }
        return;
    case PcKey::capslock: set_flag(shift_flags_ext_, ext_caps_down, false); return;
    case PcKey::numlock: set_flag(shift_flags_ext_, ext_num_down, false); return;
    case PcKey::scrolllock: set_flag(shift_flags_ext_, ext_scroll_down, false); return;
    default: return;
    }
}

// Modifiers go down before the key so that its translation sees them, and come up in reverse order
// afterwards. With mods.alt and a keypad digit the key itself gives no word; the release of Alt
// then stores the number, unless the right Alt is still down.
void Keyboard::press(PcKey key, KeyMods mods) {
    if (mods.shift) key_down(PcKey::lshift);
    if (mods.ctrl) key_down(PcKey::lctrl);
    if (mods.alt) key_down(PcKey::lalt);
    key_down(key);
    key_up(key);
    if (mods.alt) key_up(PcKey::lalt);
    if (mods.ctrl) key_up(PcKey::lctrl);
    if (mods.shift) key_up(PcKey::lshift);
}

// Removes and returns the next word this kind of reader can see. A classic read also discards the
// enhanced-only words it passes, so it can empty the buffer and still return nothing.
std::optional<uint16_t> Keyboard::read(bool enhanced) {
    while (head_ != tail_) {
        size_t slot = static_cast<size_t>((head_ - buffer_start) / 2);
        uint16_t word = buffer_[slot];
        bool enh = enhanced_only_[slot];
        // Updated for skipped words too, so after a successful read it describes the word
        // returned.
        last_from_text_ = text_[slot];
        head_ = static_cast<uint16_t>(head_ + 2);
        if (head_ >= buffer_end) head_ = buffer_start;
        if (enhanced) return word;
        // Function 00h drops the words it does not know and goes on to the next.
        if (auto c = classic_word(word, enh)) return c;
    }
    return std::nullopt;
}

// Finds the word that read would return next for the same argument, but walks with a local offset:
// skipped words stay in the buffer and last_from_text_ keeps its value.
std::optional<uint16_t> Keyboard::peek(bool enhanced) const {
    uint16_t at = head_;
    while (at != tail_) {
        size_t slot = static_cast<size_t>((at - buffer_start) / 2);
        if (enhanced) return buffer_[slot];
        if (auto c = classic_word(buffer_[slot], enhanced_only_[slot])) return c;
        at = static_cast<uint16_t>(at + 2);
        if (at >= buffer_end) at = buffer_start;
    }
    return std::nullopt;
}

// Reading clears the flag, so one Ctrl+Break is reported once.
bool Keyboard::take_break() {
    bool b = break_;
    break_ = false;
    return b;
}

// put does not count what it rejects, so callers report losses here. Zero and negative counts are
// ignored, and adding stops once the total has reached 1000000.
void Keyboard::count_dropped(int n) {
    if (n > 0 && dropped_ < 1000000) dropped_ += n;
}

// Returns the total since the previous call and starts again from 0.
int Keyboard::take_dropped() {
    const int n = dropped_;
    dropped_ = 0;
    return n;
}

}  // namespace pc
