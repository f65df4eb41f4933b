/*
 * Chooses and creates the directory for a user's own data, and words a warning about directories
 * open to everybody. The choice starts with whether the program directory can be written; only
 * when it cannot, or belongs to an installed program, is a path built from the environment and its
 * missing parts made. Failure shows as an empty string, false or nullopt, and nothing here throws
 * on purpose or prints.
 */
#include "platform/user_dirs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/dos.h"

namespace pc {
namespace {

bool absolute(const char* path) { return path != nullptr && path[0] == '/'; }

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// DIR followed by tail, without a doubled separator.
std::string below(std::string dir, const char* tail) {
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    return dir + tail;
}

}  // namespace

std::string user_data_directory(const char* data_home, const char* home) {
    if (absolute(data_home)) return below(data_home, "/hxcard");
    if (absolute(home)) return below(home, "/.local/share/hxcard");
    return "";
}

std::string user_data_directory(const Dos& dos) {
    return user_data_directory(dos.getenv("XDG_DATA_HOME"), dos.getenv("HOME"));
}

// The search starts at index 1 to pass over a leading slash: "/a/b" tries "/a", then the whole
// path.
bool make_directories(const std::string& path) {
    if (path.empty()) return false;
    if (is_directory(path)) return true;
    // Each missing directory from the top down.
    for (size_t cut = path.find('/', 1);; cut = path.find('/', cut + 1)) {
        const std::string part = path.substr(0, cut);
        // EEXIST is no failure, since the upper directories usually exist already. A plain file in
        // the way also gives it, which is why the end result is tested again below.
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (cut == std::string::npos) break;
    }
    return is_directory(path);
}

bool program_directory_shared(const Dos& dos, const std::string& program_dir) {
    return dos.program_installed() || ::access(program_dir.c_str(), W_OK) != 0;
}

std::optional<std::string> user_network_directory(const Dos& dos, const std::string& program_dir) {
    if (!program_directory_shared(dos, program_dir)) return std::nullopt;
    std::string dir = user_data_directory(dos);
    // With no usable variable dir is empty, and make_directories() refuses that, so this one test
    // covers both failures.
    if (!make_directories(dir)) return std::nullopt;
    return dir;
}

std::string open_directory_warning(const std::string& what, const std::string& directory) {
    struct stat st {};
    if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & S_IWOTH) == 0)
        return "";
    // realpath() allocates the buffer, which is ours to free; when it fails, the path is shown as
    // given.
    char* full = ::realpath(directory.c_str(), nullptr);
    const std::string shown = full != nullptr ? full : directory;
    std::free(full);
    return "warning: every user of this machine can write into the " + what + " " + shown +
           ": files there can be replaced or removed by others";
}

}  // namespace pc
