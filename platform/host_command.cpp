/*
 * Runs one external command at a time without blocking the caller, and finds out whether it ended
 * well. Starting spawns the child with its standard input and output redirected; after that, the
 * state is learnt by polling. That poll also collects the child's exit status, and both waiting
 * and stopping are built on it. Two helpers split a command line into words and check that a
 * program can be found.
 */
#include "platform/host_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

extern char** environ;

namespace pc {

// Runs of blanks separate words and produce no empty ones; quotes have no special meaning, so "a
// 'b c'" gives three words.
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

bool runnable(const std::string& program) {
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    const std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t from = 0;
    for (;;) {
        const size_t colon = dirs.find(':', from);
        std::string dir = dirs.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        // An empty PATH entry means the current directory, so "/bin::/opt" checks /bin, "." and
        // /opt.
        if (dir.empty()) dir = ".";
        if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) return false;
        from = colon + 1;
    }
}

// Refuses an empty command, or a second one while the first still runs. A negative stdin_fd gives
// the child empty input; otherwise the caller keeps its descriptor and closes it itself.
bool HostCommand::start(const std::vector<std::string>& argv, int stdin_fd) {
    if (argv.empty() || running()) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The command's own messages ("request id is ...") stay off our screen.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The argument array needs writable pointers, so it points into this copy, which must stay
    // unchanged until the spawn returns.
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (std::string& a : words) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    const int r = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) return false;
    pid_ = pid;
    ended_ = exited_ok_ = false;
    return true;
}

bool HostCommand::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    ended_ = true;
    exited_ok_ = r == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The status can be collected only once and the system may reuse the id, so it is forgotten
    // here.
    pid_ = -1;
    return false;
}

// Time is counted in sleeps of 10 ms: a timeout of 25 allows three, and 0 checks just once. True
// also when nothing was started.
bool HostCommand::wait(int timeout_ms) {
    for (int waited = 0; running(); waited += 10) {
        if (waited >= timeout_ms) return false;
        timespec t{0, 10000000L};
        nanosleep(&t, nullptr);
    }
    return true;
}

void HostCommand::stop() {
    // A command that has already ended keeps its own result; one stopped below counts as failed,
    // even if it exits with 0.
    if (!running()) return;
    // Asked first, so a dialler can end its call; made to after half a second.
    ::kill(pid_, SIGTERM);
    if (!wait(500)) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    ended_ = true;
    exited_ok_ = false;
}

}  // namespace pc
