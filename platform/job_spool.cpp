/*
 * Collects a job's bytes in a temporary file that can be sent again or mapped for reading. Once a
 * job passes the limit or cannot be written, all of it is discarded and further bytes are ignored
 * until clear().
 */
#include "platform/job_spool.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"

namespace pc {

bool write_all(int fd, const uint8_t* data, size_t size, bool socket) {
    while (size > 0) {
        // Once the program is asked to end (SIGTERM, SIGHUP: the signal also
        // breaks off a write that waits), a reader that does not read must not
        // hold it: the write gives up.
        if (host_quit_pending()) return false;
        const ssize_t n = socket ? ::send(fd, data, size, MSG_NOSIGNAL) : ::write(fd, data, size);
        if (n < 0) {
            // An interrupted call goes back through the quit test above.
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void JobSpool::add(const uint8_t* data, size_t size) {
    if (dropped_) return;
    if (file_ == nullptr) file_ = std::tmpfile();
    size_ += static_cast<long long>(size);
    if (file_ == nullptr || size_ > limit_ || std::fwrite(data, 1, size, file_) != size) {
        // clear() resets dropped_, so the flag must be set after it. With a limit of 100, adding
        // 20 bytes to 90 discards everything.
        clear();
        dropped_ = true;
    }
}

bool JobSpool::replay(int fd) {
    // A dropped job has no file either and also gives true, so ask whole() first.
    if (file_ == nullptr) return true;
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) return false;
    uint8_t chunk[16384];
    bool ok = true;
    for (size_t n; ok && (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;)
        ok = write_all(fd, chunk, n, true);
    // Back to the end, so a later add() appends.
    std::fseek(file_, 0, SEEK_END);
    return ok;
}

void JobSpool::clear() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    size_ = 0;
    dropped_ = false;
}

JobSpool::View JobSpool::view() {
    // The mapping shows the file, not stdio's buffer, so that is flushed first.
    if (file_ == nullptr || size_ <= 0 || std::fflush(file_) != 0) return {};
    void* base =
        ::mmap(nullptr, static_cast<size_t>(size_), PROT_READ, MAP_PRIVATE, fileno(file_), 0);
    if (base == MAP_FAILED) return {};
    return {base, static_cast<size_t>(size_)};
}

JobSpool::View::~View() {
    if (base_ != nullptr) ::munmap(base_, size_);
}

}  // namespace pc
