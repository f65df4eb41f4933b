// Every installed program answers --help and --version; every one has a
// manual page that man renders without a warning; the pages and the help of
// the programs on the emulated PC name every platform setting.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/config.h"

namespace {

namespace fs = std::filesystem;

struct Output {
    int code = -1;
    std::string out, err;
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Runs a shell command line made of trusted test paths. CTest runs the tests
// of this program side by side: each has files of its own.
Output run(const std::string& command) {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const fs::path dir = fs::path(::testing::TempDir());
    const fs::path out = dir / ("usage_test_" + test + ".out"),
                   err = dir / ("usage_test_" + test + ".err");
    Output o;
    const int status = std::system((command + " >" + out.string() + " 2>" + err.string()).c_str());
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = read_file(out);
    o.err = read_file(err);
    return o;
}

std::vector<std::string> installed_programs() {
    std::vector<std::string> names;
    std::istringstream in(HX_INSTALLED_PROGRAMS);
    for (std::string n; std::getline(in, n, ',');) names.push_back(n);
    return names;
}

// The setting names a reader looks for: a range as its first and last.
std::vector<std::string> setting_names() {
    std::vector<std::string> names;
    for (size_t i = 0; i < pc::platform_setting_doc_count; ++i) {
        const std::string name = pc::platform_setting_docs[i].name;
        const size_t range = name.find("1..");
        if (range == std::string::npos) {
            names.push_back(name);
        } else {
            names.push_back(name.substr(0, range + 1));
            names.push_back(name.substr(range + 3));
        }
    }
    return names;
}

// Terminal columns of a UTF-8 line: a Chinese character takes two.
size_t columns(const std::string& line) {
    size_t n = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        if ((b & 0xC0) == 0x80) continue;
        n += b >= 0xE3 ? 2 : 1;  // U+3000 and up: CJK, full width
    }
    return n;
}

// Programs that run on the emulated PC, whose help and page list its settings.
bool runs_on_the_pc(const std::string& program) {
    return program == "hxcard" || program == "hxsdkcfg";
}

TEST(Usage, EveryProgramAnswersHelpAndVersion) {
    for (const std::string& p : installed_programs()) {
        const std::string exe = (fs::path(HX_PROGRAM_DIR) / p).string();
        const Output help = run(exe + " --help </dev/null");
        EXPECT_EQ(help.code, 0) << p << ": " << help.err;
        EXPECT_EQ(help.out.rfind("Usage: " + p, 0) == 0 || help.out.rfind("usage: " + p, 0) == 0,
                  true)
            << p << " --help begins: " << help.out.substr(0, 80);
        EXPECT_EQ(help.err, "") << p;
        std::istringstream lines(help.out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(columns(line), 80u) << p << " --help: " << line;
        if (runs_on_the_pc(p)) {
            for (const std::string& name : setting_names())
                EXPECT_NE(help.out.find(name), std::string::npos) << p << " --help lacks " << name;
            EXPECT_NE(
                help.out.find("The program directory is " + std::string(HX_PROGRAM_DIR) + "."),
                std::string::npos)
                << help.out;
        }
        const Output version = run(exe + " --version </dev/null");
        EXPECT_EQ(version.code, 0) << p;
        EXPECT_EQ(version.out, p + " " + HX_VERSION + "\n");
    }
}

TEST(Usage, ManualPagesRenderCleanlyAndNameTheSettings) {
    const fs::path man_dir = fs::path(HX_SOURCE_DIR) / "docs/man";
    for (const std::string& p : installed_programs()) {
        const fs::path page = man_dir / (p + ".1");
        ASSERT_TRUE(fs::exists(page)) << p << " has no manual page";
        // --warnings passes -ww to groff: every warning it has.
        const Output r = run("MANWIDTH=80 man --warnings -E UTF-8 -l " + page.string());
        EXPECT_EQ(r.code, 0) << p;
        EXPECT_EQ(r.err, "") << p;
        EXPECT_NE(r.out.find("NAME"), std::string::npos) << p;
        EXPECT_NE(r.out.find("SYNOPSIS"), std::string::npos) << p;
        if (runs_on_the_pc(p)) {
            for (const std::string& name : setting_names())
                EXPECT_NE(r.out.find(name), std::string::npos) << p << ".1 lacks " << name;
        }
        // A tagged paragraph (.TP) names each term once: a second entry of the
        // same name is a copy left behind.
        std::ifstream in(page);
        std::string line, previous;
        std::map<std::string, int> terms;
        while (std::getline(in, line)) {
            if (previous == ".TP") ++terms[line];
            previous = line;
        }
        for (const auto& [term, count] : terms)
            EXPECT_EQ(count, 1) << p << ".1 has " << term << " " << count << " times";
    }
}

}  // namespace
