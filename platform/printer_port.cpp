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
#include <cstdio>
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

// Bytes go to the standard input of a command, which is started at the first
// status read or byte of a job and sees the end of its input when the job ends.
class PipePrinter final : public PrinterBackend {
public:
    explicit PipePrinter(std::vector<std::string> argv) : argv_(std::move(argv)) {}
    ~PipePrinter() override { end_of_job(); }
    PipePrinter(const PipePrinter&) = delete;
    PipePrinter& operator=(const PipePrinter&) = delete;

    bool write(uint8_t byte) override {
        if (fd_ < 0 && !start()) return false;
        buffer_.push_back(byte);
        if (buffer_.size() >= host_buffer_bytes) flush();
        return fd_ >= 0;
    }
    uint8_t status() override {
        flush();
        if (fd_ >= 0 && child_ended()) lost();
        if (lost_) {
            // Reported once; the next read (the user's Retry) starts it again.
            lost_ = false;
            return unreachable;
        }
        if (fd_ < 0 && !start()) return unreachable;
        return ready;
    }
    void end_of_job() override {
        flush();
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        if (pid_ > 0) {
            // The command is given time to finish its work; one that does not
            // end is left running rather than holding the program.
            int status = 0;
            for (int waited = 0; waited < 30000; waited += 10) {
                const pid_t r = ::waitpid(pid_, &status, WNOHANG);
                if (r == pid_ || r < 0) {
                    if (r == pid_ && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
                        std::fprintf(stderr, "printer command \"%s\" ended with an error\n",
                                     argv_[0].c_str());
                    break;
                }
                sleep_ms(10);
            }
            pid_ = -1;
        }
        buffer_.clear();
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
        if (fd_ >= 0 && !write_all(fd_, buffer_.data(), buffer_.size(), true)) lost();
        buffer_.clear();
    }
    void lost() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
        lost_ = true;
    }

    std::vector<std::string> argv_;
    std::vector<uint8_t> buffer_;
    int fd_ = -1;
    pid_t pid_ = -1;
    bool lost_ = false;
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

}  // namespace pc
