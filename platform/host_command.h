// Host programs that the emulated devices start (a print command, lp, a dial
// command): always without a shell, from a list of words, so nothing in a
// setting or a card can change what runs or add a redirection.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pc {

// The words of a setting text split at blanks and tabs (quotes have no meaning).
std::vector<std::string> split_words(const std::string& text);

// Whether `program` names a file that can be run: a path, or a name found on
// PATH, as posix_spawnp would find it.
bool runnable(const std::string& program);

class HostCommand {
public:
    HostCommand() = default;
    // A command still running is left to run (a printer spooler finishing its
    // work); hang-ups stop it first.
    ~HostCommand();
    HostCommand(const HostCommand&) = delete;
    HostCommand& operator=(const HostCommand&) = delete;

    // Starts argv[0] (found on PATH) with the given standard input (-1: none,
    // /dev/null) in a process group of its own; its standard output is
    // discarded, its errors go to ours, or with `keep_errors` are kept (the
    // last few kilobytes) for errors().
    bool start(const std::vector<std::string>& argv, int stdin_fd = -1, bool keep_errors = false);
    // Whether it runs still; an ended command is reaped and its status kept.
    bool running();
    // Waits for the end up to `timeout_ms`; true when it has ended.
    bool wait(int timeout_ms);
    // Ended with exit status 0.
    bool succeeded() const { return ended_ && exited_ok_; }
    bool ended() const { return ended_; }
    // Ends it and everything it started (its process group, such as the
    // handler xdg-open hands a tel: URI to): SIGTERM, and SIGKILL after half
    // a second to what still runs.
    void stop();
    // How the last run went, in a few words: "cannot start (No such file or
    // directory)", "exit status 1", "ended by signal 15", "still running".
    std::string outcome() const;
    // The kept error output of the last run so far.
    const std::string& errors();

private:
    void read_errors(bool to_end);
    pid_t pid_ = -1;
    pid_t group_ = -1;  // the last run's process group, which may outlive it
    bool ended_ = false;
    bool exited_ok_ = false;
    int start_error_ = 0;
    int status_ = 0;  // as waitpid gives it
    int errors_fd_ = -1;
    std::string errors_;
};

}  // namespace pc
