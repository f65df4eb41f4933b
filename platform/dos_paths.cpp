// DOS names and places: DOS paths as host paths (drive C, backslashes, names
// of any case), the current drive and directory, the environment, the program path.
#include "platform/dos.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos_internal.h"
#include "platform/host_file.h"

namespace pc {

namespace dos_internal {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_nocase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string base_name(const std::string& path) {
    size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A DOS path as the host names it: backslashes are separators, and drive C
// ("C:" in any case) is the host directory drive_c. "C:\HX" is HX in that
// directory; "C:HX" and "C:" are relative to the current directory, which is
// drive C's own. Another drive letter has nothing behind it and stays as given,
// so nothing opens there.
std::string host_form(const std::string& path, const std::string& drive_c) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    if (p.size() < 2 || p[1] != ':' || lower(p[0]) != 'c') return p;
    std::string rest = p.substr(2);
    if (rest.empty()) return ".";
    if (rest[0] != '/') return rest;
    if (drive_c == "/") return rest;
    return rest == "/" ? drive_c : drive_c + rest;
}

std::string directory_of(const std::string& path) {
    size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

bool path_exists(const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace dos_internal

using dos_internal::equal_nocase;
using dos_internal::host_form;
using dos_internal::path_exists;

// --- names -------------------------------------------------------------------

void Dos::set_drive_c(const std::string& host_dir) {
    std::string dir = host_dir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    impl_->drive_c = dir.empty() ? "/" : dir;
}

std::string Dos::link_target(const std::string& path) const { return follow_links(resolve(path)); }

std::string Dos::resolve(const std::string& path) const {
    std::string p = host_form(path, impl_->drive_c);
    if (p.empty() || path_exists(p)) return p;
    // Walk the components: each one exact, else the first case-insensitive match.
    std::string out;
    size_t pos = 0;
    if (p[0] == '/') {
        out = "/";
        pos = 1;
    }
    while (pos <= p.size()) {
        size_t slash = p.find('/', pos);
        std::string part =
            p.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        pos = slash == std::string::npos ? p.size() + 1 : slash + 1;
        if (part.empty()) continue;
        std::string dir = out.empty() ? "." : out;
        std::string exact =
            out.empty() ? part : (out.back() == '/' ? out + part : out + "/" + part);
        if (!path_exists(exact) && part != "." && part != "..") {
            if (DIR* d = ::opendir(dir.c_str())) {
                std::vector<std::string> matches;
                while (dirent* e = ::readdir(d))
                    if (equal_nocase(e->d_name, part)) matches.emplace_back(e->d_name);
                ::closedir(d);
                if (!matches.empty()) {
                    std::sort(matches.begin(), matches.end());
                    exact = out.empty()
                                ? matches[0]
                                : (out.back() == '/' ? out + matches[0] : out + "/" + matches[0]);
                }
            }
        }
        out = exact;
    }
    return out;
}

bool Dos::exists(const std::string& path) {
    check_break();
    return path_exists(resolve(path));
}

// --- drive and directory --------------------------------------------------------------

int Dos::current_drive() const { return 2; }

int Dos::set_current_drive(int drive) {
    (void)drive;  // the host file system is the one drive C
    return 5;     // LASTDRIVE=E, as DOS reports by default
}

std::string Dos::current_directory() const {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) == nullptr) return ".";
    return buf;
}

bool Dos::change_directory(const std::string& path) {
    check_break();
    return ::chdir(resolve(path).c_str()) == 0;
}

// --- environment and program ------------------------------------------------------

const char* Dos::getenv(const char* name) const {
    return name == nullptr ? nullptr : ::getenv(name);
}

void Dos::set_program_path(const std::string& path) { program_path_ = path; }

}  // namespace pc
