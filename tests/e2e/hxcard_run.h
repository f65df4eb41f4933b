// Runs the built hxcard in the headless front-end, in a directory of its own,
// with a script, a settings file and optional cards, and gives back what a
// user would look at: the exit code, the files and the screen text of the
// snapshots the script took.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "settings/settings_record.h"

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

inline std::string u8s(const char8_t* text) { return reinterpret_cast<const char*>(text); }

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A settings file: the header, then the built-in record with changes.
inline std::string settings_file(const hx::SettingsRecord& record) {
    const auto& header = hx::settings_file_header();
    std::string bytes(header.begin(), header.end());
    const uint8_t* raw = hx::record_bytes(record);
    bytes.append(reinterpret_cast<const char*>(raw), hx::settings_record_size);
    return bytes;
}

// The record the tests start from: plain ASCII input, so that typed letters go
// into the fields as they are.
inline hx::SettingsRecord test_settings() {
    hx::SettingsRecord r = hx::builtin_settings;
    r.input_method = 0;
    return r;
}

// A database line of eleven values (the rest empty).
inline std::string dbs_line(std::vector<std::string> values) {
    values.resize(11);
    std::string line;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) line += ",";
        line += "\"" + values[i] + "\"";
    }
    return line + "\r\n";
}

struct Result {
    int code = -1;
    fs::path dir;
    std::string stderr_text;
    std::string stdout_text;
    std::string file(const std::string& name) const { return read_file(dir / name); }
    bool has(const std::string& name) const { return fs::exists(dir / name); }
    // Screen text of a snapshot the script took.
    std::string snapshot(const std::string& name) const { return read_file(dir / (name + ".txt")); }
    std::vector<std::string> snapshot_rows(const std::string& name) const {
        std::vector<std::string> rows;
        std::istringstream in(snapshot(name));
        for (std::string line; std::getline(in, line);) rows.push_back(line);
        return rows;
    }
};

struct Options {
    hx::SettingsRecord settings = test_settings();
    bool write_settings = true;
    std::string settings_bytes;  // when set: HXSDK.CFG as these bytes
    std::string cards;           // HXCARD.DBS; empty: no file
    bool write_cards = false;
    std::map<std::string, std::string> env;  // more HXPC_ settings
    // Sent to the program (0: none) this many milliseconds after it started,
    // or, when `signal_once` names a file, once the program has made it in its
    // directory: a snapshot its script takes where the signal is to find it.
    int signal = 0;
    int signal_after_ms = 0;
    std::string signal_once;
    // Run a copy of the program from a directory of its own that holds only
    // these data files of the program directory (and nothing else).
    bool own_program = false;
    std::vector<std::string> data_files;
    // Files to put beside the program copy: name and bytes.
    std::map<std::string, std::string> program_dir_files;
    // Files to put into the run's directory: name and bytes (a script that
    // starts with "#!" is made executable).
    std::map<std::string, std::string> dir_files;
    // Runs in the program's directory after its files are written and before it
    // starts (links, modes, files of other kinds).
    std::function<void(const fs::path& dir)> prepare;
    // Runs on a thread of its own while the program runs (a peer on one of its
    // ports), given the program's directory and a flag set once it has ended.
    std::function<void(const fs::path& dir, const std::atomic<bool>& ended)> peer;
    // Runs on the test's thread once the program has started, given its process
    // id (another program in its directory, a signal when that is done); the
    // wait for the program's end follows.
    std::function<void(pid_t pid, const fs::path& dir)> alongside;
    // Arguments after the program's name.
    std::vector<std::string> args;
};

// Whether the process has ended (a zombie waiting to be reaped counts).
inline bool has_ended(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    return stat.empty() || stat.find(") Z ") != std::string::npos;
}

inline fs::path fresh_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("hxcard_e2e_") + info->test_suite_name() + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path dir = fs::path(::testing::TempDir()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Runs `program` (a path) in `dir`, headless, with the script file `script`
// (relative to dir): the test's own HXPC_, HXNET and HXDIC settings are left
// out of its environment and the `env` entries ("NAME=value") put in. Its
// standard output and error go to the files named (relative to dir; "" for
// none). Returns its exit code, or 128 + the signal that ended it.
inline int run_headless_in(const fs::path& dir, const std::string& program,
                           const std::string& script, const std::vector<std::string>& env,
                           const std::string& out = "", const std::string& err = "") {
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("HXPC_", 0) == 0 || entry.rfind("HXNET=", 0) == 0 ||
            entry.rfind("HXDIC=", 0) == 0)
            continue;
        env_text.push_back(entry);
    }
    env_text.push_back("HXPC_FRONTEND=headless");
    env_text.push_back("HXPC_SCRIPT=" + script);
    env_text.insert(env_text.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    std::vector<char*> argv{path.data(), nullptr};
    const std::string out_path = out.empty() ? "/dev/null" : (dir / out).string();
    const std::string err_path = err.empty() ? "/dev/null" : (dir / err).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs hxcard with `script` (UTF-8 lines) and waits for it.
inline Result run_hxcard(const std::string& script, const Options& o = {}) {
    Result r;
    r.dir = fresh_dir();
    write_file(r.dir / "script.txt", script);
    if (!o.settings_bytes.empty()) write_file(r.dir / "HXSDK.CFG", o.settings_bytes);
    else if (o.write_settings) write_file(r.dir / "HXSDK.CFG", settings_file(o.settings));
    if (o.write_cards || !o.cards.empty()) write_file(r.dir / "HXCARD.DBS", o.cards);
    for (const auto& [name, bytes] : o.dir_files) {
        write_file(r.dir / name, bytes);
        if (bytes.rfind("#!", 0) == 0) fs::permissions(r.dir / name, fs::perms::owner_all);
    }
    std::string program = std::string(HX_PROGRAM_DIR) + "/hxcard";
    if (o.own_program) {
        const fs::path own = r.dir / "prog";
        fs::create_directories(own);
        fs::copy_file(program, own / "hxcard");
        for (const std::string& f : o.data_files)
            fs::copy_file(fs::path(HX_PROGRAM_DIR) / f, own / f);
        for (const auto& [name, bytes] : o.program_dir_files) write_file(own / name, bytes);
        program = (own / "hxcard").string();
    }
    if (o.prepare) o.prepare(r.dir);
    const fs::path err = r.dir / "stderr.txt";
    const fs::path out = r.dir / "stdout.txt";

    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(r.dir.c_str()) != 0) _exit(120);
        setenv("HXPC_FRONTEND", "headless", 1);
        setenv("HXPC_SCRIPT", "script.txt", 1);
        setenv("HXPC_OUT", r.dir.c_str(), 1);
        // Dictionaries and settings are written back here, never into the
        // program directory that every test shares.
        setenv("HXNET", r.dir.c_str(), 1);
        // The user's data directory (the desktop's cards) is the run's own.
        setenv("XDG_DATA_HOME", (r.dir / "xdg").c_str(), 1);
        unsetenv("HXZK");
        unsetenv("HXDIC");
        for (const auto& [k, v] : o.env) setenv(k.c_str(), v.c_str(), 1);
        if (!freopen(err.c_str(), "w", stderr)) _exit(121);
        if (!freopen(out.c_str(), "w", stdout)) _exit(122);
        std::vector<char*> argv{program.data()};
        for (const std::string& a : o.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    std::atomic<bool> ended{false};
    std::thread peer;
    if (o.peer) peer = std::thread([&] { o.peer(r.dir, ended); });
    if (o.signal != 0) {
        if (o.signal_once.empty()) {
            usleep(static_cast<useconds_t>(o.signal_after_ms) * 1000u);
        } else {
            // A deadline for a program that never gets there (the test fails then).
            for (int i = 0; i < 6000 && !fs::exists(r.dir / o.signal_once) && !has_ended(pid); ++i)
                usleep(10000);
        }
        kill(pid, o.signal);
    }
    if (o.alongside) o.alongside(pid, r.dir);
    int status = 0;
    waitpid(pid, &status, 0);
    ended = true;
    if (peer.joinable()) peer.join();
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.stderr_text = read_file(err);
    r.stdout_text = read_file(out);
    return r;
}

}  // namespace e2e
