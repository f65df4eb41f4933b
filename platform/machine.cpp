#include "platform/machine.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/snapshot.h"

namespace pc {

namespace {

extern "C" void on_interrupt_signal(int) { note_host_interrupt(); }
// SIGTERM / SIGHUP: a polite quit, seen at the next check.
extern "C" void on_quit_signal(int) { note_host_quit(); }

bool is_text_mode(VideoMode m) { return m == VideoMode::text80x25 || m == VideoMode::mono80x25; }

// The longest idle sleep, whatever the program waits for.
constexpr int max_idle_wait_ms = 1000;

}  // namespace

void install_host_signal_handlers() {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sa.sa_handler = on_interrupt_signal;
    ::sigaction(SIGINT, &sa, nullptr);
    // Not restarted: a host call that waits returns, so the program sees the
    // request to end even while it is blocked.
    sa.sa_flags = 0;
    sa.sa_handler = on_quit_signal;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
}

Machine::Machine(const PlatformConfig& config, std::unique_ptr<Frontend> frontend)
    : clock(frontend ? frontend->virtual_time() : true),
      vga(),
      video(vga, config.adapter),
      keyboard(config.keyboard == KeyboardKind::enhanced),
      mouse(config.mouse_buttons),
      speaker(clock),
      dos(keyboard, config.dos_memory_kb),
      console(*this),
      config_(config),
      frontend_(std::move(frontend)) {
    if (!frontend_) {
        std::string error;
        frontend_ = make_headless_frontend(config_, error);
    }
    for (size_t i = 0; i < 4; ++i) {
        std::string error;
        auto s = make_serial_backend(config_.com[i], error, config_.modem_log);
        com[i] = std::make_unique<SerialPort>(std::move(s));  // null: a port with nothing behind it
        auto p = make_printer_backend(config_.lpt[i], error);
        lpt[i] = std::make_unique<PrinterPort>(std::move(p));
    }
    // A program that installed no Ctrl-C handler of its own is ended by the
    // break, as DOS's own handler does, without saving anything.
    dos.set_unhandled_break([this] { exit(1); });
    dos.set_drive_c(config_.drive_c);
    if (!config_.fault.empty()) {
        std::string error;
        if (auto faults = parse_faults(config_.fault, error)) dos.set_faults(std::move(*faults));
    }
    if (!config_.sound_log.empty() && !speaker.open_log(config_.sound_log))
        std::fprintf(stderr, "HXPC_SOUND: cannot write the tone log \"%s\"\n",
                     config_.sound_log.c_str());
    console.set_mirror_to_host(frontend_ && frontend_->mirror_console());
    mouse_mode_ = vga.mode();
    mouse.set_screen_size(640, 200);  // the driver's range in the text modes
}

Machine::~Machine() { finish(); }

void Machine::out(uint16_t port, uint8_t value) {
    if (port >= 0x3B0 && port <= 0x3DF) vga.out(port, value);
    else if (port == 0x42 || port == 0x43 || port == 0x61) speaker.out(port, value);
}

uint8_t Machine::in(uint16_t port) {
    if (port >= 0x3B0 && port <= 0x3DF) return vga.in(port);
    if (port == 0x61) return speaker.in(port);
    return 0xFF;
}

void Machine::follow_mode() {
    VideoMode m = vga.mode();
    if (m == mouse_mode_) return;
    mouse_mode_ = m;
    if (is_text_mode(m)) {
        mouse.set_screen_size(640, 200);
    } else {
        ModeGeometry g = mode_geometry(m);
        mouse.set_screen_size(g.width_px, g.height_px);
    }
}

void Machine::poll_point() {
    follow_mode();
    if (frontend_) frontend_->pump(*this);
    const uint32_t ticks = clock.ticks();
    for (auto& port : lpt)
        if (port) port->idle(ticks);
    for (auto& port : com)
        if (port) port->idle();
    dos.check_break();
}

void Machine::idle() {
    if (frontend_) frontend_->idle(*this);
}

void Machine::idle_until(uint32_t tick) {
    if (!frontend_) return;
    if (clock.is_virtual()) {
        frontend_->idle(*this);
        return;
    }
    frontend_->idle_for(*this, clock.ms_until(tick, max_idle_wait_ms));
}

uint16_t Machine::wait_key(bool enhanced) {
    for (;;) {
        poll_point();
        if (auto w = keyboard.read(enhanced)) return *w;
        // No key will come for a program that is to end (the window closed, the
        // terminal gone, SIGTERM): waiting on would hold it for ever.
        if (quit_requested()) return 0;
        idle();
    }
}

void Machine::present() {
    if (frontend_) frontend_->present(*this);
}

bool Machine::quit_requested() const { return quit_ || host_quit_pending(); }

void Machine::request_quit() { quit_ = true; }

void Machine::finish() {
    if (finished_) return;
    finished_ = true;
    if (!config_.screen_file.empty()) {
        if (std::FILE* f = std::fopen(config_.screen_file.c_str(), "w")) {
            for (const std::string& line : current_screen_text(*this)) {
                std::fputs(line.c_str(), f);
                std::fputc('\n', f);
            }
            std::fclose(f);
        } else {
            std::fprintf(stderr, "HXPC_SCREEN: cannot write \"%s\"\n", config_.screen_file.c_str());
        }
    }
    speaker.close_log();
    // A job the program left open still reaches its printer, and the jobs
    // at work in the background are seen to their end (a PDF is always
    // finished; lp gets a few seconds, then goes on alone).
    for (auto& port : lpt)
        if (port) port->end_of_job();
    for (auto& port : lpt)
        if (port) port->finish_jobs(5000);
    for (auto& port : com)
        if (port) port->line_dropped();
    if (frontend_) frontend_->shutdown(*this);
}

void Machine::exit(int code) {
    finish();
    for (const std::string& message : failure_messages_)
        std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(nullptr);
    std::exit(code == 0 ? failure_status_ : code);
}

void Machine::fail_at_exit(int status, std::string message) {
    failure_status_ = status;
    failure_messages_.push_back(std::move(message));
}

}  // namespace pc
