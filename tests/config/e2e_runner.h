// Runs the built hxsdkcfg end to end in the headless front-end: a program
// directory of its own (the program linked or copied into it, with whatever
// files a test puts there), a current directory, a script of keys; then the exit
// code, everything it printed and the final screen text.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "settings/settings_record.h"

extern char** environ;

namespace cfg {

namespace fs = std::filesystem;

struct RunResult {
    int exit_code = -1;
    std::string out;     // standard output (the console, as UTF-8)
    std::string screen;  // final screen text
    std::string err;
};

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string record_string(const hx::SettingsRecord& record) {
    return std::string(reinterpret_cast<const char*>(hx::record_bytes(record)),
                       hx::settings_record_size);
}

// A settings file as hxsdkcfg reads it: a 64-byte header line, then the record.
inline std::string settings_file(const hx::SettingsRecord& record,
                                 const std::string& header_text = "OLD HEADER") {
    std::string header = header_text;
    header.resize(62, ' ');
    return header + "\r\n" + record_string(record);
}

inline hx::SettingsRecord record_of(const std::string& file_bytes, size_t offset = 64) {
    hx::SettingsRecord r{};
    if (file_bytes.size() > offset) {
        hx::read_record_bytes(r, reinterpret_cast<const uint8_t*>(file_bytes.data()) + offset,
                              file_bytes.size() - offset);
    }
    return r;
}

class HxsdkcfgRun : public ::testing::Test {
protected:
    fs::path root, prog, work;

    void SetUp() override {
        char dir[] = "/tmp/hxcfg-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root = dir;
        work = root / "work";
        fs::create_directories(work);
        use_program_dir(root / "prog");
    }
    // Puts the program into dir, which the next runs start it from.
    void use_program_dir(const fs::path& dir) {
        prog = dir;
        fs::create_directories(prog);
        const fs::path program = fs::path(HX_PROGRAM_DIR) / "hxsdkcfg";
        std::error_code ec;
        fs::create_hard_link(program, prog / "hxsdkcfg", ec);
        if (ec) fs::copy_file(program, prog / "hxsdkcfg");
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(root);
    }

    // Runs with the script (one event a line); env entries are added to (or, with
    // an empty value, removed from) the environment.
    RunResult run(const std::string& script, std::vector<std::string> args = {},
                  std::map<std::string, std::string> env = {}) {
        write_file(root / "script.txt", script);
        std::map<std::string, std::string> vars;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const size_t eq = entry.find('=');
            if (eq == std::string::npos) continue;
            const std::string name = entry.substr(0, eq);
            if (name.rfind("HXPC_", 0) == 0 || name == "HXNET") continue;
            vars[name] = entry.substr(eq + 1);
        }
        vars["HXPC_FRONTEND"] = "headless";
        vars["HXPC_SCRIPT"] = (root / "script.txt").string();
        vars["HXPC_SCREEN"] = (root / "screen.txt").string();
        vars["HXPC_OUT"] = root.string();
        for (const auto& [name, value] : env) {
            if (value.empty()) vars.erase(name);
            else vars[name] = value;
        }
        std::vector<std::string> env_text;
        for (const auto& [name, value] : vars) env_text.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);

        std::string program = (prog / "hxsdkcfg").string();
        std::vector<std::string> arg_text{program};
        arg_text.insert(arg_text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : arg_text) argv.push_back(a.data());
        argv.push_back(nullptr);

        const std::string out_path = (root / "stdout.txt").string();
        const std::string err_path = (root / "stderr.txt").string();
        fs::remove(root / "screen.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        RunResult result;
        const int rc =
            posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(rc);
            return result;
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
        }
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.out = read_file(out_path);
        result.err = read_file(err_path);
        result.screen = read_file(root / "screen.txt");
        return result;
    }

    // A stand-in for the main program's executable: some bytes, the record, more bytes.
    static std::string executable_with(const std::string& record_bytes) {
        static constexpr char head[] =
            "\x7F"
            "ELF\2\1\1\0 some code and data ";
        return std::string(head, sizeof head - 1) + record_bytes + " and the rest of the program";
    }
};

// How many times text occurs in s.
inline int count_of(const std::string& s, const std::string& text) {
    int n = 0;
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
}

}  // namespace cfg
