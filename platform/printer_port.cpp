#include "platform/printer_port.h"

#include "platform/host_command.h"
#include "platform/job_spool.h"
#include "platform/open_failure.h"
#include "platform/printer_render.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pc {
namespace {

// What a port shows when the printer behind it cannot be reached (a device
// that does not open, a command that does not start or died): paper out and
// an I/O error, the lines of a printer that is switched off.
constexpr uint8_t unreachable =
    PrinterStatus::paper_out | PrinterStatus::io_error | PrinterStatus::selected;
constexpr uint8_t ready = PrinterStatus::not_busy | PrinterStatus::selected;
// Bytes gathered before they are written to the host.
constexpr size_t host_buffer_bytes = 64 * 1024;

bool starts_with(const std::string& s, const char* prefix, std::string& rest) {
    const std::string p(prefix);
    if (s.size() <= p.size() || s.compare(0, p.size(), p) != 0) return false;
    rest = s.substr(p.size());
    return true;
}

// A port with no printer attached: busy, paper out and selected read back as a
// real port's floating lines give them, and every byte times out.
class NoPrinter final : public PrinterBackend {
public:
    bool write(uint8_t) override { return false; }
    uint8_t status() override { return PrinterStatus::paper_out | PrinterStatus::selected; }
};

// The trouble of a port whose file or device did not open, said on standard
// error when it is not the one said last (a Retry that fails the same way
// adds nothing there; the question still says it).
PrinterTrouble opening_trouble(const char* port, const OpenFailure& failure, OpenFailure& said) {
    if (!same_failure(failure, said))
        std::fprintf(stderr, "%s printer: %s\n", port, open_failure_words(failure).c_str());
    said = failure;
    if (!failure.folder.empty()) return {PrinterTrouble::Kind::no_folder, failure.folder, 0};
    return {PrinterTrouble::Kind::not_opened, failure.path, failure.error};
}

// Bytes are appended to a file (opened at the first byte of a job), written out
// at every status read and closed at the end of each job. A file that does not open keeps the
// bytes the program sends until a status read (the user's Retry) opens it;
// they go into it first. A file that failed a write stays failed until the
// program gives the job up.
class FilePrinter final : public PrinterBackend {
public:
    explicit FilePrinter(std::string path) : path_(std::move(path)) {}
    ~FilePrinter() override {
        if (file_ != nullptr) std::fclose(file_);
    }
    FilePrinter(const FilePrinter&) = delete;
    FilePrinter& operator=(const FilePrinter&) = delete;
    bool write(uint8_t byte) override {
        // After a failed write the rest of the job is not written: an Abort's
        // close must not put its tail into the file after a gap.
        if (write_failed_) return false;
        if (file_ == nullptr && !open_failed_) open();
        if (file_ == nullptr) {
            if (open_failed_ && held_.size() < held_bytes) held_.push_back(byte);
            return false;
        }
        if (std::fputc(byte, file_) == EOF) write_failure();
        return !write_failed_;
    }
    uint8_t status() override {
        if (open_failed_ && open()) {
            if (!held_.empty() && std::fwrite(held_.data(), 1, held_.size(), file_) != held_.size())
                write_failure();
            held_.clear();
        }
        if (file_ != nullptr && !write_failed_ && std::fflush(file_) != 0) write_failure();
        if (open_failed_ || write_failed_) return PrinterStatus::io_error | PrinterStatus::selected;
        return ready;
    }
    // The file is closed at each job's end, so that the next job opens it
    // anew: a file removed or moved away between jobs is made again instead
    // of the job going, unseen, into the file that is gone.
    void end_of_job() override {
        if (file_ == nullptr || write_failed_) return;
        const int closed = std::fclose(file_);
        file_ = nullptr;
        if (closed != 0) write_failure();
    }
    // What was kept or failed is dropped: the next job opens the file anew.
    void cancel_job() override {
        held_.clear();
        if (write_failed_ && file_ != nullptr) {
            std::fclose(file_);
            file_ = nullptr;
        }
        open_failed_ = write_failed_ = false;
        trouble_ = {};
        said_ = {};
    }
    PrinterTrouble trouble() override { return trouble_; }

private:
    // Bytes kept while the file does not open (the runtime reads the status
    // before every line, so this is far more than it sends meanwhile).
    static constexpr size_t held_bytes = 1024 * 1024;

    bool open() {
        file_ = std::fopen(path_.c_str(), "ab");
        open_failed_ = file_ == nullptr;
        if (open_failed_) {
            trouble_ = opening_trouble("file", open_failure(path_, errno, true), said_);
            return false;
        }
        trouble_ = {};
        said_ = {};
        return true;
    }
    void write_failure() {
        const int error = errno;
        if (!write_failed_)
            std::fprintf(stderr, "file printer: cannot write %s: %s\n", path_.c_str(),
                         std::strerror(error));
        write_failed_ = true;
        trouble_ = {PrinterTrouble::Kind::write_failed, path_, error};
    }

    std::string path_;
    std::FILE* file_ = nullptr;
    std::vector<uint8_t> held_;
    bool open_failed_ = false;
    bool write_failed_ = false;
    PrinterTrouble trouble_;
    OpenFailure said_;
};

// Bytes go to the standard input of a command, started at the first byte of a
// job, which sees the end of its input when the job ends. A command that cannot
// start, ends before the job does or ends with an error has failed the job: the
// port reports it once (paper out and I/O error), and the next status read
// (the user's Retry) gives the whole job, as far as it has come, to a new run.
// A job the program gives up is dropped. A command that is still at work a
// moment after the end of its job (a spooler that does not answer) is left
// to finish while the program goes on: the job is not done until it ends,
// and when it fails then, the next status read reports it and Retry gives
// the job to a new run.
class PipePrinter final : public PrinterBackend {
public:
    explicit PipePrinter(std::vector<std::string> argv) : argv_(std::move(argv)) {}
    ~PipePrinter() override {
        end_of_job();
        finish_jobs(0);
    }
    PipePrinter(const PipePrinter&) = delete;
    PipePrinter& operator=(const PipePrinter&) = delete;

    bool write(uint8_t byte) override {
        spool_->add(&byte, 1);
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
        check_finishing();
        if (fd_ >= 0 && child_ended()) fail();
        if (failed_) {
            if (!reported_) {
                reported_ = true;
                return unreachable;
            }
            return retry() ? ready : unreachable;
        }
        if (late_failed_) {
            if (!late_reported_) {
                late_reported_ = true;
                return unreachable;
            }
            // Retry: the job to a new run, which finishes as the first did.
            if (!rerun(std::move(late_failed_))) return unreachable;
            trouble_ = {};
            return ready;
        }
        if (fd_ < 0 && !runnable(argv_[0])) {
            trouble_ = {PrinterTrouble::Kind::command_failed, argv_[0] + ": cannot start"};
            return unreachable;
        }
        trouble_ = {};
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
        late_failed_.reset();
    }
    uint8_t refused_status() override { return unreachable; }
    PrinterTrouble trouble() override { return trouble_; }
    PrinterJobs jobs() override {
        check_finishing();
        PrinterJobs j;
        j.phase = finishing_.empty() ? PrinterJobs::Phase::idle : PrinterJobs::Phase::sending;
        j.failed = failed_ || late_failed_ != nullptr;
        j.delivered = delivered_;
        return j;
    }
    void stop_jobs() override {
        for (Finishing& f : finishing_) f.run->stop();
        finishing_.clear();
    }
    void finish_jobs(int wait_ms) override {
        for (int waited = 0; !finishing_.empty() && waited < wait_ms; waited += 10) {
            check_finishing();
            ::usleep(10000);
        }
        check_finishing();
        if (!finishing_.empty())
            std::fprintf(stderr,
                         "printer command \"%s\" has not finished with the job; it goes on alone\n",
                         argv_[0].c_str());
        if (late_failed_)
            std::fprintf(stderr, "printer command \"%s\": the last job was not printed\n",
                         argv_[0].c_str());
    }

private:
    // How long the end of a job waits for the command to end (a command that
    // only hands the job on is done by then).
    static constexpr int finish_wait_ms = 2000;
    static constexpr long long kept_bytes =
        256LL * 1024 * 1024;  // larger jobs are not kept for a retry

    // A run whose job has ended and which is still at work.
    struct Finishing {
        std::unique_ptr<HostCommand> run;
        std::unique_ptr<JobSpool> job;
    };

    bool start() {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
        const bool started = command_->start(argv_, sv[1]);
        ::close(sv[1]);
        if (!started) {
            ::close(sv[0]);
            return false;
        }
        ::shutdown(sv[0], SHUT_RD);
        fd_ = sv[0];
        return true;
    }
    // A new run for a failed job: the job so far, and its end when the program
    // has ended it. True when the job is in good hands again.
    bool retry() {
        if (!start()) return false;
        if (spool_->whole() && !spool_->replay(fd_)) {
            stop();
            return false;
        }
        failed_ = false;
        reported_ = false;
        trouble_ = {};
        if (!job_ended_) return true;
        const bool ok = finish_run();
        if (ok) reset_job();
        else fail();
        return ok;
    }
    // A job that failed after its end, given whole to a new run.
    bool rerun(std::unique_ptr<JobSpool> job) {
        auto run = std::make_unique<HostCommand>();
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
            late_failed_ = std::move(job);
            return false;
        }
        const bool started = run->start(argv_, sv[1]);
        ::close(sv[1]);
        const bool sent = started && job->replay(sv[0]);
        ::close(sv[0]);
        if (!sent) {
            run->stop();
            late_failed_ = std::move(job);
            late_reported_ = true;
            return false;
        }
        finishing_.push_back({std::move(run), std::move(job)});
        return true;
    }
    // Ends the command's input and waits a moment for it: true when it took
    // the whole job (it was still running when its input ended) and ended
    // without an error, or is still at work on it (then it finishes while
    // the program goes on, and its end is seen to later).
    bool finish_run() {
        if (fd_ < 0) return true;
        const bool ended_early = !command_->running();
        ::close(fd_);
        fd_ = -1;
        if (ended_early) return false;
        if (command_->wait(finish_wait_ms)) {
            if (command_->succeeded()) ++delivered_;
            return command_->succeeded();
        }
        finishing_.push_back({std::move(command_), std::move(spool_)});
        command_ = std::make_unique<HostCommand>();
        spool_ = std::make_unique<JobSpool>(kept_bytes);
        return true;
    }
    // The runs at work on ended jobs: the end of each, a failure kept for
    // the next status read.
    void check_finishing() {
        for (auto it = finishing_.begin(); it != finishing_.end();) {
            if (it->run->running()) {
                ++it;
                continue;
            }
            if (it->run->succeeded()) {
                ++delivered_;
            } else if (!late_failed_) {
                std::fprintf(stderr, "printer command \"%s\" failed the job (%s)\n",
                             argv_[0].c_str(), it->run->outcome().c_str());
                trouble_ = {PrinterTrouble::Kind::command_failed,
                            argv_[0] + ": " + it->run->outcome()};
                late_failed_ = std::move(it->job);
                late_reported_ = false;
            }
            it = finishing_.erase(it);
        }
    }
    bool child_ended() { return !command_->running(); }
    void flush() {
        if (buffer_.empty()) return;
        if (fd_ >= 0 && !write_all(fd_, buffer_.data(), buffer_.size(), true)) fail();
        buffer_.clear();
    }
    // The run is over: its input closed, the command stopped if it still runs.
    void stop() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        command_->stop();
    }
    void fail() {
        // A run still going has stopped reading its job; one that ended says
        // how (one whose input closed as it ended is given a moment to end).
        const bool was_running = command_->running() && !command_->wait(200);
        stop();
        buffer_.clear();
        failed_ = true;
        reported_ = false;
        trouble_ = {
            PrinterTrouble::Kind::command_failed,
            argv_[0] + ": " +
                (was_running ? std::string("stopped reading the job") : command_->outcome())};
    }
    void reset_job() {
        buffer_.clear();
        spool_->clear();
        in_job_ = failed_ = reported_ = job_ended_ = false;
    }

    std::vector<std::string> argv_;
    std::vector<uint8_t> buffer_;
    std::unique_ptr<JobSpool> spool_ = std::make_unique<JobSpool>(kept_bytes);
    std::unique_ptr<HostCommand> command_ = std::make_unique<HostCommand>();
    std::vector<Finishing> finishing_;
    std::unique_ptr<JobSpool> late_failed_;  // a finished job whose run failed
    bool late_reported_ = false;
    PrinterTrouble trouble_;
    uint32_t delivered_ = 0;
    int fd_ = -1;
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
    PrinterTrouble trouble() override { return trouble_; }

private:
    bool open() {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            trouble_ = opening_trouble("device", open_failure(path_, errno, false), said_);
            return false;
        }
        trouble_ = {};
        said_ = {};
        return true;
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
    PrinterTrouble trouble_;
    OpenFailure said_;
};

const char* const allowed_forms =
    "none, file:PATH, pipe:COMMAND, device:PATH, pdf:DIR, cups, cups:PRINTER";

}  // namespace

bool valid_printer_backend(const std::string& setting, std::string& error) {
    std::string rest;
    if (setting == "none" || setting == "cups" || starts_with(setting, "file:", rest) ||
        starts_with(setting, "device:", rest) || starts_with(setting, "pdf:", rest))
        return true;
    if (starts_with(setting, "cups:", rest) && valid_cups_printer(rest)) return true;
    if (starts_with(setting, "pipe:", rest) && !split_words(rest).empty()) return true;
    error = "\"" + setting + "\" is not a printer port back-end; allowed: " + allowed_forms;
    return false;
}

std::unique_ptr<PrinterBackend> make_printer_backend(const std::string& setting,
                                                     std::string& error) {
    if (!valid_printer_backend(setting, error)) return nullptr;
    std::string rest;
    if (starts_with(setting, "file:", rest)) return std::make_unique<FilePrinter>(rest);
    if (starts_with(setting, "pipe:", rest))
        return std::make_unique<PipePrinter>(split_words(rest));
    if (starts_with(setting, "device:", rest)) return std::make_unique<DevicePrinter>(rest);
    if (starts_with(setting, "pdf:", rest)) return make_pdf_printer(rest);
    if (setting == "cups") return make_cups_printer("");
    if (starts_with(setting, "cups:", rest)) return make_cups_printer(rest);
    return std::make_unique<NoPrinter>();
}

PrinterPort::PrinterPort(std::unique_ptr<PrinterBackend> backend) : backend_(std::move(backend)) {
    if (!backend_) backend_ = std::make_unique<NoPrinter>();
}

uint8_t PrinterPort::print_char(uint8_t ch) {
    if (!backend_->write(ch))
        return static_cast<uint8_t>(backend_->refused_status() | PrinterStatus::timeout);
    // A real port answers at once; the host's status is read when the program asks.
    return ready;
}

uint8_t PrinterPort::init() { return backend_->status(); }

uint8_t PrinterPort::status() { return backend_->status(); }

void PrinterPort::end_of_job() { backend_->end_of_job(); }

void PrinterPort::cancel_job() { backend_->cancel_job(); }

void PrinterPort::idle(uint32_t ticks) { backend_->idle(ticks); }

void PrinterPort::describe(const PrinterModel& model) { backend_->describe(model); }

}  // namespace pc
