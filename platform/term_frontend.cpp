#include "platform/term_frontend.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/clipboard.h"
#include "platform/host_text.h"
#include "platform/latency_log.h"
#include "platform/machine.h"
#include "platform/term_screen.h"

namespace pc {

namespace {

// Host monotonic time in microseconds.
int64_t now_us() { return monotonic_ns() / 1000; }

// Raw mode, the alternate screen, application cursor keys and keypad, mouse
// reports with button motion in the SGR form, the cursor hidden and, where it
// shows, a blinking underline like the program's own cursor (DECSCUSR 3): the
// terminal blinks it, so an idle program has nothing to redraw. Leaving puts
// the terminal's own cursor style back (DECSCUSR 0).
constexpr const char* enter_sequence =
    "\x1b[?1049h\x1b[?1h\x1b=\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[?25l\x1b[3 q\x1b[0m\x1b[2J";
constexpr const char* leave_sequence =
    "\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[?1l\x1b>\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1049l";

// How long the bytes after an ESC may take to arrive before the ESC counts as
// the Esc key: terminals send a sequence in one write, a person needs far longer.
constexpr int64_t escape_timeout_us = 30 * 1000;
// Wait of an idle poll: input wakes it at once, so this only paces the
// program's own timers (a tick is 55 ms).
constexpr int idle_wait_ms = 20;  // well under the 55 ms of one timer tick
// Pictures are painted at most this often while the program draws; the rest
// waits for the next idle poll.
constexpr int64_t paint_interval_us = 15 * 1000;
// Input kept while the program takes no keys; more is dropped.
constexpr size_t max_pending_input = 1 << 16;
// How long the terminal may take to answer a clipboard query.
constexpr int clipboard_reply_ms = 300;

// What the exit and fatal-signal paths need to put the terminal back. This is
// the one process-wide record of the front-end: a signal handler has nothing
// else to reach, and there is only one controlling terminal to restore.
struct TerminalRestore {
    std::atomic<bool> active{false};
    int fd = -1;
    termios saved{};
};
TerminalRestore& restore_record() {
    static TerminalRestore record;
    return record;
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void restore_terminal() {
    TerminalRestore& r = restore_record();
    if (!r.active.exchange(false)) return;
    const char* s = leave_sequence;
    size_t n = 0;
    while (s[n] != '\0') ++n;
    while (n > 0) {
        const ssize_t w = ::write(r.fd, s, n);
        if (w <= 0) {
            if (w < 0 && errno == EINTR) continue;
            break;
        }
        s += w;
        n -= static_cast<size_t>(w);
    }
    ::tcsetattr(r.fd, TCSAFLUSH, &r.saved);
}

extern "C" void on_fatal_signal(int sig) {
    restore_terminal();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// The terminal was resized (a host signal flag, read by the painter).
volatile std::sig_atomic_t window_changed = 0;
extern "C" void on_window_change(int) { window_changed = 1; }

extern "C" void restore_at_exit() { restore_terminal(); }

bool is_text_mode(VideoMode m) { return m == VideoMode::text80x25 || m == VideoMode::mono80x25; }
bool is_mono(VideoMode m) {
    return m == VideoMode::mono80x25 || m == VideoMode::ega640x350mono ||
           m == VideoMode::vga640x480mono;
}

// The colours the program has set: palette register to DAC, 6-bit to 8-bit.
Palette16 palette_of(const Vga& vga) {
    if (is_mono(vga.mode())) return standard_palette();
    Palette16 p{};
    for (uint8_t i = 0; i < 16; ++i) {
        const auto rgb = vga.dac(vga.palette_register(i));
        auto c8 = [](uint8_t v) { return static_cast<uint32_t>((v & 0x3F) * 255 / 63); };
        p[i] = c8(rgb[0]) << 16 | c8(rgb[1]) << 8 | c8(rgb[2]);
    }
    return p;
}

// Words free in the BIOS buffer (16 slots, one always empty).
int buffer_room(const Keyboard& kb) {
    const int used = ((kb.buffer_tail() - kb.buffer_head() + 32) % 32) / 2;
    return 15 - used;
}

class TermFrontend final : public Frontend, public HostClipboard {
public:
    TermFrontend() = default;
    ~TermFrontend() override { restore_terminal(); }

    bool start(std::string& error);
    bool open_latency_log(const std::string& path, std::string& error) {
        return latency_.open(path, error);
    }

    void pump(Machine& machine) override;
    void idle(Machine& machine) override;
    void idle_for(Machine& machine, int wait_ms) override;
    void present(Machine& machine) override { refresh(machine, false); }
    void shutdown(Machine& machine) override;
    bool mirror_console() const override { return false; }
    bool blinks_cursor() const override { return true; }

    bool set_clipboard_utf8(const std::string& utf8) override;
    std::optional<std::string> clipboard_utf8() override;

private:
    void read_input(int wait_ms);
    void decode_input(Machine& machine);
    void handle(Machine& machine, const TermEvent& ev);
    void refresh(Machine& machine, bool force);
    void write_out(const std::string& bytes);

    int in_fd_ = 0;
    int out_fd_ = 1;
    bool input_gone_ = false;  // the terminal hung up: the program is asked to end
    TermDecodeOptions options_;
    std::string pending_;
    int64_t last_input_{};
    std::deque<TermEvent> queued_;  // decoded while waiting for a clipboard answer
    std::deque<TextPiece> typing_;  // text waiting for room in the BIOS buffer
    TermPainter painter_;
    ColorDepth depth_ = ColorDepth::ansi16;
    int term_rows_ = 0, term_cols_ = 0;
    bool size_known_ = false;
    bool too_small_shown_ = false;
    bool dirty_ = true;
    int64_t last_paint_{};
    // What the last picture was made from.
    uint64_t vga_generation_ = ~0ull, cells_generation_ = ~0ull;
    int cursor_key_ = -1;
    VideoMode mode_ = VideoMode::text80x25;
    bool mouse_down_[3] = {false, false, false};
    LatencyLog latency_;
};

bool TermFrontend::start(std::string& error) {
    if (::isatty(in_fd_) == 0 || ::isatty(out_fd_) == 0) {
        error = "HXPC_FRONTEND=term needs a terminal on standard input and output";
        return false;
    }
    TerminalRestore& r = restore_record();
    if (r.active) {
        error = "HXPC_FRONTEND=term: the terminal is already in use";
        return false;
    }
    termios saved{};
    if (::tcgetattr(in_fd_, &saved) != 0) {
        error = "HXPC_FRONTEND=term: cannot read the terminal settings";
        return false;
    }
    if (saved.c_cc[VERASE] == 0x08) options_.backspace = 0x08;
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    r.fd = out_fd_;
    r.saved = saved;
    if (::tcsetattr(in_fd_, TCSAFLUSH, &raw) != 0) {
        error = "HXPC_FRONTEND=term: cannot put the terminal into raw mode";
        return false;
    }
    r.active = true;
    static bool hooks_installed = false;  // once per process: atexit cannot be undone
    if (!hooks_installed) {
        hooks_installed = true;
        std::atexit(restore_at_exit);
        struct sigaction sa {};
        sigemptyset(&sa.sa_mask);
        sa.sa_handler = on_fatal_signal;
        sa.sa_flags = SA_RESETHAND;
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT}) {
            ::sigaction(sig, &sa, nullptr);
        }
        struct sigaction wa {};
        sigemptyset(&wa.sa_mask);
        wa.sa_handler = on_window_change;
        wa.sa_flags = SA_RESTART;
        ::sigaction(SIGWINCH, &wa, nullptr);
    }
    depth_ = color_depth_from_env(std::getenv("COLORTERM"), std::getenv("TERM"));
    write_out(enter_sequence);
    return true;
}

void TermFrontend::write_out(const std::string& bytes) {
    const char* p = bytes.data();
    size_t n = bytes.size();
    while (n > 0) {
        const ssize_t w = ::write(out_fd_, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd pf{out_fd_, POLLOUT, 0};
                ::poll(&pf, 1, 50);
                continue;
            }
            return;  // the terminal is gone; nothing more to show
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

void TermFrontend::read_input(int wait_ms) {
    if (input_gone_) {
        // Nothing more will come; the wait still paces the program's timers.
        ::poll(nullptr, 0, wait_ms);
        return;
    }
    pollfd pf{in_fd_, POLLIN, 0};
    if (::poll(&pf, 1, wait_ms) <= 0) return;
    if ((pf.revents & POLLIN) == 0) {
        // The terminal hung up (closed without a SIGHUP reaching us, or before):
        // as a closed window.
        if ((pf.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) input_gone_ = true;
        return;
    }
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(in_fd_, buf, sizeof buf);
        if (n == 0) input_gone_ = true;  // end of the terminal's input
        if (n <= 0) break;
        if (pending_.size() + static_cast<size_t>(n) <= max_pending_input) {
            pending_.append(buf, static_cast<size_t>(n));
        }
        last_input_ = now_us();
        if (static_cast<size_t>(n) < sizeof buf) break;
    }
}

void TermFrontend::decode_input(Machine& machine) {
    while (!queued_.empty() && buffer_room(machine.keyboard) >= 2) {
        const TermEvent ev = std::move(queued_.front());
        queued_.pop_front();
        handle(machine, ev);
    }
    while (!pending_.empty() && queued_.empty() && typing_.empty() &&
           buffer_room(machine.keyboard) >= 2) {
        TermEvent ev;
        size_t n = decode_term_input(pending_, false, options_, ev);
        if (n == 0) {
            if (now_us() - last_input_ < escape_timeout_us) break;
            n = decode_term_input(pending_, true, options_, ev);
            if (n == 0) n = pending_.size();  // cannot happen; never stall on input
        }
        pending_.erase(0, n);
        handle(machine, ev);
    }
    while (!typing_.empty() && buffer_room(machine.keyboard) >= 1) {
        const TextPiece p = typing_.front();
        typing_.pop_front();
        if (p.raw) {
            machine.keyboard.put_text_byte(p.byte);
        } else {
            term_press(machine, p.stroke);
        }
    }
}

void TermFrontend::handle(Machine& machine, const TermEvent& ev) {
    switch (ev.kind) {
    case TermEvent::Kind::ignored:
    case TermEvent::Kind::clipboard:  // an answer nobody waits for any more
        return;
    case TermEvent::Kind::key:
        latency_.key_received(last_input_);
        term_press(machine, ev.stroke);
        return;
    case TermEvent::Kind::text: {
        latency_.key_received(last_input_);
        int dropped = 0;
        for (const TextPiece& p : host_text_input(ev.text, &dropped, machine.config().text))
            typing_.push_back(p);
        machine.keyboard.count_dropped(dropped);
        return;
    }
    case TermEvent::Kind::mouse: {
        const PixelPoint pt = term_cell_to_pixel(machine, ev.mouse_col, ev.mouse_row);
        machine.mouse.move_to(pt.x, pt.y);
        if (ev.mouse_motion) return;
        if (ev.mouse_button == -2) {  // X10 release: every button that is down
            for (int b = 0; b < 3; ++b) {
                if (mouse_down_[b]) machine.mouse.button(b, false);
                mouse_down_[b] = false;
            }
            return;
        }
        if (ev.mouse_button < 0) return;
        // The terminal counts left, middle, right; the driver left, right, middle.
        static constexpr int driver_button[3] = {0, 2, 1};
        const int b = driver_button[ev.mouse_button];
        mouse_down_[b] = ev.mouse_down;
        machine.mouse.button(b, ev.mouse_down);
        return;
    }
    }
}

void TermFrontend::pump(Machine& machine) {
    read_input(0);
    if (input_gone_ && !machine.quit_requested()) machine.request_quit();
    decode_input(machine);
    refresh(machine, false);
}

void TermFrontend::idle(Machine& machine) { idle_for(machine, idle_wait_ms); }

void TermFrontend::idle_for(Machine& machine, int wait_ms) {
    if (dirty_) refresh(machine, true);
    int wait = wait_ms;
    if (!pending_.empty()) wait = std::min(wait, 1);  // an ESC may be waiting for its timeout
    read_input(wait);
}

void TermFrontend::refresh(Machine& machine, bool force) {
    if (window_changed != 0 || !size_known_) {
        window_changed = 0;
        winsize ws{};
        if (::ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
            term_rows_ = ws.ws_row;
            term_cols_ = ws.ws_col;
        } else {
            term_rows_ = 24;
            term_cols_ = 80;
        }
        size_known_ = true;
        too_small_shown_ = false;
        painter_.invalidate();
        dirty_ = true;
    }
    const Vga& vga = machine.vga;
    const VideoMode mode = vga.mode();
    const bool text = is_text_mode(mode);
    const int cursor_key =
        text ? (vga.cursor_visible() ? vga.cursor_row() * 256 + vga.cursor_col() : -1)
             : (machine.cells.cursor_visible()
                    ? machine.cells.cursor_row() * 256 + machine.cells.cursor_col()
                    : -1);
    if (vga.generation() != vga_generation_ || machine.cells.generation() != cells_generation_ ||
        cursor_key != cursor_key_ || mode != mode_) {
        dirty_ = true;
    }
    if (!dirty_) return;
    const auto now = now_us();
    if (!force && now - last_paint_ < paint_interval_us) return;
    last_paint_ = now;
    dirty_ = false;
    vga_generation_ = vga.generation();
    cells_generation_ = machine.cells.generation();
    cursor_key_ = cursor_key;
    mode_ = mode;

    TermGrid grid;
    if (text) {
        grid = grid_from_text_memory(vga.text_memory(), vga.blink(), mode == VideoMode::mono80x25);
        grid.cursor_visible = vga.cursor_visible() && vga.cursor_row() >= 0 &&
                              vga.cursor_row() < 25 && vga.cursor_col() >= 0 &&
                              vga.cursor_col() < 80;
        grid.cursor_row = vga.cursor_row();
        grid.cursor_col = vga.cursor_col();
    } else {
        grid = grid_from_cells(machine.cells);
    }
    const int need_cols = grid.cols > 0 ? grid.cols : 80;
    const int need_rows = grid.rows > 0 ? grid.rows : 25;
    if (term_cols_ < need_cols || term_rows_ < need_rows) {
        if (!too_small_shown_) {
            char msg[200];
            std::snprintf(msg, sizeof msg,
                          "\x1b[0m\x1b[2J\x1b[H\x1b[?25lThe terminal is %d x %d; this screen needs "
                          "at least %d x %d.\r\nPlease make the window larger.",
                          term_cols_, term_rows_, need_cols, need_rows);
            write_out(msg);
            too_small_shown_ = true;
            painter_.invalidate();
        }
        return;
    }
    too_small_shown_ = false;
    const std::string out = painter_.paint(grid, palette_of(vga), depth_);
    if (out.empty()) return;
    write_out(out);
    const Keyboard& kb = machine.keyboard;
    latency_.picture_shown(kb.buffer_head() == kb.buffer_tail() && typing_.empty() &&
                               queued_.empty() && pending_.empty(),
                           now_us());
}

void TermFrontend::shutdown(Machine& machine) {
    (void)machine;
    restore_terminal();
}

bool TermFrontend::set_clipboard_utf8(const std::string& utf8) {
    write_out("\x1b]52;c;" + base64_encode(utf8) + "\a");
    return true;
}

std::optional<std::string> TermFrontend::clipboard_utf8() {
    write_out("\x1b]52;c;?\a");
    const int64_t deadline = now_us() + clipboard_reply_ms * 1000;
    std::optional<std::string> answer;
    // Everything else typed meanwhile is kept, in order, for the next pump.
    std::string rest;
    while (!answer) {
        const int64_t left = (deadline - now_us()) / 1000;
        if (left <= 0) break;
        read_input(static_cast<int>(left));
        while (!pending_.empty()) {
            TermEvent ev;
            const size_t n = decode_term_input(pending_, false, options_, ev);
            if (n == 0) break;
            pending_.erase(0, n);
            if (ev.kind == TermEvent::Kind::clipboard) {
                answer = std::move(ev.text);
                break;
            }
            if (ev.kind != TermEvent::Kind::ignored) queued_.push_back(std::move(ev));
        }
    }
    return answer;
}

}  // namespace

PixelPoint term_cell_to_pixel(const Machine& machine, int col, int row) {
    if (col < 0) col = 0;
    if (row < 0) row = 0;
    if (is_text_mode(machine.vga.mode())) {
        if (col > 79) col = 79;
        if (row > 24) row = 24;
        return {col * 8 + 4, row * 8 + 4};
    }
    const TextCells& cells = machine.cells;
    const ModeGeometry g = mode_geometry(machine.vga.mode());
    if (cells.rows() > 0 && row >= cells.rows()) row = cells.rows() - 1;
    const int max_col = g.width_px / 8 - 1;
    if (col > max_col) col = max_col;
    int y = cells.rows() > 0 ? cells.row_top(row) + cells.cell_height() / 2 : row * 16 + 8;
    if (y >= g.height_px) y = g.height_px - 1;
    return {col * 8 + 4, y};
}

void term_press(Machine& machine, const KeyStroke& stroke) {
    Keyboard& kb = machine.keyboard;
    if (stroke.num_lock) {
        const bool was = (kb.shift_flags() & ShiftFlags::num_lock) != 0;
        kb.set_num_lock(*stroke.num_lock);
        kb.press(stroke.key, stroke.mods);
        kb.set_num_lock(was);
        return;
    }
    kb.press(stroke.key, stroke.mods);
}

std::unique_ptr<Frontend> make_term_frontend(const PlatformConfig& config, std::string& error) {
    auto fe = std::make_unique<TermFrontend>();
    if (!fe->open_latency_log(config.latency_log, error)) return nullptr;
    if (!fe->start(error)) return nullptr;
    return fe;
}

}  // namespace pc
