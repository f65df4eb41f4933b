// Running a program without a shell: its output to the console, its end
// waited for, and it ended when the program is asked to end.
#include "platform/dos.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace pc {

// --- running a program ----------------------------------------------------------------

Dos::ProgramEnd Dos::run_program(
    const std::string& program, const std::vector<std::string>& args,
    const std::function<void(const char* bytes, size_t count)>& output) {
    // A waiting break is handled before the program starts.
    check_break();
    ProgramEnd end;
    // A bare name stays as given, so that posix_spawnp can look for it along PATH; a name with a
    // separator is resolved as a DOS path.
    std::string path =
        program.find('/') == std::string::npos && program.find('\\') == std::string::npos
            ? program
            : resolve(program);
    int pipe_fd[2];
    // Close-on-exec keeps the pipe's own descriptors out of the program. The copies made as 1 and
    // 2 do not carry the flag and stay open.
    if (::pipe2(pipe_fd, O_CLOEXEC) != 0) return end;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Input reads as empty, so the program cannot take keys from the console.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], 2);
    std::vector<std::string> argv_text;
    argv_text.push_back(path);
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into argv_text, so they are taken only once it has stopped growing.
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = path.find('/') == std::string::npos
                 ? ::posix_spawnp(&pid, path.c_str(), &actions, nullptr, argv.data(), environ)
                 : ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    // The write end closed next must not stay open here, or the read below would never see the end
    // of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fd[1]);
    // The spawn calls return the error number itself. There is no child to wait for in this case.
    if (rc != 0) {
        ::close(pipe_fd[0]);
        return end;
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
            end.how = ProgramEnd::How::ended_here;
            return end;
        }
        pollfd pf{pipe_fd[0], POLLIN, 0};
        // A timeout after 100 ms or an interrupted wait goes back to the check for a request to
        // end.
        if (::poll(&pf, 1, 100) <= 0) continue;
        ssize_t n = ::read(pipe_fd[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // Zero means that the last holder of the write end has closed it, which can be a child of
        // the program.
        if (n <= 0) break;
        // Pieces of up to 4096 bytes, cut anywhere and without a closing zero.
        if (output) output(buf, static_cast<size_t>(n));
    }
    ::close(pipe_fd[0]);
    int status = 0;
    // Only an interrupted wait is repeated; any other error means the exit status cannot be had.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            end.how = ProgramEnd::How::lost;
            return end;
        }
    }
    if (WIFEXITED(status)) {
        end.how = ProgramEnd::How::exited;
        end.number = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.how = ProgramEnd::How::signalled;
        end.number = WTERMSIG(status);
    }
    return end;
}

int Dos::exec(const std::string& program, const std::vector<std::string>& args,
              const std::function<void(const char* bytes, size_t count)>& output) {
    const ProgramEnd end = run_program(program, args, output);
    // An exit status is 0 to 255, so -1 cannot be mistaken for one.
    return end.how == ProgramEnd::How::exited ? end.number : -1;
}

}  // namespace pc
