/*
 * Runs one host program at a time and keeps track of how it ended. start() spawns it and notes its
 * process and its group; from then on running() is where an ordinary end is noticed, the process
 * reaped and its status stored. wait() and stop() go through running(), while ended(), succeeded()
 * and outcome() only report what it last found, so poll before asking them. The group number is
 * kept after the process is reaped, which lets stop() reach helpers that outlive the command.
 */
#include "platform/host_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace pc {

std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has no specified content, so it is emptied before the next word.
            // Blanks in a row add no empty words: "lp  -d x" gives three.
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

bool runnable(const std::string& program) {
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    // The search goes on with these usual directories when PATH is unset.
    const std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t from = 0;
    for (;;) {
        const size_t colon = dirs.find(':', from);
        std::string dir =
            dirs.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        // An empty PATH entry means the current directory: "/bin::/usr/bin" tries /bin, then ".",
        // then /usr/bin.
        if (dir.empty()) dir = ".";
        if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) return false;
        from = colon + 1;
    }
}

HostCommand::~HostCommand() {
    if (errors_fd_ >= 0) ::close(errors_fd_);
}

bool HostCommand::start(const std::vector<std::string>& argv, int stdin_fd, bool keep_errors) {
    // running() also reaps a command that has just ended, so the object can be used again without
    // a separate call.
    if (argv.empty() || running()) return false;
    if (errors_fd_ >= 0) ::close(errors_fd_);
    errors_fd_ = -1;
    errors_.clear();
    start_error_ = 0;
    status_ = 0;
    int err_pipe[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of the command; only the copy made on descriptor 2
    // below survives the exec. Without a pipe the command still starts, with its errors going to
    // ours.
    if (keep_errors && ::pipe2(err_pipe, O_CLOEXEC) != 0) keep_errors = false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The command's own messages ("request id is ...") stay off our screen.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (keep_errors) posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // A group of its own: stopping it reaches whatever it started, and a
    // Ctrl-C at the terminal is the program's, not the command's.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    // posix_spawnp wants writable char pointers, so they point into this copy, which must neither
    // change nor go away before the call.
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (std::string& a : words) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    const int r = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Our copy of the write end has to go, or the read end would never report the end. The read
    // end is made non-blocking because running() reads it on every poll.
    if (keep_errors) {
        ::close(err_pipe[1]);
        if (r == 0) {
            errors_fd_ = err_pipe[0];
            ::fcntl(errors_fd_, F_SETFL, ::fcntl(errors_fd_, F_GETFL) | O_NONBLOCK);
        } else {
            ::close(err_pipe[0]);
        }
    }
    ended_ = exited_ok_ = false;
    if (r != 0) {
        // posix_spawnp returns the error number itself. A failed start counts as ended but not
        // succeeded, and outcome() explains it.
        start_error_ = r;
        ended_ = true;
        group_ = -1;
        return false;
    }
    pid_ = pid;
    // Group 0 in the attributes made the command the leader of a new group, so its pid is also the
    // group's number.
    group_ = pid;
    return true;
}

void HostCommand::read_errors(bool to_end) {
    // Enough of the end of what a command says to tell why it failed.
    constexpr size_t kept = 4096;
    while (errors_fd_ >= 0) {
        char chunk[1024];
        const ssize_t n = ::read(errors_fd_, chunk, sizeof chunk);
        if (n > 0) {
            errors_.append(chunk, static_cast<size_t>(n));
            // Only the tail stays: 4000 bytes held and 1024 read make 5024, so the oldest 928 go.
            if (errors_.size() > kept) errors_.erase(0, errors_.size() - kept);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The end (every writer has closed it), or nothing more for now.
        if (n == 0 || (to_end && errno != EAGAIN)) {
            ::close(errors_fd_);
            errors_fd_ = -1;
        }
        return;
    }
}

const std::string& HostCommand::errors() {
    read_errors(false);
    return errors_;
}

bool HostCommand::running() {
    if (pid_ <= 0) return false;
    // Emptying the pipe on each poll keeps a talkative command from blocking on a full one.
    read_errors(false);
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    ended_ = true;
    status_ = status;
    // A failed waitpid also counts as the end, but never as success, since r must be the pid.
    exited_ok_ = r == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    pid_ = -1;
    // Picks up what was written between the first read and the exit.
    read_errors(false);
    return false;
}

bool HostCommand::wait(int timeout_ms) {
    for (int waited = 0; running(); waited += 10) {
        // Time is counted in 10 ms sleeps, so a timeout of 25 gives up after the third; 0 polls
        // once without sleeping.
        if (waited >= timeout_ms) return false;
        timespec t{0, 10000000L};
        nanosleep(&t, nullptr);
    }
    return true;
}

void HostCommand::stop() {
    const bool was_running = running();
    // What the command started may run on after it: the whole group is asked.
    const bool group_alive = group_ > 0 && ::kill(-group_, 0) == 0;
    if (!was_running && !group_alive) return;
    // Asked first, so a dialler can end its call; made to after half a second.
    if (group_alive) ::kill(-group_, SIGTERM);
    else ::kill(pid_, SIGTERM);
    bool gone = wait(500);
    // With the command itself reaped, its helpers get up to another half second. Signal 0 sends
    // nothing and only tests whether the group still exists.
    for (int waited = 0; gone && group_ > 0 && ::kill(-group_, 0) == 0 && waited < 500;
         waited += 10) {
        timespec t{0, 10000000L};
        nanosleep(&t, nullptr);
    }
    if (group_ > 0 && ::kill(-group_, 0) == 0) ::kill(-group_, SIGKILL);
    if (!gone && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        // This wait may block, since SIGKILL cannot be caught or ignored, and it leaves no zombie.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        status_ = status;
        pid_ = -1;
    }
    group_ = -1;
    // A stopped command never counts as succeeded, even if it answered SIGTERM with exit status 0.
    if (was_running) {
        ended_ = true;
        exited_ok_ = false;
    }
}

std::string HostCommand::outcome() const {
    // Tested first: after a failed start status_ is still 0 and would read as "exit status 0".
    if (start_error_ != 0) return std::string("cannot start (") + std::strerror(start_error_) + ")";
    if (pid_ > 0) return "still running";
    if (!ended_) return "not run";
    if (WIFEXITED(status_)) return "exit status " + std::to_string(WEXITSTATUS(status_));
    if (WIFSIGNALED(status_)) return "ended by signal " + std::to_string(WTERMSIG(status_));
    return "ended";
}

}  // namespace pc
