/*
 * Works out the path a program goes by: the executable's real path is found first, then moved into
 * the data directory if that exists. The help text runs the same two steps, so both agree.
 */
#include "platform/program_path.h"

#include "platform/user_dirs.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace pc {

std::string executable_path(const char* argv0) {
    char buf[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) return std::string(buf, static_cast<size_t>(n));
    if (argv0 != nullptr && ::realpath(argv0, buf) != nullptr) return buf;
    return argv0 != nullptr ? argv0 : "";
}

ProgramLocation locate_program(const std::string& executable, std::string_view data_from_bin) {
    namespace fs = std::filesystem;
    ProgramLocation where{executable, false};
    const fs::path exe(executable);
    if (data_from_bin.empty() || !exe.has_parent_path()) return where;
    // Purely textual: /usr/bin/prog with ../share/hxcard gives /usr/share/hxcard, and symbolic
    // links are not followed.
    const fs::path data = (exe.parent_path() / fs::path(data_from_bin)).lexically_normal();
    std::error_code ec;
    // With the error code, a failed lookup does not throw but counts as not installed.
    if (!fs::is_directory(data, ec)) return where;
    where.path = (data / exe.filename()).string();
    where.installed = true;
    return where;
}

ProgramLocation locate_program(const std::string& executable) {
    return locate_program(executable, HX_DATA_FROM_BIN);
}

UsageAsked usage_asked(int argc, char** argv) {
    // Only the first argument is looked at; a later --help is left to the program.
    if (argc < 2 || argv[1] == nullptr) return UsageAsked::none;
    if (std::strcmp(argv[1], "--help") == 0) return UsageAsked::help;
    if (std::strcmp(argv[1], "--version") == 0) return UsageAsked::version;
    return UsageAsked::none;
}

std::string directories_help(const char* argv0) {
    const std::string path = locate_program(executable_path(argv0)).path;
    const size_t cut = path.find_last_of('/');
    const std::string user = user_data_directory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    return "The program directory is " + (cut == std::string::npos ? "." : path.substr(0, cut)) +
           ".\nThe user's data directory is " + (user.empty() ? "not known (no HOME)" : user) +
           ".\n";
}

}  // namespace pc
