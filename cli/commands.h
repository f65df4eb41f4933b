// The commands of hxcardctl. Each takes its own arguments (after the command's
// name) and returns the exit code: 0 done, 1 nothing matched, 2 bad input.
#pragma once

#include <string>
#include <vector>

namespace cli {

inline constexpr int exit_done = 0;
inline constexpr int exit_nothing = 1;
inline constexpr int exit_bad_input = 2;

// What every command gets besides its arguments.
struct Context {
    std::string program_path;  // hxcardctl's own, for the data-file search
    bool program_installed = false;  // it runs from PREFIX/bin, its data in PREFIX/share/hxcard
    std::string start_directory;  // where relative file names are read from
};

int export_command(const Context& context, const std::vector<std::string>& args);
int import_command(const Context& context, const std::vector<std::string>& args);
int query_command(const Context& context, const std::vector<std::string>& args);
int sync_command(const Context& context, const std::vector<std::string>& args);

// The whole program: global options, then a command.
int run(int argc, char** argv);

}  // namespace cli
