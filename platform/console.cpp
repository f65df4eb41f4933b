#include "platform/console.h"

#include <unistd.h>

#include <cstring>

#include "platform/gbk.h"
#include "platform/machine.h"
#include "platform/text_cells.h"

namespace pc {

Console::Console(Machine& machine) : machine_(machine) {}

void Console::mirror(uint8_t ch) {
    // Double-byte characters go out as UTF-8; CR and the bell stay on the
    // emulated screen. A lead byte waits for the next byte; when that one
    // cannot trail, the lead is left out and the byte goes on its own.
    std::string out;
    if (mirror_lead_ != 0) {
        const uint8_t lead = mirror_lead_;
        mirror_lead_ = 0;
        if (gbk::is_trail(ch)) out = gb_char_to_utf8(lead, ch);
    }
    if (out.empty() && gbk::is_lead(ch)) {
        mirror_lead_ = ch;
        return;
    }
    if (out.empty()) {
        if (ch == '\r' || ch == 7 || ch == 0) return;
        if (ch >= 0x80) out = "?";
        else out.assign(1, static_cast<char>(ch));
    }
    write_out(out);
}

void Console::write_out(const std::string& out) {
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::write(1, out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

void Console::putc(uint8_t ch) {
    if (ch == '\t') {
        // DOS writes a tab as blanks up to the next multiple of 8 columns; the
        // BIOS teletype below it would show the byte's glyph.
        do {
            machine_.video.teletype(' ');
            if (mirror_) mirror(' ');
        } while (machine_.vga.cursor_col() % tab_width != 0);
        return;
    }
    machine_.video.teletype(ch);
    if (mirror_) mirror(ch);
}

void Console::write(const char* bytes, size_t count) {
    if (bytes == nullptr) return;
    for (size_t i = 0; i < count; ++i) putc(static_cast<uint8_t>(bytes[i]));
    machine_.present();
}

void Console::write(const char* text) {
    if (text != nullptr) write(text, std::strlen(text));
}

uint8_t Console::getch() {
    if (pending_scan_ >= 0) {
        auto scan = static_cast<uint8_t>(pending_scan_);
        pending_scan_ = -1;
        return scan;
    }
    machine_.present();
    uint16_t word = machine_.wait_key(machine_.keyboard.enhanced());
    if (word == 0 && machine_.quit_requested()) return 0;
    auto ch = static_cast<uint8_t>(word & 0xFF);
    auto scan = static_cast<uint8_t>(word >> 8);
    if (ch == 0 || (ch == 0xE0 && scan != 0)) {
        pending_scan_ = scan;
        return 0;
    }
    return ch;
}

bool Console::key_waiting() {
    machine_.poll_point();
    if (pending_scan_ >= 0) return true;
    bool waiting = machine_.keyboard.peek(machine_.keyboard.enhanced()).has_value();
    if (!waiting) machine_.idle();
    return waiting;
}

int Console::read_line(char* buffer, int max_chars) {
    if (buffer == nullptr || max_chars < 0) return 0;
    int n = 0;
    // Echoed tabs reach the next tab stop, so a rub-out needs to know how many
    // columns each character took: count them from where the line began.
    const int start_col = machine_.vga.cursor_col();
    const auto echo_end = [&](int count) {
        int col = start_col;
        for (int i = 0; i < count; ++i) {
            col = buffer[i] == '\t' ? (col / tab_width + 1) * tab_width : col + 1;
        }
        return col;
    };
    for (;;) {
        uint8_t c = getch();
        if (c == 0 && machine_.quit_requested()) {
            buffer[n] = '\0';
            return -1;
        }
        if (c == 0) {
            getch();  // the scan code of an extended key: not part of a line
            continue;
        }
        if (c == '\r') {
            putc('\r');
            putc('\n');
            machine_.present();
            break;
        }
        if (c == 3) {  // Ctrl-C
            machine_.dos.raise_break();
            machine_.dos.check_break();
            continue;
        }
        // Backspace rubs out one character, Escape the whole line.
        if (c == 8 || c == 27) {
            for (int rub = c == 8 ? 1 : n; rub > 0 && n > 0; --rub) {
                --n;
                for (int width = echo_end(n + 1) - echo_end(n); width > 0; --width) {
                    putc(8);
                    putc(' ');
                    putc(8);
                }
            }
            machine_.present();
            continue;
        }
        if (c < 32 && c != '\t') continue;
        if (n >= max_chars) {
            putc(7);
            continue;
        }
        buffer[n++] = static_cast<char>(c);
        putc(c);
        machine_.present();
    }
    buffer[n] = '\0';
    return n;
}

}  // namespace pc
