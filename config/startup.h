// Start-up of the configuration program: command line, directories, banner and
// the load of the settings record.
#pragma once

#include <optional>
#include <string>

#include "config/session.h"

namespace cfg {

// "-X" (exactly) as the first argument sets the diagnostic switch.
bool diagnostic_switch(int argc, char** argv);

// The program's own path cut at its last separator (also a backslash).
std::string program_directory(const std::string& program_path);

// The configuration directory: the program directory, unless the path file says
// otherwise, unless HXNET is set. Without a path file and HXNET, a shared
// program directory (installed, or not writable) gives way to the user's data
// directory, $XDG_DATA_HOME/hxcard.
void find_config_dir(Session& session);

void print_banner(Terminal& term);

// Loads the record from HXSDK.CFG or from the main program's executable. Returns
// the exit code when the program has to end.
std::optional<int> load_record(Session& session);

}  // namespace cfg
