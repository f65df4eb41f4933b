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
    std::string program_path;        // hxcardctl's own, for the data-file search
    bool program_installed = false;  // it runs from PREFIX/bin, its data in PREFIX/share/hxcard
    std::string start_directory;     // where relative file names are read from
};

using CommandFunction = int (*)(const Context& context, const std::vector<std::string>& args);

// A command as "hxcardctl help" shows it: its name, its synopsis and text
// (indented as the usage lists it), and what runs it. Each command's file
// defines its own.
struct Command {
    const char* name;
    const char* help;
    CommandFunction run;
};

int export_command(const Context& context, const std::vector<std::string>& args);
int import_command(const Context& context, const std::vector<std::string>& args);
int query_command(const Context& context, const std::vector<std::string>& args);
int list_command(const Context& context, const std::vector<std::string>& args);
int add_command(const Context& context, const std::vector<std::string>& args);
int add_email_command(const Context& context, const std::vector<std::string>& args);
int edit_command(const Context& context, const std::vector<std::string>& args);
int delete_command(const Context& context, const std::vector<std::string>& args);
int sync_command(const Context& context, const std::vector<std::string>& args);

extern const Command export_entry;
extern const Command import_entry;
extern const Command query_entry;
extern const Command list_entry;
extern const Command add_entry;
extern const Command add_email_entry;
extern const Command edit_entry;
extern const Command delete_entry;
extern const Command sync_entry;

// The whole program: global options, then a command.
int run(int argc, char** argv);

}  // namespace cli
