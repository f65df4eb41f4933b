/*
 * Draws the bottom-row bar and sends keys, method switches and prompts to the right place. A key
 * enters through imode_key, which passes it to the current row of ctx.methods; what comes back as
 * to_field goes on to the field editor. imode_switch closes the entry, lets the new method enter,
 * and only then stores the method in the settings and repaints the row. These functions share
 * ctx.io.settings, ctx.io.ime and the screen's bottom row, so a method change has to go through
 * imode_switch to keep them in step. ime_bind_hooks gives the input layer its way in.
 */
#include "runtime/ime/input_bar.h"

#include <cstdio>
#include <cstring>

#include "platform/gbk.h"
#include "runtime/ime/candidates.h"
#include "runtime/ime/field_editor.h"
#include "runtime/input/key_codes.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/sound.h"

namespace hx {

namespace {

// The entry area starts at column 5, so a wider label would run into the typed keys.
constexpr int label_columns = 5;
constexpr int32_t short_message_ticks = 20;

// The two halves of the table-letter menu, shown in turn while the user
// presses anything but a letter or ESC.
constexpr const char* table_menu[2] = {
    "请选择： A五划 B五笔 C仓颉 D电报 E双拼 F全拼 G音意 H首尾 I粤语 J简易 K简仓 →",
    "请选择： L日语 N用户词典 Q钱码 S四角 Yale耶鲁 Wade-Giles威翟   A-Z用户定义 →",
};
constexpr const char* zhuyin_menu =
    "注音方式： Veldor-天鹤  Eten-倚天式  KuoChiao-国乔式  (N/E/K/Esc) ?";
constexpr const char* settings_line =
    "输入设置：[%c]T_带调 [%c]L_联想 [%c]F_容错/模糊 [%c]D_整句连拼 ?";

// Key codes of 256 and above become 0, so an extended key cannot pass for a letter by its low
// byte.
uint8_t upper(uint16_t key) {
    if (key >= 'a' && key <= 'z') return static_cast<uint8_t>(key - 'a' + 'A');
    return key < 256 ? static_cast<uint8_t>(key) : 0;
}

int bar_row(const ImeContext& ctx) { return ctx.io.screen.geo.bottom_row; }
int bar_width(const ImeContext& ctx) { return ctx.io.screen.geo.columns; }

bool is_zhuyin(const ImeContext& ctx) {
    return ctx.io.settings.input_method == static_cast<uint8_t>(InputMethod::zhuyin);
}

void bar_colors(ImeContext& ctx, int color) {
    screen_set_default_colors(ctx.io, color, false, bar_row(ctx));
}

// Draws at most `columns` columns of a text, never half a character.
void draw_clipped(ImeContext& ctx, const char* text, int col, int columns) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    const int row = bar_row(ctx);
    int used = 0;
    while (*p && used < columns) {
        // Reading p[1] stays inside the text: after a nonzero p[0] it is at worst the closing
        // zero.
        if (gbk::is_double(p[0], p[1])) {
            // With 5 columns, two double-width characters use 4, and a third would need 6, so
            // drawing stops there and column 4 stays blank.
            if (used + 2 > columns) break;
            screen_draw_chinese(ctx.io, p[0], p[1], row, col + used);
            p += 2;
            used += 2;
        } else {
            screen_draw_ascii(ctx.io, p[0], row, col + used);
            ++p;
            ++used;
        }
    }
}

// A label supplied by the method's handler wins; the switch serves methods without a handler or
// whose handler returns null.
const char* method_label(ImeContext& ctx, int m) {
    const MethodHandler* h = ctx.methods[static_cast<size_t>(m)];
    if (const char* label = h ? h->label() : nullptr) return label;
    switch (static_cast<InputMethod>(m)) {
    case InputMethod::pinyin: return "拼音";
    case InputMethod::guobiao: return ctx.io.ime.quwei_code ? "区位" : "国标";
    case InputMethod::quwei: return "区位";
    case InputMethod::table: return ctx.io.ime.table_name.data();
    // The trailing space falls on column 4, where draw_label_and_marks then puts the layout
    // letter.
    case InputMethod::zhuyin: return "注音 ";
    default: return "ASCII";
    }
}

// Steps 3 and 4 of a switch: the label, the pure-Chinese mark, the gap.
void draw_label_and_marks(ImeContext& ctx) {
    const int m = ctx.io.settings.input_method;
    const int row = bar_row(ctx);
    const int w = bar_width(ctx);
    bar_colors(ctx, ctx.io.settings.bottom_line_color);
    imode_clear_columns(ctx, 0, label_columns);
    const char* label = method_label(ctx, m);
    if (m == static_cast<int>(InputMethod::table) && !label[0]) {
        // A table without a name in its file shows its letter.
        const uint8_t letter = ctx.io.settings.input_method_letter;
        if (letter) screen_draw_ascii(ctx.io, letter, row, 0);
    } else {
        draw_clipped(ctx, label, 0, label_columns);
    }
    if (m == static_cast<int>(InputMethod::zhuyin)) {
        // The order must match layout_number: 0 is E, 1 is K and 2 is N. A number above 2 is shown
        // as E.
        static constexpr char layouts[3] = {'E', 'K', 'N'};
        const uint8_t layout = ctx.io.ime.zhuyin_layout;
        screen_draw_ascii(ctx.io, static_cast<uint8_t>(layouts[layout < 3 ? layout : 0]), row, 4);
    }
    imode_clear_columns(ctx, w - 6, 6);
    if (ctx.io.settings.pure_chinese) draw_clipped(ctx, "纯中文", w - 6, 6);
    bar_colors(ctx, ctx.io.settings.message_color);
    imode_clear_columns(ctx, w - 10, 4);
}

// The table letter, from the prompt: 'A'-'Z', or 0 for ESC.
uint8_t ask_table_letter(ImeContext& ctx) {
    int half = 0;
    for (;;) {
        // A key code that upper turns into 0 is neither a letter nor ESC, so it turns the menu
        // page like other keys.
        const uint8_t key = upper(imode_prompt_key(ctx, table_menu[half]));
        if (key >= 'A' && key <= 'Z') return key;
        if (key == key::esc) return 0;
        half ^= 1;
    }
}

// The ZhuYin layout letter, from the prompt: 'E', 'K', 'N', or 0 for ESC.
uint8_t ask_zhuyin_layout(ImeContext& ctx) {
    for (;;) {
        const uint8_t key = upper(imode_prompt_key(ctx, zhuyin_menu));
        if (key == 'E' || key == 'K' || key == 'N') return key;
        if (key == key::esc) return 0;
    }
}

uint8_t layout_number(uint8_t letter) {
    switch (letter) {
    case 'K': return 1;
    case 'N': return 2;
    default: return 0;
    }
}

// The mapping is its own inverse. After it, a plain comma counts as ALT+comma and goes to the
// field in imode_key, while ALT+comma reaches the method as a plain comma.
uint16_t swap_key(uint16_t key) {
    switch (key) {
    case ',': return key::alt_comma;
    case key::alt_comma: return ',';
    case '.': return key::alt_period;
    case key::alt_period: return '.';
    default: return key;
    }
}

char mark(bool on) { return on ? '*' : ' '; }

}  // namespace

bool method_available(const ImeContext& ctx, int m) {
    // ASCII is accepted before the handler test because it works without a handler.
    if (m == static_cast<int>(InputMethod::ascii)) return true;
    // The range test has to come before the lookup, since m is used as an index into ctx.methods.
    if (m < 0 || m >= method_count) return false;
    if (!ctx.methods[static_cast<size_t>(m)]) return false;
    if ((m == static_cast<int>(InputMethod::pinyin) ||
         m == static_cast<int>(InputMethod::zhuyin)) &&
        ctx.io.ime.pinyin_unavailable)
        return false;
    return true;
}

void imode_clear_columns(ImeContext& ctx, int first, int count) {
    const ScreenGeometry& geo = ctx.io.screen.geo;
    // Columns left of the screen are cut from the count as well: first -2 with count 6 clears
    // columns 0 to 3.
    if (first < 0) {
        count += first;
        first = 0;
    }
    if (first + count > geo.columns) count = geo.columns - first;
    if (count <= 0) return;
    const int row = geo.bottom_row;
    screen_fill_rect(ctx.io, row * geo.pitch + geo.bottom_offset, first, geo.pitch, count,
                     ctx.io.settings.input_line_background);
}

void imode_draw_keys(ImeContext& ctx) {
    ImeState& ime = ctx.io.ime;
    const int w = bar_width(ctx);
    // On an 80-column bar this clears 65 columns, 5 to 69, and leaves the gap and the pure-Chinese
    // mark alone.
    imode_clear_columns(ctx, 5, w - 15);
    bar_colors(ctx, ctx.io.settings.bottom_line_color);
    // ZhuYin starts one column later so that a blank follows its layout letter. The width passed
    // below shrinks with it, so the text still ends before column w - 10.
    const int col = is_zhuyin(ctx) ? 6 : 5;
    if (ime.entry_state == EntryState::association) {
        draw_clipped(ctx, "+ 联想", col, w - 10 - col);
        return;
    }
    // The last byte is forced to zero because draw_clipped stops only at a zero or at the column
    // limit.
    ime.key_buffer.back() = 0;
    draw_clipped(ctx, reinterpret_cast<const char*>(ime.key_buffer.data()), col, w - 10 - col);
}

void imode_cancel_entry(ImeContext& ctx) {
    ImeState& ime = ctx.io.ime;
    ime.entry_state = EntryState::none;
    imode_clear_columns(ctx, 5, bar_width(ctx) - 15);
    // The candidate bytes are not wiped here; a candidate_length of 0 is what marks the list as
    // empty.
    ime.key_buffer.fill(0);
    ime.key_count = 0;
    ime.candidate_length = 0;
    ime.label_count = 0;
}

void imode_clear_bar(ImeContext& ctx) {
    const int row = bar_row(ctx);
    screen_clear_rows(ctx.io, row, row);
}

int imode_switch(ImeContext& ctx, int m, uint8_t letter) {
    SettingsRecord& s = ctx.io.settings;
    ImeState& ime = ctx.io.ime;
    if (m < 0) {
        // Clearing wipes the label and marks too, so both the entry and the label are drawn again
        // after it.
        imode_clear_bar(ctx);
        if (ime.entry_open()) cand_page(ctx, ime.page_first);
        else imode_draw_keys(ctx);
        draw_label_and_marks(ctx);
        return s.input_method;
    }
    // An unknown method number returns before the entry is closed, and before m is used as an
    // index below.
    if (m >= method_count) return s.input_method;

    const int current = s.input_method;
    // The sub-method step. Switching always closes the entry.
    imode_cancel_entry(ctx);
    bool ok = method_available(ctx, m);
    uint8_t given = upper(letter);
    MethodHandler* handler = ctx.methods[static_cast<size_t>(m)];
    // A missing handler counts as a successful entry. With ok set this can only be ASCII, since
    // method_available demands a handler for the others.
    const auto entered = [&](uint8_t l) { return !handler || handler->enter(ctx, l); };
    if (ok && m == static_cast<int>(InputMethod::table)) {
        if (given < 'A' || given > 'Z') given = ask_table_letter(ctx);
        // The letter is stored only after enter succeeds, so a failed step leaves the old letter
        // in the settings for the comparison further down.
        if (!given || !entered(given)) {
            ok = false;
        } else {
            s.input_method_letter = given;
            ime.table_letter = given;
        }
    } else if (ok && m == static_cast<int>(InputMethod::zhuyin)) {
        // A letter other than E, K or N brings up the prompt; a cancelled prompt gives 0 and fails
        // the step without calling enter.
        if (given != 'E' && given != 'K' && given != 'N') given = ask_zhuyin_layout(ctx);
        if (!given || !entered(given)) {
            ok = false;
        } else {
            ime.zhuyin_layout = layout_number(given);
            s.input_method_letter = given;
        }
    } else if (ok && !entered(given)) {
        ok = false;
    }
    const bool needs_pinyin_buffer = m == static_cast<int>(InputMethod::pinyin) ||
                                     m == static_cast<int>(InputMethod::quwei) ||
                                     m == static_cast<int>(InputMethod::zhuyin);
    // This waits until the new method has entered, so cancelling the ZhuYin prompt keeps the table
    // loaded. ASCII and method 2 do not release the table either.
    if (ok && needs_pinyin_buffer && ime.table_loaded) {
        MethodHandler* table = ctx.methods[static_cast<size_t>(InputMethod::table)];
        if (table) table->leave(ctx);
        ime.table_loaded = false;
    }
    if (!ok) {
        // A failed step: asking again for the method in use turns input off.
        const bool same = m == current && (m != static_cast<int>(InputMethod::table) ||
                                           given == s.input_method_letter);
        m = same ? static_cast<int>(InputMethod::ascii) : current;
    }

    imode_cancel_entry(ctx);
    // A prompt may have covered the row, so it is wiped before the label returns. The method is
    // stored before that drawing because draw_label_and_marks reads it from the settings.
    imode_clear_bar(ctx);
    s.input_method = static_cast<uint8_t>(m);
    draw_label_and_marks(ctx);
    return m;
}

void imode_redraw_bar(ImeContext& ctx) { imode_switch(ctx, -1); }

// The order of the tests decides who gets the key: the swap first, then raw characters, then the
// keys that go straight to the field, and last the method.
uint16_t imode_key(ImeContext& ctx, uint16_t key) {
    ImeState& ime = ctx.io.ime;
    const int m = ctx.io.settings.input_method;
    if (m == static_cast<int>(InputMethod::table) && ime.table_loaded &&
        ime.table_selection_mode == 2 && !ctx.io.input.raw_character) {
        key = swap_key(key);
        // Keys without any candidate cannot be completed by a space, so it beeps and is used up.
        if (key == ' ' && ime.key_count > 0 && ime.candidate_length == 0) {
            error_beep(ctx.io);
            ime.entry_state = EntryState::association;
            return 0;
        }
    }
    if (ctx.io.input.raw_character) {
        field_insert_key(ctx, key);
        return 0;
    }
    if (key == key::ctrl_space || key == key::alt_comma || key == key::alt_period) {
        field_insert_key(ctx, key);
        return 0;
    }
    // Other keys go back to the caller unchanged, so the field editor can treat them as editing
    // keys.
    const bool method_key = (key >= 32 && key <= 126) || key == key::backspace;
    if (!method_key) return key;
    MethodHandler* handler = ctx.methods[static_cast<size_t>(m < method_count ? m : 0)];
    // The default sends the key to the field as typed, which is what ASCII gets. A handler may
    // replace it, even with a different key, or keep it.
    KeyResult result = KeyResult::to_field(key);
    if (m != static_cast<int>(InputMethod::ascii) && handler) result = handler->key(ctx, key);
    if (result.kind == KeyResult::Kind::to_field) field_insert_key(ctx, result.key);
    return 0;
}

uint16_t imode_prompt_key(ImeContext& ctx, const char* prompt) {
    Display& d = ctx.io;
    const int old_row = d.screen.cursor_row;
    const int old_col = d.screen.cursor_col;
    const bool old_shown = d.screen.cursor_shown;
    cursor_show(d, false);
    screen_show_on_bar(d, prompt, ctx.io.settings.message_color);
    // The byte length serves as the column because a double-byte character takes two bytes and two
    // columns. A prompt in another encoding would misplace the cursor.
    cursor_move(d, bar_row(ctx), static_cast<int>(std::strlen(prompt)));
    cursor_show(d, true);
    const uint16_t key = input_get_key(ctx.io);
    cursor_show(d, false);
    // A negative row means that no cursor was placed before the prompt. That state is put back
    // directly, without moving to a row that does not exist.
    if (old_row >= 0) {
        cursor_move(d, old_row, old_col);
        cursor_show(d, old_shown);
    } else {
        d.screen.cursor_row = -1;
    }
    // A quit request stays pending for the screen that reads the next key; here
    // it cancels the prompt like ESC, so no prompt loop outlasts it.
    if (key == quit_request) return key::esc;
    // Codes of 256 and above skip upper, which would turn them into 0 and make the settings dialog
    // close.
    return key < 256 ? upper(key) : key;
}

void imode_short_message(ImeContext& ctx, const char* text) {
    screen_show_on_bar(ctx.io, text, ctx.io.settings.error_message_color);
    ctx.io.ime.bar_redraw = true;
    error_beep(ctx.io);
    input_wait_ticks(ctx.io, short_message_ticks);
}

void imode_settings_dialog(ImeContext& ctx) {
    SettingsRecord& s = ctx.io.settings;
    char line[96];
    for (;;) {
        // The tone and association settings are stored as negatives, so their marks are inverted:
        // a pinyin_no_tone of 0 shows the star.
        std::snprintf(line, sizeof line, settings_line, mark(!s.pinyin_no_tone),
                      mark(!s.no_auto_lianxiang), mark(s.pinyin_tolerance != 0),
                      mark(s.continuous_pinyin != 0));
        const uint16_t key = imode_prompt_key(ctx, line);
        switch (key) {
        // Each toggle changes the settings at once, so leaving with ESC keeps the changes just as
        // ENTER does.
        case 'T': s.pinyin_no_tone = s.pinyin_no_tone ? 0 : 1; break;
        case 'L': s.no_auto_lianxiang = s.no_auto_lianxiang ? 0 : 1; break;
        case 'F': s.pinyin_tolerance = s.pinyin_tolerance ? 0 : 1; break;
        case 'D': s.continuous_pinyin = s.continuous_pinyin ? 0 : 1; break;
        case 0:
        case key::esc:
        case key::enter:
        case key::keypad_enter:
            // Closing the entry drops a list that was gathered under the earlier settings.
            imode_cancel_entry(ctx);
            imode_redraw_bar(ctx);
            return;
        default: break;
        }
    }
}

// The hooks hold ctx by reference, so the context must outlive them. The switch hook passes no
// letter, so the table and ZhuYin methods ask for theirs.
void ime_bind_hooks(ImeContext& ctx) {
    InputHooks& h = ctx.io.input.hooks;
    h.imode_redraw_bar = [&ctx] { imode_redraw_bar(ctx); };
    h.imode_cancel_entry = [&ctx] { imode_cancel_entry(ctx); };
    h.imode_switch = [&ctx](int method) { imode_switch(ctx, method); };
    h.cand_click_key = [&ctx](int column) { return cand_click_key(ctx, column); };
}

}  // namespace hx
