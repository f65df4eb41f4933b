#include "platform/safe_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dos_dir.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

class SafeSaveTest : public DosDirTest {
protected:
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    bool save(const std::string& bytes) {
        const std::span<const uint8_t> piece(reinterpret_cast<const uint8_t*>(bytes.data()),
                                             bytes.size());
        const std::span<const uint8_t> pieces[] = {piece};
        return replace_file(dos, path("DATA.DIC"), "DATA.$$$", pieces);
    }
};

TEST_F(SafeSaveTest, ReplacesTheFileAndLeavesNothingElse) {
    put_file("DATA.DIC", "old");
    ASSERT_TRUE(save("new contents"));
    EXPECT_EQ(file_bytes("DATA.DIC"), "new contents");
    EXPECT_EQ(names(), std::vector<std::string>{"DATA.DIC"});
    // A file in other letter case is the one replaced, and a missing one is made.
    fs::rename(path("DATA.DIC"), path("data.dic"));
    ASSERT_TRUE(save("again"));
    EXPECT_EQ(names(), std::vector<std::string>{"data.dic"});
    EXPECT_EQ(file_bytes("data.dic"), "again");
    fs::remove(path("data.dic"));
    ASSERT_TRUE(save("first"));
    EXPECT_EQ(file_bytes("DATA.DIC"), "first");
}

// Someone who may write in the directory plants links where the temporary
// file used to be made: the save writes only a file of its own.
TEST_F(SafeSaveTest, ALinkPlantedBesideIsNeverWrittenThrough) {
    put_file("victim", "must stay");
    put_file("DATA.DIC", "old");
    fs::create_symlink(path("victim"), path("DATA.$$$"));
    fs::create_symlink(path("victim"), path("DATA.DIC.$$$"));
    ASSERT_TRUE(save("new"));
    EXPECT_EQ(file_bytes("victim"), "must stay");
    EXPECT_TRUE(fs::is_symlink(path("DATA.$$$")));
    EXPECT_EQ(file_bytes("DATA.DIC"), "new");
    EXPECT_EQ(names(),
              (std::vector<std::string>{"DATA.$$$", "DATA.DIC", "DATA.DIC.$$$", "victim"}));
}

// Two programs saving at the same moment each fill a file of their own; the name
// ends up holding one of them whole.
TEST_F(SafeSaveTest, TwoSavesAtOnceNeverMix) {
    put_file("DATA.DIC", "old");
    const std::string a(300000, 'a'), b(200000, 'b');
    FileReplacement first(dos, path("DATA.DIC"), "DATA.$$$");
    FileReplacement second(dos, path("DATA.DIC"), "DATA.$$$");
    ASSERT_TRUE(first.open("wb"));
    ASSERT_TRUE(second.open("wb"));
    EXPECT_NE(first.path(), second.path());
    for (size_t at = 0; at < a.size(); at += 1000) {
        ASSERT_EQ(first.stream()->write(a.data() + at, 1000), 1000u);
        if (at < b.size()) {
            ASSERT_EQ(second.stream()->write(b.data() + at, 1000), 1000u);
        }
    }
    ASSERT_TRUE(second.commit());
    EXPECT_EQ(file_bytes("DATA.DIC"), b);
    ASSERT_TRUE(first.commit());
    EXPECT_EQ(file_bytes("DATA.DIC"), a);
    EXPECT_EQ(names(), std::vector<std::string>{"DATA.DIC"});
}

TEST_F(SafeSaveTest, KeepsTheModeAndGroupOfTheFileReplaced) {
    put_file("DATA.DIC", "old");
    ASSERT_EQ(::chmod(path("DATA.DIC").c_str(), 0600), 0);
    // Root may give any group; another user only one of theirs.
    const gid_t group = ::geteuid() == 0 ? 4321 : ::getegid();
    ASSERT_EQ(::chown(path("DATA.DIC").c_str(), static_cast<uid_t>(-1), group), 0);
    ASSERT_TRUE(save("new"));
    struct stat st {};
    ASSERT_EQ(::stat(path("DATA.DIC").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_gid, group);

    // A new file gets the mode of any new file.
    fs::remove(path("DATA.DIC"));
    const mode_t old_mask = ::umask(027);
    ASSERT_TRUE(save("new"));
    ::umask(old_mask);
    ASSERT_EQ(::stat(path("DATA.DIC").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A failure at any step leaves the old file as it was and no temporary file.
TEST_F(SafeSaveTest, AFailureAnywhereKeepsTheOldFile) {
    const FaultSpec::Op ops[] = {FaultSpec::Op::create, FaultSpec::Op::write, FaultSpec::Op::close};
    for (const FaultSpec::Op op : ops) {
        put_file("DATA.DIC", "old");
        FaultSpec fault;
        fault.name = "DATA.$$$";
        fault.op = op;
        dos.set_faults({fault});
        EXPECT_FALSE(save(std::string(1000, 'n'))) << static_cast<int>(op);
        EXPECT_EQ(file_bytes("DATA.DIC"), "old") << static_cast<int>(op);
        EXPECT_EQ(names(), std::vector<std::string>{"DATA.DIC"}) << static_cast<int>(op);
    }
    // A rename that cannot be done (a directory in the way) keeps the new data
    // from going anywhere.
    dos.set_faults({});
    fs::remove(path("DATA.DIC"));
    fs::create_directory(path("DATA.DIC"));
    EXPECT_FALSE(save("new"));
    EXPECT_TRUE(fs::is_directory(path("DATA.DIC")));
    EXPECT_EQ(names(), std::vector<std::string>{"DATA.DIC"});
}

}  // namespace
}  // namespace pc
