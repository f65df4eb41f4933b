// A front-end presents the machine and feeds it input: the SDL window, the
// terminal, or the headless scripted runner.
#pragma once

#include <memory>
#include <string>

namespace pc {

class Machine;
struct PlatformConfig;

class Frontend {
public:
    virtual ~Frontend() = default;
    // The program looks for input: hand over pending host input or the next
    // script event.
    virtual void pump(Machine& machine) = 0;
    // The program found nothing to do: sleep briefly (real clock) or let a tick
    // pass (virtual clock).
    virtual void idle(Machine& machine) = 0;
    // The same when the program knows its next timed job: sleep at most wait_ms,
    // less when input arrives or the front-end has a timed job of its own.
    virtual void idle_for(Machine& machine, int wait_ms) {
        (void)wait_ms;
        idle(machine);
    }
    // The picture changed (or may have): show it.
    virtual void present(Machine& machine) { (void)machine; }
    // The process ends: restore the host terminal, close the window.
    virtual void shutdown(Machine& machine) { (void)machine; }
    // Whether console output should also go to the host's standard output.
    virtual bool mirror_console() const { return true; }
    virtual bool virtual_time() const { return false; }
    // Whether the host shows the program's text cursor blinking by itself (a
    // terminal's own cursor): the program then leaves it on instead of blinking
    // it, and an idle program has no reason to wake for it.
    virtual bool blinks_cursor() const { return false; }
};

// The front-end the settings choose (unset: sdl when a display is available,
// else term when standard input and output are a terminal); null and an error
// text naming HXPC_FRONTEND when none can run here.
std::unique_ptr<Frontend> make_frontend(const PlatformConfig& config, std::string& error);

std::unique_ptr<Frontend> make_headless_frontend(const PlatformConfig& config, std::string& error);
std::unique_ptr<Frontend> make_sdl_frontend(const PlatformConfig& config, std::string& error);
std::unique_ptr<Frontend> make_term_frontend(const PlatformConfig& config, std::string& error);
bool sdl_display_available();

}  // namespace pc
