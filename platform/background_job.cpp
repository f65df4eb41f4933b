#include "platform/background_job.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

namespace pc {
namespace {

// The copy's message: early notes first, each the byte 2, its length (4
// bytes) and its bytes; then one byte, 1 when the work succeeded; the number
// of injected faults (4 bytes) and each one's count and failures to come (4
// bytes each); then the work's report.
constexpr char early_mark = '\2';
// The copy's end of the pipe, in the copy only.
int copy_report_fd = -1;

void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
}
bool get_u32(const std::string& in, size_t& at, uint32_t& v) {
    if (at > in.size() || in.size() - at < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(in[at + static_cast<size_t>(i)]))
             << (8 * i);
    at += 4;
    return true;
}

void write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// The copy's life: the work, its message, the end. It never returns into the
// program: nothing of the program's own ending (its screen, its files, the
// handlers at exit) runs in it.
[[noreturn]] void run_copy(Dos& dos, int report_fd, const std::function<bool(std::string&)>& work) {
    // A program that ended meanwhile reads no report; the work is done all the same.
    std::signal(SIGPIPE, SIG_IGN);
    // The program at the keyboard comes first.
    [[maybe_unused]] const int niced = ::setpriority(PRIO_PROCESS, 0, 10);
    dos.become_background_copy();
    copy_report_fd = report_fd;
    std::string report;
    bool succeeded = false;
    try {
        succeeded = work(report);
    } catch (...) {
        succeeded = false;
    }
    std::string message(1, succeeded ? '\1' : '\0');
    const std::vector<FaultProgress> faults = dos.fault_progress();
    put_u32(message, static_cast<uint32_t>(faults.size()));
    for (const FaultProgress& f : faults) {
        put_u32(message, static_cast<uint32_t>(f.count));
        put_u32(message, static_cast<uint32_t>(f.remaining));
    }
    message += report;
    write_all(report_fd, message);
    ::_exit(0);
}

}  // namespace

BackgroundJob::~BackgroundJob() { wait(); }

void BackgroundJob::tell_early(const std::string& bytes) {
    if (copy_report_fd < 0) return;
    std::string frame(1, early_mark);
    put_u32(frame, static_cast<uint32_t>(bytes.size()));
    write_all(copy_report_fd, frame + bytes);
}

bool BackgroundJob::start(Dos& dos, const std::function<bool(std::string& report)>& work) {
    if (running()) return false;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        run_copy(dos, fds[1], work);
    }
    ::close(fds[1]);
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    dos_ = &dos;
    pid_ = pid;
    pipe_ = fds[0];
    received_.clear();
    return true;
}

std::optional<BackgroundJob::Outcome> BackgroundJob::poll() { return finish(false); }

std::optional<BackgroundJob::Outcome> BackgroundJob::wait() { return finish(true); }

std::optional<BackgroundJob::Outcome> BackgroundJob::finish(bool block) {
    if (!running()) return std::nullopt;
    // The report ends when the copy does: its end of the pipe closes.
    for (;;) {
        char chunk[4096];
        const ssize_t n = ::read(pipe_, chunk, sizeof chunk);
        if (n > 0) {
            received_.append(chunk, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) break;
        if (!block) return std::nullopt;
        pollfd p{pipe_, POLLIN, 0};
        ::poll(&p, 1, -1);
    }
    ::close(pipe_);
    pipe_ = -1;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;

    Outcome outcome;
    size_t at = 0;
    for (uint32_t size = 0; at < received_.size() && received_[at] == early_mark;) {
        ++at;
        if (!get_u32(received_, at, size) || received_.size() - at < size) return outcome;
        outcome.early = received_.substr(at, size);
        at += size;
    }
    const bool ended_well = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const size_t result_at = at++;
    uint32_t faults = 0;
    if (!ended_well || result_at >= received_.size() || !get_u32(received_, at, faults))
        return outcome;
    std::vector<FaultProgress> progress;
    for (uint32_t i = 0; i < faults; ++i) {
        uint32_t count = 0, remaining = 0;
        if (!get_u32(received_, at, count) || !get_u32(received_, at, remaining)) return outcome;
        progress.push_back({static_cast<int>(count), static_cast<int>(remaining)});
    }
    outcome.succeeded = received_[result_at] == '\1';
    outcome.report = received_.substr(at);
    if (outcome.succeeded) dos_->set_fault_progress(progress);
    return outcome;
}

}  // namespace pc
