#include "cards/card_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "card_files.h"
#include "cards/dbs_format.h"

namespace book {
namespace {

using testing::CardDirectory;

uint64_t hash_of(const std::string& text) {
    ContentHash h;
    h.add(text.data(), text.size());
    return h.value();
}

TEST(ContentHash, IsXxh64AndIndependentOfThePieces) {
    EXPECT_EQ(hash_of(""), 0xEF46DB3751D8E999ull);
    EXPECT_EQ(hash_of("abc"), 0x44BC2CF5AD770999ull);
    std::string text;
    for (int i = 0; i < 1000; ++i) text.push_back(static_cast<char>(i * 7 + i / 13));
    const uint64_t whole = hash_of(text);
    for (size_t piece : {size_t{1}, size_t{3}, size_t{31}, size_t{32}, size_t{33}, size_t{999}}) {
        ContentHash h;
        for (size_t at = 0; at < text.size(); at += piece)
            h.add(text.data() + at, std::min(piece, text.size() - at));
        EXPECT_EQ(h.value(), whole) << piece;
    }
    text[500] ^= 1;
    EXPECT_NE(hash_of(text), whole);
}

TEST(CardLock, OneHolderAtATime) {
    CardDirectory dir;
    CardLock first, second;
    ASSERT_TRUE(first.acquire(dir.dos));
    EXPECT_TRUE(first.acquire(dir.dos));  // held already
    EXPECT_FALSE(second.acquire(dir.dos));
    first.release();
    EXPECT_TRUE(second.acquire(dir.dos));
    EXPECT_TRUE(dir.exists(lock_file_name));
    // A link in place of the lock file is not followed: no lock.
    CardDirectory other;
    other.write("target", "x");
    std::filesystem::create_symlink(other.path() / "target", other.path() / lock_file_name);
    CardLock third;
    EXPECT_FALSE(third.acquire(other.dos));
    EXPECT_EQ(other.read("target"), "x");
}

// A holder that leaves nothing behind removes the lock file as it lets the
// lock go; the next program makes it again and excludes the others.
TEST(CardLock, ALockFileRemovedByItsHolderIsMadeAgainAndStillExcludes) {
    CardDirectory dir;
    CardLock first, second, third;
    ASSERT_TRUE(first.acquire(dir.dos));
    first.release_removing();
    EXPECT_FALSE(first.held());
    EXPECT_FALSE(dir.exists(lock_file_name));
    ASSERT_TRUE(second.acquire(dir.dos));
    EXPECT_TRUE(dir.exists(lock_file_name));
    EXPECT_FALSE(third.acquire(dir.dos));
    EXPECT_EQ(third.refusal(), CardLock::Refusal::held);
}

// A lock that cannot be had says why: who holds it (as the holder wrote
// itself into the file), or what is in the lock file's place.
TEST(CardLock, ARefusalSaysWhy) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> plant;
        CardLock::Refusal refusal;
        std::string says;
    };
    const Case cases[] = {
        {"a directory", [](const fs::path& d) { fs::create_directory(d / lock_file_name); },
         CardLock::Refusal::unusable, "HXCARD.LCK is a directory, not the lock file"},
        {"a dangling link",
         [](const fs::path& d) { fs::create_symlink(d / "gone", d / lock_file_name); },
         CardLock::Refusal::unusable, "HXCARD.LCK is a symbolic link that leads nowhere"},
        {"a link",
         [](const fs::path& d) {
             std::ofstream(d / "target") << "x";
             fs::create_symlink(d / "target", d / lock_file_name);
         },
         CardLock::Refusal::unusable,
         "HXCARD.LCK is a symbolic link, which the lock never follows"},
    };
    for (const Case& c : cases) {
        CardDirectory dir;
        c.plant(dir.path());
        CardLock lock;
        EXPECT_FALSE(lock.acquire(dir.dos)) << c.what;
        EXPECT_EQ(lock.refusal(), c.refusal) << c.what;
        EXPECT_EQ(lock.why(), c.says) << c.what;
        EXPECT_NE(lock.refusal_text().find(c.says), std::string::npos) << lock.refusal_text();
    }
    CardDirectory dir;
    // A longer line of an earlier holder stays behind the new one's line end.
    dir.write(lock_file_name, std::string(100, 'x') + "\n");
    CardLock first, second;
    ASSERT_TRUE(first.acquire(dir.dos));
    EXPECT_EQ(second.refusal(), CardLock::Refusal::none);
    EXPECT_FALSE(second.acquire(dir.dos));
    EXPECT_EQ(second.refusal(), CardLock::Refusal::held);
    const std::string me =
        std::string(program_invocation_short_name) + ", process " + std::to_string(::getpid());
    EXPECT_EQ(second.why(), me);
    EXPECT_EQ(second.refusal_text(),
              "another program (" + me + ") holds the cards of this directory (HXCARD.LCK)");
}

// What another program may do to HXCARD.DBS between a read and a save.
TEST(UnchangedSince, SeesEveryOtherVersionOfTheFile) {
    const std::string text = "\"a\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n";
    struct Case {
        const char* what;
        void (*change)(CardDirectory&, const std::string&);
        bool unchanged;
    };
    const Case cases[] = {
        {"nothing", [](CardDirectory&, const std::string&) {}, true},
        {"touched",
         [](CardDirectory& d, const std::string&) {
             ::utimensat(AT_FDCWD, (d.path() / database_file_name).c_str(), nullptr, 0);
         },
         true},
        {"written again the same",
         [](CardDirectory& d, const std::string& t) { d.write(database_file_name, t); }, true},
        {"a line appended",
         [](CardDirectory& d, const std::string& t) { d.write(database_file_name, t + t); }, false},
        {"same size, other text, old times",
         [](CardDirectory& d, const std::string& t) {
             struct stat st {};
             const std::string p = (d.path() / database_file_name).string();
             ::stat(p.c_str(), &st);
             std::string other = t;
             other[1] = 'b';
             d.write(database_file_name, other);
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ::utimensat(AT_FDCWD, p.c_str(), times, 0);
         },
         false},
        {"removed",
         [](CardDirectory& d, const std::string&) {
             std::filesystem::remove(d.path() / database_file_name);
         },
         false},
    };
    for (const Case& c : cases) {
        CardDirectory dir;
        dir.write(database_file_name, text);
        CardFileStamp stamp;
        stamp.present = true;
        stamp.info = *dir.dos.file_info(database_file_name);
        ASSERT_TRUE(text_hash_of(dir.dos, database_file_name, stamp.text_hash));
        c.change(dir, text);
        EXPECT_EQ(unchanged_since(dir.dos, database_file_name, stamp), c.unchanged) << c.what;
        // A file that was not read whole is never taken for unchanged.
        stamp.whole = false;
        EXPECT_FALSE(unchanged_since(dir.dos, database_file_name, stamp)) << c.what;
    }
    // No file then: unchanged only while there is none.
    CardDirectory dir;
    const CardFileStamp none;
    EXPECT_TRUE(unchanged_since(dir.dos, database_file_name, none));
    dir.write(database_file_name, text);
    EXPECT_FALSE(unchanged_since(dir.dos, database_file_name, none));
}

TEST(KeepBeside, TakesTheFirstFreeNameAndOverwritesNothing) {
    CardDirectory dir;
    dir.write(database_file_name, "cards");
    dir.write("HXCARD.001", "someone's");
    dir.write("HXCARD.003", "another's");
    EXPECT_EQ(keep_beside(dir.dos, database_file_name), "HXCARD.002");
    EXPECT_EQ(keep_beside(dir.dos, database_file_name), "HXCARD.004");
    EXPECT_EQ(dir.read("HXCARD.001"), "someone's");
    EXPECT_EQ(dir.read("HXCARD.003"), "another's");
    EXPECT_EQ(dir.read("HXCARD.002"), "cards");
    EXPECT_EQ(reserve_beside(dir.dos), "HXCARD.005");
    EXPECT_EQ(dir.read("HXCARD.005"), "");
    // A link planted at the next name is not written through either.
    dir.write("victim", "stays");
    std::filesystem::create_symlink(dir.path() / "victim", dir.path() / "HXCARD.006");
    EXPECT_EQ(keep_beside(dir.dos, database_file_name), "HXCARD.007");
    EXPECT_EQ(dir.read("victim"), "stays");
}

TEST(KeepBackup, ReplacesTheBackupWhole) {
    CardDirectory dir;
    dir.write(database_file_name, "new cards");
    dir.write(backup_file_name, "an older backup");
    ASSERT_TRUE(keep_backup(dir.dos, database_file_name));
    EXPECT_EQ(dir.read(backup_file_name), "new cards");
    EXPECT_FALSE(dir.has_temporaries());
}

}  // namespace
}  // namespace book
