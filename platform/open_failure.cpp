/*
 * Records why an open failed, telling a missing parent folder from other causes, and words or
 * compares such records.
 */
#include "platform/open_failure.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace pc {

OpenFailure open_failure(const std::string& path, int error, bool creates) {
    OpenFailure f;
    f.path = path;
    f.error = error;
    if (creates && error == ENOENT) {
        const size_t slash = path.find_last_of('/');
        if (slash != std::string::npos) {
            // "/a/b.txt" gives "/a"; "/b.txt" gives "/", where the substr would be empty.
            const std::string dir = slash == 0 ? std::string("/") : path.substr(0, slash);
            struct stat st {};
            // A folder stat cannot check for another reason, such as EACCES, is not called
            // missing; f.error keeps the open's errno.
            if (::stat(dir.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
                f.folder = dir;
        }
    }
    return f;
}

std::string open_failure_words(const OpenFailure& f) {
    if (!f.folder.empty()) return "the folder does not exist: " + f.folder;
    return "cannot open " + f.path + ": " + std::strerror(f.error);
}

bool same_failure(const OpenFailure& a, const OpenFailure& b) {
    return a.error == b.error && a.path == b.path && a.folder == b.folder;
}

}  // namespace pc
