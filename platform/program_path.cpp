#include "platform/program_path.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace pc {

std::string executable_path(const char* argv0) {
    char buf[PATH_MAX];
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
    const fs::path data = (exe.parent_path() / fs::path(data_from_bin)).lexically_normal();
    std::error_code ec;
    if (!fs::is_directory(data, ec)) return where;
    where.path = (data / exe.filename()).string();
    where.installed = true;
    return where;
}

ProgramLocation locate_program(const std::string& executable) {
    return locate_program(executable, HX_DATA_FROM_BIN);
}

}  // namespace pc
