// Choosing the front-end, and booting the machine a program runs on.
#include "platform/frontend.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/config.h"
#include "platform/machine.h"
#include "platform/program_path.h"

namespace pc {

std::unique_ptr<Frontend> make_frontend(const PlatformConfig& config, std::string& error) {
    // A front-end named in the settings is final: if it cannot start, its null and error text go
    // back to the caller and no other one is tried.
    if (config.frontend) {
        switch (*config.frontend) {
        case FrontendKind::sdl: return make_sdl_frontend(config, error);
        case FrontendKind::term: return make_term_frontend(config, error);
        case FrontendKind::headless: return make_headless_frontend(config, error);
        }
    }
    if (sdl_display_available()) return make_sdl_frontend(config, error);
    // Both ends must be a terminal, so a run with either one redirected gets the error below
    // instead of a terminal front-end.
    if (::isatty(0) && ::isatty(1)) return make_term_frontend(config, error);
    error =
        "HXPC_FRONTEND is not set, there is no display for the window (sdl) and standard "
        "input and output are not a terminal (term); set HXPC_FRONTEND to sdl, term or "
        "headless (with HXPC_SCRIPT)";
    return nullptr;
}

std::unique_ptr<Machine> Machine::boot(int argc, char** argv) {
    ConfigResult cr = read_platform_config();
    if (!cr.config) {
        std::fprintf(stderr, "%s\n", cr.error.c_str());
        std::exit(2);
    }
    std::string error;
    std::unique_ptr<Frontend> fe = make_frontend(*cr.config, error);
    // Bad settings and a missing front-end both end the process with status 2 before a Machine
    // exists, so boot never returns null.
    if (!fe) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(2);
    }
    auto machine = std::make_unique<Machine>(*cr.config, std::move(fe));
    install_host_signal_handlers();
    // argc can be 0, and then there is no argv[0] to pass on.
    const ProgramLocation where = locate_program(executable_path(argc > 0 ? argv[0] : nullptr));
    machine->dos.set_program_path(where.path);
    machine->dos.set_program_installed(where.installed);
    return machine;
}

}  // namespace pc
