#include "platform/dos.h"
#include "platform/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include "platform/keyboard.h"

extern char** environ;

namespace pc {

namespace {

// Set by the host's SIGINT handler; taken by the next DOS check point.
volatile std::sig_atomic_t host_interrupt = 0;
// Set by the host's SIGTERM and SIGHUP handler; never cleared.
volatile std::sig_atomic_t host_quit = 0;

constexpr int first_handle = 5;  // 0-4 are the standard devices
constexpr int max_handles = 255;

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
            b = static_cast<uint8_t>(mix);
            mix = (mix >> 8) | (mix << 56);
        }
    }
    std::string out;
    for (uint8_t b : random) out.push_back(letters[b % (sizeof letters - 1)]);
    return out;
}

// Opens a plain file (never waiting on a FIFO or a device) and gives the
// descriptor its blocking reads back; a directory, a device or a FIFO in a
// file's place is refused, as DOS opens files only.
int open_plain_file(const std::string& host, int flags, mode_t mode = 0666) {
    const int f = ::open(host.c_str(), flags, mode);
    if (f < 0) return -1;
    struct stat st{};
    if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool directory = S_ISDIR(st.st_mode);
        ::close(f);
        errno = directory ? EISDIR : EINVAL;
        return -1;
    }
    ::fcntl(f, F_SETFL, ::fcntl(f, F_GETFL) & ~O_NONBLOCK);
    return f;
}

bool path_exists(const std::string& p) {
    struct stat st{};
    return ::lstat(p.c_str(), &st) == 0;
}

// Glob match with DOS wildcards, without case: '*' any run, '?' one character.
bool wildcard_match(const char* pat, const char* name) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pat == '*') {
            star = pat++;
            resume = name;
        } else if (*pat == '?' || (*pat != '\0' && lower(*pat) == lower(*name))) {
            ++pat;
            ++name;
        } else if (star != nullptr) {
            pat = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pat == '*') ++pat;
    return *pat == '\0';
}

bool dos_pattern_match(const std::string& pattern, const std::string& name) {
    // "*.*" is every name, also those without an extension.
    if (pattern == "*.*") return true;
    // "NAME." asks for names without an extension.
    if (!pattern.empty() && pattern.back() == '.' && name.find('.') == std::string::npos)
        return wildcard_match(pattern.substr(0, pattern.size() - 1).c_str(), name.c_str());
    return wildcard_match(pattern.c_str(), name.c_str());
}

}  // namespace

void note_host_interrupt() { host_interrupt = 1; }
void note_host_quit() { host_quit = 1; }
bool host_quit_pending() { return host_quit != 0; }

// ---------------------------------------------------------------------------

struct Dos::Impl {
    explicit Impl(Keyboard& kb, uint32_t memory_kb)
        : keyboard(kb), arena_paragraphs(memory_kb * 64u) {}

    struct OpenFile {
        int fd = -1;
        std::string path;  // host path, for fault matching and error reports
    };

    Keyboard& keyboard;
    std::map<int, OpenFile> files;
    std::string drive_c = "/";  // host directory of drive C, without a trailing "/"

    uint32_t arena_paragraphs;
    uint32_t used_paragraphs = 0;
    struct Block {
        std::unique_ptr<uint8_t[]> data;
        uint32_t paragraphs;
    };
    std::map<uint16_t, Block> blocks;
    uint16_t next_segment = 0x1000;

    std::function<void()> ctrl_c_handler;
    std::function<void()> unhandled_break;
    bool in_ctrl_c = false;
    bool break_raised = false;

    std::function<CriticalAction(const CriticalError&)> critical_handler;
    bool in_critical = false;
    std::vector<FaultCounter> faults;
    uint64_t names_made = 0;  // temporary names asked for

    // -2: no fault; -1: plain failure; 0-12: a critical error with that code.
    int injected_fault(FaultSpec::Op op, const std::string& path) {
        if (faults.empty()) return -2;
        const std::string name = base_name(path);
        int result = -2;
        for (auto& f : faults) {
            // "any" is every operation on the file itself; a rename is asked by name.
            if (f.fault.op != op && (f.fault.op != FaultSpec::Op::any || op == FaultSpec::Op::rename)) continue;
            if (!equal_nocase(f.fault.name, name)) continue;
            // The program killed at this very operation, as a crash or a
            // kill -9 would end it there.
            if (!f.hit()) continue;
            if (f.fault.code == FaultSpec::kill) ::kill(::getpid(), SIGKILL);
            if (result == -2) result = f.fault.code;
        }
        return result;
    }

    CriticalAction ask(int code, bool writing, const std::string& path) {
        if (!critical_handler || in_critical) return CriticalAction::fail;
        CriticalError e;
        e.code = static_cast<uint8_t>(code);
        e.drive = 2;
        // Disk error (bit 7 clear); fail, retry and ignore allowed (bits 3-5).
        e.flags = static_cast<uint8_t>(0x38 | (writing ? 0x01 : 0x00));
        e.path = path;
        in_critical = true;
        CriticalAction a = critical_handler(e);
        in_critical = false;
        return a;
    }

    // Runs a host operation (>= 0 success, < 0 failure with errno) with injected
    // faults and the critical-error handler deciding retry or fail.
    template <class F>
    int64_t guarded(FaultSpec::Op op, const std::string& path, F&& f) {
        const bool writing = op == FaultSpec::Op::write || op == FaultSpec::Op::create;
        for (;;) {
            int code = injected_fault(op, path);
            if (code == -1) return -1;
            if (code == -2) {
                int64_t r = f();
                if (r >= 0) return r;
                // Host errors that a disk would report through INT 24h.
                if (errno == EIO) code = writing ? 10 : 11;
                else if (errno == EROFS) code = 0;
                else return -1;
            }
            if (ask(code, writing, path) != CriticalAction::retry) return -1;
        }
    }

    OpenFile* file(int handle) {
        auto it = files.find(handle);
        return it == files.end() ? nullptr : &it->second;
    }

    int add_file(int fd, const std::string& path) {
        for (int h = first_handle; h < max_handles; ++h) {
            if (files.find(h) == files.end()) {
                files[h] = OpenFile{fd, path};
                return h;
            }
        }
        ::close(fd);  // too many open files
        return -1;
    }
};

Dos::Dos(Keyboard& keyboard, uint32_t memory_kb)
    : impl_(std::make_unique<Impl>(keyboard, memory_kb)) {}

Dos::~Dos() {
    for (auto& [h, f] : impl_->files) ::close(f.fd);
}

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
        std::string part = p.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        pos = slash == std::string::npos ? p.size() + 1 : slash + 1;
        if (part.empty()) continue;
        std::string dir = out.empty() ? "." : out;
        std::string exact = out.empty() ? part : (out.back() == '/' ? out + part : out + "/" + part);
        if (!path_exists(exact) && part != "." && part != "..") {
            if (DIR* d = ::opendir(dir.c_str())) {
                std::vector<std::string> matches;
                while (dirent* e = ::readdir(d))
                    if (equal_nocase(e->d_name, part)) matches.emplace_back(e->d_name);
                ::closedir(d);
                if (!matches.empty()) {
                    std::sort(matches.begin(), matches.end());
                    exact = out.empty() ? matches[0]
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

// --- handles -------------------------------------------------------------------

int Dos::open_host(FaultSpec::Op op, const std::string& path, int flags, unsigned mode) {
    check_break();
    const std::string host = resolve(path);
    int64_t fd = impl_->guarded(op, host, [&]() -> int64_t { return open_plain_file(host, flags, mode); });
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
    return open_host(FaultSpec::Op::create, path, O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC | O_NONBLOCK);
}

int Dos::create_replacement(const std::string& target, const std::string& label,
                            std::string& path, const std::string& mode_of) {
    check_break();
    const std::string host_target = resolve(target);
    const std::string dir = directory_of(host_target);
    const std::string label_path = dir == "/" ? "/" + label : dir + "/" + label;
    struct stat old{};
    const bool take_mode = (!mode_of.empty() && ::stat(resolve(mode_of).c_str(), &old) == 0 && S_ISREG(old.st_mode)) ||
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
                [[maybe_unused]] const int grouped = ::fchown(f, static_cast<uid_t>(-1), old.st_gid);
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
    return open_host(FaultSpec::Op::create, path, O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, mode);
}

int Dos::open_or_create(const std::string& path) {
    return open_host(FaultSpec::Op::open, path, O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_RDWR | O_CLOEXEC);
}

int Dos::commit(int handle) {
    check_break();
    Impl::OpenFile* f = impl_->file(handle);
    if (f == nullptr) return -1;
    for (;;) {
        if (::fsync(f->fd) == 0) return 0;
        if (errno == EINTR) continue;
        // The disk could not take the data: a write fault, as DOS reports it.
        if (errno == EIO && impl_->ask(10, true, f->path) == CriticalAction::retry) continue;
        return -1;
    }
}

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
    while (::flock(f->fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

bool Dos::link(const std::string& existing, const std::string& new_path) {
    check_break();
    // The file a link stands for gets the second name, never the link itself.
    return ::linkat(AT_FDCWD, resolve(existing).c_str(), AT_FDCWD, host_form(new_path, impl_->drive_c).c_str(),
                    AT_SYMLINK_FOLLOW) == 0;
}

bool Dos::link_beside(const std::string& existing, const std::string& label, std::string& path) {
    check_break();
    const std::string host = resolve(existing);
    const std::string dir = directory_of(host);
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = (dir == "/" ? "/" : dir + "/") + label + "." + unique_suffix(impl_->names_made);
        if (::linkat(AT_FDCWD, host.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) break;
    }
    path.clear();
    return false;
}

std::optional<FileInfo> Dos::file_info(const std::string& path) {
    check_break();
    struct stat st{};
    if (::stat(resolve(path).c_str(), &st) != 0) return std::nullopt;
    return info_of(st);
}

std::optional<FileInfo> Dos::file_info(int handle) {
    Impl::OpenFile* f = impl_->file(handle);
    struct stat st{};
    if (f == nullptr || ::fstat(f->fd, &st) != 0) return std::nullopt;
    return info_of(st);
}

int32_t Dos::read(int handle, void* buffer, uint32_t count) {
    check_break();
    Impl::OpenFile* f = impl_->file(handle);
    if (f == nullptr || (buffer == nullptr && count > 0)) return -1;
    count = std::min<uint32_t>(count, INT32_MAX);
    int fd = f->fd;
    return static_cast<int32_t>(impl_->guarded(FaultSpec::Op::read, f->path, [&]() -> int64_t {
        uint32_t done = 0;
        auto* out = static_cast<uint8_t*>(buffer);
        while (done < count) {
            ssize_t n = ::read(fd, out + done, count - done);
            if (n < 0) {
                if (errno == EINTR) continue;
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
    int whence = from == SeekFrom::start ? SEEK_SET : from == SeekFrom::current ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(f->fd, static_cast<off_t>(offset), whence);
    return r < 0 ? -1 : static_cast<int64_t>(r);
}

int Dos::close(int handle) {
    check_break();
    Impl::OpenFile* f = impl_->file(handle);
    if (f == nullptr) return -1;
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

// --- streams ------------------------------------------------------------------

std::unique_ptr<DosStream> Dos::fopen(const std::string& path, const char* mode) {
    if (mode == nullptr) return nullptr;
    char kind = mode[0];
    bool plus = std::strchr(mode, '+') != nullptr;
    bool text = std::strchr(mode, 'b') == nullptr;
    int handle = -1;
    bool readable = true, writable = true;
    switch (kind) {
    case 'r':
        handle = open(path, plus ? OpenMode::read_write : OpenMode::read);
        writable = plus;
        break;
    case 'w':
        handle = create(path);
        readable = plus;
        break;
    case 'a':
        handle = exists(path) ? open(path, plus ? OpenMode::read_write : OpenMode::write)
                              : create(path);
        readable = plus;
        break;
    default: return nullptr;
    }
    if (handle < 0) return nullptr;
    std::unique_ptr<DosStream> s(new DosStream(*this, handle, text, writable));
    s->readable_ = readable;
    s->append_ = kind == 'a';
    return s;
}

std::unique_ptr<DosStream> Dos::fdopen(int handle, const char* mode) {
    if (mode == nullptr || impl_->file(handle) == nullptr) return nullptr;
    const char kind = mode[0];
    if (kind != 'r' && kind != 'w') return nullptr;
    const bool plus = std::strchr(mode, '+') != nullptr;
    const bool text = std::strchr(mode, 'b') == nullptr;
    std::unique_ptr<DosStream> s(new DosStream(*this, handle, text, kind == 'w' || plus));
    s->readable_ = kind == 'r' || plus;
    return s;
}

DosStream::DosStream(Dos& dos, int handle, bool text, bool writable)
    : dos_(dos), handle_(handle), text_(text), writable_(writable) {
    out_.reserve(buffer_size);
}

DosStream::~DosStream() { close(); }

bool DosStream::drop_input() {
    size_t unread = in_.size() - in_pos_;
    in_.clear();
    in_pos_ = 0;
    if (unread > 0 && dos_.seek(handle_, -static_cast<int64_t>(unread), SeekFrom::current) < 0) {
        error_ = true;
        return false;
    }
    return true;
}

bool DosStream::refill() {
    if (handle_ < 0 || !readable_) return false;
    if (!out_.empty() && flush() != 0) return false;
    // Keep the unread bytes (a CR waiting for its LF) and read more after them.
    in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(in_pos_));
    in_pos_ = 0;
    size_t have = in_.size();
    in_.resize(buffer_size);
    int32_t n = dos_.read(handle_, in_.data() + have, static_cast<uint32_t>(buffer_size - have));
    if (n < 0) {
        in_.resize(have);
        error_ = true;
        return false;
    }
    in_.resize(have + static_cast<size_t>(n));
    return n > 0;
}

int DosStream::getc_slow() {
    if (handle_ < 0 || !readable_) {
        error_ = true;
        return -1;
    }
    if (in_pos_ >= in_.size() && !refill()) {
        if (!error_) eof_ = true;
        return -1;
    }
    uint8_t b = in_[in_pos_];
    if (text_) {
        if (b == 0x1A) {  // end of a DOS text file; stays at the mark
            eof_ = true;
            return -1;
        }
        if (b == '\r') {
            if (in_pos_ + 1 >= in_.size()) refill();  // look at the next byte
            if (in_pos_ + 1 < in_.size() && in_[in_pos_ + 1] == '\n') {
                in_pos_ += 2;
                return '\n';
            }
        }
    }
    ++in_pos_;
    return b;
}

int DosStream::putc_slow(int ch) {
    if (handle_ < 0 || !writable_ || error_) {
        error_ = true;
        return -1;
    }
    if (!in_.empty() && !drop_input()) return -1;
    auto b = static_cast<uint8_t>(ch);
    if (out_.size() + 2 > buffer_size && flush() != 0) return -1;
    if (text_ && b == '\n') out_.push_back('\r');
    out_.push_back(b);
    return b;
}

char* DosStream::gets(char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return nullptr;
    int n = 0;
    while (n < size - 1) {
        int c = getc();
        if (c < 0) break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    return n == 0 ? nullptr : buffer;
}

size_t DosStream::read(void* buffer, size_t size) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < size) {
        if (in_pos_ < in_.size()) {
            // Copy the run up to the next byte that text mode translates.
            size_t n = std::min(size - done, in_.size() - in_pos_);
            const uint8_t* from = in_.data() + in_pos_;
            size_t run = n;
            if (text_) {
                // Up to the next CR, and within that up to a 1Ah.
                if (const void* cr = std::memchr(from, '\r', n)) run = static_cast<size_t>(static_cast<const uint8_t*>(cr) - from);
                if (const void* end = std::memchr(from, 0x1A, run)) run = static_cast<size_t>(static_cast<const uint8_t*>(end) - from);
            }
            if (run > 0) {
                std::memcpy(out + done, from, run);
                in_pos_ += run;
                done += run;
                continue;
            }
        }
        int c = getc_slow();
        if (c < 0) break;
        out[done++] = static_cast<uint8_t>(c);
    }
    return done;
}

size_t DosStream::write(const void* buffer, size_t size) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    if (handle_ < 0 || !writable_ || error_) {
        error_ = true;
        return 0;
    }
    if (!in_.empty() && !drop_input()) return 0;
    size_t done = 0;
    while (done < size) {
        // Room for a run and the CR LF that may end it.
        if (buffer_size - out_.size() < 3 && flush() != 0) return done;
        size_t n = std::min(size - done, buffer_size - out_.size() - 2);
        size_t run = n;
        if (text_) {
            const void* nl = std::memchr(in + done, '\n', n);
            if (nl != nullptr) run = static_cast<size_t>(static_cast<const uint8_t*>(nl) - (in + done));
        }
        out_.insert(out_.end(), in + done, in + done + run);
        done += run;
        if (run < n) {  // a line feed in text mode
            out_.push_back('\r');
            out_.push_back('\n');
            ++done;
        }
    }
    return size;
}

int DosStream::puts(const char* text) {
    if (text == nullptr) return -1;
    for (; *text != '\0'; ++text)
        if (putc(static_cast<uint8_t>(*text)) < 0) return -1;
    return 0;
}

int DosStream::printf(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(copy);
        return -1;
    }
    std::vector<char> big;
    const char* text = small;
    if (static_cast<size_t>(n) >= sizeof small) {
        big.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, copy);
        text = big.data();
    }
    va_end(copy);
    size_t written = write(text, static_cast<size_t>(n));
    return written == static_cast<size_t>(n) ? n : -1;
}

int DosStream::flush() {
    if (handle_ < 0) return -1;
    if (out_.empty()) return error_ ? -1 : 0;
    if (append_ && dos_.seek(handle_, 0, SeekFrom::end) < 0) {
        error_ = true;
        return -1;
    }
    int32_t n = dos_.write(handle_, out_.data(), static_cast<uint32_t>(out_.size()));
    if (n < 0 || static_cast<size_t>(n) != out_.size()) {
        // Keep what was not written off the buffer: the error is reported, and the
        // bytes are not silently taken as saved.
        if (n > 0) out_.erase(out_.begin(), out_.begin() + n);
        error_ = true;
        return -1;
    }
    out_.clear();
    return 0;
}

int DosStream::seek(int64_t offset, SeekFrom from) {
    if (handle_ < 0) return -1;
    if (!out_.empty() && flush() != 0) return -1;
    if (from == SeekFrom::current) offset -= static_cast<int64_t>(in_.size() - in_pos_);
    in_.clear();
    in_pos_ = 0;
    if (dos_.seek(handle_, offset, from) < 0) return -1;
    eof_ = false;
    return 0;
}

int64_t DosStream::tell() {
    if (handle_ < 0) return -1;
    int64_t pos = dos_.seek(handle_, 0, SeekFrom::current);
    if (pos < 0) return -1;
    return pos - static_cast<int64_t>(in_.size() - in_pos_) + static_cast<int64_t>(out_.size());
}

int DosStream::close() {
    if (handle_ < 0) return -1;
    int r = out_.empty() ? 0 : flush();
    if (error_) r = -1;
    if (dos_.close(handle_) != 0) r = -1;
    handle_ = -1;
    return r;
}

// --- directory search -----------------------------------------------------------

bool Dos::find_first(const std::string& pattern, uint8_t attributes, FindData& data) {
    check_break();
    std::string p = host_form(pattern, impl_->drive_c);
    size_t cut = p.find_last_of('/');
    data.dir = cut == std::string::npos ? "." : (cut == 0 ? "/" : resolve(p.substr(0, cut)));
    data.pattern = cut == std::string::npos ? p : p.substr(cut + 1);
    data.search_attributes = attributes;
    data.entries.clear();
    data.next = 0;
    if (DIR* d = ::opendir(data.dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (dos_pattern_match(data.pattern, name)) data.entries.push_back(name);
        }
        ::closedir(d);
    }
    std::sort(data.entries.begin(), data.entries.end());
    return find_next(data);
}

bool Dos::find_next(FindData& data) {
    check_break();
    while (data.next < data.entries.size()) {
        const std::string& name = data.entries[data.next++];
        std::string full = data.dir == "/" ? "/" + name : data.dir + "/" + name;
        struct stat st{};
        if (::stat(full.c_str(), &st) != 0) continue;
        uint8_t attr = 0;
        if (S_ISDIR(st.st_mode)) attr |= 0x10;
        else if (S_ISREG(st.st_mode)) attr |= 0x20;
        else continue;  // devices, sockets: nothing DOS would list
        if (::access(full.c_str(), W_OK) != 0) attr |= 0x01;
        if (name[0] == '.' && name != "." && name != "..") attr |= 0x02;
        // Normal files always match; directories and hidden files only when asked.
        if ((attr & 0x10) != 0 && (data.search_attributes & 0x10) == 0) continue;
        if ((attr & 0x02) != 0 && (data.search_attributes & 0x02) == 0) continue;
        data.name = name;
        data.attributes = attr;
        data.size = st.st_size > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX
                                                                 : static_cast<uint32_t>(st.st_size);
        return true;
    }
    return false;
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

// --- memory ---------------------------------------------------------------------

std::optional<DosBlock> Dos::allocate(uint32_t paragraphs) {
    check_break();
    Impl& m = *impl_;
    if (paragraphs > m.arena_paragraphs - m.used_paragraphs) return std::nullopt;
    if (m.blocks.size() >= 0xF000) return std::nullopt;
    while (m.next_segment < 0x1000 || m.blocks.count(m.next_segment) != 0)
        m.next_segment = static_cast<uint16_t>(m.next_segment < 0x1000 ? 0x1000 : m.next_segment + 1);
    uint16_t seg = m.next_segment++;
    size_t bytes = std::max<size_t>(1, static_cast<size_t>(paragraphs) * 16);
    Impl::Block b{std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]()), paragraphs};
    if (!b.data) return std::nullopt;
    DosBlock out{seg, b.data.get(), paragraphs};
    m.used_paragraphs += paragraphs;
    m.blocks.emplace(seg, std::move(b));
    return out;
}

bool Dos::release(uint16_t segment) {
    check_break();
    auto it = impl_->blocks.find(segment);
    if (it == impl_->blocks.end()) return false;
    impl_->used_paragraphs -= it->second.paragraphs;
    impl_->blocks.erase(it);
    return true;
}

uint32_t Dos::free_paragraphs() const { return impl_->arena_paragraphs - impl_->used_paragraphs; }

// --- environment and program ------------------------------------------------------

const char* Dos::getenv(const char* name) const { return name == nullptr ? nullptr : ::getenv(name); }

void Dos::set_program_path(const std::string& path) { program_path_ = path; }

// --- Ctrl-C -------------------------------------------------------------------------

void Dos::set_ctrl_c_handler(std::function<void()> handler) { impl_->ctrl_c_handler = std::move(handler); }

void Dos::set_unhandled_break(std::function<void()> end_program) {
    impl_->unhandled_break = std::move(end_program);
}

void Dos::raise_break() { impl_->break_raised = true; }

void Dos::check_break() {
    Impl& m = *impl_;
    if (m.in_ctrl_c) return;  // the handler's own file work must not re-enter it
    bool hit = m.keyboard.take_break();
    if (m.break_raised) hit = true;
    if (host_interrupt != 0) {
        host_interrupt = 0;
        hit = true;
    }
    m.break_raised = false;
    if (!hit) return;
    if (!m.ctrl_c_handler) {
        if (m.unhandled_break) m.unhandled_break();
        return;
    }
    m.in_ctrl_c = true;
    m.ctrl_c_handler();
    m.in_ctrl_c = false;
}

// --- critical errors -------------------------------------------------------------

void Dos::set_critical_error_handler(std::function<CriticalAction(const CriticalError&)> handler) {
    impl_->critical_handler = std::move(handler);
}

bool Dos::answering_critical_error() const { return impl_->in_critical; }

void Dos::set_faults(std::vector<FaultSpec> faults) {
    impl_->faults.clear();
    for (auto& f : faults) impl_->faults.push_back({std::move(f), 0, 0});
}

void Dos::add_fault(const FaultSpec& fault) { impl_->faults.push_back({fault, 0, 0}); }

std::vector<FaultProgress> Dos::fault_progress() const {
    std::vector<FaultProgress> out;
    for (const auto& f : impl_->faults) out.push_back({f.count, f.remaining});
    return out;
}

void Dos::set_fault_progress(const std::vector<FaultProgress>& progress) {
    for (size_t i = 0; i < progress.size() && i < impl_->faults.size(); ++i) {
        impl_->faults[i].count = progress[i].count;
        impl_->faults[i].remaining = progress[i].remaining;
    }
}

void Dos::become_background_copy() {
    impl_->ctrl_c_handler = {};
    impl_->unhandled_break = {};
    impl_->critical_handler = {};
}

bool FaultCounter::hit() {
    ++count;
    if (remaining != 0) {
        if (remaining > 0) --remaining;
        return true;
    }
    if (count != fault.nth) return false;
    remaining = fault.times == 0 ? -1 : fault.times - 1;
    return true;
}

std::optional<std::vector<FaultSpec>> parse_faults(const std::string& text, std::string& error) {
    std::vector<FaultSpec> out;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find(';', pos);
        std::string entry = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() + 1 : end + 1;
        if (entry.empty()) continue;
        std::vector<std::string> f;
        size_t a = 0;
        for (;;) {
            size_t c = entry.find(':', a);
            f.push_back(entry.substr(a, c == std::string::npos ? std::string::npos : c - a));
            if (c == std::string::npos) break;
            a = c + 1;
        }
        if (f.size() < 3 || f.size() > 5 || f[0].empty()) {
            error = "entry \"" + entry + "\" is not NAME:OP:KIND[:NTH[:TIMES]]";
            return std::nullopt;
        }
        FaultSpec s;
        s.name = f[0];
        static const std::pair<const char*, FaultSpec::Op> ops[] = {
            {"open", FaultSpec::Op::open},   {"create", FaultSpec::Op::create},
            {"read", FaultSpec::Op::read},   {"write", FaultSpec::Op::write},
            {"close", FaultSpec::Op::close}, {"rename", FaultSpec::Op::rename},
            {"any", FaultSpec::Op::any}};
        bool found = false;
        for (auto& [n, op] : ops)
            if (f[1] == n) {
                s.op = op;
                found = true;
            }
        if (!found) {
            error = "operation \"" + f[1] + "\" is not open, create, read, write, close, rename or any";
            return std::nullopt;
        }
        auto number = [](const std::string& t, int lo, int hi, int& v) {
            if (t.empty() || t.size() > 6) return false;
            int n = 0;
            for (char c : t) {
                if (c < '0' || c > '9') return false;
                n = n * 10 + (c - '0');
            }
            if (n < lo || n > hi) return false;
            v = n;
            return true;
        };
        if (f[2] == "fail") s.code = -1;
        else if (f[2] == "kill") s.code = FaultSpec::kill;
        else if (!number(f[2], 0, 12, s.code)) {
            error = "kind \"" + f[2] + "\" is not a critical-error code 0-12, fail or kill";
            return std::nullopt;
        }
        if (f.size() > 3 && !number(f[3], 1, 999999, s.nth)) {
            error = "count \"" + f[3] + "\" is not a number from 1";
            return std::nullopt;
        }
        if (f.size() > 4 && !number(f[4], 0, 999999, s.times)) {
            error = "times \"" + f[4] + "\" is not a number from 0";
            return std::nullopt;
        }
        out.push_back(std::move(s));
    }
    return out;
}

// --- running a program ----------------------------------------------------------------

int Dos::exec(const std::string& program, const std::vector<std::string>& args,
              const std::function<void(const char* bytes, size_t count)>& output) {
    check_break();
    std::string path = program.find('/') == std::string::npos && program.find('\\') == std::string::npos
                           ? program
                           : resolve(program);
    int pipe_fd[2];
    if (::pipe2(pipe_fd, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], 2);
    std::vector<std::string> argv_text;
    argv_text.push_back(path);
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = path.find('/') == std::string::npos
                 ? ::posix_spawnp(&pid, path.c_str(), &actions, nullptr, argv.data(), environ)
                 : ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fd[1]);
    if (rc != 0) {
        ::close(pipe_fd[0]);
        return -1;
    }
    char buf[4096];
    for (;;) {
        // Waits in short steps, so a request to end is seen while the program
        // runs; the program is then ended too, and its result is a failure.
        if (host_quit_pending()) {
            ::kill(pid, SIGTERM);
            ::close(pipe_fd[0]);
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        pollfd pf{pipe_fd[0], POLLIN, 0};
        if (::poll(&pf, 1, 100) <= 0) continue;
        ssize_t n = ::read(pipe_fd[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (output) output(buf, static_cast<size_t>(n));
    }
    ::close(pipe_fd[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return -1;
}

}  // namespace pc
