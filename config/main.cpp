// hxsdkcfg: the console program that edits the runtime's settings record.
#include <memory>
#include <optional>

#include "config/machine_terminal.h"
#include "config/main_menu.h"
#include "config/session.h"
#include "config/startup.h"
#include "config/usage.h"
#include "platform/machine.h"

// Usage is answered before the machine is booted, so it needs no emulated PC. Later ends go
// through machine->exit, with load_record's code when it ends the program early, or with the
// menu's.
int main(int argc, char** argv) {
    if (cfg::answer_usage(argc, argv, stdout)) return 0;
    std::unique_ptr<pc::Machine> machine = pc::Machine::boot(argc, argv);
    // The terminal keeps a reference to the machine, which therefore has to exist first.
    cfg::MachineTerminal term(*machine);
    cfg::ConfigState state;
    cfg::Session session{*machine, term, state};

    state.diagnostic = cfg::diagnostic_switch(argc, argv);
    state.program_dir = cfg::program_directory(machine->dos.program_path());
    cfg::find_config_dir(session);
    cfg::print_banner(term);
    if (const std::optional<int> end = cfg::load_record(session)) machine->exit(*end);
    machine->exit(cfg::run_main_menu(session));
}
