/*
 * Reads, replaces and removes host files by their exact paths. A replacement has two steps:
 * stage() writes a complete temporary file beside the target and queues the pair, and
 * commit_staged() flushes the data, renames each file into place and then flushes the directories.
 * remove() acts at once but shares the list of touched directories, so its flush waits for the
 * next commit. Temporary files still queued when the object goes are deleted.
 */
#include "platform/host_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

namespace pc {
namespace {

std::string directory_of(const std::string& path) {
    // "a.vcf" gives ".", "/a.vcf" gives "/" and "/x/a.vcf" gives "/x", so the result can always be
    // opened as a directory name.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool same_letters(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only ASCII letters are folded; other bytes must match exactly, whatever the locale.
        const auto fold = [](char c) {
            return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

}  // namespace

std::string follow_links(const std::string& path) {
    std::string p = path;
    // As many links in a row as the host follows itself.
    for (int links = 0; links < 40; ++links) {
        struct stat st {};
        // A path that does not exist ends the walk too, so a link to a file not yet made gives
        // that file's path.
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::vector<char> to(PATH_MAX);
        const ssize_t n = ::readlink(p.c_str(), to.data(), to.size() - 1);
        if (n <= 0) return p;
        const std::string next(to.data(), static_cast<size_t>(n));
        // A relative link counts from the directory holding the link: /x/a leading to b/c becomes
        // /x/b/c.
        p = next[0] == '/' ? next : directory_of(p) + "/" + next;
    }
    return p;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing is a failure too, or the loop could spin without end.
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void HostFiles::set_faults(std::vector<FaultSpec> faults) {
    faults_.clear();
    for (FaultSpec& f : faults) faults_.push_back({std::move(f), 0, 0});
}

bool HostFiles::injected(FaultSpec::Op op, const std::string& name) {
    bool fails = false;
    for (FaultCounter& f : faults_) {
        if (f.fault.op != FaultSpec::Op::any && f.fault.op != op) continue;
        // hit() is asked only of faults whose operation and name match. The loop goes on after a
        // match, so every matching fault is asked.
        if (!same_letters(f.fault.name, name) || !f.hit()) continue;
        // SIGKILL runs no destructors, so temporary files stay behind just as after a real crash.
        if (f.fault.code == FaultSpec::kill) ::kill(::getpid(), SIGKILL);
        fails = true;
    }
    return fails;
}

std::optional<std::string> HostFiles::read(const std::string& path, size_t max_bytes,
                                           std::string& problem) const {
    // O_NOFOLLOW refuses a link as the last part of the path, and O_NONBLOCK keeps the open of a
    // FIFO from waiting for a writer. The type is then checked on the open descriptor, so the path
    // cannot change in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        problem = std::string("cannot be opened: ") + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    std::string bytes;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!ok) problem = "is not a regular file";
    if (ok && static_cast<uint64_t>(info.st_size) > max_bytes) {
        problem = "is larger than " + std::to_string(max_bytes >> 20) + " MB";
        ok = false;
    }
    if (ok) bytes.reserve(static_cast<size_t>(info.st_size));
    char chunk[1 << 16];
    while (ok) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = std::string("cannot be read: ") + std::strerror(errno);
            ok = false;
        } else if (n == 0) {
            break;
        } else if (bytes.size() + static_cast<size_t>(n) > max_bytes) {
            // The size is checked again while reading, because the file may have grown since
            // fstat.
            problem = "is larger than " + std::to_string(max_bytes >> 20) + " MB";
            ok = false;
        } else {
            bytes.append(chunk, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return bytes;
}

HostFiles::~HostFiles() {
    for (const Staged& s : staged_)
        if (!s.temp.empty()) ::unlink(s.temp.c_str());
}

bool HostFiles::stage(const std::string& path, const std::string& label, std::string_view bytes) {
    // The bytes are written before stage() returns, so the caller's buffer need not outlive the
    // call.
    return stage(path, label, [&](const Put& put) { return put(bytes); });
}

bool HostFiles::stage(const std::string& path, const std::string& label,
                      const std::function<bool(const Put& put)>& produce) {
    if (injected(FaultSpec::Op::create, label)) return false;
    const std::string directory = directory_of(path);
    // The new file is private until it has the old one's mode.
    struct stat old {};
    mode_t mode = 0;
    // lstat looks at a link itself, so a link gets a new file's mode, and the later rename
    // replaces the link rather than what it leads to. To keep a link, pass the path through
    // follow_links() first.
    if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // a new file mode 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    std::random_device random;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
        // The temporary file lies in the target's directory because rename() works only within one
        // file system.
        temp = directory + "/" + label + suffix;
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // O_EXCL turns a name already taken into EEXIST, which is worth another random suffix;
        // other errors would only repeat.
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    // The mode is set last, so the file stays at 0600 while its content is incomplete.
    bool ok = !injected(FaultSpec::Op::write, label) &&
              produce([fd](std::string_view piece) { return write_all(fd, piece); }) &&
              ::fchmod(fd, mode) == 0;
    // Some file systems report a failed write only at close, so the result counts.
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    staged_.push_back({path, temp});
    return true;
}

std::vector<bool> HostFiles::commit_staged() {
    std::vector<bool> placed(staged_.size(), false);
    // Every new file's data reach the disk before any name does, so a crash
    // after a rename never leaves an empty or partial file under a target's
    // name: one flush of the file system, else a flush of each file.
    bool flushed = false;
    // With nothing staged this step is skipped, but directories touched by remove() are still
    // flushed below.
    if (!staged_.empty()) {
        const int fd = ::open(staged_.front().temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        flushed = fd >= 0 && ::syncfs(fd) == 0;
        if (fd >= 0) ::close(fd);
    }
    for (size_t i = 0; i < staged_.size(); ++i) {
        Staged& s = staged_[i];
        bool ok = flushed;
        // Without the common flush each file needs its own fsync; one that fails is not renamed,
        // and its target stays as it was.
        if (!ok) {
            const int fd = ::open(s.temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            ok = fd >= 0 && ::fsync(fd) == 0;
            if (fd >= 0) ::close(fd);
        }
        if (ok && ::rename(s.temp.c_str(), s.target.c_str()) == 0) {
            placed[i] = true;
            touched_directories_.push_back(directory_of(s.target));
        } else {
            ::unlink(s.temp.c_str());
        }
        s.temp.clear();
    }
    staged_.clear();
    // The renames and removals reach the disk too; a directory that cannot be
    // flushed leaves the new files in place all the same.
    std::sort(touched_directories_.begin(), touched_directories_.end());
    // unique() drops only neighbours that are equal, hence the sort. Two hundred cards in one
    // directory then cost one directory flush.
    touched_directories_.erase(
        std::unique(touched_directories_.begin(), touched_directories_.end()),
        touched_directories_.end());
    for (const std::string& directory : touched_directories_) {
        const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    touched_directories_.clear();
    return placed;
}

bool HostFiles::remove(const std::string& path) {
    // The fault is matched by the bare file name, and only faults given for any operation apply to
    // a removal.
    if (injected(FaultSpec::Op::any, name_of(path))) return false;
    if (::unlink(path.c_str()) != 0) return false;
    touched_directories_.push_back(directory_of(path));
    return true;
}

}  // namespace pc
