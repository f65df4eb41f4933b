/*
 * Checks how the program finds its font, dictionary and network directories, in the order in which
 * the steps override each other. The program path first sets all three; a path file beside the
 * program and then the environment variables replace them one by one; last, an installed program
 * may get the user's data directory as its network directory. Tests that touch files build a
 * temporary tree with an emulated DOS over it. They change the environment and current directory
 * of the whole process, so they must not run at the same time in one process.
 */
#include "runtime/core/directories.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core_files.h"

namespace hx {
namespace {

using testing::ScopedEnv;
using testing::TreeDirectory;

// The three directories that path files and the environment can change, compared as a whole so
// that a key which changes one directory too many is noticed. The program directory is left out,
// as it stays the same.
struct Dirs {
    std::string font, dictionary, network;
    bool operator==(const Dirs&) const = default;
};
// Lets a failed comparison print the three paths by name.
std::ostream& operator<<(std::ostream& out, const Dirs& d) {
    return out << "font=" << d.font << " dic=" << d.dictionary << " net=" << d.network;
}
Dirs dirs_of(const Directories& d) { return {d.font, d.dictionary, d.network}; }

TEST(ProgramDirectory, IsTheProgramPathCutAtItsLastSeparator) {
    struct Case {
        const char* path;
        const char* directory;
    };
    // Slash and backslash both count as separators, and the last of either kind is the cut. A name
    // without one gives ".", which keeps it apart from a program in the root.
    const Case cases[] = {
        {"/usr/lib/hx/hxcard", "/usr/lib/hx"},
        {"C:\\HX\\HXCARD.EXE", "C:\\HX"},
        {"/hx\\sub/hxcard", "/hx\\sub"},
        {"/hxcard", ""},  // the root: "/NAME" once joined
        {"hxcard", "."},
    };
    for (const Case& c : cases) {
        Directories dirs;
        set_program_directory(dirs, c.path);
        EXPECT_EQ(dirs.program, c.directory) << c.path;
        EXPECT_EQ(dirs_of(dirs), (Dirs{c.directory, c.directory, c.directory})) << c.path;
    }
    // The root directory is held without its slash, and join_path adds the separator again.
    EXPECT_EQ(join_path("", "VELDOR.INI"), "/VELDOR.INI");
}

TEST(PathFile, KeysInFileOrderWithoutCase) {
    // The slash and host_path_max - 1 letters make exactly host_path_max characters.
    const std::string longest = "/" + std::string(pc::host_path_max - 1, 'd');
    struct Case {
        const char* what;
        std::string text;
        Dirs result;
    };
    // HXDIC sets the dictionary and the network directory, HXNET the network directory only, so
    // the later line decides. In the case of the cut value, "HXZK=/" uses 6 bytes of the first
    // piece, which leaves path_file_line_bytes - 6 letters; the other 6 letters form a piece
    // without a key. The case with the zero byte passes its length, 19, because a plain literal
    // would end at the zero.
    const Case cases[] = {
        {"each key", "HXZK=/f\nHXDIC=/d\n", {"/f", "/d", "/d"}},
        {"HXDIC after HXNET wins", "HXNET=/n\nHXDIC=/d\n", {"/p", "/d", "/d"}},
        {"HXNET after HXDIC wins", "HXDIC=/d\nHXNET=/n\n", {"/p", "/d", "/n"}},
        {"later line wins", "HXZK=/a\nHXZK=/b\n", {"/b", "/p", "/p"}},
        {"lower case key", "hxzk=/f\nHxNeT=/n\n", {"/f", "/p", "/n"}},
        {"blank before the equals sign", "HXZK =/f\n", {"/p", "/p", "/p"}},
        {"blank in the value", "HXZK=/my fonts\n", {"/my", "/p", "/p"}},
        {"tab and CR end the value", "HXZK=/f\tx\nHXNET=/n\r\n", {"/f", "/p", "/n"}},
        {"byte from 80h up ends the value", "HXZK=/f\xB0\xA1x\n", {"/f", "/p", "/p"}},
        {"leading blank hides the key", " HXZK=/f\n", {"/p", "/p", "/p"}},
        {"empty values change nothing",
         "HXZK=/f\nHXDIC=/d\nHXNET=/n\nHXZK=\nHXDIC=\r\nHXNET= x\n",
         {"/f", "/d", "/n"}},
        {"other lines ignored", "[paths]\n;HXZK=/x\nHXZKX=/y\n", {"/p", "/p", "/p"}},
        {"no final line end", "HXNET=/n", {"/p", "/p", "/n"}},
        // A value may be as long as a host path.
        {"value of a host path's length", "HXDIC=" + longest + "\n", {"/p", longest, longest}},
        // A longer line comes in pieces, each read as a line of its own.
        {"long line comes in pieces",
         std::string(path_file_line_bytes, 'x') + "HXZK=/f\n",
         {"/f", "/p", "/p"}},
        {"value cut at the piece",
         "HXZK=/" + std::string(path_file_line_bytes, 'f') + "\n",
         {"/" + std::string(path_file_line_bytes - 6, 'f'), "/p", "/p"}},
        {"a zero byte ends the piece",
         std::string("HXZK=/f\0x\nHXNET=/n\n", 19),
         {"/f", "/p", "/n"}},
    };
    for (const Case& c : cases) {
        Directories dirs;
        // Sets all three directories to /p, so a /p in a result means that the text did not change
        // that directory.
        set_program_directory(dirs, "/p/hxcard");
        apply_path_file_text(dirs, c.text);
        EXPECT_EQ(dirs_of(dirs), c.result) << c.what;
    }
}

TEST(PathFile, VeldorFirstThenHxsdkInTheProgramDirectoryOnly) {
    struct Case {
        const char* what;
        const char* veldor;  // null: no such file
        const char* hxsdk;
        // Empty when no path file is expected to be found; the font directory then stays the
        // program directory.
        const char* font;
    };
    const Case cases[] = {
        {"VELDOR.INI wins", "HXZK=/v\r\n", "HXZK=/h\r\n", "/v"},
        {"HXSDK.INI when VELDOR.INI is missing", nullptr, "HXZK=/h\r\n", "/h"},
        {"neither", nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        TreeDirectory tree;
        // The variables are unset for the case, since they are applied after the path file and
        // values from the developer's shell would hide its result.
        ScopedEnv zk("HXZK", nullptr), dic("HXDIC", nullptr), net("HXNET", nullptr);
        if (c.veldor) tree.write("prog/veldor.ini", c.veldor);  // found in any letter case
        if (c.hxsdk) tree.write("prog/HXSDK.INI", c.hxsdk);
        // The tree's cwd is the current directory during the test, so a search there would show up
        // as /cwd.
        tree.write("cwd/VELDOR.INI", "HXZK=/cwd\r\n");  // never read
        Directories dirs;
        set_program_directory(dirs, tree.path("prog/hxcard"));
        // The return value tells whether a path file was found, which use_user_data_directory
        // needs later.
        EXPECT_EQ(read_path_file_and_environment(dirs, tree.dos), c.font[0] != 0) << c.what;
        EXPECT_EQ(dirs.font, c.font[0] ? std::string(c.font) : dirs.program) << c.what;
    }
}

TEST(Environment, AfterThePathFileInItsOrder) {
    TreeDirectory tree;
    // HXDIC comes last in the file and so replaces /file-net as well. Its trailing slash is
    // dropped, which gives /file-dic for both directories.
    tree.write("prog/VELDOR.INI", "HXZK=/file-font\r\nHXNET=/file-net\r\nHXDIC=/file-dic/\r\n");
    struct Case {
        const char* what;
        const char *zk, *dic, *net;
        Dirs result;
    };
    // The environment has a fixed order, unlike the file: HXNET is applied after HXDIC and keeps
    // its own value when both are set. Only one trailing separator is cut, so "/root//" becomes
    // "/root/".
    const Case cases[] = {
        {"none set", nullptr, nullptr, nullptr, {"/file-font", "/file-dic", "/file-dic"}},
        {"HXNET and HXDIC: HXNET is read last",
         nullptr,
         "/env-dic",
         "/env-net",
         {"/file-font", "/env-dic", "/env-net"}},
        {"HXDIC alone sets both",
         nullptr,
         "/env-dic\\",
         nullptr,
         {"/file-font", "/env-dic", "/env-dic"}},
        {"HXZK", "/env-font/", nullptr, nullptr, {"/env-font", "/file-dic", "/file-dic"}},
        {"one trailing separator only", "/root//", nullptr, "/", {"/root/", "/file-dic", ""}},
        {"empty values count as unset", "", "", "", {"/file-font", "/file-dic", "/file-dic"}},
    };
    for (const Case& c : cases) {
        ScopedEnv zk("HXZK", c.zk), dic("HXDIC", c.dic), net("HXNET", c.net);
        Directories dirs;
        set_program_directory(dirs, tree.path("prog/hxcard"));
        read_path_file_and_environment(dirs, tree.dos);
        EXPECT_EQ(dirs_of(dirs), c.result) << c.what;
    }
}

// An installed program's directory is every user's: unless the environment
// or a path file names the network directory, the user's data directory
// (made on the way) takes its place; a program directory of the user's own
// stays the network directory.
TEST(UserDataDirectory, TakesTheNetworkDirectoryWhenNothingNamesIt) {
    struct Case {
        const char* what;
        bool installed;
        const char* path_file;  // VELDOR.INI's text, or null for none
        const char *dic, *net, *data_home, *home;
        const char* network;  // under the tree, or (from "/") as it is
    };
    const Case cases[] = {
        {"installed", true, nullptr, nullptr, nullptr, "data", "home", "data/hxcard"},
        {"installed, no XDG_DATA_HOME", true, nullptr, nullptr, nullptr, nullptr, "home",
         "home/.local/share/hxcard"},
        {"installed, a relative XDG_DATA_HOME", true, nullptr, nullptr, nullptr, "rel", "home",
         "home/.local/share/hxcard"},
        {"installed, HXNET", true, nullptr, nullptr, "/env-net", "data", "home", "/env-net"},
        {"installed, HXDIC", true, nullptr, "/env-dic", nullptr, "data", "home", "/env-dic"},
        {"installed, an empty HXNET names nothing", true, nullptr, nullptr, "", "data", "home",
         "data/hxcard"},
        {"installed, a path file", true, "HXZK=/f\r\n", nullptr, nullptr, "data", "home", "prog"},
        {"the user's own program directory", false, nullptr, nullptr, nullptr, "data", "home",
         "prog"},
    };
    for (const Case& c : cases) {
        TreeDirectory tree;
        if (c.path_file) tree.write("prog/VELDOR.INI", c.path_file);
        // A name in the tree (not made), except absolute and relative ones.
        auto under = [&tree](const char* p) -> std::string {
            // An absent variable and an empty one both become an empty string here; the ScopedEnv
            // for XDG_DATA_HOME looks at the null pointer again to tell them apart.
            if (p == nullptr) return "";
            // path() makes the parent directories but not the last name, so the data directory
            // itself is still missing when the code under test runs.
            return p[0] == '/' || std::string(p) == "rel" ? p : tree.path(p);
        };
        const std::string data_home = under(c.data_home), home = under(c.home);
        ScopedEnv dic("HXDIC", c.dic), net("HXNET", c.net),
            xdg("XDG_DATA_HOME", c.data_home ? data_home.c_str() : nullptr),
            h("HOME", home.c_str());
        // The installed state is read from the emulated DOS, so it must be set before
        // use_user_data_directory is called.
        tree.dos.set_program_installed(c.installed);
        Directories dirs;
        set_program_directory(dirs, tree.path("prog/hxcard"));
        const bool path_file = read_path_file_and_environment(dirs, tree.dos);
        // A path file that was found keeps the program directory as network directory even if it
        // names only the font, as the case with HXZK shows.
        const bool own = use_user_data_directory(dirs, tree.dos, path_file);
        const std::string expected = c.network[0] == '/' ? c.network : under(c.network);
        EXPECT_EQ(dirs.network, expected) << c.what;
        // True only when the user's data directory was taken: neither the program directory nor an
        // absolute path from the environment counts.
        EXPECT_EQ(own, expected != dirs.program && c.network[0] != '/') << c.what;
        if (own) {
            // under() has made only the parents of the expected path, so this directory exists
            // only if the call created it.
            EXPECT_TRUE(std::filesystem::is_directory(expected)) << c.what;
        }
        // The dictionary does not follow the network directory into the user's data; only HXDIC
        // moves it here.
        EXPECT_EQ(dirs.dictionary, c.dic ? c.dic : dirs.program) << c.what;
    }
}

}  // namespace
}  // namespace hx
