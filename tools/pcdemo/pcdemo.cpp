// pcdemo: a small real program on the emulated PC. It sets the 640x480 16-colour
// mode, draws a title and a colour bar into the planes (and the text cells), and
// then shows one line for every event it reads:
//   KEY wwww     a keyboard word (INT 16h AH=10h), hex
//   CLICK b x y  a button release (L, R, M) at a pixel
//   BOTH x y     left and right held together
//   MOVE x y     the pointer moved to another 8-pixel cell
//   BREAK        the Ctrl-C handler ran
// Keys with a job: b beeps (1000 Hz, 5 ticks), w waits 10 ticks, t goes to the
// text mode and reads lines through the DOS console until "back", q or Esc ends
// (exit 0), and a close of the window ends with "CLOSE" (exit 0).
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "platform/machine.h"

namespace {

constexpr int rows = 30;
constexpr int cols = 80;
constexpr int log_top = 2;

// Draws one character into the planes (foreground colour on black) and records
// it in the text cells.
void draw_char(pc::Machine& m, int row, int col, uint8_t ch, uint8_t fg) {
    const uint8_t* glyph = pc::rom_fonts().font_8x16 + ch * 16;
    int top = m.cells.row_top(row);
    for (int y = 0; y < 16; ++y) {
        auto offset = static_cast<uint32_t>((top + y) * cols + col);
        m.vga.set_map_mask(0x0F);
        m.vga.write(offset, 0x00);
        m.vga.set_map_mask(fg);
        m.vga.write(offset, glyph[y]);
    }
    m.vga.set_map_mask(0x0F);
    m.cells.set_ascii(row, col, ch, fg, 0);
}

void draw_line(pc::Machine& m, int row, const std::string& text, uint8_t fg) {
    for (int c = 0; c < cols; ++c) {
        uint8_t ch = static_cast<size_t>(c) < text.size()
                         ? static_cast<uint8_t>(text[static_cast<size_t>(c)])
                         : uint8_t{' '};
        if (ch == ' ') {
            int top = m.cells.row_top(row);
            m.vga.set_map_mask(0x0F);
            for (int y = 0; y < 16; ++y)
                m.vga.write(static_cast<uint32_t>((top + y) * cols + c), 0);
            m.cells.blank(row, c, 0);
        } else {
            draw_char(m, row, c, ch, fg);
        }
    }
}

struct Demo {
    pc::Machine& m;
    std::deque<std::string> log;
    int last_cell_x = -1, last_cell_y = -1;

    void graphics_screen() {
        m.video.set_mode(0x12);
        m.cells.resize(rows, cols);
        draw_line(m, 0, "pcdemo: keys, mouse, tones and the console", 15);
        // A bar of the 16 colours, 5 cells each, in row 1 (set/reset fill).
        int top = m.cells.row_top(1);
        for (int colour = 0; colour < 16; ++colour) {
            m.vga.set_graphics_register(1, 0x0F);                          // enable set/reset
            m.vga.set_graphics_register(0, static_cast<uint8_t>(colour));  // set/reset value
            for (int y = 4; y < 12; ++y)
                for (int c = 0; c < 5; ++c)
                    m.vga.write(static_cast<uint32_t>((top + y) * cols + colour * 5 + c), 0xFF);
        }
        m.vga.set_graphics_register(1, 0);
        redraw_log();
        m.present();
    }

    void redraw_log() {
        int r = log_top;
        for (const std::string& line : log) draw_line(m, r++, line, 14);
        for (; r < rows; ++r) draw_line(m, r, "", 7);
    }

    void say(const std::string& line) {
        log.push_back(line);
        while (log.size() > static_cast<size_t>(rows - log_top)) log.pop_front();
        redraw_log();
        m.present();
    }

    // Waits n ticks, as every pause of the runtime does: polling, idling.
    void wait_ticks(uint32_t n) {
        uint32_t start = m.clock.ticks();
        while (m.clock.ticks() - start < n) {
            m.poll_point();
            m.idle();
        }
    }

    void beep(uint32_t hz, uint32_t ticks) {
        m.out(0x43, 0xB6);
        auto divisor = static_cast<uint16_t>(1193280u / hz);
        m.out(0x42, static_cast<uint8_t>(divisor & 0xFF));
        m.out(0x42, static_cast<uint8_t>(divisor >> 8));
        m.out(0x61, static_cast<uint8_t>(m.in(0x61) | 0x03));
        wait_ticks(ticks);
        m.out(0x61, static_cast<uint8_t>(m.in(0x61) & ~0x03));
    }

    void console_session() {
        m.video.set_mode(0x03);
        m.console.write("console: type lines, \"back\" returns\r\n");
        for (;;) {
            m.console.write("> ");
            char line[41];
            m.console.read_line(line, 40);
            if (std::strcmp(line, "back") == 0) break;
            m.console.write("got: ");
            m.console.write(line);
            m.console.write("\r\n");
        }
        graphics_screen();
    }

    bool poll_mouse() {
        static const char* names[] = {"L", "R", "M"};
        bool any = false;
        for (int b = 0; b < m.mouse.buttons(); ++b) {
            pc::Mouse::ReleaseData d = m.mouse.release_data(b);
            if (d.status == 3) {
                say("BOTH " + std::to_string(d.x) + " " + std::to_string(d.y));
                while ((m.mouse.position().buttons & 3) != 0) {  // wait for the release
                    m.poll_point();
                    m.idle();
                }
                m.mouse.release_data(0);
                m.mouse.release_data(1);
                return true;
            }
            if (d.count > 0) {
                say(std::string("CLICK ") + names[b] + " " + std::to_string(d.x) + " " +
                    std::to_string(d.y));
                any = true;
            }
        }
        pc::Mouse::Position p = m.mouse.position();
        if (m.mouse.present() && (p.x / 8 != last_cell_x || p.y / 8 != last_cell_y)) {
            if (last_cell_x >= 0) say("MOVE " + std::to_string(p.x) + " " + std::to_string(p.y));
            last_cell_x = p.x / 8;
            last_cell_y = p.y / 8;
        }
        return any;
    }

    int run() {
        m.dos.set_ctrl_c_handler([this] { say("BREAK"); });
        m.mouse.reset();
        graphics_screen();
        m.mouse.show();
        for (;;) {
            m.poll_point();
            if (m.quit_requested()) {
                say("CLOSE");
                return 0;
            }
            // As the runtime does: the buffer pointers are looked at directly.
            if (m.keyboard.buffer_head() != m.keyboard.buffer_tail()) {
                uint16_t word = *m.keyboard.read(true);
                char text[16];
                std::snprintf(text, sizeof text, "KEY %04X", word);
                say(text);
                auto ch = static_cast<uint8_t>(word & 0xFF);
                if (ch == 'q' || ch == 27) return 0;
                if (ch == 'b') {
                    beep(1000, 5);
                    say("BEEP");
                }
                if (ch == 'w') {
                    uint32_t t0 = m.clock.ticks();
                    wait_ticks(10);
                    say("WAITED " + std::to_string(m.clock.ticks() - t0));
                }
                if (ch == 't') console_session();
                continue;
            }
            if (poll_mouse()) continue;
            m.idle();
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<pc::Machine> machine = pc::Machine::boot(argc, argv);
    Demo demo{*machine, {}};
    int code = demo.run();
    machine->exit(code);
}
