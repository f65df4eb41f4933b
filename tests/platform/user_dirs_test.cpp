// The user's data directory after the XDG base directory rules, and the
// directories made for it.
#include "platform/user_dirs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(UserDirs, DataDirectoryFollowsTheXdgRules) {
    struct Case {
        const char *data_home, *home, *dir;
    };
    // An empty or relative data_home counts as unset and falls back to home, which must itself be
    // absolute; otherwise the result is empty. Trailing slashes do not double: "/x/data/" gives
    // "/x/data/hxcard", and a home of "/" gives "/.local/share/hxcard".
    const Case cases[] = {
        {"/x/data", "/home/u", "/x/data/hxcard"},
        {"/x/data/", "/home/u", "/x/data/hxcard"},
        {nullptr, "/home/u", "/home/u/.local/share/hxcard"},
        {"", "/home/u/", "/home/u/.local/share/hxcard"},
        {"relative/data", "/home/u", "/home/u/.local/share/hxcard"},  // only absolute paths count
        {nullptr, "/", "/.local/share/hxcard"},
        {nullptr, nullptr, ""},
        {nullptr, "home", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::user_data_directory(c.data_home, c.home), c.dir)
            << (c.data_home ? c.data_home : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

TEST(UserDirs, MakesTheMissingDirectoriesPrivate) {
    const fs::path root = fs::path(::testing::TempDir()) / "user_dirs_test";
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path deep = root / "a/b/hxcard";
    ASSERT_TRUE(pc::make_directories(deep.string()));
    // root is left out because the test made it itself; each level below it must be private, the
    // intermediate ones included.
    for (const fs::path& p : {root / "a", root / "a/b", deep}) {
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
        // The mask drops the file-type bits that stat also puts in st_mode.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
    }
    EXPECT_TRUE(pc::make_directories(deep.string()));  // already there
    std::ofstream(root / "file") << "x";
    // A regular file blocks the call both as a parent and as the final name, although in the
    // second case the path exists.
    EXPECT_FALSE(pc::make_directories((root / "file/hxcard").string()));
    EXPECT_FALSE(pc::make_directories((root / "file").string()));
    EXPECT_FALSE(pc::make_directories(""));
    fs::remove_all(root);
}

}  // namespace
