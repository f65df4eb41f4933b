/*
 * Replaces a file in one step: the bytes go to a temporary name in the same directory, are synced
 * to disk, and only then take the final name by a rename; a failure after the file is created
 * removes it before the program ends.
 */
#include "tools/common/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/common/source.h"

namespace tools {

void write_file_atomic(const std::string& path, std::span<const std::uint8_t> bytes) {
    // The process id keeps two builders that write the same path from sharing a temporary file.
    std::string tmp = path + ".tmp" + std::to_string(getpid());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail_at(path, 0, std::string("cannot create: ") + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // close and unlink may change errno, so it is saved for the message first.
            int e = errno;
            close(fd);
            unlink(tmp.c_str());
            fail_at(path, 0, std::string("cannot write: ") + std::strerror(e));
        }
        // write may take fewer bytes than asked for; the next round goes on from here.
        done += static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
        int e = errno;
        unlink(tmp.c_str());
        fail_at(path, 0, std::string("cannot write: ") + std::strerror(e));
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        int e = errno;
        unlink(tmp.c_str());
        fail_at(path, 0, std::string("cannot replace: ") + std::strerror(e));
    }
}

void write_file_atomic(const std::string& path, const std::string& bytes) {
    write_file_atomic(path, std::span<const std::uint8_t>(
                                reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace tools
