// DOS files and handles: the Dos itself, and opening, creating, reading, writing,
// seeking, committing, locking, linking, renaming and removing host files.
#include "platform/dos.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>

#include "platform/dos_internal.h"

namespace pc {

using dos_internal::directory_of;
using dos_internal::host_form;

namespace {

constexpr int first_handle = 5;  // 0-4 are the standard devices
// The limit is exclusive: add_file gives out handles 5 to 254, so 250 files can be open at once.
constexpr int max_handles = 255;

FileInfo info_of(const struct stat& st) {
    FileInfo i;
    i.regular = S_ISREG(st.st_mode);
    i.size = static_cast<uint64_t>(st.st_size);
    i.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    i.changed_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    i.device = static_cast<uint64_t>(st.st_dev);
    i.inode = static_cast<uint64_t>(st.st_ino);
    i.mode = static_cast<uint32_t>(st.st_mode & 07777);
    return i;
}

// Six letters and digits for a temporary file's name, from the host's random source.
// `made` counts the names asked for, so two in a row differ without the source.
std::string unique_suffix(uint64_t& made) {
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint8_t random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // Without the random source: the process, the clock and a count; the
        // exclusive create still guarantees the name is new.
        uint64_t mix = (static_cast<uint64_t>(::getpid()) + ++made) * uint64_t{0x9E3779B97F4A7C15} ^
                       static_cast<uint64_t>(::time(nullptr));
        for (uint8_t& b : random) {
            // Takes the low byte and rotates the rest down, so the six characters come from six
            // different bytes of mix.
            b = static_cast<uint8_t>(mix);
            mix = (mix >> 8) | (mix << 56);
        }
    }
    std::string out;
    // The array's closing zero is not a letter, hence the - 1 and a divisor of 62: byte 255 gives
    // 255 % 62 = 7, "H". The first eight letters come up slightly more often, which does no harm,
    // since the callers try another name when one is taken.
    for (uint8_t b : random) out.push_back(letters[b % (sizeof letters - 1)]);
    return out;
}

// Opens a plain file (never waiting on a FIFO or a device) and gives the
// descriptor its blocking reads back; a directory, a device or a FIFO in a
// file's place is refused, as DOS opens files only.
int open_plain_file(const std::string& host, int flags, mode_t mode = 0666) {
    const int f = ::open(host.c_str(), flags, mode);
    if (f < 0) return -1;
    struct stat st {};
    if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool directory = S_ISDIR(st.st_mode);
        ::close(f);
        errno = directory ? EISDIR : EINVAL;
        return -1;
    }
    ::fcntl(f, F_SETFL, ::fcntl(f, F_GETFL) & ~O_NONBLOCK);
    return f;
}

}  // namespace

Dos::Impl::OpenFile* Dos::Impl::file(int handle) {
    auto it = files.find(handle);
    return it == files.end() ? nullptr : &it->second;
}

int Dos::Impl::add_file(int fd, const std::string& path) {
    for (int h = first_handle; h < max_handles; ++h) {
        if (files.find(h) == files.end()) {
            files[h] = OpenFile{fd, path};
            return h;
        }
    }
    ::close(fd);  // too many open files
    return -1;
}

Dos::Dos(Keyboard& keyboard, uint32_t memory_kb)
    : impl_(std::make_unique<Impl>(keyboard, memory_kb)) {}

// Closes what the program left open, without break checks or injected faults. Streams keep a
// reference to this object and close through it, so they have to be destroyed first.
Dos::~Dos() {
    for (auto& [h, f] : impl_->files) ::close(f.fd);
}

// --- handles -------------------------------------------------------------------

int Dos::open_host(FaultSpec::Op op, const std::string& path, int flags, unsigned mode) {
    check_break();
    const std::string host = resolve(path);
    int64_t fd =
        impl_->guarded(op, host, [&]() -> int64_t { return open_plain_file(host, flags, mode); });
    if (fd < 0) return -1;
    return impl_->add_file(static_cast<int>(fd), host);
}

int Dos::open(const std::string& path, OpenMode mode) {
    // Not blocking: a FIFO in a file's place would wait for its other end.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
    case OpenMode::read: flags |= O_RDONLY; break;
    case OpenMode::write: flags |= O_WRONLY; break;
    case OpenMode::read_write: flags |= O_RDWR; break;
    }
    return open_host(FaultSpec::Op::open, path, flags);
}

int Dos::create(const std::string& path) {
    return open_host(FaultSpec::Op::create, path,
                     O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC | O_NONBLOCK);
}

int Dos::create_replacement(const std::string& target, const std::string& label, std::string& path,
                            const std::string& mode_of) {
    check_break();
    const std::string host_target = resolve(target);
    const std::string dir = directory_of(host_target);
    const std::string label_path = dir == "/" ? "/" + label : dir + "/" + label;
    struct stat old {};
    const bool take_mode =
        (!mode_of.empty() && ::stat(resolve(mode_of).c_str(), &old) == 0 && S_ISREG(old.st_mode)) ||
        (::lstat(host_target.c_str(), &old) == 0 && S_ISREG(old.st_mode));
    int64_t fd = impl_->guarded(FaultSpec::Op::create, label_path, [&]() -> int64_t {
        for (int attempt = 0; attempt < 100; ++attempt) {
            path = label_path + "." + unique_suffix(impl_->names_made);
            // A new file private until it has the old one's mode; a file of its
            // own, so no other program's file and no link is ever written through.
            const int f = ::open(path.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC,
                                 take_mode ? 0600 : 0666);
            if (f < 0 && errno == EEXIST) continue;
            if (f >= 0 && take_mode) {
                // The group first, since giving it may clear the set-group bit. A
                // user can give only groups of their own, and a file whose mode
                // cannot be set stays private: neither loses anything.
                [[maybe_unused]] const int grouped =
                    ::fchown(f, static_cast<uid_t>(-1), old.st_gid);
                [[maybe_unused]] const int moded = ::fchmod(f, old.st_mode & 07777);
            }
            return f;
        }
        errno = EEXIST;
        return -1;
    });
    if (fd < 0) return -1;
    return impl_->add_file(static_cast<int>(fd), label_path);
}

int Dos::create_new(const std::string& path, unsigned mode) {
    return open_host(FaultSpec::Op::create, path,
                     O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, mode);
}

int Dos::open_or_create(const std::string& path) {
    return open_host(FaultSpec::Op::open, path,
                     O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_RDWR | O_CLOEXEC);
}

int Dos::commit(int handle) {
    check_break();
    Impl::OpenFile* f = impl_->file(handle);
    if (f == nullptr) return -1;
    // Has its own loop instead of guarded, so injected faults do not apply here. Only an I/O error
    // is put to the handler; an interrupted call is simply repeated.
    for (;;) {
        if (::fsync(f->fd) == 0) return 0;
        if (errno == EINTR) continue;
        // The disk could not take the data: a write fault, as DOS reports it.
        if (errno == EIO && impl_->ask(10, true, f->path) == CriticalAction::retry) continue;
        return -1;
    }
}

// Takes a file's path and syncs the directory that holds it. fsync on a file alone need not put
// its name on the disk, so this belongs after a create, link or rename that must last.
bool Dos::commit_directory(const std::string& path) {
    check_break();
    const std::string dir = directory_of(resolve(path));
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool Dos::lock(int handle) {
    check_break();
    Impl::OpenFile* f = impl_->file(handle);
    if (f == nullptr) return false;
    // Does not wait: false means another open of the file holds the lock, even one in this
    // process. The lock goes with the open file, so closing the handle gives it up.
    while (::flock(f->fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

bool Dos::link(const std::string& existing, const std::string& new_path) {
    check_break();
    // The file a link stands for gets the second name, never the link itself.
    return ::linkat(AT_FDCWD, resolve(existing).c_str(), AT_FDCWD,
                    host_form(new_path, impl_->drive_c).c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool Dos::link_beside(const std::string& existing, const std::string& label, std::string& path) {
    check_break();
    const std::string host = resolve(existing);
    const std::string dir = directory_of(host);
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = (dir == "/" ? "/" : dir + "/") + label + "." + unique_suffix(impl_->names_made);
        if (::linkat(AT_FDCWD, host.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST) break;
    }
    path.clear();
    return false;
}

std::optional<FileInfo> Dos::file_info(const std::string& path) {
    check_break();
    struct stat st {};
    if (::stat(resolve(path).c_str(), &st) != 0) return std::nullopt;
    return info_of(st);
}

std::optional<FileInfo> Dos::file_info(int handle) {
    Impl::OpenFile* f = impl_->file(handle);
    struct stat st {};
    if (f == nullptr || ::fstat(f->fd, &st) != 0) return std::nullopt;
    return info_of(st);
}

int32_t Dos::read(int handle, void* buffer, uint32_t count) {
    check_break();
    // Looked up after check_break, because the Ctrl-C handler may itself close files and a pointer
    // taken earlier could be stale.
    Impl::OpenFile* f = impl_->file(handle);
    if (f == nullptr || (buffer == nullptr && count > 0)) return -1;
    // The result is a signed 32-bit number, so a larger request is cut to what it can express.
    count = std::min<uint32_t>(count, INT32_MAX);
    int fd = f->fd;
    return static_cast<int32_t>(impl_->guarded(FaultSpec::Op::read, f->path, [&]() -> int64_t {
        uint32_t done = 0;
        auto* out = static_cast<uint8_t*>(buffer);
        // Host reads may give less than asked, so it goes on until the count is met or the file
        // ends. A short result then means the end of the file, or an error after some bytes.
        while (done < count) {
            ssize_t n = ::read(fd, out + done, count - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                // Bytes already read are handed over instead of being lost. -1 is returned only
                // when nothing was read, so a retry in guarded starts at the same position and
                // skips nothing.
                if (done > 0) break;
                return -1;
            }
            if (n == 0) break;
            done += static_cast<uint32_t>(n);
        }
        return done;
    }));
}

int32_t Dos::write(int handle, const void* buffer, uint32_t count) {
    check_break();
    Impl::OpenFile* f = impl_->file(handle);
    if (f == nullptr || (buffer == nullptr && count > 0)) return -1;
    count = std::min<uint32_t>(count, INT32_MAX);
    int fd = f->fd;
    return static_cast<int32_t>(impl_->guarded(FaultSpec::Op::write, f->path, [&]() -> int64_t {
        // After a seek to 100, writing 0 bytes makes the file 100 bytes long, whether it was
        // longer or shorter before.
        if (count == 0) {
            // A write of 0 bytes sets the file's length to the current position.
            off_t here = ::lseek(fd, 0, SEEK_CUR);
            if (here < 0 || ::ftruncate(fd, here) != 0) return -1;
            return 0;
        }
        uint32_t done = 0;
        auto* in = static_cast<const uint8_t*>(buffer);
        while (done < count) {
            ssize_t n = ::write(fd, in + done, count - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                // -1 is kept for a write that stored nothing, so a retry cannot write the first
                // part twice.
                if (done > 0) break;  // disk full: a short count, as DOS gives it
                return -1;
            }
            done += static_cast<uint32_t>(n);
        }
        return done;
    }));
}

int64_t Dos::seek(int handle, int64_t offset, SeekFrom from) {
    check_break();
    Impl::OpenFile* f = impl_->file(handle);
    if (f == nullptr) return -1;
    int whence = from == SeekFrom::start     ? SEEK_SET
                 : from == SeekFrom::current ? SEEK_CUR
                                             : SEEK_END;
    off_t r = ::lseek(f->fd, static_cast<off_t>(offset), whence);
    return r < 0 ? -1 : static_cast<int64_t>(r);
}

int Dos::close(int handle) {
    check_break();
    Impl::OpenFile* f = impl_->file(handle);
    if (f == nullptr) return -1;
    // The guarded step does nothing itself and only gives injected faults their chance. The real
    // close stays outside, because a retry could otherwise close a number that already belongs to
    // another file.
    int64_t r = impl_->guarded(FaultSpec::Op::close, f->path, [] { return int64_t{0}; });
    // The handle is gone either way, so a failed close cannot leak it.
    int c = ::close(f->fd);
    impl_->files.erase(handle);
    return (r < 0 || c != 0) ? -1 : 0;
}

bool Dos::rename(const std::string& from, const std::string& to) {
    check_break();
    // Replaces an existing target in one step, so a save can put its new file over
    // the old one without a moment where neither exists. Faults name the target.
    const std::string host_to = resolve(to);
    if (impl_->injected_fault(FaultSpec::Op::rename, host_to) != -2) return false;
    return ::rename(resolve(from).c_str(), host_to.c_str()) == 0;
}

bool Dos::remove(const std::string& path) {
    check_break();
    return ::unlink(resolve(path).c_str()) == 0;
}

}  // namespace pc
