// An installed program is handed a path in its data directory; one in the
// build tree (or anywhere without that directory beside it) its own path.
#include "platform/program_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct Tree {
    fs::path root = fs::path(::testing::TempDir()) / "program_path_test";
    Tree() {
        fs::remove_all(root);
        fs::create_directories(root / "usr/bin");
        fs::create_directories(root / "usr/share/hxcard");
        fs::create_directories(root / "build/bin");
        fs::create_directories(root / "odd/bin");
        // A file where the data directory would be is not one.
        fs::create_directories(root / "odd/share");
        std::ofstream(root / "odd/share/hxcard") << "x";
    }
    ~Tree() { fs::remove_all(root); }
};

TEST(ProgramPath, InstalledProgramsLiveInTheirDataDirectory) {
    const Tree t;
    struct Case {
        const char* executable;
        const char* data_from_bin;
        const char* path;  // relative to the tree
        bool installed;
    };
    const Case cases[] = {
        {"usr/bin/hxcard", "../share/hxcard", "usr/share/hxcard/hxcard", true},
        {"usr/bin/hxsdkcfg", "../share/hxcard", "usr/share/hxcard/hxsdkcfg", true},
        {"build/bin/hxcard", "../share/hxcard", "build/bin/hxcard", false},
        {"odd/bin/hxcard", "../share/hxcard", "odd/bin/hxcard", false},
        {"usr/bin/hxcard", "", "usr/bin/hxcard", false},
    };
    for (const Case& c : cases) {
        const pc::ProgramLocation where =
            pc::locate_program((t.root / c.executable).string(), c.data_from_bin);
        EXPECT_EQ(where.path, (t.root / c.path).string()) << c.executable;
        EXPECT_EQ(where.installed, c.installed) << c.executable;
    }
    // A bare name has no directory to look beside.
    EXPECT_EQ(pc::locate_program("hxcard", "../share/hxcard").path, "hxcard");
}

}  // namespace
