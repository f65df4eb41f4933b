#include "addressbook/dialing.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "addressbook/main_screen.h"
#include "platform/gbk.h"
#include "platform/machine.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/sound.h"
#include "runtime/print/print_engine.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/item_screen.h"

namespace book {
namespace {

// The prompts on row 12.
constexpr int prefix_label_col = 8, prefix_col = 16, prefix_width = 15;
constexpr int port_label_col = 35, port_col = 45, port_width = 5;
constexpr int label_fg = 15, label_bg = 1, prompt_fg = 15, prompt_bg = 0;
constexpr int erase_col = 8, erase_width = 52, erase_color = 1;

// 9600 baud, no parity, 1 stop bit, 8 data bits.
constexpr uint8_t line_init = 0xE3;
constexpr uint8_t status_timeout = pc::LineStatus::timeout;
constexpr uint8_t status_thr_empty = pc::LineStatus::thr_empty;

constexpr int32_t dial_wait_ticks = 100;
constexpr int telephone_size = 52;

void erase_prompts(MainScreen& s) {
    hx::fill_text_row(s.rt.io, dial_row, erase_col, erase_width, erase_color);
}

uint8_t line_status(uint16_t ax) { return static_cast<uint8_t>(ax >> 8); }

constexpr size_t failure_columns = 40;

// The port timed out: when its file or device did not open, why (standard
// error has said it whole), else the time-out.
void show_timeout(MainScreen& s, pc::SerialPort& port) {
    const pc::OpenFailure failure = port.port_failure();
    if (!failure.failed()) {
        show_message(s, serial_timeout_text);
        return;
    }
    std::string text = std::string(port_failed_text) + hx::open_failure_text(failure);
    text.resize(gbk::fit(text, failure_columns));
    show_message(s, text.c_str());
}

// Waits for the transmitter holding register: true when it is empty. Every
// status read that reports a time-out shows it; between reads DOS looks at the
// keyboard, which is where a Ctrl-C is taken.
bool wait_transmitter(MainScreen& s, pc::SerialPort& port) {
    const uint32_t start = hx::timer_ticks(s.rt.io);
    for (int reads = 1;; ++reads) {
        const uint8_t status = line_status(port.status());
        if ((status & status_timeout) != 0) show_timeout(s, port);
        if ((status & status_thr_empty) != 0) return true;
        if (reads >= transmitter_wait_reads ||
            hx::timer_ticks(s.rt.io) - start >= transmitter_wait_ticks)
            return false;
        s.rt.pc.console.key_waiting();
    }
}

// Sends `text` a character at a time; false when the port timed out (its
// message stays on the message line).
bool send_text(MainScreen& s, pc::SerialPort& port, const char* text) {
    for (const char* c = text; *c != 0; ++c) {
        if (!wait_transmitter(s, port)) return false;
        if ((line_status(port.send(static_cast<uint8_t>(*c))) & status_timeout) != 0) {
            show_timeout(s, port);
            return false;
        }
    }
    return true;
}

// The COM port prompt until the answer is a port 1 to 4; false on Escape.
bool ask_com_port(MainScreen& s) {
    DialState& d = s.dial;
    // The editor may fill its whole width, one byte more than the kept text
    // holds; an answer that long is no port and is refused.
    char answer[port_width + 1];
    std::snprintf(answer, sizeof answer, "%s", d.com_port);
    for (;;) {
        if (hx::prompt_plain(s.rt.ime_context, answer, dial_row, port_col, port_width, prompt_fg,
                             prompt_bg) != 0)
            return false;
        const int number = com_port_number(answer);
        if (number != 0) {
            std::snprintf(d.com_port, sizeof d.com_port, "%d", number);
            d.port = static_cast<uint16_t>(number - 1);
            return true;
        }
        show_message(s, com_port_refused_text);
        hx::error_beep(s.rt.io);
    }
}

// A line the modem answered: a result that ends the call before it began,
// in words or as its number (ATV0); nullptr for anything else (the echo, OK,
// CONNECT).
const char* failed_result(const std::string& line) {
    static const char* const words[][2] = {{"NO CARRIER", "3"},  {"ERROR", "4"},
                                           {"NO DIALTONE", "6"}, {"NO DIAL TONE", "6"},
                                           {"BUSY", "7"},        {"NO ANSWER", "8"}};
    for (const auto& w : words)
        if (line == w[0] || line == w[1]) return w[0];
    return nullptr;
}

// Reads what the modem has said since the last look, line by line; the
// failure result among it, or nullptr.
const char* read_answers(pc::SerialPort& port, std::string& line) {
    // A modem that never stops talking must not hold the command.
    for (int n = 0; n < 4096 && (line_status(port.status()) & pc::LineStatus::data_ready) != 0;
         ++n) {
        const uint16_t ax = port.receive();
        if ((line_status(ax) & status_timeout) != 0) break;
        const char c = static_cast<char>(ax & 0xFF);
        if (c != '\r' && c != '\n') {
            if (line.size() < 80) line += c;
            continue;
        }
        const char* failure = failed_result(line);
        line.clear();
        if (failure != nullptr) return failure;
    }
    return nullptr;
}

// The call failed: the modem's result and, when the port knows it, why.
void report_failed_call(MainScreen& s, pc::SerialPort& port, const char* result) {
    const std::string why = port.call_failure();
    // The reason says more than the modem's result (which it caused).
    std::string text = std::string(call_failed_text) + (why.empty() ? std::string(result) : why);
    std::fprintf(stderr, "hxcard: the call failed: %s%s%s\n", result, why.empty() ? "" : ", ",
                 why.c_str());
    // What the message line holds beside the hints switch, never half a
    // character; standard error has it whole.
    text.resize(gbk::fit(text, failure_columns));
    show_message(s, text.c_str());
    hx::error_beep(s.rt.io);
}

}  // namespace

bool is_dial_character(char c) {
    if (c >= '0' && c <= '9') return true;
    switch (c) {
    case '-':
    case ',':
    case ';':
    case '*':
    case '#':
    case '+':
    case '!':
    case '@':
    case 'W':
    case 'w':
    case 'P':
    case 'p':
    case 'T':
    case 't': return true;
    default: return false;
    }
}

void dial_characters(const char* text, char* out, std::size_t size) {
    if (size == 0) return;
    std::size_t n = 0;
    const std::string_view all = text != nullptr ? std::string_view(text) : std::string_view();
    // By character: the trail byte of a Chinese character may look like W,
    // P, T or @, which must not reach the modem.
    for (std::size_t at = 0; at < all.size() && n + 1 < size;) {
        const std::size_t length = gbk::char_length(all, at);
        if (length == 1 && is_dial_character(all[at])) out[n++] = all[at];
        at += length;
    }
    out[n] = 0;
}

int com_port_number(const char* text) {
    const char* c = text;
    while (*c == ' ') ++c;
    int value = 0, digits = 0;
    for (; *c >= '0' && *c <= '9' && digits < 4; ++c, ++digits) value = value * 10 + (*c - '0');
    while (*c == ' ') ++c;
    if (digits == 0 || *c != 0 || value < 1 || value > 4) return 0;
    return value;
}

int dial_number(MainScreen& s) {
    DialState& d = s.dial;
    hx::Display& io = s.rt.io;
    hx::place_text(io, "Prefix:", dial_row, prefix_label_col, label_fg, label_bg);
    if (hx::prompt_plain(s.rt.ime_context, d.prefix, dial_row, prefix_col, prefix_width, prompt_fg,
                         prompt_bg) != 0) {
        erase_prompts(s);
        return -1;
    }
    hx::place_text(io, "COM Port:", dial_row, port_label_col, label_fg, label_bg);
    if (!ask_com_port(s)) {
        erase_prompts(s);
        return -1;
    }
    erase_prompts(s);

    char prefix[prefix_size];
    // The telephone field holds up to the field's 51 columns.
    char number[telephone_size];
    dial_characters(d.prefix, prefix, sizeof prefix);
    dial_characters(s.items[item_telephone].text, number, sizeof number);
    char text[dial_text_size];
    std::snprintf(text, sizeof text, "atdt%s-%s\r\n", prefix, number);

    if (d.port >= s.rt.pc.com.size() || !s.rt.pc.com[d.port]) return -1;
    pc::SerialPort& port = *s.rt.pc.com[d.port];
    port.init(line_init);
    if (!send_text(s, port, text)) return -1;

    // Without a prefix the number stands alone.
    if (prefix[0] != 0) std::snprintf(text, sizeof text, dialing_format, prefix, number);
    else std::snprintf(text, sizeof text, dialing_alone_format, number);
    show_message(s, text);
    // The wait, in which the modem may say that the call failed (no dial
    // tone, busy, a dial command that failed): then there is no call to
    // pick up.
    std::string answer;
    const char* failure = read_answers(port, answer);
    const uint32_t start = hx::timer_ticks(s.rt.io);
    while (failure == nullptr &&
           hx::timer_ticks(s.rt.io) - start < static_cast<uint32_t>(dial_wait_ticks)) {
        if (hx::input_wait_ticks(s.rt.io, 1) != 0) break;
        failure = read_answers(port, answer);
    }
    if (failure == nullptr) failure = read_answers(port, answer);
    if (failure != nullptr) {
        report_failed_call(s, port, failure);
        return -1;
    }
    show_message(s, pick_up_text);
    hx::input_get_key(s.rt.io);
    if (!send_text(s, port, "\r\n")) return -1;
    show_message(s, "");
    return 0;
}

}  // namespace book
