// Terminal input to PC keys: the escape sequences of xterm, VT220, rxvt and the
// Linux console, mouse reports, UTF-8 text, the clipboard answer, and the US
// layout of the ASCII characters.
#include "platform/key_decode.h"

#include <array>
#include <vector>

namespace pc {

namespace {

constexpr uint8_t esc_byte = 0x1B;

// The unshifted and shifted characters of the US keyboard's main block, with
// the key that types them.
struct LayoutKey {
    char plain;
    char shifted;
    PcKey key;
};
constexpr std::array<LayoutKey, 47> us_layout{{
    {'`', '~', PcKey::grave},       {'1', '!', PcKey::d1},         {'2', '@', PcKey::d2},
    {'3', '#', PcKey::d3},          {'4', '$', PcKey::d4},         {'5', '%', PcKey::d5},
    {'6', '^', PcKey::d6},          {'7', '&', PcKey::d7},         {'8', '*', PcKey::d8},
    {'9', '(', PcKey::d9},          {'0', ')', PcKey::d0},         {'-', '_', PcKey::minus},
    {'=', '+', PcKey::equals},      {'q', 'Q', PcKey::q},          {'w', 'W', PcKey::w},
    {'e', 'E', PcKey::e},           {'r', 'R', PcKey::r},          {'t', 'T', PcKey::t},
    {'y', 'Y', PcKey::y},           {'u', 'U', PcKey::u},          {'i', 'I', PcKey::i},
    {'o', 'O', PcKey::o},           {'p', 'P', PcKey::p},          {'[', '{', PcKey::lbracket},
    {']', '}', PcKey::rbracket},    {'\\', '|', PcKey::backslash}, {'a', 'A', PcKey::a},
    {'s', 'S', PcKey::s},           {'d', 'D', PcKey::d},          {'f', 'F', PcKey::f},
    {'g', 'G', PcKey::g},           {'h', 'H', PcKey::h},          {'j', 'J', PcKey::j},
    {'k', 'K', PcKey::k},           {'l', 'L', PcKey::l},          {';', ':', PcKey::semicolon},
    {'\'', '"', PcKey::apostrophe}, {'z', 'Z', PcKey::z},          {'x', 'X', PcKey::x},
    {'c', 'C', PcKey::c},           {'v', 'V', PcKey::v},          {'b', 'B', PcKey::b},
    {'n', 'N', PcKey::n},           {'m', 'M', PcKey::m},          {',', '<', PcKey::comma},
    {'.', '>', PcKey::period},      {'/', '?', PcKey::slash},
}};

// The flags go by position: shift, ctrl, alt. So stroke(key, false, true) is Ctrl with the key.
KeyStroke stroke(PcKey key, bool shift = false, bool ctrl = false, bool alt = false) {
    KeyStroke s;
    s.key = key;
    s.mods.shift = shift;
    s.mods.ctrl = ctrl;
    s.mods.alt = alt;
    return s;
}

// Sends a NumLock state along with the key: true for the digits and the dot of the application
// keypad, false for the keypad centre.
KeyStroke keypad(PcKey key, bool num_lock) {
    KeyStroke s = stroke(key);
    s.num_lock = num_lock;
    return s;
}

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4, meta 8).
void apply_modifier_param(int param, KeyMods& mods) {
    // 0 (missing) and 1 (no modifier) change nothing. With 6 the bits are 5, which is Shift and
    // Ctrl. Modifiers are only added, so one the key already has is kept; meta counts as Alt.
    if (param < 2) return;
    const int bits = param - 1;
    mods.shift = mods.shift || (bits & 1) != 0;
    mods.alt = mods.alt || (bits & 2) != 0 || (bits & 8) != 0;
    mods.ctrl = mods.ctrl || (bits & 4) != 0;
}

// The parameters of a CSI or SS3 sequence: numbers separated by ';' (':'
// sub-parameters are skipped). Missing numbers are 0.
struct Params {
    char marker = 0;  // a private marker such as '<' or '?'
    // Has at least one entry after parse_params(): empty text gives {0}, "1;5" gives {1, 5}.
    std::vector<int> values;
};

Params parse_params(std::string_view p) {
    Params out;
    if (!p.empty() && (p[0] == '<' || p[0] == '?' || p[0] == '>' || p[0] == '=')) {
        out.marker = p[0];
        p.remove_prefix(1);
    }
    int value = 0;
    bool sub = false;
    for (char c : p) {
        if (c >= '0' && c <= '9') {
            // Digits are taken only while the value is below 100000, so it stops at 999999 at most
            // and a long run of digits cannot overflow the int.
            if (!sub && value < 100000) value = value * 10 + (c - '0');
        } else if (c == ';') {
            out.values.push_back(value);
            value = 0;
            sub = false;
        } else {
            // The skipping lasts until the next ';': "97:65;5" gives {97, 5}.
            sub = true;  // ':' and anything else: ignore the rest of this parameter
        }
    }
    // The last number has no ';' after it and is added here.
    out.values.push_back(value);
    return out;
}

// A number sent as 0 counts as missing, just like one that was left out.
int param_at(const Params& p, size_t i, int fallback) {
    return i < p.values.size() && p.values[i] != 0 ? p.values[i] : fallback;
}

// Keys by the final byte of "CSI 1;m X" / "SS3 X": cursor keys, Home, End, F1-F4.
std::optional<KeyStroke> letter_key(char final) {
    switch (final) {
    case 'A': return stroke(PcKey::up);
    case 'B': return stroke(PcKey::down);
    case 'C': return stroke(PcKey::right);
    case 'D': return stroke(PcKey::left);
    case 'H': return stroke(PcKey::home);
    case 'F': return stroke(PcKey::end);
    case 'E': return keypad(PcKey::kp5, false);  // the keypad centre ("begin")
    case 'G': return keypad(PcKey::kp5, false);  // the same on some consoles
    case 'P': return stroke(PcKey::f1);
    case 'Q': return stroke(PcKey::f2);
    case 'R': return stroke(PcKey::f3);
    case 'S': return stroke(PcKey::f4);
    case 'Z': return stroke(PcKey::tab, true);  // back tab
    default: return std::nullopt;
    }
}

// The keypad in application mode: SS3 followed by these.
std::optional<KeyStroke> keypad_app_key(char final) {
    static constexpr std::array<PcKey, 10> digits{PcKey::kp0, PcKey::kp1, PcKey::kp2, PcKey::kp3,
                                                  PcKey::kp4, PcKey::kp5, PcKey::kp6, PcKey::kp7,
                                                  PcKey::kp8, PcKey::kp9};
    if (final >= 'p' && final <= 'y') return keypad(digits[static_cast<size_t>(final - 'p')], true);
    switch (final) {
    case 'n': return keypad(PcKey::kp_dot, true);
    case 'M': return stroke(PcKey::kp_enter);
    case 'k': return stroke(PcKey::kp_plus);
    case 'm': return stroke(PcKey::kp_minus);
    case 'j': return stroke(PcKey::kp_star);
    case 'o': return stroke(PcKey::kp_slash);
    case 'l':
        return stroke(PcKey::kp_plus);  // VT220 keypad comma, where "+" sits
    // rxvt: SS3 a-d are Ctrl+cursor keys.
    case 'a': return stroke(PcKey::up, false, true);
    case 'b': return stroke(PcKey::down, false, true);
    case 'c': return stroke(PcKey::right, false, true);
    case 'd': return stroke(PcKey::left, false, true);
    default: return std::nullopt;
    }
}

// Keys by the number of "CSI n ~": the editing block and F5-F12 (xterm, VT220),
// Home/End (rxvt 7, 8; VT220 Find/Select 1, 4), F1-F4 (rxvt 11-14), and the
// shifted function keys F3-F10 of rxvt and the Linux console (25-34).
std::optional<KeyStroke> tilde_key(int n) {
    switch (n) {
    case 1:
    case 7: return stroke(PcKey::home);
    case 2: return stroke(PcKey::ins);
    case 3: return stroke(PcKey::del);
    case 4:
    case 8: return stroke(PcKey::end);
    case 5: return stroke(PcKey::pgup);
    case 6: return stroke(PcKey::pgdn);
    case 11: return stroke(PcKey::f1);
    case 12: return stroke(PcKey::f2);
    case 13: return stroke(PcKey::f3);
    case 14: return stroke(PcKey::f4);
    case 15: return stroke(PcKey::f5);
    case 17: return stroke(PcKey::f6);
    case 18: return stroke(PcKey::f7);
    case 19: return stroke(PcKey::f8);
    case 20: return stroke(PcKey::f9);
    case 21: return stroke(PcKey::f10);
    case 23: return stroke(PcKey::f11);
    case 24: return stroke(PcKey::f12);
    case 25: return stroke(PcKey::f3, true);
    case 26: return stroke(PcKey::f4, true);
    case 28: return stroke(PcKey::f5, true);
    case 29: return stroke(PcKey::f6, true);
    case 31: return stroke(PcKey::f7, true);
    case 32: return stroke(PcKey::f8, true);
    case 33: return stroke(PcKey::f9, true);
    case 34: return stroke(PcKey::f10, true);
    default: return std::nullopt;
    }
}

// An unknown key still makes an event, of kind ignored, so the caller can drop the bytes it used.
void set_key(TermEvent& out, std::optional<KeyStroke> s) {
    if (s) {
        out.kind = TermEvent::Kind::key;
        out.stroke = *s;
    } else {
        out.kind = TermEvent::Kind::ignored;
    }
}

// A character code sent as "CSI 27;m;c ~" (xterm modifyOtherKeys) or
// "CSI c;m u" (fixterms): the ASCII key with the modifiers.
void set_coded_key(TermEvent& out, int code, int modifier) {
    // A missing code comes in as -1 from the "u" form. Codes above 7Fh have no ASCII key and are
    // ignored.
    if (code < 0 || code > 0x7F) {
        out.kind = TermEvent::Kind::ignored;
        return;
    }
    // Code 97 with modifier 5 gives the A key with Ctrl; code 65 gives the same key with Shift
    // already set, whatever the modifier says.
    auto s = ascii_key(static_cast<uint8_t>(code));
    if (!s) {
        out.kind = TermEvent::Kind::ignored;
        return;
    }
    // Shift already gave an upper-case letter or a symbol: keep the key's own Shift.
    apply_modifier_param(modifier, s->mods);
    set_key(out, s);
}

// In b the two low bits are the button, 32 marks motion and 64 the wheel. Positions come in
// counted from 1 and go out counted from 0, with anything below 1 held at 0.
void set_mouse(TermEvent& out, int b, int col1, int row1, bool release_final) {
    out.kind = TermEvent::Kind::mouse;
    out.mouse_col = col1 > 0 ? col1 - 1 : 0;
    out.mouse_row = row1 > 0 ? row1 - 1 : 0;
    out.mouse_motion = (b & 32) != 0;
    if ((b & 64) != 0) {  // wheel: no PC button
        out.kind = TermEvent::Kind::ignored;
        return;
    }
    const int button = b & 3;
    // Button 3 means that none is held: b = 35 is motion (32) with no button (3), which gives -1
    // and mouse_down false.
    out.mouse_button = button == 3 ? -1 : button;
    out.mouse_down = !release_final && button != 3;
}

// After "ESC [": the bytes of one control sequence. Returns the length used
// from the start of in (the whole sequence), or 0 when it is incomplete.
size_t decode_csi(std::string_view in, bool final, TermEvent& out) {
    size_t i = 2;
    // Linux console F1-F5: ESC [ [ A..E.
    if (in.size() > 2 && in[2] == '[') {
        if (in.size() < 4) return final ? 3 : 0;
        const char c = in[3];
        if (c >= 'A' && c <= 'E') {
            static constexpr std::array<PcKey, 5> f{PcKey::f1, PcKey::f2, PcKey::f3, PcKey::f4,
                                                    PcKey::f5};
            set_key(out, stroke(f[static_cast<size_t>(c - 'A')]));
        } else {
            out.kind = TermEvent::Kind::ignored;
        }
        return 4;
    }
    while (i < in.size()) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (c >= 0x30 && c <= 0x3F) {
            ++i;
            continue;
        }
        break;
    }
    const std::string_view param_text = in.substr(2, i - 2);
    // Intermediate bytes; rxvt ends its shifted keys with '$' right after the number.
    size_t j = i;
    while (j < in.size()) {
        const auto c = static_cast<unsigned char>(in[j]);
        if (c == '$' && j == i && (param_text.empty() || param_text[0] != '?')) break;
        if (c >= 0x20 && c <= 0x2F) {
            ++j;
            continue;
        }
        break;
    }
    if (j >= in.size()) {
        if (in.size() > max_escape_length) {
            out.kind = TermEvent::Kind::ignored;
            return in.size();
        }
        return final ? in.size() : 0;  // cut off: dropped whole at the timeout
    }
    const auto fb = static_cast<unsigned char>(in[j]);
    if (fb < 0x40 && fb != '$') {
        // Not a control sequence after all (a control byte inside it): drop the
        // prefix, the byte is decoded on its own.
        out.kind = TermEvent::Kind::ignored;
        return j;
    }
    if (fb > 0x7E) {
        out.kind = TermEvent::Kind::ignored;
        return j;
    }
    const char fin = static_cast<char>(fb);
    const size_t len = j + 1;
    const bool has_intermediate = j != i;
    const Params p = parse_params(param_text);

    if (fin == 'M' && param_text.empty() && !has_intermediate) {
        // X10 mouse: ESC [ M b x y, each byte 32 above its value.
        if (in.size() < len + 3) return final ? in.size() : 0;
        const int b = static_cast<unsigned char>(in[len]) - 32;
        const int x = static_cast<unsigned char>(in[len + 1]) - 32;
        const int y = static_cast<unsigned char>(in[len + 2]) - 32;
        set_mouse(out, b, x, y, false);
        if ((b & 3) == 3 && (b & 64) == 0) {
            out.mouse_down = false;  // X10 does not say which button went up
            out.mouse_button = -2;
        }
        return len + 3;
    }
    if (has_intermediate || (p.marker != 0 && p.marker != '<')) {
        out.kind = TermEvent::Kind::ignored;
        return len;
    }
    if (p.marker == '<') {
        if ((fin == 'M' || fin == 'm') && p.values.size() >= 3) {
            set_mouse(out, p.values[0], p.values[1], p.values[2], fin == 'm');
        } else {
            out.kind = TermEvent::Kind::ignored;
        }
        return len;
    }
    switch (fin) {
    case '~': {
        const int n = param_at(p, 0, 0);
        if (n == 27 && p.values.size() >= 3) {
            set_coded_key(out, p.values[2], p.values[1]);
            return len;
        }
        auto s = tilde_key(n);
        if (s && p.values.size() >= 2) apply_modifier_param(p.values[1], s->mods);
        set_key(out, s);
        return len;
    }
    case '$':    // rxvt: Shift
    case '^':    // rxvt: Ctrl
    case '@': {  // rxvt: Ctrl+Shift
        auto s = tilde_key(param_at(p, 0, 0));
        if (s) {
            if (fin != '^') s->mods.shift = true;
            if (fin != '$') s->mods.ctrl = true;
        }
        set_key(out, s);
        return len;
    }
    case 'u': set_coded_key(out, param_at(p, 0, -1), param_at(p, 1, 1)); return len;
    case 'a':
    case 'b':
    case 'c':
    case 'd': {  // rxvt Shift+cursor keys
        static constexpr std::array<PcKey, 4> k{PcKey::up, PcKey::down, PcKey::right, PcKey::left};
        set_key(out, stroke(k[static_cast<size_t>(fin - 'a')], true));
        return len;
    }
    default: {
        auto s = letter_key(fin);
        if (s && p.values.size() >= 2) apply_modifier_param(p.values[1], s->mods);
        set_key(out, s);
        return len;
    }
    }
}

// After "ESC O": SS3, one final byte, with an optional modifier number before
// it on some terminals (ESC O 5 P, ESC O 1;5P).
size_t decode_ss3(std::string_view in, TermEvent& out) {
    size_t i = 2;
    while (i < in.size() && ((in[i] >= '0' && in[i] <= '9') || in[i] == ';')) ++i;
    // No final byte yet. Unlike decode_csi(), this has no final flag and returns 0 even at the
    // timeout, where decode_term_input() falls back to Alt+Shift+O.
    if (i >= in.size()) {
        if (in.size() > max_escape_length) {
            out.kind = TermEvent::Kind::ignored;
            return in.size();
        }
        return 0;  // the caller decides at the timeout
    }
    const Params p = parse_params(in.substr(2, i - 2));
    const char fin = in[i];
    auto s = letter_key(fin);
    // The two tables share no final byte, so the order in which they are asked does not matter.
    if (!s) s = keypad_app_key(fin);
    if (s && !p.values.empty()) {
        // A single number is the modifier itself, of two it is the second: "ESC O 5 P" and "ESC O
        // 1 ; 5 P" are both Ctrl+F1. Without a number the value is 0, which adds nothing.
        const int m = p.values.size() >= 2 ? p.values[1] : p.values[0];
        apply_modifier_param(m, s->mods);
    }
    set_key(out, s);
    return i + 1;
}

// Length of the UTF-8 sequence a lead byte starts; 0 for a byte that cannot lead.
size_t utf8_length(unsigned char lead) {
    // C0h and C1h could only start overlong forms, and bytes from F5h up would go beyond U+10FFFF;
    // like the continuation bytes 80h to BFh they give 0.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool utf8_valid(std::string_view s) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    for (size_t k = 1; k < s.size(); ++k) {
        if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return false;
    }
    const auto b1 = static_cast<unsigned char>(s[1]);
    if (b0 == 0xE0 && b1 < 0xA0) return false;   // overlong
    if (b0 == 0xED && b1 >= 0xA0) return false;  // surrogates
    if (b0 == 0xF0 && b1 < 0x90) return false;   // overlong
    if (b0 == 0xF4 && b1 >= 0x90) return false;  // above U+10FFFF
    return true;
}

// Non-ASCII UTF-8 characters in a row, as one text event.
size_t decode_utf8_run(std::string_view in, bool final, TermEvent& out) {
    size_t i = 0;
    while (i < in.size()) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) break;
        const size_t n = utf8_length(b);
        if (n == 0) {
            // A bad byte at the start is dropped alone, so decoding can pick up again at the next
            // byte. Further in, the run ends before it: the good characters go out first and the
            // next call meets the bad byte at its start.
            if (i == 0) {
                out.kind = TermEvent::Kind::ignored;
                return 1;
            }
            break;
        }
        // With one whole character and the first byte of another, the text event holds the whole
        // one and the single byte stays with the caller.
        if (i + n > in.size()) {
            if (i > 0) break;  // deliver what is whole, the rest comes later
            if (!final) return 0;
            // A cut character at the timeout: drop its bytes.
            out.kind = TermEvent::Kind::ignored;
            return in.size();
        }
        if (!utf8_valid(in.substr(i, n))) {
            if (i == 0) {
                out.kind = TermEvent::Kind::ignored;
                return 1;
            }
            break;
        }
        i += n;
    }
    out.kind = TermEvent::Kind::text;
    out.text.assign(in.substr(0, i));
    return i;
}

// After "ESC ]": an operating system command up to BEL or ESC \. Only the
// clipboard answer (52) is kept.
size_t decode_osc(std::string_view in, bool final, TermEvent& out) {
    size_t end = std::string_view::npos;
    size_t term_len = 0;
    for (size_t i = 2; i < in.size(); ++i) {
        if (in[i] == '\a') {
            end = i;
            term_len = 1;
            break;
        }
        // An ESC that is the last byte so far does not match; the search is made again from the
        // start once its successor has arrived.
        if (in[i] == static_cast<char>(esc_byte) && i + 1 < in.size() && in[i + 1] == '\\') {
            end = i;
            term_len = 2;
            break;
        }
    }
    if (end == std::string_view::npos) {
        // Dropped whole when it is too long or the timeout comes, so that the base64 text is not
        // taken for typing.
        if (in.size() > max_clipboard_reply || final) {
            out.kind = TermEvent::Kind::ignored;
            return in.size();
        }
        return 0;
    }
    const std::string_view body = in.substr(2, end - 2);
    out.kind = TermEvent::Kind::ignored;
    if (body.substr(0, 3) == "52;") {
        // The body is "52;", the selection letters, ';' and the data: "52;c;aGk=" yields the text
        // "hi". The letters are skipped unread.
        const size_t semi = body.find(';', 3);
        if (semi != std::string_view::npos) {
            const std::string_view data = body.substr(semi + 1);
            // A "?" in place of data is the asking form, not an answer. Data that does not decode
            // leaves the event ignored.
            if (data != "?") {
                if (auto text = base64_decode(data)) {
                    out.kind = TermEvent::Kind::clipboard;
                    out.text = std::move(*text);
                }
            }
        }
    }
    // The terminator is part of the sequence and is used up with it.
    return end + term_len;
}

// A single ASCII byte from the terminal: its key, with the tty's erase byte as
// Backspace and the other of 08h / 7Fh as Ctrl+Backspace.
std::optional<KeyStroke> byte_key(uint8_t b, const TermDecodeOptions& options) {
    // This must be settled before ascii_key(), which has fixed meanings for both bytes: 08h is
    // Ctrl+H there and 7Fh is Backspace. With an erase byte of 7Fh, 08h becomes Ctrl+Backspace
    // here.
    if (b == options.backspace) return stroke(PcKey::backspace);
    if (b == 0x08 || b == 0x7F) return stroke(PcKey::backspace, false, true);
    return ascii_key(b);
}

}  // namespace

std::optional<KeyStroke> ascii_key(uint8_t ch) {
    if (ch > 0x7F) return std::nullopt;
    switch (ch) {
    case 0x00: return stroke(PcKey::space, false, true);
    case 0x08: return stroke(PcKey::h, false, true);
    case 0x09: return stroke(PcKey::tab);
    case 0x0D: return stroke(PcKey::enter);
    case 0x1B: return stroke(PcKey::esc);
    case 0x1C: return stroke(PcKey::backslash, false, true);
    case 0x1D: return stroke(PcKey::rbracket, false, true);
    case 0x1E: return stroke(PcKey::d6, false, true);
    case 0x1F: return stroke(PcKey::minus, false, true);
    case 0x20: return stroke(PcKey::space);
    case 0x7F: return stroke(PcKey::backspace);
    default: break;
    }
    if (ch < 0x20) {
        // Ctrl+A .. Ctrl+Z
        auto s = ascii_key(static_cast<uint8_t>('a' + ch - 1));
        if (s) s->mods.ctrl = true;
        return s;
    }
    for (const LayoutKey& k : us_layout) {
        if (k.plain == static_cast<char>(ch)) return stroke(k.key);
        if (k.shifted == static_cast<char>(ch)) return stroke(k.key, true);
    }
    return std::nullopt;
}

size_t decode_term_input(std::string_view in, bool final, const TermDecodeOptions& options,
                         TermEvent& out) {
    // Cleared first, so that nothing of the previous event stays in fields the new one does not
    // set.
    out = TermEvent{};
    if (in.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(in[0]);
    if (b0 >= 0x80) return decode_utf8_run(in, final, out);
    if (b0 != esc_byte) {
        set_key(out, byte_key(b0, options));
        return 1;
    }
    // ESC: a lone Esc, a sequence, or Alt with the next key.
    if (in.size() == 1) {
        // A lone ESC may be the Esc key or the start of a sequence whose rest is still on its way;
        // only the timeout tells them apart.
        if (!final) return 0;
        set_key(out, stroke(PcKey::esc));
        return 1;
    }
    const char b1 = in[1];
    if (b1 == '[') {
        if (in.size() == 2) {
            // Nothing followed, so this was Alt+[ typed by hand and not the start of a CSI
            // sequence.
            if (!final) return 0;
            set_key(out, stroke(PcKey::lbracket, false, false, true));
            return 2;
        }
        return decode_csi(in, final, out);
    }
    if (b1 == 'O') {
        // The capital O needs Shift on the keyboard, hence Alt+Shift+O.
        if (in.size() == 2) {
            if (!final) return 0;
            set_key(out, stroke(PcKey::o, true, false, true));
            return 2;
        }
        const size_t n = decode_ss3(in, out);
        if (n == 0 && final) {
            // "ESC O" and digits that never finished: Alt+Shift+O, the digits follow.
            set_key(out, stroke(PcKey::o, true, false, true));
            return 2;
        }
        return n;
    }
    if (b1 == ']') return decode_osc(in, final, out);
    if (b1 == static_cast<char>(esc_byte)) {
        // ESC ESC: Alt with the sequence that follows (rxvt), or Alt+Esc.
        if (in.size() == 2) {
            if (!final) return 0;
            set_key(out, stroke(PcKey::esc, false, false, true));
            return 2;
        }
        // The rest is decoded as if the first ESC were not there: "ESC ESC [ A" uses 3 bytes as Up
        // and returns 4 as Alt+Up.
        const size_t n = decode_term_input(in.substr(1), final, options, out);
        // Still incomplete: the first ESC must stay unused as well, or the Alt would be lost when
        // the rest arrives.
        if (n == 0) return 0;
        // Only keys can carry Alt; a mouse, text or clipboard event passes as it is.
        if (out.kind == TermEvent::Kind::key) out.stroke.mods.alt = true;
        return n + 1;
    }
    // Alt + one character (the terminal's "meta sends escape").
    const auto c = static_cast<unsigned char>(b1);
    if (c >= 0x80) {
        // Alt with a non-ASCII character: the character alone.
        const size_t n = decode_utf8_run(in.substr(1), final, out);
        // The added 1 is the ESC, which is used up along with the text.
        return n == 0 ? 0 : n + 1;
    }
    // byte_key() and not ascii_key(), so that Alt with the terminal's erase byte is Alt+Backspace.
    std::optional<KeyStroke> s = byte_key(c, options);
    if (s) s->mods.alt = true;
    set_key(out, s);
    return 2;
}

}  // namespace pc
