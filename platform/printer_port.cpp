#include "platform/printer_port.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace pc {
namespace {

// What a port shows when the printer behind it cannot be reached (a device
// that does not open, a command that does not start or died): paper out and
// an I/O error, the lines of a printer that is switched off.
constexpr uint8_t unreachable = PrinterStatus::paper_out | PrinterStatus::io_error |
                                PrinterStatus::selected;
constexpr uint8_t ready = PrinterStatus::not_busy | PrinterStatus::selected;
// Bytes gathered before they are written to the host.
constexpr size_t host_buffer_bytes = 64 * 1024;

bool starts_with(const std::string& s, const char* prefix, std::string& rest) {
    const std::string p(prefix);
    if (s.size() <= p.size() || s.compare(0, p.size(), p) != 0) return false;
    rest = s.substr(p.size());
    return true;
}

std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// Writes all of a buffer to a descriptor; false on any failure. Sockets are
// written with MSG_NOSIGNAL, so a reader that went away is an error, not a
// SIGPIPE that ends the program.
bool write_all(int fd, const uint8_t* data, size_t size, bool socket) {
    while (size > 0) {
        const ssize_t n = socket ? ::send(fd, data, size, MSG_NOSIGNAL) : ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void sleep_ms(long ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

// A port with no printer attached: busy, paper out and selected read back as a
// real port's floating lines give them, and every byte times out.
class NoPrinter final : public PrinterBackend {
public:
    bool write(uint8_t) override { return false; }
    uint8_t status() override { return PrinterStatus::paper_out | PrinterStatus::selected; }
};

// Bytes are appended to a file (opened at the first byte), written out at every
// status read and at the end of each job.
class FilePrinter final : public PrinterBackend {
public:
    explicit FilePrinter(std::string path) : path_(std::move(path)) {}
    ~FilePrinter() override {
        if (file_ != nullptr) std::fclose(file_);
    }
    FilePrinter(const FilePrinter&) = delete;
    FilePrinter& operator=(const FilePrinter&) = delete;
    bool write(uint8_t byte) override {
        if (file_ == nullptr && !failed_) {
            file_ = std::fopen(path_.c_str(), "ab");
            failed_ = file_ == nullptr;
        }
        if (file_ == nullptr) return false;
        if (std::fputc(byte, file_) == EOF) {
            failed_ = true;
            return false;
        }
        return true;
    }
    uint8_t status() override {
        if (file_ != nullptr && std::fflush(file_) != 0) failed_ = true;
        if (failed_) return PrinterStatus::io_error | PrinterStatus::selected;
        return ready;
    }
    void end_of_job() override { status(); }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

// The bytes of the job in progress, kept in an unnamed temporary file so that
// a job whose command failed can be given whole to the next run. A job larger
// than the limit is not kept (a retry then goes on from where the job is).
class JobSpool {
public:
    static constexpr long limit_bytes = 256L * 1024 * 1024;
    JobSpool() = default;
    ~JobSpool() { clear(); }
    JobSpool(const JobSpool&) = delete;
    JobSpool& operator=(const JobSpool&) = delete;

    void add(const uint8_t* data, size_t size) {
        if (dropped_) return;
        if (file_ == nullptr) file_ = std::tmpfile();
        size_ += static_cast<long>(size);
        if (file_ == nullptr || size_ > limit_bytes || std::fwrite(data, 1, size, file_) != size) {
            clear();
            dropped_ = true;
        }
    }
    bool whole() const { return !dropped_; }
    // Sends everything kept to `fd`; false when the descriptor fails.
    bool replay(int fd) {
        if (file_ == nullptr) return true;
        if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) return false;
        uint8_t chunk[16384];
        bool ok = true;
        for (size_t n; ok && (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;)
            ok = write_all(fd, chunk, n, true);
        std::fseek(file_, 0, SEEK_END);
        return ok;
    }
    void clear() {
        if (file_ != nullptr) std::fclose(file_);
        file_ = nullptr;
        size_ = 0;
        dropped_ = false;
    }

private:
    std::FILE* file_ = nullptr;
    long size_ = 0;
    bool dropped_ = false;
};

// Whether `program` names a file that can be run: a path, or a name found on
// PATH, as posix_spawnp would find it.
bool runnable(const std::string& program) {
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t from = 0;
    for (;;) {
        const size_t colon = dirs.find(':', from);
        std::string dir = dirs.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        if (dir.empty()) dir = ".";
        if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) return false;
        from = colon + 1;
    }
}

// Bytes go to the standard input of a command, started at the first byte of a
// job, which sees the end of its input when the job ends. A command that cannot
// start, ends before the job does or ends with an error has failed the job: the
// port reports it once (paper out and I/O error), and the next status read
// (the user's Retry) gives the whole job, as far as it has come, to a new run.
// A job the program gives up is dropped.
class PipePrinter final : public PrinterBackend {
public:
    explicit PipePrinter(std::vector<std::string> argv) : argv_(std::move(argv)) {}
    ~PipePrinter() override { end_of_job(); }
    PipePrinter(const PipePrinter&) = delete;
    PipePrinter& operator=(const PipePrinter&) = delete;

    bool write(uint8_t byte) override {
        spool_.add(&byte, 1);
        in_job_ = true;
        if (failed_) return false;
        if (fd_ < 0 && !start()) {
            fail();
            return false;
        }
        buffer_.push_back(byte);
        if (buffer_.size() >= host_buffer_bytes) flush();
        return !failed_;
    }
    uint8_t status() override {
        flush();
        if (fd_ >= 0 && child_ended()) fail();
        if (failed_) {
            if (!reported_) {
                reported_ = true;
                return unreachable;
            }
            return retry() ? ready : unreachable;
        }
        if (fd_ < 0 && !runnable(argv_[0])) return unreachable;
        return ready;
    }
    void end_of_job() override {
        flush();
        if (failed_) {
            job_ended_ = true;  // kept for a retry
            return;
        }
        if (in_job_ && !finish_run()) {
            std::fprintf(stderr, "printer command \"%s\" failed the job\n", argv_[0].c_str());
            fail();
            job_ended_ = true;
            return;
        }
        reset_job();
    }
    void cancel_job() override {
        stop();
        reset_job();
    }

private:
    bool start() {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
        // The command's own messages ("request id is ...") stay off our screen.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::vector<char*> args;
        for (std::string& a : argv_) args.push_back(a.data());
        args.push_back(nullptr);
        pid_t pid = -1;
        const int r = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(sv[1]);
        if (r != 0) {
            ::close(sv[0]);
            return false;
        }
        ::shutdown(sv[0], SHUT_RD);
        fd_ = sv[0];
        pid_ = pid;
        return true;
    }
    // A new run for a failed job: the job so far, and its end when the program
    // has ended it. True when the job is in good hands again.
    bool retry() {
        if (!start()) return false;
        if (spool_.whole() && !spool_.replay(fd_)) {
            stop();
            return false;
        }
        failed_ = false;
        reported_ = false;
        if (!job_ended_) return true;
        const bool ok = finish_run();
        if (ok) reset_job();
        else fail();
        return ok;
    }
    // Ends the command's input and waits for it: true when it took the whole
    // job (it was still running when its input ended) and ended without an
    // error. The command is given time to finish its work; one that does not
    // end is left running rather than holding the program.
    bool finish_run() {
        if (pid_ <= 0) return fd_ < 0;
        const bool ended_early = child_ended();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (ended_early) return false;
        bool ok = true;
        int status = 0;
        for (int waited = 0; waited < 30000; waited += 10) {
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_ || r < 0) {
                ok = r == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
                break;
            }
            sleep_ms(10);
        }
        pid_ = -1;
        return ok;
    }
    bool child_ended() {
        if (pid_ <= 0) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
        }
        return false;
    }
    void flush() {
        if (buffer_.empty()) return;
        if (fd_ >= 0 && !write_all(fd_, buffer_.data(), buffer_.size(), true)) fail();
        buffer_.clear();
    }
    // The run is over: its input closed, the command stopped if it still runs.
    void stop() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    void fail() {
        stop();
        buffer_.clear();
        failed_ = true;
        reported_ = false;
    }
    void reset_job() {
        buffer_.clear();
        spool_.clear();
        in_job_ = failed_ = reported_ = job_ended_ = false;
    }

    std::vector<std::string> argv_;
    std::vector<uint8_t> buffer_;
    JobSpool spool_;
    int fd_ = -1;
    pid_t pid_ = -1;
    bool in_job_ = false;     // bytes of a job have come
    bool failed_ = false;     // the job waits for a retry
    bool reported_ = false;   // the failure has been shown once
    bool job_ended_ = false;  // the program has ended the failed job
};

// A host printer device. Its status lines come from the parallel-port driver
// when it has them (the BIOS gives the status register with the acknowledge and
// error bits turned the right way up); other devices read as ready.
class DevicePrinter final : public PrinterBackend {
public:
    explicit DevicePrinter(std::string path) : path_(std::move(path)) {}
    ~DevicePrinter() override {
        flush();
        if (fd_ >= 0) ::close(fd_);
    }
    DevicePrinter(const DevicePrinter&) = delete;
    DevicePrinter& operator=(const DevicePrinter&) = delete;

    bool write(uint8_t byte) override {
        if (fd_ < 0 && !open()) return false;
        buffer_.push_back(byte);
        if (buffer_.size() >= host_buffer_bytes) flush();
        return fd_ >= 0;
    }
    uint8_t status() override {
        flush();
        if (fd_ < 0 && !open()) return unreachable;
        int lines = 0;
        if (::ioctl(fd_, LPGETSTATUS, &lines) == 0)
            return static_cast<uint8_t>(((lines & 0xF8) ^ 0x48) & 0xF8);
        return ready;
    }
    void end_of_job() override { flush(); }

private:
    bool open() {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        return fd_ >= 0;
    }
    void flush() {
        if (buffer_.empty()) return;
        if (fd_ >= 0 && !write_all(fd_, buffer_.data(), buffer_.size(), false)) {
            ::close(fd_);
            fd_ = -1;  // reopened at the next status read
        }
        buffer_.clear();
    }

    std::string path_;
    std::vector<uint8_t> buffer_;
    int fd_ = -1;
};

const char* const allowed_forms = "none, file:PATH, pipe:COMMAND, device:PATH";

}  // namespace

bool valid_printer_backend(const std::string& setting, std::string& error) {
    std::string rest;
    if (setting == "none" || starts_with(setting, "file:", rest) || starts_with(setting, "device:", rest))
        return true;
    if (starts_with(setting, "pipe:", rest) && !split_words(rest).empty()) return true;
    error = "\"" + setting + "\" is not a printer port back-end; allowed: " + allowed_forms;
    return false;
}

std::unique_ptr<PrinterBackend> make_printer_backend(const std::string& setting, std::string& error) {
    if (!valid_printer_backend(setting, error)) return nullptr;
    std::string rest;
    if (starts_with(setting, "file:", rest)) return std::make_unique<FilePrinter>(rest);
    if (starts_with(setting, "pipe:", rest)) return std::make_unique<PipePrinter>(split_words(rest));
    if (starts_with(setting, "device:", rest)) return std::make_unique<DevicePrinter>(rest);
    return std::make_unique<NoPrinter>();
}

PrinterPort::PrinterPort(std::unique_ptr<PrinterBackend> backend) : backend_(std::move(backend)) {
    if (!backend_) backend_ = std::make_unique<NoPrinter>();
}

uint8_t PrinterPort::print_char(uint8_t ch) {
    if (!backend_->write(ch)) return static_cast<uint8_t>(backend_->status() | PrinterStatus::timeout);
    // A real port answers at once; the host's status is read when the program asks.
    return ready;
}

uint8_t PrinterPort::init() { return backend_->status(); }

uint8_t PrinterPort::status() { return backend_->status(); }

void PrinterPort::end_of_job() { backend_->end_of_job(); }

void PrinterPort::cancel_job() { backend_->cancel_job(); }

}  // namespace pc
