#include "platform/key_decode.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc {
namespace {

struct Mods {
    bool shift, ctrl, alt;
};

std::string describe(const KeyStroke& s) {
    std::string out = std::to_string(static_cast<int>(s.key));
    if (s.mods.shift) out += "+shift";
    if (s.mods.ctrl) out += "+ctrl";
    if (s.mods.alt) out += "+alt";
    if (s.num_lock) out += *s.num_lock ? "+num" : "+nonum";
    return out;
}

std::string expected(PcKey key, Mods m, int num = -1) {
    KeyStroke s;
    s.key = key;
    s.mods = {m.shift, m.ctrl, m.alt};
    if (num >= 0) s.num_lock = num == 1;
    return describe(s);
}

constexpr Mods none{false, false, false};
constexpr Mods shift{true, false, false};
constexpr Mods ctrl{false, true, false};
constexpr Mods alt{false, false, true};
constexpr Mods ctrl_shift{true, true, false};
constexpr Mods ctrl_alt{false, true, true};
constexpr Mods alt_shift{true, false, true};

// Decodes everything, with the timeout after the last byte, into key strokes.
std::vector<std::string> decode_keys(std::string_view in, TermDecodeOptions options = {}) {
    std::vector<std::string> out;
    while (!in.empty()) {
        TermEvent ev;
        size_t n = decode_term_input(in, false, options, ev);
        if (n == 0) n = decode_term_input(in, true, options, ev);
        if (n == 0) {
            out.push_back("stuck");
            break;
        }
        if (ev.kind == TermEvent::Kind::key) out.push_back(describe(ev.stroke));
        if (ev.kind == TermEvent::Kind::text) out.push_back("text:" + ev.text);
        in.remove_prefix(n);
    }
    return out;
}

TEST(TermKeys, SequencesOfTheCommonTerminals) {
    struct Case {
        const char* bytes;
        PcKey key;
        Mods mods;
        int num = -1;
    };
    const Case cases[] = {
        // Function keys: xterm / VT220 SS3 and CSI forms, rxvt, the Linux console.
        {"\x1bOP", PcKey::f1, none},
        {"\x1bOS", PcKey::f4, none},
        {"\x1b[11~", PcKey::f1, none},
        {"\x1b[14~", PcKey::f4, none},
        {"\x1b[[A", PcKey::f1, none},
        {"\x1b[[E", PcKey::f5, none},
        {"\x1b[15~", PcKey::f5, none},
        {"\x1b[17~", PcKey::f6, none},
        {"\x1b[21~", PcKey::f10, none},
        {"\x1b[23~", PcKey::f11, none},
        {"\x1b[24~", PcKey::f12, none},
        // With modifiers in the parameters.
        {"\x1b[1;2P", PcKey::f1, shift},
        {"\x1b[1;3P", PcKey::f1, alt},
        {"\x1b[1;5R", PcKey::f3, ctrl},
        {"\x1bO5P", PcKey::f1, ctrl},
        {"\x1b[15;3~", PcKey::f5, alt},
        {"\x1b[24;3~", PcKey::f12, alt},
        {"\x1b[23;2~", PcKey::f11, shift},
        {"\x1b[21;7~", PcKey::f10, ctrl_alt},
        // rxvt and Linux console shifted function keys, rxvt $ ^ @ finals.
        {"\x1b[25~", PcKey::f3, shift},
        {"\x1b[34~", PcKey::f10, shift},
        {"\x1b[23$", PcKey::f11, shift},
        {"\x1b[11^", PcKey::f1, ctrl},
        {"\x1b[2^", PcKey::ins, ctrl},
        {"\x1b[3@", PcKey::del, ctrl_shift},
        // Cursor and editing block, normal and application cursor mode.
        {"\x1b[A", PcKey::up, none},
        {"\x1bOA", PcKey::up, none},
        {"\x1b[D", PcKey::left, none},
        {"\x1b[H", PcKey::home, none},
        {"\x1bOF", PcKey::end, none},
        {"\x1b[1~", PcKey::home, none},
        {"\x1b[7~", PcKey::home, none},
        {"\x1b[8~", PcKey::end, none},
        {"\x1b[4~", PcKey::end, none},
        {"\x1b[2~", PcKey::ins, none},
        {"\x1b[3~", PcKey::del, none},
        {"\x1b[5~", PcKey::pgup, none},
        {"\x1b[6~", PcKey::pgdn, none},
        {"\x1b[1;2A", PcKey::up, shift},
        {"\x1b[1;5C", PcKey::right, ctrl},
        {"\x1b[5;5~", PcKey::pgup, ctrl},
        {"\x1b[a", PcKey::up, shift},
        {"\x1bOd", PcKey::left, ctrl},
        {"\x1b[Z", PcKey::tab, shift},
        // The keypad in application mode: digits carry NumLock on, the centre off.
        {"\x1bOp", PcKey::kp0, none, 1},
        {"\x1bOx", PcKey::kp8, none, 1},
        {"\x1bOn", PcKey::kp_dot, none, 1},
        {"\x1bOE", PcKey::kp5, none, 0},
        {"\x1b[E", PcKey::kp5, none, 0},
        {"\x1bOM", PcKey::kp_enter, none},
        {"\x1bOk", PcKey::kp_plus, none},
        {"\x1bOm", PcKey::kp_minus, none},
        {"\x1bOj", PcKey::kp_star, none},
        {"\x1bOo", PcKey::kp_slash, none},
        // Alt as an ESC prefix, also before a whole sequence (rxvt).
        {"\x1bx", PcKey::x, alt},
        {"\x1bZ", PcKey::z, alt_shift},
        {"\x1b"
         "1",
         PcKey::d1, alt},
        {"\x1b\x7f", PcKey::backspace, alt},
        {"\x1b\x01", PcKey::a, ctrl_alt},
        {"\x1b\x1b[A", PcKey::up, alt},
        {"\x1b\x1b", PcKey::esc, alt},
        {"\x1b\r", PcKey::enter, alt},
        // Keys coded by character (modifyOtherKeys, fixterms).
        {"\x1b[27;5;13~", PcKey::enter, ctrl},
        {"\x1b[27;2;13~", PcKey::enter, shift},
        {"\x1b[13;5u", PcKey::enter, ctrl},
        {"\x1b[105;5u", PcKey::i, ctrl},
        // Single bytes.
        {"\r", PcKey::enter, none},
        {"\t", PcKey::tab, none},
        {"\x7f", PcKey::backspace, none},
        {"\x08", PcKey::backspace, ctrl},
        {"\x03", PcKey::c, ctrl},
        {"\x1a", PcKey::z, ctrl},
        {"\x00", PcKey::space, ctrl},
        {"\x1c", PcKey::backslash, ctrl},
        {"A", PcKey::a, shift},
        {"?", PcKey::slash, shift},
        {" ", PcKey::space, none},
        {"~", PcKey::grave, shift},
    };
    for (const Case& c : cases) {
        std::string bytes = c.bytes;
        if (bytes.empty()) bytes.push_back('\0');  // the NUL case
        const auto got = decode_keys(bytes);
        ASSERT_EQ(got.size(), 1u) << testing::PrintToString(bytes);
        EXPECT_EQ(got[0], expected(c.key, c.mods, c.num)) << testing::PrintToString(bytes);
    }
}

TEST(TermKeys, LoneEscapeWaitsForTheTimeout) {
    const TermDecodeOptions options;
    TermEvent ev;
    // Without the timeout a lone ESC, "ESC [" and a started sequence wait.
    for (const char* partial : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b[[", "\xe4\xb8"}) {
        EXPECT_EQ(decode_term_input(partial, false, options, ev), 0u)
            << testing::PrintToString(partial);
    }
    // At the timeout they are decided.
    EXPECT_EQ(decode_keys("\x1b"), std::vector<std::string>{expected(PcKey::esc, none)});
    EXPECT_EQ(decode_keys("\x1b["), std::vector<std::string>{expected(PcKey::lbracket, alt)});
    EXPECT_EQ(decode_keys("\x1bO"), std::vector<std::string>{expected(PcKey::o, alt_shift)});
    // A cut sequence is dropped, never turned into stray keys.
    EXPECT_TRUE(decode_keys("\x1b[1;5").empty());
    EXPECT_TRUE(decode_keys("\xe4\xb8").empty());
}

TEST(TermKeys, StreamsOfKeysSplitCorrectly) {
    const auto got = decode_keys("a\x1b[Ab\x1bOPc\x1b[15;5~\x1b\x1b");
    const std::vector<std::string> want{
        expected(PcKey::a, none),  expected(PcKey::up, none), expected(PcKey::b, none),
        expected(PcKey::f1, none), expected(PcKey::c, none),  expected(PcKey::f5, ctrl),
        expected(PcKey::esc, alt),
    };
    EXPECT_EQ(got, want);
}

TEST(TermKeys, BackspaceFollowsTheEraseCharacter) {
    TermDecodeOptions bs;
    bs.backspace = 0x08;
    EXPECT_EQ(decode_keys("\x08", bs), std::vector<std::string>{expected(PcKey::backspace, none)});
    EXPECT_EQ(decode_keys("\x7f", bs), std::vector<std::string>{expected(PcKey::backspace, ctrl)});
    EXPECT_EQ(decode_keys("\x1b\x08", bs),
              std::vector<std::string>{expected(PcKey::backspace, alt)});
}

TEST(TermKeys, Utf8TextAndGarbage) {
    // Non-ASCII characters come as one text event; invalid bytes are dropped.
    EXPECT_EQ(
        decode_keys("\xe4\xb8\xad\xe6\x96\x87x"),
        (std::vector<std::string>{"text:\xe4\xb8\xad\xe6\x96\x87", expected(PcKey::x, none)}));
    EXPECT_EQ(decode_keys("\xff\xc0\xaf\xed\xa0\x80y"),
              std::vector<std::string>{expected(PcKey::y, none)});
    // An unknown sequence and an overlong one are used up whole, nothing typed.
    EXPECT_EQ(decode_keys("\x1b[99~z"), std::vector<std::string>{expected(PcKey::z, none)});
    std::string endless = "\x1b[";
    endless.append(200, '1');
    EXPECT_TRUE(decode_keys(endless).empty());
    // A control byte inside a sequence ends it; the byte counts on its own.
    EXPECT_EQ(decode_keys("\x1b[1\r"), std::vector<std::string>{expected(PcKey::enter, none)});
}

TEST(TermMouse, SgrAndX10Reports) {
    struct Case {
        const char* bytes;
        int button;
        bool down;
        bool motion;
        int col, row;
    };
    const Case cases[] = {
        {"\x1b[<0;10;5M", 0, true, false, 9, 4},      // left press
        {"\x1b[<0;10;5m", 0, false, false, 9, 4},     // left release
        {"\x1b[<2;1;1M", 2, true, false, 0, 0},       // right press
        {"\x1b[<1;80;25m", 1, false, false, 79, 24},  // middle release
        {"\x1b[<32;3;4M", 0, true, true, 2, 3},       // drag with left
        {"\x1b[<16;3;4M", 0, true, false, 2, 3},      // Ctrl+left: still left
        {"\x1b[M !!", 0, true, false, 0, 0},          // X10 left press at (1,1)
    };
    for (const Case& c : cases) {
        TermEvent ev;
        const std::string bytes = c.bytes;
        ASSERT_EQ(decode_term_input(bytes, false, {}, ev), bytes.size()) << c.bytes;
        ASSERT_EQ(ev.kind, TermEvent::Kind::mouse) << c.bytes;
        EXPECT_EQ(ev.mouse_button, c.button) << c.bytes;
        EXPECT_EQ(ev.mouse_down, c.down) << c.bytes;
        EXPECT_EQ(ev.mouse_motion, c.motion) << c.bytes;
        EXPECT_EQ(ev.mouse_col, c.col) << c.bytes;
        EXPECT_EQ(ev.mouse_row, c.row) << c.bytes;
    }
    // The wheel is no PC button.
    TermEvent ev;
    decode_term_input("\x1b[<64;3;4M", false, {}, ev);
    EXPECT_EQ(ev.kind, TermEvent::Kind::ignored);
}

TEST(TermClipboard, AnswerAndBase64) {
    const std::string text = "\xe4\xb8\xad\xe6\x96\x87 ok";
    for (const char* end : {"\a", "\x1b\\"}) {
        const std::string reply = "\x1b]52;c;" + base64_encode(text) + end;
        TermEvent ev;
        ASSERT_EQ(decode_term_input(reply, false, {}, ev), reply.size());
        ASSERT_EQ(ev.kind, TermEvent::Kind::clipboard);
        EXPECT_EQ(ev.text, text);
    }
    // Unfinished: wait; at the timeout, drop.
    TermEvent ev;
    EXPECT_EQ(decode_term_input("\x1b]52;c;YWJj", false, {}, ev), 0u);
    EXPECT_EQ(decode_term_input("\x1b]52;c;YWJj", true, {}, ev), 11u);
    EXPECT_EQ(ev.kind, TermEvent::Kind::ignored);
    // Another OSC answer is used up without effect.
    EXPECT_EQ(decode_term_input("\x1b]11;rgb:0000/0000/0000\a", false, {}, ev), 24u);
    EXPECT_EQ(ev.kind, TermEvent::Kind::ignored);

    for (const char* s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        EXPECT_EQ(base64_decode(base64_encode(s)), std::string(s)) << s;
    }
    EXPECT_EQ(base64_encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(base64_encode("fo"), "Zm8=");
    EXPECT_FALSE(base64_decode("Zm9v!mFy"));
    EXPECT_FALSE(base64_decode("Zm8=Zm8"));
}

TEST(AsciiKeys, UsLayout) {
    struct Case {
        char ch;
        PcKey key;
        Mods mods;
    };
    const Case cases[] = {
        {'a', PcKey::a, none},          {'Z', PcKey::z, shift},
        {'0', PcKey::d0, none},         {')', PcKey::d0, shift},
        {'@', PcKey::d2, shift},        {'-', PcKey::minus, none},
        {'_', PcKey::minus, shift},     {'"', PcKey::apostrophe, shift},
        {'|', PcKey::backslash, shift}, {'{', PcKey::lbracket, shift},
        {'.', PcKey::period, none},     {'<', PcKey::comma, shift},
        {'\x1b', PcKey::esc, none},     {'\x1f', PcKey::minus, ctrl},
        {'\x1e', PcKey::d6, ctrl},
    };
    for (const Case& c : cases) {
        const auto s = ascii_key(static_cast<uint8_t>(c.ch));
        ASSERT_TRUE(s) << c.ch;
        EXPECT_EQ(describe(*s), expected(c.key, c.mods)) << c.ch;
    }
    // Every printable character has a key, and no byte above 7Fh does.
    for (int ch = 0x20; ch < 0x7F; ++ch) EXPECT_TRUE(ascii_key(static_cast<uint8_t>(ch))) << ch;
    EXPECT_FALSE(ascii_key(0x80));
    EXPECT_FALSE(ascii_key(0xFF));
}

TEST(SdlKeys, ScanCodesToPcKeys) {
    struct Case {
        SDL_Scancode sc;
        PcKey key;
    };
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, PcKey::esc},
        {SDL_SCANCODE_A, PcKey::a},
        {SDL_SCANCODE_Z, PcKey::z},
        {SDL_SCANCODE_1, PcKey::d1},
        {SDL_SCANCODE_0, PcKey::d0},
        {SDL_SCANCODE_F1, PcKey::f1},
        {SDL_SCANCODE_F10, PcKey::f10},
        {SDL_SCANCODE_F11, PcKey::f11},
        {SDL_SCANCODE_F12, PcKey::f12},
        {SDL_SCANCODE_RETURN, PcKey::enter},
        {SDL_SCANCODE_KP_ENTER, PcKey::kp_enter},
        {SDL_SCANCODE_KP_DIVIDE, PcKey::kp_slash},
        {SDL_SCANCODE_KP_MULTIPLY, PcKey::kp_star},
        {SDL_SCANCODE_KP_8, PcKey::kp8},
        {SDL_SCANCODE_KP_PERIOD, PcKey::kp_dot},
        {SDL_SCANCODE_UP, PcKey::up},
        {SDL_SCANCODE_HOME, PcKey::home},
        {SDL_SCANCODE_DELETE, PcKey::del},
        {SDL_SCANCODE_INSERT, PcKey::ins},
        {SDL_SCANCODE_PAGEDOWN, PcKey::pgdn},
        {SDL_SCANCODE_LCTRL, PcKey::lctrl},
        {SDL_SCANCODE_RCTRL, PcKey::rctrl},
        {SDL_SCANCODE_LALT, PcKey::lalt},
        {SDL_SCANCODE_RALT, PcKey::ralt},
        {SDL_SCANCODE_RSHIFT, PcKey::rshift},
        {SDL_SCANCODE_GRAVE, PcKey::grave},
        {SDL_SCANCODE_NUMLOCKCLEAR, PcKey::numlock},
        {SDL_SCANCODE_PAUSE, PcKey::brk},
    };
    for (const Case& c : cases) {
        const auto key = sdl_scancode_key(c.sc);
        ASSERT_TRUE(key) << c.sc;
        EXPECT_EQ(*key, c.key) << c.sc;
    }
    // Keys a PC keyboard lacks type nothing.
    for (SDL_Scancode sc : {SDL_SCANCODE_LGUI, SDL_SCANCODE_APPLICATION, SDL_SCANCODE_F13,
                            SDL_SCANCODE_VOLUMEUP, SDL_SCANCODE_UNKNOWN}) {
        EXPECT_FALSE(sdl_scancode_key(sc)) << sc;
    }
    // Each PC key comes from one host key only, except the aliases below.
    std::vector<int> seen(0x201, 0);
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        if (auto key = sdl_scancode_key(sc)) ++seen[static_cast<size_t>(*key)];
    }
    for (size_t k = 0; k < seen.size(); ++k) {
        const int allowed =
            k == static_cast<size_t>(PcKey::backslash) || k == static_cast<size_t>(PcKey::kp_dot)
                ? 2
                : 1;
        EXPECT_LE(seen[k], allowed) << k;
    }
}

TEST(SdlKeys, TextInputIsNotTypedTwice) {
    TextInputFilter filter;
    // A printable key followed by its text: the key event already typed it.
    filter.key_down(true);
    EXPECT_EQ(filter.take_text("a"), "");
    // Text with no key before it (an input method's commit) is entered, ASCII too.
    EXPECT_EQ(filter.take_text("zhong"), "zhong");
    EXPECT_EQ(filter.take_text("\xe4\xb8\xad"), "\xe4\xb8\xad");
    // A modifier key does not pair with text.
    filter.key_down(false);
    EXPECT_EQ(filter.take_text("b"), "b");
    // Only the text right after the key pairs with it.
    filter.key_down(true);
    EXPECT_EQ(filter.take_text("x"), "");
    EXPECT_EQ(filter.take_text("x"), "x");
    // Another event between key and text ends the pairing.
    filter.key_down(true);
    filter.other_event();
    EXPECT_EQ(filter.take_text("c"), "c");
    // Non-ASCII text after a key is the host layout's character: entered.
    filter.key_down(true);
    EXPECT_EQ(filter.take_text("\xc3\xa9"), "\xc3\xa9");
}

}  // namespace
}  // namespace pc
