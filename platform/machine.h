// The emulated PC: one object that holds every device and the chosen front-end.
// Created by main and handed down by reference; tests make their own with a
// headless front-end. Nothing here is global except the host signal flags.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/config.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/frontend.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/printer_port.h"
#include "platform/serial.h"
#include "platform/speaker.h"
#include "platform/text_cells.h"
#include "platform/vga.h"
#include "platform/video_bios.h"

namespace pc {

class Machine {
public:
    Machine(const PlatformConfig& config, std::unique_ptr<Frontend> frontend);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // The machine a program runs on: settings from the HXPC_ variables, the
    // front-end they choose, the host signal handlers installed, the program
    // path set from argv[0]. A bad setting prints its error and exits with 2.
    static std::unique_ptr<Machine> boot(int argc, char** argv);

    const PlatformConfig& config() const { return config_; }

    Clock clock;
    Vga vga;
    VideoBios video;
    Keyboard keyboard;
    Mouse mouse;
    Speaker speaker;
    std::array<std::unique_ptr<SerialPort>, 4> com;
    std::array<std::unique_ptr<PrinterPort>, 4> lpt;
    Dos dos;
    Console console;
    TextCells cells;

    // I/O ports the programs write directly (VGA 3C0h-3CFh, PIT 42h/43h, 61h).
    void out(uint16_t port, uint8_t value);
    uint8_t in(uint16_t port);

    // Every loop that looks for input calls poll_point() first: the front-end
    // hands over input (or the next script event) and a pending Ctrl-C reaches
    // its handler. When the poll found nothing, the loop calls idle().
    void poll_point();
    void idle();
    // idle() for a program whose next timed job falls due at `tick`: on the
    // real clock the host may sleep until that tick begins (at most a second),
    // or until input arrives; on the virtual clock it is idle(), one tick.
    void idle_until(uint32_t tick);
    // INT 16h AH=00h/10h: waits for a key (poll_point/idle inside). 0 when the
    // wait ends without one because the program was asked to end (quit_requested).
    uint16_t wait_key(bool enhanced);
    // The picture may have changed: let the front-end show it.
    void present();

    // The user closed the window, or SIGTERM / SIGHUP arrived.
    bool quit_requested() const;
    void request_quit();

    // Ends the process: writes HXPC_SCREEN, restores the front-end, exits.
    [[noreturn]] void exit(int code);
    // A failure found on the way out (the last save did not reach the disk):
    // exit() writes `message` to standard error once the screen is the
    // terminal's again, and ends with `status` where it would end with 0.
    void fail_at_exit(int status, std::string message);
    // A line for standard error once the screen is the terminal's again.
    void say_at_exit(std::string message) { failure_messages_.push_back(std::move(message)); }
    // What exit does before it ends the process (once; the destructor does it too,
    // so a program that returns from main also leaves its screen text).
    void finish();

    Frontend& frontend() { return *frontend_; }
    // Whether the front-end blinks the text cursor itself (Frontend::blinks_cursor).
    bool frontend_blinks_cursor() const { return frontend_ && frontend_->blinks_cursor(); }

private:
    void follow_mode();  // mouse range follows the video mode

    PlatformConfig config_;
    std::unique_ptr<Frontend> frontend_;
    bool quit_ = false;
    bool finished_ = false;
    int failure_status_ = 0;
    std::vector<std::string> failure_messages_;
    VideoMode mouse_mode_ = VideoMode::text80x25;
};

// Host signal flags (the one exception to "no globals"): SIGINT raises the
// DOS break, SIGTERM and SIGHUP ask for a polite quit.
void install_host_signal_handlers();

}  // namespace pc
