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

namespace {

constexpr int64_t second_ns = 1'000'000'000;

void set_modified(const std::filesystem::path& path, int64_t ns) {
    const timespec times[2] = {{0, UTIME_OMIT}, {ns / second_ns, ns % second_ns}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Writes new bytes into the file itself (no new file) and gives it back its
// modification time, as a program that edits in place within one tick of a
// coarse clock leaves it.
void rewrite_in_place(const std::filesystem::path& path, const std::string& text) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
    f.close();
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void fail_every_open(CardDirectory& dir) {
    pc::FaultSpec fault;
    fault.name = database_file_name;
    fault.op = pc::FaultSpec::Op::open;
    fault.times = 0;
    dir.dos.set_faults({fault});
}

}  // namespace

// A change made within the tick of the file system's clock in which the file
// was read leaves its times as they were: such a stamp is checked by the text.
TEST(UnchangedSince, TimesTakenTooSoonToTellAreCheckedByTheText) {
    const std::string text = "\"a\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n";
    std::string other = text;
    other[1] = 'b';
    struct Case {
        const char* what;
        int64_t modified_ns;         // the file's modification time at the read
        int64_t taken_after;         // when the read began, after that time
        const std::string* written;  // rewritten in place with this, or nothing
        bool unchanged;
    };
    const int64_t fine = 1'700'000'000 * second_ns + 123'456'789;
    const int64_t whole = 1'700'000'000 * second_ns;
    const Case cases[] = {
        {"other text, read in the same tick", fine, 0, &other, false},
        {"other text, read 50 ms after", fine, second_ns / 20, &other, false},
        {"other text, whole-second times, read 2.5 s after", whole, 5 * second_ns / 2, &other,
         false},
        {"other text, modified after the read began", fine, -second_ns, &other, false},
        {"the same text again, read in the same tick", fine, 0, &text, true},
        {"nothing, read in the same tick", fine, 0, nullptr, true},
        {"nothing, whole-second times, read 2.5 s after", whole, 5 * second_ns / 2, nullptr, true},
    };
    for (const Case& c : cases) {
        CardDirectory dir;
        const std::filesystem::path path = dir.path() / database_file_name;
        dir.write(database_file_name, text);
        set_modified(path, c.modified_ns);
        CardFileStamp stamp;
        stamp.present = true;
        stamp.taken_ns = c.modified_ns + c.taken_after;
        ASSERT_TRUE(text_hash_of(dir.dos, database_file_name, stamp.text_hash));
        if (c.written) rewrite_in_place(path, *c.written);
        // A coarse clock gives the status change time of the edit the value
        // it had (this host's cannot be set back): the stamp takes it.
        stamp.info = *dir.dos.file_info(database_file_name);
        ASSERT_EQ(stamp.info.modified_ns, c.modified_ns) << c.what;
        EXPECT_EQ(unchanged_since(dir.dos, database_file_name, stamp), c.unchanged) << c.what;
        EXPECT_EQ(confirm_unchanged(dir.dos, database_file_name, stamp), c.unchanged) << c.what;
    }
}

// Times safely older than the read are trusted: the file is not read again.
TEST(UnchangedSince, SafelyOldTimesAreTrustedWithoutARead) {
    struct Case {
        const char* what;
        int64_t modified_ns;
        int64_t taken_after;
        bool trusted;
    };
    const Case cases[] = {
        {"fine times, read 1 s after", 1'700'000'000 * second_ns + 5, second_ns, true},
        {"fine times, read 50 ms after", 1'700'000'000 * second_ns + 5, second_ns / 20, false},
        {"whole seconds, read 4 s after", 1'700'000'000 * second_ns, 4 * second_ns, true},
        {"whole seconds, read 2.5 s after", 1'700'000'000 * second_ns, 5 * second_ns / 2, false},
    };
    for (const Case& c : cases) {
        CardDirectory dir;
        dir.write(database_file_name, "\"a\"\r\n");
        set_modified(dir.path() / database_file_name, c.modified_ns);
        CardFileStamp stamp;
        stamp.present = true;
        stamp.info = *dir.dos.file_info(database_file_name);
        stamp.taken_ns = c.modified_ns + c.taken_after;
        ASSERT_TRUE(text_hash_of(dir.dos, database_file_name, stamp.text_hash));
        EXPECT_EQ(stamp_is_racy(stamp), !c.trusted) << c.what;
        // A file that cannot be opened tells nothing by its text.
        fail_every_open(dir);
        EXPECT_EQ(unchanged_since(dir.dos, database_file_name, stamp), c.trusted) << c.what;
    }
}

// A racy stamp found unchanged by the text is renewed once the file's times
// are safely old, and not before.
TEST(UnchangedSince, ConfirmedStampsAreRenewedOnceTheirTimesTell) {
    const int64_t now = stamp_clock_ns();
    const int64_t minute = 60 * second_ns;
    for (const bool old_file : {true, false}) {
        CardDirectory dir;
        dir.write(database_file_name, "\"a\"\r\n");
        // Written long ago, or (a clock set back) after now.
        const int64_t modified = old_file ? now - minute : now + minute;
        set_modified(dir.path() / database_file_name, modified);
        CardFileStamp stamp;
        stamp.present = true;
        stamp.info = *dir.dos.file_info(database_file_name);
        stamp.taken_ns = modified;  // read in the tick it was written
        ASSERT_TRUE(text_hash_of(dir.dos, database_file_name, stamp.text_hash));
        ASSERT_TRUE(confirm_unchanged(dir.dos, database_file_name, stamp));
        EXPECT_EQ(stamp_is_racy(stamp), !old_file);
        fail_every_open(dir);
        EXPECT_EQ(unchanged_since(dir.dos, database_file_name, stamp), old_file);
    }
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
