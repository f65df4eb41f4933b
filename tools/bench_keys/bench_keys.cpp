// How long a key typed into hxcard waits for the screen, while the autosave
// runs: hxcard starts on a terminal of its own (a pseudo-terminal, the term
// front-end) over a link to the cards of CARD_DIR, with the autosave every
// minute, and a key goes into the name field every 20 ms (a letter, then
// Backspace, in turn) for SECONDS seconds (default 75, so that one autosave
// falls in). Each key's time is from its write to the first byte of the
// picture that follows. Prints the keys, the median, the 99th percentile and
// the worst, the autosaves seen ("Autosaving DataBase..." on the screen) and
// the worst key from one second before an autosave to five seconds after.
//   bench_keys PROGRAM CARD_DIR [SECONDS]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "settings/settings_record.h"

namespace {

namespace fs = std::filesystem;

double now_seconds() { return static_cast<double>(pc::monotonic_ns()) * 1e-9; }

// Reads what the program wrote until nothing more comes for `quiet` seconds
// (or `most` seconds have passed); true when anything came.
bool drain(int fd, double quiet, double most, std::string& seen) {
    const double start = now_seconds();
    double last = start;
    bool any = false;
    char chunk[65536];
    while (now_seconds() - last < quiet && now_seconds() - start < most) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5) <= 0) continue;
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        seen.append(chunk, static_cast<size_t>(n));
        last = now_seconds();
        any = true;
    }
    return any;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_keys PROGRAM CARD_DIR [SECONDS]\n");
        return 2;
    }
    const std::string program = fs::absolute(argv[1]).string();
    const fs::path cards = fs::absolute(argv[2]) / "HXCARD.DBS";
    const double seconds = argc > 3 ? std::atof(argv[3]) : 75;

    char pattern[] = "/tmp/hxcard-keys-XXXXXX";
    const fs::path dir = mkdtemp(pattern);
    std::error_code error;
    fs::create_hard_link(cards, dir / "HXCARD.DBS", error);
    if (error) fs::copy_file(cards, dir / "HXCARD.DBS");
    // Letters as they are, the autosave every minute, no screen saver.
    hx::SettingsRecord settings = hx::builtin_settings;
    settings.input_method = 0;
    settings.hook_interval_minutes = 1;
    settings.screen_saver_minutes = 0;
    {
        std::ofstream out(dir / "HXSDK.CFG", std::ios::binary);
        const auto& header = hx::settings_file_header();
        out.write(reinterpret_cast<const char*>(header.data()),
                  static_cast<std::streamsize>(header.size()));
        out.write(reinterpret_cast<const char*>(hx::record_bytes(settings)),
                  hx::settings_record_size);
    }

    winsize size{};
    size.ws_row = 35;
    size.ws_col = 100;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        std::perror("forkpty");
        return 1;
    }
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) _exit(127);
        setenv("HXPC_FRONTEND", "term", 1);
        setenv("HXNET", dir.c_str(), 1);
        setenv("TERM", "xterm-256color", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    std::string seen;
    // The load and the first picture: the last button drawn.
    const double started = now_seconds();
    const std::string last_button = reinterpret_cast<const char*>(u8"打印标签");
    while (seen.find(last_button) == std::string::npos && now_seconds() - started < 120)
        drain(master, 0.05, 1, seen);
    drain(master, 0.3, 2, seen);
    std::printf("first picture after %.2f s\n", now_seconds() - started);

    std::vector<double> waits, at;
    std::vector<double> autosaves;
    const double begin = now_seconds();
    for (int k = 0; now_seconds() - begin < seconds; ++k) {
        const double sent = now_seconds();
        const char key = k % 2 == 0 ? 'a' : '\x7f';
        if (::write(master, &key, 1) != 1) break;
        std::string out;
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) {
            std::fprintf(stderr, "no picture 10 s after a key\n");
            break;
        }
        waits.push_back(now_seconds() - sent);
        at.push_back(sent - begin);
        drain(master, 0.002, 0.5, out);
        if (out.find("Autosaving") != std::string::npos) autosaves.push_back(sent - begin);
        const double next = sent + 0.020;
        while (now_seconds() < next) usleep(1000);
    }
    // ESC twice leaves without saving.
    [[maybe_unused]] const ssize_t left = ::write(master, "\x1b", 1);
    usleep(200000);
    [[maybe_unused]] const ssize_t again = ::write(master, "\x1b", 1);
    std::string rest;
    drain(master, 0.5, 20, rest);
    int status = 0;
    for (int i = 0; i < 200 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(50000);
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    fs::remove_all(dir);

    double near = 0;
    for (size_t i = 0; i < waits.size(); ++i)
        for (const double a : autosaves)
            if (at[i] >= a - 1 && at[i] <= a + 5) near = std::max(near, waits[i]);
    std::printf("keys: %zu, median %.2f ms, p99 %.2f ms, worst %.1f ms\n", waits.size(),
                percentile(waits, 0.5) * 1e3, percentile(waits, 0.99) * 1e3,
                percentile(waits, 1.0) * 1e3);
    std::printf("autosaves seen: %zu", autosaves.size());
    for (const double a : autosaves) std::printf(" (at %.1f s)", a);
    std::printf("; worst key from 1 s before to 5 s after one: %.1f ms\n", near * 1e3);
    return autosaves.empty() ? 1 : 0;
}
