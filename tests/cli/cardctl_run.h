// Runs the built hxcardctl in a directory of its own and gives back what a
// user sees: the exit code, standard output and standard error, and the files.
// The file helpers are those of hxcard's end-to-end runs.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cards/card_lock.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "tests/e2e/hxcard_run.h"

namespace cardctl {

namespace fs = std::filesystem;

using e2e::dbs_line;
using e2e::read_file;
using e2e::u8s;
using e2e::write_file;

// Cards in the order a save writes them, with every character the formats
// escape or encode, a full value of 50 bytes, and a card without a name.
inline std::string sorted_cards() {
    return dbs_line({"Alice Wong", "Wong & Sons; Ltd.", "1 Main St, Apt 2", "Springfield IL 62701",
                     "USA", "alice@example.com", "+1 555 0199", "+1 555 0100", "a=b \\ c",
                     " padded ", "line: 3"}) +
           dbs_line({"李四", "", "", "上海"}) +
           dbs_line({"欧阳修 Ouyang", "天鹤公司，研发部", "中关村大街1号", "北京市 海淀区 100080",
                     "中国", "ouyang@example.com", "010-62759999", "010-62751234",
                     "一二三四五六七八九十一二三四五六七八九十一二三四五", "", "第三行；全角"}) +
           dbs_line({"张三", "", "", "", "", "zs@example.com", "", "", "", "x", ""}) +
           dbs_line({"", "", "", "", "", "", "", "555"});
}

// Another program holding the lock of a card directory, as a running hxcard
// does, for as long as this lives.
class LockHolder {
public:
    explicit LockHolder(const fs::path& dir) : in_dir_(dir) {
        held_ = lock_.acquire(dos_);
        fs::current_path(in_dir_.old);
    }
    bool held() const { return held_; }
    void release() { lock_.release(); }

private:
    struct InDir {  // the DOS finds the directory it starts in
        fs::path old;
        explicit InDir(const fs::path& dir) : old(fs::current_path()) { fs::current_path(dir); }
    } in_dir_;
    pc::Keyboard keyboard_{true};
    pc::Dos dos_{keyboard_, 640};
    book::CardLock lock_;
    bool held_ = false;
};

struct Outcome {
    int code = -1;
    std::string out, err;
};

// A fresh directory for the running test, below the test temporary directory.
inline fs::path fresh_dir(const std::string& suffix = "") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        std::string("hxcardctl_") + info->test_suite_name() + "_" + info->name() + suffix;
    for (char& c : name)
        if (c == '/') c = '_';
    const fs::path dir = fs::path(::testing::TempDir()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// hxcardctl ARGS in `dir`, with `input` on standard input; `program` another
// copy of the program.
inline Outcome run(const fs::path& dir, const std::vector<std::string>& args,
                   const std::string& input = "",
                   const std::string& program = std::string(HX_PROGRAM_DIR) + "/hxcardctl",
                   const std::map<std::string, std::string>& env = {}) {
    const fs::path in = dir / ".stdin", out = dir / ".stdout", err = dir / ".stderr";
    write_file(in, input);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(120);
        unsetenv("HXNET");
        unsetenv("HXDIC");
        unsetenv("HXZK");
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        if (!freopen(in.c_str(), "r", stdin) || !freopen(out.c_str(), "w", stdout) ||
            !freopen(err.c_str(), "w", stderr))
            _exit(121);
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read_file(out);
    r.err = read_file(err);
    fs::remove(in);
    fs::remove(out);
    fs::remove(err);
    return r;
}

}  // namespace cardctl
