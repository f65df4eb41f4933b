// Where a program is, as DOS hands a program its own path.
//
// In the build tree a program sits beside its data files (build/bin). An
// installed program sits in PREFIX/bin and its data files in
// PREFIX/share/hxcard; it is then handed a path inside that data directory,
// so that its program directory (path files, fonts, dictionaries, drivers, the
// companions hxsdkcfg runs or reads) is where those files are.
#pragma once

#include <string>
#include <string_view>

namespace pc {

struct ProgramLocation {
    std::string path;        // the program's own path as DOS supplies it
    bool installed = false;  // it runs from PREFIX/bin, its data in PREFIX/share/hxcard
};

// The running executable's full path (from /proc/self/exe, else argv[0]).
std::string executable_path(const char* argv0);

// data_from_bin: the data directory relative to the directory of installed
// programs ("../share/hxcard"). When that directory exists beside the
// executable's, the program counts as installed and its path is the
// executable's name in the data directory; otherwise the executable's path.
ProgramLocation locate_program(const std::string& executable, std::string_view data_from_bin);

// The same with the layout this build installs.
ProgramLocation locate_program(const std::string& executable);

// What the first argument asks of a program whose command line is otherwise
// its own business: --help, --version, or neither.
enum class UsageAsked { none, help, version };
UsageAsked usage_asked(int argc, char** argv);

// The lines of --help that name the program directory this executable uses
// and the user's data directory.
std::string directories_help(const char* argv0);

}  // namespace pc
