#include "runtime/input/keyboard.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "platform/machine.h"
#include "runtime/input/key_codes.h"
#include "runtime/input/mouse.h"
#include "runtime/input/sound.h"

namespace hx {

namespace {

// Scan codes the rules look at.
constexpr uint8_t scan_esc = 0x01;
constexpr uint8_t scan_enter = 0x1C;
constexpr uint8_t scan_kp_star = 0x37;
constexpr uint8_t scan_kp_minus = 0x4A;
constexpr uint8_t scan_kp_plus = 0x4E;
constexpr uint8_t scan_grey = 0xE0;       // grey keys: keypad Enter and "/"
constexpr uint8_t last_main_scan = 0x35;  // keypad keys lie above

constexpr uint8_t shift_keys = 0x03;  // right and left Shift
constexpr uint8_t ctrl_key = 0x04;
constexpr uint8_t alt_key = 0x08;

// Codes the Shift keys move to 320-337.
constexpr std::array<std::array<uint16_t, 2>, 18> shift_moves = {{
    {130, 320},
    {132, 321},
    {133, 322},
    {134, 323},
    {135, 324},
    {136, 325},
    {141, 326},
    {199, 327},
    {200, 328},
    {201, 329},
    {203, 330},
    {204, 331},
    {205, 332},
    {207, 333},
    {208, 334},
    {209, 335},
    {210, 336},
    {211, 337},
}};

template <size_t N>
constexpr std::array<uint8_t, N> with_top_bits(const char (&text)[N]) {
    // The array starts as zeros and the loop stops before the last byte, which therefore ends the
    // text for emergency_message. 'E', 45h, is stored as C5h.
    std::array<uint8_t, N> out{};
    for (size_t i = 0; i + 1 < N; ++i) out[i] = static_cast<uint8_t>(text[i] | 0x80);
    return out;
}
constexpr auto stored_message =
    with_top_bits("\r\nEmergency exit: data saved, program ended (Ctrl+Alt+Esc).\r\n");

constexpr const char* help_line_1 =
    "ALT+F1帮助 2其它方法 3区位 4国标 5拼音 6ASCII 7注音 8参数设置 9纯中文 10繁简字体";
constexpr const char* help_line_2 =
    "ALT+F11 增加字词 ALT+F12 减少字词  ALT+X 联想  ALT+Z 读音/编码  ESC 取消输入";
constexpr int32_t help_ticks = 250;
// The note names the characters the run may store (HXPC_TEXT).
constexpr const char* dropped_note_gbk = "有 %d 个字符不在 GBK 中，已略去";
constexpr const char* dropped_note_gb2312 = "有 %d 个字符不在 GB2312 中，已略去";

[[noreturn]] void emergency(InputIo& io) {
    if (io.input.break_callback) io.input.break_callback(BreakCall::ending);
    if (io.input.shutdown) io.input.shutdown();
    std::string text = emergency_message();
    io.pc.console.write(text.c_str());
    io.pc.exit(99);
}

void help_display(InputIo& io) {
    mouse_show_request(io, false);
    screen_show_on_bar(io, help_line_1, io.settings.message_color);
    input_wait_ticks(io, help_ticks);
    screen_show_on_bar(io, help_line_2, io.settings.message_color);
    input_wait_ticks(io, help_ticks);
    int bottom = io.screen.geo.bottom_row;
    screen_clear_rows(io, bottom, bottom);
    if (io.input.hooks.imode_redraw_bar) io.input.hooks.imode_redraw_bar();
    mouse_show_request(io, true);
}

uint16_t bar_click(InputIo& io, int column) {
    uint16_t code = 0;
    const int width = io.screen.geo.columns;
    const uint8_t method = io.settings.input_method;
    const bool ascii = method == 0;  // no input method: keys go to the field as typed
    mouse_show_request(io, false);
    if (column > width - 7) {
        code = key::alt_f9;  // the pure-Chinese toggle at the right end
    } else if (column < 6) {
        // The method name: PinYin and ASCII in turn.
        if (io.bar.pinyin_there() && io.input.hooks.imode_switch)
            io.input.hooks.imode_switch(ascii ? 1 : 0);
    } else if (column < 12 && !ascii) {
        code = key::alt_x;  // association
    } else if (io.bar.entry_open()) {
        if (io.bar.click_keeps_list(method)) io.bar.mark_chosen();
        if (io.input.hooks.cand_click_key) code = io.input.hooks.cand_click_key(column);
    }
    mouse_show_request(io, true);
    return code;
}

}  // namespace

// The first match wins, so special cases stand before the plain character. The scan code tells
// equal characters apart: '+' with scan 4Eh becomes 132, but from the main keys it stays '+'.
// Extended keys add 128, so Home, scan 47h, gives 199.
KeyClass classify_key(uint8_t ch, uint8_t scan) {
    KeyClass k;
    if (ch == 0 && scan == 0) {
        k.code = 128;  // Ctrl+Break
    } else if (ch == 0 || ch == 0xE0) {
        k.code = static_cast<uint16_t>(128 + scan);
    } else if (ch == 13 && scan == scan_grey) {
        k.code = 130;
    } else if (ch == 10 && scan == scan_grey) {
        k.code = 140;
    } else if (ch == '+' && scan == scan_kp_plus) {
        k.code = 132;
    } else if (ch == '-' && scan == scan_kp_minus) {
        k.code = 133;
    } else if (ch == '*' && scan == scan_kp_star) {
        k.code = 134;
    } else if (ch == '/' && scan == scan_grey) {
        k.code = 135;
    } else if (scan > last_main_scan && ((ch >= '0' && ch <= '9') || ch == '.')) {
        k.code = ch;
        // The code equals that of the main digit; this flag alone lets zhuyin_key choose with it
        // instead of typing a symbol.
        k.keypad_digit = true;
    } else if (scan == 0 || ch > 127) {
        k.code = ch;
        k.raw_character = true;
    } else {
        k.code = ch;
    }
    return k;
}

// With Ctrl held, 8 stays 8, which keeps Ctrl+H apart from Backspace, 136. The Shift table comes
// last because it lists codes already moved: Shift+Backspace goes from 8 to 136 to 325.
uint16_t apply_shift_rules(uint16_t code, uint8_t scan, uint8_t shift_state) {
    const bool ctrl = (shift_state & ctrl_key) != 0;
    const bool alt = (shift_state & alt_key) != 0;
    if (ctrl && scan == scan_enter) {
        code = static_cast<uint16_t>(code + 128);  // Ctrl+Enter: 10 + 128
    } else if (!ctrl && (code == 8 || code == 9 || code == 10 || code == 13)) {
        code = static_cast<uint16_t>(code + 128);
    } else {
        if ((ctrl || alt) && code == 32) code = 139;
        if (ctrl && alt && scan == scan_esc) return emergency_exit;
    }
    if (shift_state & shift_keys) {
        for (const auto& move : shift_moves)
            if (move[0] == code) return move[1];
    }
    return code;
}

const uint8_t* emergency_message_stored() { return stored_message.data(); }

std::string emergency_message() {
    std::string text;
    for (const uint8_t* p = stored_message.data(); *p; ++p)
        text.push_back(static_cast<char>(*p & 0x7F));
    return text;
}

uint32_t timer_ticks(InputIo& io) { return io.pc.clock.ticks(); }

void input_dropped_note(InputIo& io, int n) {
    if (n <= 0) return;
    const int bottom = io.screen.geo.bottom_row;
    if (io.screen.cursor_row == bottom) {
        error_beep(io);
        return;
    }
    char line[64];
    const bool gb2312 = io.pc.config().text == gbk::Repertoire::gb2312;
    std::snprintf(line, sizeof line, gb2312 ? dropped_note_gb2312 : dropped_note_gbk, n);
    const bool cursor_was = io.screen.cursor_shown;
    cursor_show(io, false);
    screen_show_on_bar(io, line, io.settings.error_message_color);
    cursor_show(io, cursor_was);
    io.bar.bar_covered();
}

int kbd_enhanced_present(InputIo& io) {
    io.input.last_break_tick = timer_ticks(io);
    return io.pc.keyboard.enhanced() ? 1 : 0;
}

void input_set_break_callback(InputIo& io, std::function<void(BreakCall)> callback) {
    if (callback) io.input.break_callback = std::move(callback);
}

void input_set_poll_hook(InputIo& io, std::function<void()> hook) {
    io.input.poll_hook = std::move(hook);
}

uint16_t kbd_read_key(InputIo& io) {
    InputState& in = io.input;
    // Cleared at once: a wait for a key inside the break callback reads host text.
    const bool hold_text = std::exchange(in.hold_text, false);
    const uint32_t now = timer_ticks(io);
    const uint32_t interval = io.settings.hook_interval_minutes * ticks_per_minute;
    if (in.poll_hook) in.poll_hook();
    // The callback's clock counts from start-up or its last run, never from the
    // last key, so steady typing does not put the autosave off. It starts again
    // before the callback runs: a wait for a key inside the callback (a
    // critical-error question) must not run it once more.
    if (interval != 0 && now - in.last_break_tick > interval) {
        in.last_break_tick = now;
        if (in.break_callback) in.break_callback(BreakCall::interval);
    } else if (io.settings.blinking_cursor && io.pc.frontend_blinks_cursor()) {
        // The host (a terminal) blinks the cursor: here it stays on.
        cursor_show(io, true);
    } else if (io.settings.blinking_cursor && now - in.last_blink_tick > 3) {
        cursor_blink(io);
        in.last_blink_tick = now;
    }

    in.keypad_digit = false;
    in.raw_character = false;
    if (io.pc.quit_requested()) return quit_request;
    if (hold_text && io.pc.keyboard.next_from_text()) return 0;
    if (io.pc.keyboard.buffer_empty()) return mouse_buttons(io);

    mouse_typing(io, false);
    const bool enhanced = io.settings.enhanced_keyboard != 0;
    std::optional<uint16_t> word = io.pc.keyboard.read(enhanced);
    if (!word) return 0;
    const auto ch = static_cast<uint8_t>(*word & 0xFF);
    const auto scan = static_cast<uint8_t>(*word >> 8);
    KeyClass k = classify_key(ch, scan);
    in.keypad_digit = k.keypad_digit;
    in.raw_character = k.raw_character;
    if (k.raw_character) return k.code == 26 ? 0 : k.code;

    uint16_t code = apply_shift_rules(k.code, scan, io.pc.keyboard.shift_flags());
    if (code == emergency_exit) emergency(io);
    return code;
}

uint32_t next_job_tick(const InputState& in, const SettingsRecord& settings, uint32_t now,
                       int mouse_cell_row, int mouse_cell_col, int columns,
                       bool host_blinks_cursor) {
    uint32_t wait = max_idle_ticks;
    // A job due at `tick`: no sleep past it (none at all once it is due).
    auto due = [&](uint32_t tick) {
        const auto ahead = static_cast<int32_t>(tick - now);
        wait = std::min(wait, ahead > 0 ? static_cast<uint32_t>(ahead) : 0u);
    };
    const uint32_t interval = settings.hook_interval_minutes * ticks_per_minute;
    if (interval != 0) due(in.last_break_tick + interval + 1);
    if (settings.blinking_cursor && !host_blinks_cursor)
        due(in.last_blink_tick + 4);  // blinks once 3 ticks have passed
    if (const uint32_t saver =
            screen_saver_due_ticks(settings, mouse_cell_row, mouse_cell_col, columns))
        due(in.last_input_tick + saver);
    if (in.wait_end) due(*in.wait_end);
    return now + wait;
}

uint16_t input_poll(InputIo& io, int& y, int& x) {
    io.pc.poll_point();
    uint16_t code = kbd_read_key(io);
    mouse_position(io, code, y, x);
    if (code == 0)
        io.pc.idle_until(next_job_tick(io.input, io.settings, timer_ticks(io), y / 8, x / 8,
                                       io.screen.geo.columns, io.pc.frontend_blinks_cursor()));
    return code;
}

uint16_t input_poll_idle(InputIo& io, int& y, int& x) {
    uint16_t code = input_poll(io, y, x);
    const uint32_t now = timer_ticks(io);
    if (code != 0) {
        io.input.last_input_tick = now;
        return code;
    }
    const auto idle = static_cast<uint16_t>(now - io.input.last_input_tick);
    if (screen_saver(io, y / 8, x / 8, idle, y / io.screen.geo.pitch) == 1)
        io.input.last_input_tick = timer_ticks(io);
    return 0;
}

uint16_t input_wait_ticks(InputIo& io, int32_t n) {
    const uint32_t start = timer_ticks(io);
    const std::optional<uint32_t> outer_end = io.input.wait_end;
    io.input.wait_end = start + static_cast<uint32_t>(std::max(n, 0));
    int y = 0, x = 0;
    uint16_t code = 0;
    for (;;) {
        // A key that comes during the wait ends it and is used up, but never
        // a byte of host text: it waits for the wait's end, so that no half
        // character is lost. That holds for a byte that comes only during the
        // wait too, as the bytes of a long text do, one as the last is taken.
        io.input.hold_text = true;
        code = input_poll_idle(io, y, x);
        io.input.hold_text = false;
        if (code != 0) break;
        if (static_cast<int32_t>(timer_ticks(io) - start) >= n) break;
        if (io.pc.quit_requested()) break;
    }
    io.input.wait_end = outer_end;
    return code;
}

uint16_t input_get_key(InputIo& io) {
    io.input.last_blink_tick = timer_ticks(io);
    mouse_show_request(io, true);
    uint16_t code = 0;
    do {
        int y = 0, x = 0;
        code = input_poll_idle(io, y, x);
        // Host text is delivered whole before the keyboard runs dry: the note
        // about what it lacked comes after its last character.
        if (code == 0) input_dropped_note(io, io.pc.keyboard.take_dropped());
        const int row = y / io.screen.geo.pitch;
        const int column = x / 8;
        const bool on_bar = row >= io.screen.geo.bottom_row;
        // A byte of host text is a byte of a character, whatever key code
        // its value shares (E8h is ALT+F1's, F8h-FFh ALT+1's to ALT+8's).
        const bool text_byte = io.input.raw_character && io.pc.keyboard.from_text();
        if (text_byte) {
            break;
        } else if (code == key::alt_f1 || (code == mouse_right && on_bar)) {
            help_display(io);
            code = 0;
        } else if (code == mouse_left && on_bar) {
            code = bar_click(io, column);
        } else if (code == 27 && io.bar.entry_unfinished()) {
            if (io.input.hooks.imode_cancel_entry) io.input.hooks.imode_cancel_entry();
            code = 0;
        } else if (io.input.raw_character && code == 225) {
            code = 158;  // the byte that ALT+225 gives stands for 158
        } else if (code >= key::alt_1 && code <= key::alt_0) {
            if (io.bar.entry_open()) {
                io.bar.mark_chosen();
                code = code == key::alt_0 ? '0' : static_cast<uint16_t>('1' + (code - key::alt_1));
            } else {
                code = 0;
            }
        }
    } while (code == 0);
    mouse_show_request(io, false);
    return code;
}

}  // namespace hx
