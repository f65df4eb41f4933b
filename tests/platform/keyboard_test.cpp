/*
 * Checks how key events become 16-bit BIOS key words, and how those words pass through the
 * keyboard buffer. One test replays a table of key sequences on a new Keyboard for the enhanced
 * read and again for the classic read, since the two can see different words for the same key. The
 * remaining tests drive their own Keyboard directly to pin down buffer order and capacity,
 * Ctrl+Break, the shift-state bytes and the keyboard without grey keys.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace pc {
namespace {

struct Step {
    enum Kind { press, down, up } kind;
    PcKey key;
    // Used by press steps only; the loop passes just the key for down and up.
    KeyMods mods{};
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    // Both words hold the scan code in the high byte and the character in the low byte, so 0x1E61
    // is scan 1Eh with 'a'. An empty optional means that this read must find no key at all.
    std::optional<uint16_t> enhanced;  // INT 16h AH=10h
    std::optional<uint16_t> classic;   // INT 16h AH=00h
    bool num_lock = false;
    bool caps_lock = false;
};

constexpr KeyMods shift{true, false, false};
constexpr KeyMods ctrl{false, true, false};
constexpr KeyMods alt{false, false, true};

// A press carries its own modifiers, while dn and up hold a modifier key down across several
// steps, which the Alt+keypad rows need.
Step p(PcKey k, KeyMods m = {}) { return {Step::press, k, m}; }
Step dn(PcKey k) { return {Step::down, k, {}}; }
Step up(PcKey k) { return {Step::up, k, {}}; }

// Where the enhanced word is marked with E0h, the classic read may see a plain one: grey Up goes
// from 0x48E0 to 0x4800, keypad Enter from 0xE00D to 0x1C0D. Digits typed on the keypad with Alt
// held form one decimal code, kept modulo 256, with scan code 0: 2, 2, 5 gives 225, or 0x00E1, and
// 3, 0, 0 gives 300 - 256 = 44, or 0x002C.
const Case cases[] = {
    {"Enter", {p(PcKey::enter)}, 0x1C0D, 0x1C0D},
    {"keypad Enter", {p(PcKey::kp_enter)}, 0xE00D, 0x1C0D},
    {"Ctrl+keypad Enter", {p(PcKey::kp_enter, ctrl)}, 0xE00A, 0x1C0A},
    {"Ctrl+Enter", {p(PcKey::enter, ctrl)}, 0x1C0A, 0x1C0A},
    {"Alt+Enter", {p(PcKey::enter, alt)}, 0x1C00, std::nullopt},
    {"Ctrl+M", {p(PcKey::m, ctrl)}, 0x320D, 0x320D},
    {"Backspace", {p(PcKey::backspace)}, 0x0E08, 0x0E08},
    {"Ctrl+Backspace", {p(PcKey::backspace, ctrl)}, 0x0E7F, 0x0E7F},
    {"Ctrl+H", {p(PcKey::h, ctrl)}, 0x2308, 0x2308},
    {"Shift+Tab", {p(PcKey::tab, shift)}, 0x0F00, 0x0F00},
    {"Shift+Up (grey)", {p(PcKey::up, shift)}, 0x48E0, 0x4800},
    {"Ctrl+Up (grey)", {p(PcKey::up, ctrl)}, 0x8DE0, std::nullopt},
    {"Alt+Up (grey)", {p(PcKey::up, alt)}, 0x9800, std::nullopt},
    {"grey Del", {p(PcKey::del)}, 0x53E0, 0x5300},
    {"Ctrl+grey Home", {p(PcKey::home, ctrl)}, 0x77E0, 0x7700},
    {"keypad 8 without NumLock", {p(PcKey::kp8)}, 0x4800, 0x4800},
    {"keypad 8 with NumLock", {p(PcKey::kp8)}, 0x4838, 0x4838, true},
    {"Shift+keypad 8 with NumLock", {p(PcKey::kp8, shift)}, 0x4800, 0x4800, true},
    {"keypad centre", {p(PcKey::kp5)}, 0x4C00, std::nullopt},
    {"keypad /", {p(PcKey::kp_slash)}, 0xE02F, 0x352F},
    {"keypad +", {p(PcKey::kp_plus)}, 0x4E2B, 0x4E2B},
    {"keypad *", {p(PcKey::kp_star)}, 0x372A, 0x372A},
    {"F1", {p(PcKey::f1)}, 0x3B00, 0x3B00},
    {"Shift+F1", {p(PcKey::f1, shift)}, 0x5400, 0x5400},
    {"Alt+F1", {p(PcKey::f1, alt)}, 0x6800, 0x6800},
    {"F11", {p(PcKey::f11)}, 0x8500, std::nullopt},
    {"Alt+F11", {p(PcKey::f11, alt)}, 0x8B00, std::nullopt},
    {"Alt+F12", {p(PcKey::f12, alt)}, 0x8C00, std::nullopt},
    {"Alt+Esc", {p(PcKey::esc, alt)}, 0x0100, std::nullopt},
    {"a", {p(PcKey::a)}, 0x1E61, 0x1E61},
    {"Shift+a", {p(PcKey::a, shift)}, 0x1E41, 0x1E41},
    {"CapsLock a", {p(PcKey::a)}, 0x1E41, 0x1E41, false, true},
    {"CapsLock Shift+a", {p(PcKey::a, shift)}, 0x1E61, 0x1E61, false, true},
    {"Ctrl+A", {p(PcKey::a, ctrl)}, 0x1E01, 0x1E01},
    {"Alt+Z", {p(PcKey::z, alt)}, 0x2C00, 0x2C00},
    {"Alt+1", {p(PcKey::d1, alt)}, 0x7800, 0x7800},
    {"Shift+2", {p(PcKey::d2, shift)}, 0x0340, 0x0340},
    {"Ctrl+Space", {p(PcKey::space, ctrl)}, 0x3920, 0x3920},
    {"Alt+2+2+5",
     {dn(PcKey::lalt), p(PcKey::kp2), p(PcKey::kp2), p(PcKey::kp5), up(PcKey::lalt)},
     0x00E1,
     0x00E1},
    {"Alt+0+2+6",
     {dn(PcKey::lalt), p(PcKey::kp0), p(PcKey::kp2), p(PcKey::kp6), up(PcKey::lalt)},
     0x001A,
     0x001A},
    {"Alt+3+0+0 wraps at 256",
     {dn(PcKey::lalt), p(PcKey::kp3), p(PcKey::kp0), p(PcKey::kp0), up(PcKey::lalt)},
     0x002C,
     0x002C},
    {"Ctrl+Break", {p(PcKey::brk)}, 0x0000, 0x0000},
    {"right Ctrl held with c", {dn(PcKey::rctrl), p(PcKey::c), up(PcKey::rctrl)}, 0x2E03, 0x2E03},
};

TEST(Keyboard, TranslatesKeysForBothReadFunctions) {
    for (const Case& c : cases) {
        for (bool enhanced_read : {true, false}) {
            // A new keyboard for each read function, because reading takes the word out and the
            // lock states must not carry over.
            Keyboard kb(true);
            kb.set_num_lock(c.num_lock);
            kb.set_caps_lock(c.caps_lock);
            for (const Step& s : c.steps) {
                if (s.kind == Step::press) kb.press(s.key, s.mods);
                else if (s.kind == Step::down) kb.key_down(s.key);
                else kb.key_up(s.key);
            }
            std::optional<uint16_t> want = enhanced_read ? c.enhanced : c.classic;
            // Peek comes first and must leave the word in place, or the read after it would fail.
            EXPECT_EQ(kb.peek(enhanced_read), want) << c.name << (enhanced_read ? " 10h" : " 00h");
            EXPECT_EQ(kb.read(enhanced_read), want) << c.name << (enhanced_read ? " 10h" : " 00h");
            // Holds for the rows without a classic word too: the unseen key is dropped, not left
            // to block the buffer. It also shows that an Alt+digits sequence leaves a single word.
            EXPECT_TRUE(kb.buffer_empty()) << c.name;
            // The 3 covers both Shift bits. The lock bits are left out because some rows turn them
            // on.
            EXPECT_EQ(kb.shift_flags() & (ShiftFlags::ctrl | ShiftFlags::alt | 3), 0) << c.name;
        }
    }
}

TEST(Keyboard, ClassicReadSkipsEnhancedKeysAndKeepsOrder) {
    Keyboard kb(true);
    kb.press(PcKey::f11, {});
    kb.press(PcKey::a, {});
    kb.press(PcKey::f12, {});
    EXPECT_EQ(kb.read(false), 0x1E61);
    // F12 is still queued here; this read discards it and reports no key.
    EXPECT_EQ(kb.read(false), std::nullopt);
    EXPECT_TRUE(kb.buffer_empty());
}

TEST(Keyboard, BufferHoldsFifteenWordsAndPointersWrap) {
    Keyboard kb(true);
    EXPECT_EQ(kb.buffer_head(), 0x1E);
    // The ring has 16 two-byte slots, 0x1E to 0x3C, and one stays free so that a full buffer
    // differs from an empty one. Fifteen words move the pointers one slot short of a full turn, so
    // later rounds start elsewhere and cross the wrap.
    for (int round = 0; round < 3; ++round) {
        for (uint16_t i = 0; i < 15; ++i)
            EXPECT_TRUE(kb.put_word(static_cast<uint16_t>(0x100 + i)));
        // The refused word must not disturb the fifteen already stored, which are read back next.
        EXPECT_FALSE(kb.put_word(0x999));
        EXPECT_NE(kb.buffer_head(), kb.buffer_tail());
        for (uint16_t i = 0; i < 15; ++i) EXPECT_EQ(kb.read(true), 0x100 + i);
        EXPECT_TRUE(kb.buffer_empty());
        EXPECT_GE(kb.buffer_tail(), 0x1E);
        EXPECT_LE(kb.buffer_tail(), 0x3C);
    }
}

TEST(Keyboard, CtrlBreakEmptiesBufferAndSetsBreakOnce) {
    Keyboard kb(true);
    kb.press(PcKey::a, {});
    kb.press(PcKey::b, {});
    EXPECT_FALSE(kb.take_break());
    kb.press(PcKey::brk, {});
    // The queued a and b are gone; only the zero word of the break remains.
    EXPECT_EQ(kb.read(true), 0x0000);
    EXPECT_TRUE(kb.buffer_empty());
    // Reading the zero word does not clear the break flag; take_break does, so the second call
    // returns false.
    EXPECT_TRUE(kb.take_break());
    EXPECT_FALSE(kb.take_break());
}

TEST(Keyboard, ShiftStateBytes) {
    Keyboard kb(true);
    kb.key_down(PcKey::rctrl);
    kb.key_down(PcKey::lalt);
    kb.key_down(PcKey::rshift);
    // The comparison is exact, so no other bit may be set. Either Ctrl key sets the same bit here,
    // and only the extended byte tells the sides apart.
    EXPECT_EQ(kb.shift_flags(), ShiftFlags::ctrl | ShiftFlags::alt | ShiftFlags::right_shift);
    EXPECT_EQ(kb.shift_flags_ext(), 0x04 | 0x02);  // right Ctrl, left Alt
    kb.key_down(PcKey::lctrl);
    kb.key_up(PcKey::rctrl);
    EXPECT_NE(kb.shift_flags() & ShiftFlags::ctrl, 0);  // left Ctrl still down
    kb.key_up(PcKey::lctrl);
    kb.key_up(PcKey::lalt);
    kb.key_up(PcKey::rshift);
    EXPECT_EQ(kb.shift_flags(), 0);
    kb.press(PcKey::numlock, {});
    kb.press(PcKey::capslock, {});
    EXPECT_EQ(kb.shift_flags(), ShiftFlags::num_lock | ShiftFlags::caps_lock);
    EXPECT_TRUE(kb.enhanced());
    EXPECT_FALSE(Keyboard(false).enhanced());
}

TEST(Keyboard, BasicKeyboardHasNoGreyKeys) {
    Keyboard kb(false);
    kb.press(PcKey::up, {});
    kb.press(PcKey::kp_enter, {});
    // Even the enhanced read gets the plain words here, where a keyboard built with true gives
    // 0x48E0 and 0xE00D.
    EXPECT_EQ(kb.read(true), 0x4800);
    EXPECT_EQ(kb.read(true), 0x1C0D);
}

}  // namespace
}  // namespace pc
