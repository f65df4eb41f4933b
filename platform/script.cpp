/*
 * Turns the text of an input script into a list of events, and key names into keystrokes.
 * load_script reads a whole file into memory and hands it to parse_script, which walks it line by
 * line, cuts each line into a verb and the rest, and appends one ScriptEvent for each line that is
 * neither blank nor a comment. Events are only described here, not played. Parsing stops at the
 * first bad line with the events before it still in the output, so a caller must go by the
 * returned bool.
 */
#include "platform/script.h"

#include <cstdio>

#include "platform/encoding.h"

namespace pc {
namespace {

// Folds only A to Z, so the result does not depend on the locale, and bytes from 0x80 up must
// match exactly.
bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

struct NamedKey {
    const char* name;
    PcKey key;
};
// parse_key_name searches this table without regard to letter case. It handles one-character names
// before it gets here, so an entry of one character would never be reached.
constexpr NamedKey named_keys[] = {
    {"Space", PcKey::space},
    {"Enter", PcKey::enter},
    {"Esc", PcKey::esc},
    {"Tab", PcKey::tab},
    {"Backspace", PcKey::backspace},
    {"Up", PcKey::up},
    {"Down", PcKey::down},
    {"Left", PcKey::left},
    {"Right", PcKey::right},
    {"Home", PcKey::home},
    {"End", PcKey::end},
    {"PgUp", PcKey::pgup},
    {"PgDn", PcKey::pgdn},
    {"Ins", PcKey::ins},
    {"Del", PcKey::del},
    {"F1", PcKey::f1},
    {"F2", PcKey::f2},
    {"F3", PcKey::f3},
    {"F4", PcKey::f4},
    {"F5", PcKey::f5},
    {"F6", PcKey::f6},
    {"F7", PcKey::f7},
    {"F8", PcKey::f8},
    {"F9", PcKey::f9},
    {"F10", PcKey::f10},
    {"F11", PcKey::f11},
    {"F12", PcKey::f12},
    {"KpEnter", PcKey::kp_enter},
    {"Kp0", PcKey::kp0},
    {"Kp1", PcKey::kp1},
    {"Kp2", PcKey::kp2},
    {"Kp3", PcKey::kp3},
    {"Kp4", PcKey::kp4},
    {"Kp5", PcKey::kp5},
    {"Kp6", PcKey::kp6},
    {"Kp7", PcKey::kp7},
    {"Kp8", PcKey::kp8},
    {"Kp9", PcKey::kp9},
    {"KpDot", PcKey::kp_dot},
    {"KpPlus", PcKey::kp_plus},
    {"KpMinus", PcKey::kp_minus},
    {"KpStar", PcKey::kp_star},
    {"KpSlash", PcKey::kp_slash},
    {"Break", PcKey::brk},
};

// Works on the numeric value of the enum, so renumbering PcKey would change the answer. Eleven
// values pass: 0x47 to 0x53 is thirteen, less the two left out.
bool is_keypad_digit(PcKey k) {
    auto c = static_cast<uint16_t>(k);
    return (c >= 0x47 && c <= 0x53 && c != 0x4A && c != 0x4E);
}

// Takes plain decimal digits, no sign or blanks, and leaves out untouched on failure. The limit of
// nine characters keeps v from overflowing, since 999999999 fits an int; leading zeros count
// towards the nine.
bool parse_int(std::string_view t, int lo, int hi, int& out) {
    if (t.empty() || t.size() > 9) return false;
    int v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

// The words are views into s, not copies, so the text behind s must outlive them. A run of blanks
// separates like a single one.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        // Trailing blanks bring the loop here with nothing collected; the test keeps an empty word
        // out of the list.
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

int button_index(std::string_view b) {
    if (b == "left") return 0;
    if (b == "right") return 1;
    if (b == "middle") return 2;
    return -1;
}

// Snapshot names become file names: plain names only.
bool valid_name(std::string_view n) {
    // Refusing a leading dot rules out "." and ".." as well as hidden files. A slash is not among
    // the characters accepted below, so a name cannot lead into another directory.
    if (n.empty() || n.size() > 100 || n[0] == '.') return false;
    for (char c : n) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::optional<KeyStroke> parse_key_name(std::string_view name) {
    KeyStroke s;
    // Modifier prefixes; what is left is the key (so "Shift++" is Shift and "+").
    for (;;) {
        // The size must exceed the prefix, so something is always left to be the key: "Shift+"
        // alone is not stripped, matches no name and is refused. Prefixes may come in any order.
        if (name.size() > 6 && equal_nocase(name.substr(0, 6), "Shift+")) {
            s.mods.shift = true;
            name.remove_prefix(6);
        } else if (name.size() > 5 && equal_nocase(name.substr(0, 5), "Ctrl+")) {
            s.mods.ctrl = true;
            name.remove_prefix(5);
        } else if (name.size() > 4 && equal_nocase(name.substr(0, 4), "Alt+")) {
            s.mods.alt = true;
            name.remove_prefix(4);
        } else {
            break;
        }
    }
    if (name.size() == 1) {
        auto ch = static_cast<uint8_t>(name[0]);
        if (ch <= 0x20 || ch >= 0x7F) return std::nullopt;
        std::optional<KeyStroke> k = ascii_key(ch);
        if (!k) return std::nullopt;
        // Modifiers that ascii_key has already set for the character stay set; the prefixes only
        // add to them.
        k->mods.shift = k->mods.shift || s.mods.shift;
        k->mods.ctrl = k->mods.ctrl || s.mods.ctrl;
        k->mods.alt = k->mods.alt || s.mods.alt;
        return k;
    }
    for (const NamedKey& n : named_keys) {
        if (equal_nocase(name, n.name)) {
            s.key = n.key;
            if (is_keypad_digit(n.key)) s.num_lock = true;  // Kp8 is the digit; Up is the arrow
            return s;
        }
    }
    return std::nullopt;
}

bool parse_script(std::string_view text, Script& out, std::string& error) {
    out.events.clear();
    int line_no = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        // Without a final newline the last line runs to the end of the text. With one, pos lands
        // on text.size() and the loop ends, so no extra empty line is counted.
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        ++line_no;
        // Drops the carriage return of a CRLF line end, which would otherwise become part of the
        // last key name or of the text to type or expect.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        line.remove_prefix(first);

        // Returns false so that a branch can set the message and leave in a single statement.
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(line_no) + ": " + why;
            return false;
        };
        // Only a space ends the verb, not a tab. Everything after that one space is kept as it
        // stands, so "type  a" with two spaces types a space and then "a".
        size_t sp = line.find(' ');
        std::string_view verb = line.substr(0, sp);
        std::string_view rest =
            sp == std::string_view::npos ? std::string_view{} : line.substr(sp + 1);
        std::vector<std::string_view> args = words(rest);
        ScriptEvent e;
        e.line = line_no;

        if (verb == "type") {
            e.kind = ScriptEvent::Kind::type;
            if (rest.empty()) return fail("type needs text");
            for (char c : rest) {
                auto ch = static_cast<uint8_t>(c);
                // A NUL is no character of the text: it would type Ctrl+Space.
                if (ch == 0) return fail("type text contains a NUL byte");
                std::optional<KeyStroke> k = ch < 0x80 ? ascii_key(ch) : std::nullopt;
                if (!k) return fail("type takes ASCII characters only (use text for others)");
                e.keys.push_back(*k);
            }
        } else if (verb == "key") {
            e.kind = ScriptEvent::Kind::key;
            if (args.empty()) return fail("key needs at least one key name");
            for (std::string_view a : args) {
                std::optional<KeyStroke> k = parse_key_name(a);
                if (!k) return fail("unknown key \"" + std::string(a) + "\"");
                e.keys.push_back(*k);
            }
        } else if (verb == "raw") {
            e.kind = ScriptEvent::Kind::raw;
            if (args.empty()) return fail("raw needs hex bytes");
            for (std::string_view a : args) {
                auto hex = [](char c) {
                    if (c >= '0' && c <= '9') return c - '0';
                    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                    return -1;
                };
                // Exactly two digits are required, so "A" and "0x1B" are refused, while "1B" gives
                // 1 * 16 + 11 = 27.
                if (a.size() != 2 || hex(a[0]) < 0 || hex(a[1]) < 0)
                    return fail("\"" + std::string(a) + "\" is not a hex byte (00-FF)");
                e.bytes.push_back(static_cast<uint8_t>(hex(a[0]) * 16 + hex(a[1])));
            }
        } else if (verb == "text") {
            e.kind = ScriptEvent::Kind::text;
            if (rest.empty()) return fail("text needs text");
            if (!utf8_well_formed(rest)) return fail("text is not valid UTF-8");
            e.text = std::string(rest);
        } else if (verb == "wait") {
            e.kind = ScriptEvent::Kind::wait;
            if (args.size() != 1 || !parse_int(args[0], 0, 100000000, e.n))
                return fail("wait needs one number of ticks");
        } else if (verb == "mouse") {
            e.kind = ScriptEvent::Kind::mouse;
            if (args.size() != 2 || !parse_int(args[0], 0, 10000, e.x) ||
                !parse_int(args[1], 0, 10000, e.y))
                return fail("mouse needs X and Y pixels");
        } else if (verb == "click" || verb == "both") {
            // Index in args where the optional ROW COL begins: 1 after the button of a click, 0
            // for both. "click left 5 10" has 3 words, which is 1 + 2, so y becomes 5 and x
            // becomes 10. A lone number fits neither count and is refused.
            size_t cell_at = 0;
            if (verb == "click") {
                e.kind = ScriptEvent::Kind::click;
                if (args.empty() || (e.button = button_index(args[0])) < 0)
                    return fail("click needs left, right or middle");
                cell_at = 1;
            } else {
                e.kind = ScriptEvent::Kind::both;
            }
            if (args.size() == cell_at + 2) {
                if (!parse_int(args[cell_at], 0, 1000, e.y) ||
                    !parse_int(args[cell_at + 1], 0, 1000, e.x))
                    return fail(std::string(verb) + ": ROW and COL must be numbers");
                e.at_cell = true;
            } else if (args.size() != cell_at) {
                return fail(std::string(verb) + " takes an optional ROW COL");
            }
        } else if (verb == "snapshot") {
            e.kind = ScriptEvent::Kind::snapshot;
            if (args.size() != 1 || !valid_name(args[0]))
                return fail("snapshot needs one NAME of letters, digits, '.', '_' or '-'");
            e.text = std::string(args[0]);
        } else if (verb == "expect") {
            e.kind = ScriptEvent::Kind::expect;
            // Cut by hand rather than taken from args, so that blanks inside, before or after TEXT
            // count in the comparison text. Exactly one space must stand between the verb and ROW;
            // a second would leave the number empty and fail the line.
            size_t sp2 = rest.find(' ');
            if (sp2 == std::string_view::npos || !parse_int(rest.substr(0, sp2), 0, 1000, e.n) ||
                sp2 + 1 >= rest.size())
                return fail("expect needs ROW and TEXT");
            e.text = std::string(rest.substr(sp2 + 1));
        } else if (verb == "break") {
            e.kind = ScriptEvent::Kind::brk;
            if (!args.empty()) return fail("break takes nothing");
        } else if (verb == "close") {
            e.kind = ScriptEvent::Kind::close;
            if (!args.empty()) return fail("close takes nothing");
        } else {
            return fail("unknown event \"" + std::string(verb) + "\"");
        }
        // Reached only when the whole line was accepted, so a refused line never leaves a
        // half-filled event behind.
        out.events.push_back(std::move(e));
    }
    return true;
}

bool load_script(const std::string& path, Script& out, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = "cannot read the script \"" + path + "\"";
        return false;
    }
    constexpr size_t limit = 16u << 20;
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        text.append(buf, n);
        // Checked after each append, so text can pass the limit by at most one buffer before
        // reading stops. A file of exactly 16777216 bytes is accepted.
        if (text.size() > limit) {
            std::fclose(f);
            error = "the script \"" + path + "\" is larger than 16 MB";
            return false;
        }
    }
    std::fclose(f);
    if (!parse_script(text, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace pc
