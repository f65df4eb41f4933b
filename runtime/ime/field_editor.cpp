#include "runtime/ime/field_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/clipboard.h"
#include "platform/gbk.h"
#include "platform/machine.h"
#include "runtime/ime/candidates.h"
#include "runtime/ime/input_bar.h"
#include "runtime/input/key_codes.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/sound.h"

namespace hx {

namespace {

uint8_t byte_at(const FieldState& f, int i) { return static_cast<uint8_t>(f.text[i]); }

const uint8_t* bytes_of(const FieldState& f) { return reinterpret_cast<const uint8_t*>(f.text); }

// The length of the character at `i`, a character start before the end.
int char_length_at(const FieldState& f, int i) {
    return static_cast<int>(
        gbk::char_length(bytes_of(f), static_cast<size_t>(i), static_cast<size_t>(f.length)));
}

// The start of the character before the one at `i` (a character start, > 0).
int previous_char(const FieldState& f, int i) {
    return static_cast<int>(
        gbk::previous_start(bytes_of(f), static_cast<size_t>(i), static_cast<size_t>(f.length)));
}

// The + 1 moves the closing zero along with the tail: with length 5, at 1 and n 2, three bytes
// move, two of text and the zero. The cursor is left to the caller.
void remove_bytes(FieldState& f, int at, int n) {
    std::memmove(f.text + at, f.text + at + n, static_cast<size_t>(f.length - at - n + 1));
    f.length -= n;
}

// The full-width form of a typed ASCII character in pure-Chinese mode.
void full_width(QuoteFlags& q, uint8_t c, uint8_t out[2]) {
    out[0] = 0xA1;
    switch (c) {
    case ' ': out[1] = 0xA1; return;
    // Both quotation marks alternate: the flag in q remembers that one is open, so the first '"'
    // gives B0h and the next B1h.
    case '"':
        out[1] = q.double_open ? 0xB1 : 0xB0;
        q.double_open = !q.double_open;
        return;
    case '#': out[1] = 0xED; return;
    case '\'':
        out[1] = q.single_open ? 0xAF : 0xAE;
        q.single_open = !q.single_open;
        return;
    case '*': out[1] = 0xEF; return;
    case '.': out[1] = 0xA3; return;
    case '_': out[1] = 0xAD; return;
    case '`': out[1] = 0xA2; return;
    case '{': out[1] = 0xBE; return;
    case '}': out[1] = 0xBF; return;
    // Other characters keep their code with bit 7 set, behind lead byte A3h: 'A' (41h) becomes A3
    // C1.
    default:
        out[0] = 0xA3;
        out[1] = static_cast<uint8_t>(c | 0x80);
        return;
    }
}

// The full-width quotation mark a card field keeps for '"'.
constexpr uint8_t full_width_quote_mark[2] = {0xA3, 0xA2};

// Cuts a text to `limit` bytes without splitting a Chinese character (the
// byte after the limit tells whether the last one is a lead with its trail).
int cut_length(const char* text, int limit) {
    const size_t length = strnlen(text, static_cast<size_t>(limit) + 1);
    return static_cast<int>(gbk::fit(std::string_view(text, length), static_cast<size_t>(limit)));
}

// The cursor moved back onto the start of the character it stands in.
int char_boundary(const FieldState& f, int cursor) {
    return static_cast<int>(
        gbk::char_start(bytes_of(f), static_cast<size_t>(cursor), static_cast<size_t>(f.length)));
}

void set_field_colors(ImeContext& ctx, const FieldState& f) {
    if (f.bg >= 0) screen_set_colors(ctx.io, f.fg, f.bg);
    else screen_set_default_colors(ctx.io, f.fg, false, f.row);
}

void draw_field(ImeContext& ctx, const FieldState& f) {
    Display& d = ctx.io;
    const ScreenGeometry& geo = d.screen.geo;
    const bool cursor_was = d.screen.cursor_shown;
    // The cursor is hidden while the field is filled and drawn, then put back as it was, so
    // callers may draw with it on or off.
    cursor_show(d, false);
    if (f.bg >= 0) {
        screen_fill_rect(d, f.row * geo.pitch, f.col, geo.pitch, f.width, f.bg);
    } else {
        // The bottom row sits bottom_offset lower than its row number times the pitch; the fill
        // has to start there too.
        const int y = f.row * geo.pitch + (f.row == geo.bottom_row ? geo.bottom_offset : 0);
        screen_fill_rect(d, y, f.col, geo.pitch, f.width, d.settings.input_line_background);
    }
    set_field_colors(ctx, f);
    screen_draw_text(d, f.text, f.row, f.col);
    cursor_show(d, cursor_was);
}

// ALT+Z: the code or reading of the character at the cursor.
void show_reading(ImeContext& ctx) {
    SettingsRecord& s = ctx.io.settings;
    FieldState& f = ctx.field;
    ImeState& ime = ctx.io.ime;
    const int m = s.input_method;
    if (m == static_cast<int>(InputMethod::ascii)) return;
    imode_cancel_entry(ctx);
    if (f.cursor >= f.length) return;
    const uint8_t first = byte_at(f, f.cursor);
    const uint8_t second = f.cursor + 1 < f.length ? byte_at(f, f.cursor + 1) : 0;
    char line[160];
    if (char_length_at(f, f.cursor) == 2) {
        char code[128] = {0};
        int n = 0;
        const MethodHandler* h = ctx.methods[static_cast<size_t>(m)];
        if (!gbk::is_gb2312(first, second)) {
            // A GBK character outside GB2312 has no QuWei code and no entry
            // in the methods' tables: the PinYin, QuWei and ZhuYin methods
            // give its readings from hxpygbk.dic; without one its GuoBiao
            // code is what it has.
            if (h && m != static_cast<int>(InputMethod::table)) {
                n = h->reading(first, second, code, static_cast<int>(sizeof code));
                code[sizeof code - 1] = 0;
            }
            if (n < 1) n = std::snprintf(code, sizeof code, "%02x%02x", first, second);
        } else if (m == static_cast<int>(InputMethod::guobiao)) {
            // GuoBiao's code is the field editor's own display.
            if (ime.quwei_code)
                n = std::snprintf(code, sizeof code, "%02d%02d", first - 0xA0, second - 0xA0);
            else n = std::snprintf(code, sizeof code, "%02x%02x", first, second);
        } else if (h) {
            n = h->reading(first, second, code, static_cast<int>(sizeof code));
            code[sizeof code - 1] = 0;
        }
        if (n < 1) return;
        std::snprintf(line, sizeof line, "%s --> %c%c", code, first, second);
    } else {
        std::snprintf(line, sizeof line, "ASCII:[%c] -> Dec:%d Hex:%02x Oct:%03o", first, first,
                      first, first);
    }
    const int row = ctx.io.screen.geo.bottom_row;
    const int col = m == static_cast<int>(InputMethod::zhuyin) ? 6 : 5;
    imode_clear_columns(ctx, col, ctx.io.screen.geo.columns - 10 - col);
    screen_set_default_colors(ctx.io, s.message_color, false, row);
    screen_draw_text(ctx.io, line, row, col);
    ime.key_count = 0;
}

void switch_font(ImeContext& ctx) {
    if (!ctx.io.font.dos) {
        error_beep(ctx.io);
        return;
    }
    font_switch(
        ctx.io.font, *ctx.io.font.dos, ctx.io.settings, ctx.font_sources,
        [&ctx](const char* message) { imode_short_message(ctx, message); },
        [&ctx] { imode_redraw_bar(ctx); });
}

// Ctrl+Ins: the whole field onto the host clipboard.
void copy_field(ImeContext& ctx) {
    const FieldState& f = ctx.field;
    if (!pc::clipboard_set(ctx.io.pc, std::string(f.text, static_cast<size_t>(f.length))))
        error_beep(ctx.io);
}

// Shift+Ins: the host clipboard's text into the field at the cursor, whole
// characters while they fit. The field holds one line: line ends and tabs
// become spaces (line ends at the very end are left out), other control
// characters are left out. Characters the repertoire lacks were already left
// out on the way in; the bar says how many.
void paste_clipboard(ImeContext& ctx) {
    Io& io = ctx.io;
    int dropped = 0;
    const std::optional<std::string> text = pc::clipboard_get(io.pc, &dropped);
    if (!text) {
        error_beep(io);
        return;
    }
    if (io.ime.entry_open()) imode_cancel_entry(ctx);
    const auto* p = reinterpret_cast<const uint8_t*>(text->data());
    size_t end = text->size();
    while (end > 0 && (p[end - 1] == '\r' || p[end - 1] == '\n')) --end;
    bool full = false;
    for (size_t i = 0; i < end && !full;) {
        uint8_t piece[2] = {p[i], 0};
        int n = 1;
        const bool double_byte = gbk::char_length(p, i, end) == 2;
        if (double_byte) {
            piece[1] = p[i + 1];
            n = 2;
        } else if (p[i] == '\r' && i + 1 < end && p[i + 1] == '\n') {
            piece[0] = ' ';
            n = 2;  // one space for CR LF
        } else if (p[i] == '\r' || p[i] == '\n' || p[i] == '\t') {
            piece[0] = ' ';
        } else if (p[i] < 0x20 || p[i] >= 0x7F) {
            ++i;  // a control character, or half a character: not text
            continue;
        }
        int bytes = double_byte ? 2 : 1;
        if (piece[0] == '"' && ctx.field.full_width_quote) {
            piece[0] = full_width_quote_mark[0];
            piece[1] = full_width_quote_mark[1];
            bytes = 2;
        }
        if (field_insert(ctx, piece, -bytes) != 0) full = true;
        i += static_cast<size_t>(n);
    }
    if (full) error_beep(io);
    if (dropped > 0) input_dropped_note(io, dropped);
}

// The input-method hot keys. True when the key was one of them.
bool hot_key(ImeContext& ctx, uint16_t key) {
    ImeState& ime = ctx.io.ime;
    SettingsRecord& s = ctx.io.settings;
    const auto switch_unless_no_pinyin = [&](int m) {
        if (ime.pinyin_unavailable) error_beep(ctx.io);
        else imode_switch(ctx, m);
    };
    switch (key) {
    case key::alt_z:
        imode_cancel_entry(ctx);
        show_reading(ctx);
        return true;
    case key::alt_x: {
        imode_cancel_entry(ctx);
        FieldState& f = ctx.field;
        // Association knows GB2312's characters only.
        const int before = f.cursor > 0 ? previous_char(f, f.cursor) : 0;
        if (s.input_method != 0 && f.cursor - before == 2 && ctx.hooks.assoc_show &&
            gbk::is_gb2312(byte_at(f, before), byte_at(f, before + 1)))
            ctx.hooks.assoc_show(byte_at(f, before), byte_at(f, before + 1));
        return true;
    }
    case key::alt_f2:
        imode_cancel_entry(ctx);
        switch_unless_no_pinyin(4);
        return true;
    case key::alt_f3:
        imode_cancel_entry(ctx);
        imode_switch(ctx, 3);
        return true;
    case key::alt_f4:
        imode_cancel_entry(ctx);
        imode_switch(ctx, 2);
        return true;
    case key::alt_f5:
        imode_cancel_entry(ctx);
        switch_unless_no_pinyin(1);
        return true;
    case key::alt_f6:
        imode_cancel_entry(ctx);
        imode_switch(ctx, 0);
        return true;
    case key::alt_f7:
        imode_cancel_entry(ctx);
        switch_unless_no_pinyin(5);
        return true;
    case key::alt_f8:
        imode_cancel_entry(ctx);
        imode_settings_dialog(ctx);
        return true;
    case key::alt_f9:
        imode_cancel_entry(ctx);
        s.pure_chinese = s.pure_chinese ? 0 : 1;
        imode_redraw_bar(ctx);
        return true;
    case key::alt_f10:
        imode_cancel_entry(ctx);
        switch_font(ctx);
        return true;
    case key::alt_f11:
    case key::alt_f12: {
        imode_cancel_entry(ctx);
        const FieldState kept = ctx.field;
        const int start = hanzi_run_start(kept.text, kept.cursor);
        if (ctx.hooks.maintain_words)
            ctx.hooks.maintain_words(key == key::alt_f11 ? 1 : -1, start, kept.cursor);
        ctx.field = kept;
        return true;
    }
    default: return false;
    }
}

// The range test relies on the codes from alt_f2 to alt_f10 being consecutive. ALT+F11 and ALT+F12
// are not covered, so where this test is used they go on to the check for keys that end the edit.
bool is_method_hot_key(uint16_t key) {
    return key == key::alt_z || key == key::alt_x || (key >= key::alt_f2 && key <= key::alt_f10);
}

}  // namespace

int hanzi_run_start(const char* text, int cursor) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    int start = cursor;
    // Step back over whole characters only: a character counts when it is a
    // GB2312 hanzi (the word lists hold no other) on the field's character grid.
    const auto length = static_cast<size_t>(cursor);
    int i = 0;
    int run = -1;
    while (i < cursor) {
        const bool pair = gbk::char_length(p, static_cast<size_t>(i), length) == 2;
        if (pair) {
            const bool hanzi = gbk::is_gb2312(p[i], p[i + 1]) && p[i] > 0xAF;
            if (hanzi && run < 0) run = i;
            if (!hanzi) run = -1;
            i += 2;
        } else {
            run = -1;
            ++i;
        }
    }
    if (run >= 0 && i == cursor) start = run;
    return start;
}

int field_insert(ImeContext& ctx, const uint8_t* text, int n) {
    FieldState& f = ctx.field;
    if (!f.text || !text || n == 0) return -1;
    const bool raw = n < 0;
    const int count = raw ? -n : n;
    // The room is checked for the whole text before a byte moves, so a refused insertion leaves
    // the field untouched.
    if (!f.fits(count)) return -1;
    // Opens a gap at the cursor; the + 1 takes the closing zero along. With cursor 1, length 3 and
    // count 2, three bytes move from offset 1 to offset 3.
    std::memmove(f.text + f.cursor + count, f.text + f.cursor,
                 static_cast<size_t>(f.length - f.cursor + 1));
    // Stored characters get bit 7 back here: 30h 21h goes in as B0h A1h.
    for (int i = 0; i < count; ++i)
        f.text[f.cursor + i] = static_cast<char>(raw ? text[i] : (text[i] | 0x80));
    f.length += count;
    f.cursor += count;
    return 0;
}

int field_insert_key(ImeContext& ctx, uint16_t key) {
    FieldState& f = ctx.field;
    if (!f.text) return -1;
    // A raw character is a byte of host text, whatever key code its value is.
    const bool raw = ctx.io.input.raw_character;
    if (!raw) {
        if (key == key::ctrl_space) key = ' ';
        else if (key == key::alt_comma) key = ',';
        else if (key == key::alt_period) key = '.';
    }

    if (key == key::backspace && !raw) {
        if (f.cursor <= 0) return -1;
        const int before = previous_char(f, f.cursor);
        remove_bytes(f, before, f.cursor - before);
        f.cursor = before;
        return 0;
    }
    if (key == key::del && !raw) {
        if (f.cursor >= f.length) return -1;
        remove_bytes(f, f.cursor, char_length_at(f, f.cursor));
        return 0;
    }
    if (key == 0 || key > 0xFF) return -1;

    const FieldState::RawPair pending = f.raw_pair;
    f.raw_pair = FieldState::RawPair::none;
    const uint8_t byte[1] = {static_cast<uint8_t>(key)};
    // The trail byte of a character whose lead went in has its room, even
    // where it looks like an ASCII letter; that of a refused lead goes with it
    // (the lead had the beep).
    if (raw && pending != FieldState::RawPair::none && gbk::is_trail(byte[0]))
        return pending == FieldState::RawPair::taken ? field_insert(ctx, byte, -1) : -1;
    if (raw && gbk::is_lead(byte[0])) {
        if (!f.fits(2)) {
            f.raw_pair = FieldState::RawPair::refused;
            error_beep(ctx.io);
            return -1;
        }
        f.raw_pair = FieldState::RawPair::taken;
        return field_insert(ctx, byte, -1);
    }

    const SettingsRecord& s = ctx.io.settings;
    const bool wide = ctx.io.ime.input_active && s.pure_chinese && key >= 32 && key <= 126;
    const bool quote = !wide && key == '"' && f.full_width_quote;
    if (!f.fits(wide || quote ? 2 : 1)) {
        error_beep(ctx.io);
        return -1;
    }
    uint8_t bytes[2] = {static_cast<uint8_t>(key), 0};
    if (wide) {
        full_width(ctx.quotes, bytes[0], bytes);
        return field_insert(ctx, bytes, -2);
    }
    if (quote) return field_insert(ctx, full_width_quote_mark, -2);
    return field_insert(ctx, bytes, -1);
}

int field_edit(ImeContext& ctx, char* text, int row, int col, int width, int fg, int bg,
               int& cursor, bool full_width_quote) {
    const FieldState outer = ctx.field;
    Io& io = ctx.io;
    ImeState& ime = io.ime;
    const ScreenGeometry& geo = io.screen.geo;

    FieldState& f = ctx.field;
    f = FieldState{};
    f.text = text;
    f.width = std::clamp(width, 0, field_max_bytes);
    f.length = cut_length(text, f.width);
    text[f.length] = 0;
    f.row = row;
    f.col = col;
    f.fg = fg;
    f.bg = bg;
    f.full_width_quote = full_width_quote;
    bool select_all = cursor < -1;
    f.cursor = cursor < 0 ? f.length : char_boundary(f, std::min(cursor, f.length));
    draw_field(ctx, f);

    const bool on_bar = row == geo.bottom_row;
    int result = 0;
    for (;;) {
        set_field_colors(ctx, f);
        cursor_move(io, f.row, f.col + f.cursor);
        cursor_show(io, true);
        const uint16_t key = input_get_key(io);
        cursor_show(io, false);
        if (ime.bar_redraw) {
            ime.bar_redraw = false;
            imode_redraw_bar(ctx);
        }
        const bool raw = io.input.raw_character;
        if (!raw) f.raw_pair = FieldState::RawPair::none;

        if (select_all) {
            select_all = false;
            if ((key >= 32 && key <= 126) || raw || key == key::ctrl_space ||
                key == key::alt_comma || key == key::alt_period || key == key::shift_ins) {
                f.text[0] = 0;
                f.length = 0;
                f.cursor = 0;
            }
        }
        // A byte of host text goes into the field whatever key code its value
        // is (8Dh is Enter's code and the lead byte of 岪).
        if (!raw && key == key::esc) {
            result = -1;
            break;
        }
        if (!raw && (key == key::enter || key == key::keypad_enter)) {
            result = 0;
            break;
        }
        if (!raw && (key == mouse_left || key == mouse_left_double)) {
            const int click_row = io.mouse.event_y / geo.pitch;
            const int click_col = io.mouse.event_x / 8;
            if (click_row == f.row && click_col >= f.col && click_col < f.col + f.width) {
                f.cursor = char_boundary(f, std::min(click_col - f.col, f.length));
                continue;
            }
        }
        // A full field gives the method no keys; a raw character (from the
        // host's input method) still goes to field_insert_key, which refuses it
        // with the beep, since its byte value must not end the edit.
        if (!f.full() || key == key::backspace || raw) {
            if (imode_key(ctx, key) == 0) {
                draw_field(ctx, f);
                continue;
            }
        }
        bool edited = true;
        switch (key) {
        case key::ctrl_backspace:
            f.text[0] = 0;
            f.length = 0;
            f.cursor = 0;
            break;
        case key::home: f.cursor = 0; break;
        case key::end: f.cursor = f.length; break;
        case key::left:
            if (f.cursor > 0) f.cursor = previous_char(f, f.cursor);
            break;
        case key::right:
            if (f.cursor < f.length) f.cursor += char_length_at(f, f.cursor);
            break;
        case key::del: field_insert_key(ctx, key::del); break;
        case key::ctrl_ins: copy_field(ctx); continue;
        case key::shift_ins: paste_clipboard(ctx); break;
        default: edited = false;
        }
        if (edited) {
            draw_field(ctx, f);
            continue;
        }
        if (ime.input_active && !on_bar) {
            // Whatever the key does next, the entry typed so far is given up.
            if (ime.entry_unfinished()) imode_cancel_entry(ctx);
            if (hot_key(ctx, key)) {
                draw_field(ctx, f);
                continue;
            }
        } else if (is_method_hot_key(key)) {
            error_beep(io);
            continue;
        }
        if (key < 27 || (key >= 129 && key <= 231) || key >= 245) {
            result = key;
            break;
        }
        error_beep(io);
    }
    // Every way out of the field (Enter, Tab, a click, PgDn ...) leaves the
    // entry behind, so what was typed here never lands in the next field.
    if (ime.entry_unfinished()) imode_cancel_entry(ctx);
    cursor = f.cursor;
    ctx.field = outer;
    return result;
}

}  // namespace hx
