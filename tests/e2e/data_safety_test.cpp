// What the user keeps survives whatever happens around a save: links planted
// beside the files, private modes, damaged reads, other programs on the same
// card directory.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "tests/e2e/hxcard_run.h"

namespace e2e {
namespace {

const std::string three_cards =
    dbs_line({"Alice", "ACME"}) + dbs_line({"Bob", "Bits"}) + dbs_line({"Carol", "Cogs"});
const std::string three_cards_edited =
    dbs_line({"Alice", "ACME"}) + dbs_line({"Bob", "Bits"}) + dbs_line({"Caroline", "Cogs"});

mode_t mode_of(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Every file hxcard replaces (cards, listing, dictionaries, settings) is
// private, and a link to another file of the user's stands at every name its
// temporary files went by: the save keeps the modes and writes no other file.
TEST(DataSafety, SavesKeepModesAndNeverWriteThroughPlantedLinks) {
    const std::vector<std::string> replaced = {"HXCARD.DBS", "HXCARD.GB", "HXSDK.CFG",
                                               "korinpy.dic", "korinlx.dic"};
    const std::vector<std::string> temporaries = {"HXCARD.$DB", "HXCARD.$GB", "HXSDK.$$$",
                                                  "korinpy.dic.$$$", "korinlx.dic.$$$"};
    Options o;
    o.cards = three_cards;
    o.prepare = [&](const fs::path& dir) {
        write_file(dir / "victim", "must stay");
        write_file(dir / "HXCARD.GB", "old listing");
        for (const char* dic : {"korinpy.dic", "korinlx.dic"})
            fs::copy_file(fs::path(HX_PROGRAM_DIR) / dic, dir / dic);
        for (const std::string& name : replaced) ::chmod((dir / name).c_str(), 0600);
        for (const std::string& name : temporaries) fs::create_symlink(dir / "victim", dir / name);
    };
    const Result r = run_hxcard("type ine\nclick left 15 70\n", o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(r.file("HXCARD.DBS"), three_cards_edited);
    EXPECT_NE(r.file("HXCARD.GB").find("Caroline"), std::string::npos);
    EXPECT_EQ(r.file("victim"), "must stay");
    for (const std::string& name : replaced) EXPECT_EQ(mode_of(r.dir / name), 0600u) << name;
    for (const std::string& name : temporaries) EXPECT_TRUE(fs::is_symlink(r.dir / name)) << name;
    for (const auto& e : fs::directory_iterator(r.dir)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name.find(".$") == std::string::npos || fs::is_symlink(e.path())) << name;
    }
}

// A second hxcard in the directory of a running one, with its own script and
// output files (NAME-script.txt, NAME-stderr.txt, NAME.txt screen); its exit code.
int run_second(const fs::path& dir, const std::string& name, const std::string& script) {
    write_file(dir / (name + "-script.txt"), script);
    return run_headless_in(
        dir, std::string(HX_PROGRAM_DIR) + "/hxcard", name + "-script.txt",
        {"HXPC_OUT=" + dir.string(), "HXPC_SCREEN=" + name + ".txt", "HXNET=" + dir.string()}, "",
        name + "-stderr.txt");
}

// Waits until a running hxcard has typed its edit (its script takes the
// snapshot "typed" then) and holds the lock of the card directory (the test
// cannot take it); false when that does not happen within a long time.
bool wait_for_the_first(const fs::path& dir) {
    for (int tries = 0; tries < 3000; ++tries) {
        const int fd = ::open((dir / "HXCARD.LCK").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && fs::exists(dir / "typed.txt")) {
            const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            ::close(fd);
            if (!free) return true;
        } else if (fd >= 0) {
            ::close(fd);
        }
        usleep(10000);
    }
    return false;
}

// The first hxcard's script: an edit, then waiting until the test ends it.
constexpr const char* first_script = "type ine\nsnapshot typed\nwait 100000000\n";

// Two real hxcard runs on one directory. The first holds the cards; the second
// can look and edit, but its saves go to a file of its own and it says so;
// when the first ends, it saves its own edit over the original, and the
// original stays as the backup.
TEST(DataSafety, ASecondHxcardNeverOverwritesTheFirst) {
    Options o;
    o.cards = three_cards;
    // The first one saves when it ends, not by the hook while it waits.
    o.settings.hook_interval_minutes = 0;
    int second_code = -1;
    o.alongside = [&](pid_t first, const fs::path& dir) {
        if (wait_for_the_first(dir)) {
            second_code = run_second(dir, "second", u8s(u8R"(snapshot opened
key Ctrl+Home
type ie
click left 15 70
snapshot saved
wait 10
click left 15 70
snapshot again
key Esc Esc
)"));
        }
        ::kill(first, SIGTERM);
    };
    const Result r = run_hxcard(first_script, o);
    ASSERT_EQ(second_code, 0) << r.file("second-stderr.txt");
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_NE(r.snapshot_rows("opened")[17].find(u8s(u8"HXCARD.DBS正被另一程序使用")),
              std::string::npos)
        << r.snapshot("opened");
    for (const char* shot : {"saved", "again"}) {
        EXPECT_NE(r.snapshot_rows(shot)[17].find(u8s(u8"卡片已存入HXCARD.001")), std::string::npos)
            << r.snapshot(shot);
    }
    EXPECT_EQ(r.file("HXCARD.001"), dbs_line({"Aliceie", "ACME"}) + dbs_line({"Bob", "Bits"}) +
                                        dbs_line({"Carol", "Cogs"}));
    EXPECT_EQ(r.file("HXCARD.DBS"), three_cards_edited);
    EXPECT_EQ(r.file("HXCARD.BAK"), three_cards);
    EXPECT_NE(r.file("second-stderr.txt").find("the cards were saved to HXCARD.001"),
              std::string::npos);
    EXPECT_FALSE(r.has("HXCARD.002"));
}

// Another program adds a line to HXCARD.DBS while hxcard runs: hxcard's save
// keeps that version beside and says so.
TEST(DataSafety, ALineAddedByAnotherProgramIsKept) {
    Options o;
    o.cards = three_cards;
    // A writer that takes no lock can change the file at any moment; here it
    // does so between two saves, not during one.
    o.settings.hook_interval_minutes = 0;
    const std::string added = dbs_line({"Dave", "Docks"});
    o.alongside = [&](pid_t first, const fs::path& dir) {
        if (wait_for_the_first(dir)) {
            std::ofstream(dir / "HXCARD.DBS", std::ios::binary | std::ios::app) << added;
        }
        ::kill(first, SIGTERM);
    };
    const Result r = run_hxcard(first_script, o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(r.file("HXCARD.DBS"), three_cards_edited);
    EXPECT_EQ(r.file("HXCARD.001"), three_cards + added);
    EXPECT_NE(r.stderr_text.find(
                  "HXCARD.DBS had been changed by another program; that version is kept as "
                  "HXCARD.001"),
              std::string::npos)
        << r.stderr_text;
}

// A read of HXCARD.DBS that fails at its start or in its middle: the message
// line says so, and neither "存盘退出" nor the autosave replaces the file
// without keeping it whole beside.
TEST(DataSafety, AReadErrorAtTheLoadLosesNothing) {
    std::string many;
    for (int i = 0; i < 4000; ++i)
        many += dbs_line({"Card " + std::to_string(i), std::string(40, 'x')});
    struct Case {
        const char* fault;
        std::string cards;
        std::string script;
    };
    const Case cases[] = {
        {"HXCARD.DBS:read:fail", three_cards, u8s(u8R"(snapshot opened
click left 15 70
snapshot saved
wait 10
click left 15 70
)")},
        {"HXCARD.DBS:read:fail:2:0", many, u8s(u8R"(snapshot opened
wait 10900
snapshot saved
key Esc Esc
)")},
    };
    for (const Case& c : cases) {
        Options o;
        o.settings.screen_saver_minutes = 0;
        o.cards = c.cards;
        o.env["HXPC_FAULT"] = c.fault;
        const Result r = run_hxcard(c.script, o);
        ASSERT_EQ(r.code, 0) << c.fault << r.stderr_text;
        EXPECT_NE(r.snapshot_rows("opened")[17].find(u8s(u8"HXCARD.DBS未能读完")),
                  std::string::npos)
            << c.fault << "\n"
            << r.snapshot("opened");
        EXPECT_NE(
            r.snapshot_rows("saved")[17].find(u8s(u8"未读完的原HXCARD.DBS已另存为HXCARD.001")),
            std::string::npos)
            << c.fault << "\n"
            << r.snapshot("saved");
        EXPECT_EQ(r.file("HXCARD.001"), c.cards) << c.fault;
    }
}

// A FIFO in place of a file hxcard opens: the open does not wait for a writer
// that never comes, the book starts as an unread file, and leaving without a
// save leaves the FIFO as it was. A run that hangs is ended and fails.
TEST(DataSafety, AFifoInPlaceOfADataFileNeverBlocks) {
    Options o;
    o.write_settings = false;
    o.prepare = [](const fs::path& dir) {
        for (const char* name : {"HXCARD.DBS", "HXSDK.CFG", "korinpy.dic", "korinlx.dic"})
            ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0) << name;
    };
    o.alongside = [](pid_t pid, const fs::path&) {
        for (int i = 0; i < 2000 && !has_ended(pid); ++i) usleep(10000);
        if (!has_ended(pid)) ::kill(pid, SIGKILL);
    };
    const Result r = run_hxcard("snapshot opened\nkey Esc Esc\n", o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_NE(r.snapshot_rows("opened")[17].find(u8s(u8"HXCARD.DBS未能读完")), std::string::npos)
        << r.snapshot("opened");
    struct stat st {};
    ASSERT_EQ(::lstat((r.dir / "HXCARD.DBS").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// HXSDK.CFG with a header and a tail of its own, so that any write shows.
std::string own_settings_file(const hx::SettingsRecord& record) {
    std::string bytes = settings_file(record);
    bytes.replace(0, 10, "MY OWN CFG");
    return bytes + "and bytes after the record";
}

// A read of HXSDK.CFG that fails at start-up: the built-in settings are used
// and the file is never written over. A critical error there is asked on the
// text screen before the graphics screen starts: Retry reads the file after
// all, Abort ends the program without writing anything.
TEST(DataSafety, ASettingsFileThatCannotBeReadIsNeverWritten) {
    hx::SettingsRecord ascii = test_settings();  // input_method 0; the built-in one is PinYin
    const std::string file = own_settings_file(ascii);
    auto run_with = [&file](const char* fault, const std::string& script) {
        Options o;
        o.settings_bytes = file;
        o.cards = three_cards;
        o.env["HXPC_FAULT"] = fault;
        return run_hxcard(script, o);
    };
    {
        const Result r =
            run_with("HXSDK.CFG:read:fail", "snapshot main\nkey Alt+F6\nclick left 15 70\n");
        ASSERT_EQ(r.code, 0) << r.stderr_text;
        EXPECT_EQ(r.snapshot_rows("main")[24].rfind(u8s(u8"拼音"), 0), 0u) << r.snapshot("main");
        EXPECT_EQ(r.file("HXSDK.CFG"), file);
    }
    {
        const Result r =
            run_with("HXSDK.CFG:read:11",
                     "snapshot asked\ntype r\nsnapshot main\nkey Alt+F5\nclick left 15 70\n");
        ASSERT_EQ(r.code, 0) << r.stderr_text;
        EXPECT_NE(r.snapshot("asked").find("DOS Critical Error: Read fault (Retry/Abort)?"),
                  std::string::npos)
            << r.snapshot("asked");
        EXPECT_EQ(r.snapshot_rows("main")[24].rfind("ASCII", 0), 0u) << r.snapshot("main");
        // Read after the retry, and written back with the method of the run.
        const std::string saved = r.file("HXSDK.CFG");
        ASSERT_EQ(saved.size(), file.size());
        EXPECT_EQ(saved.substr(0, 10), "MY OWN CFG");
        EXPECT_EQ(static_cast<uint8_t>(saved[64 + 80]), 1);
    }
    {
        const Result r = run_with("HXSDK.CFG:read:11", "wait 5\ntype a\nwait 5\n");
        ASSERT_EQ(r.code, 0) << r.stderr_text;
        EXPECT_EQ(r.file("HXSDK.CFG"), file);
        EXPECT_EQ(r.file("HXCARD.DBS"), three_cards);
    }
}

// A critical error while the shutdown writes the dictionaries or the settings
// is asked on the input bar as at any other time; Retry then saves them.
TEST(DataSafety, CriticalErrorsOfTheShutdownAreAsked) {
    struct Case {
        const char* fault;
        const char* question;
        const char* written;  // the file that must be there, newly written
    };
    const Case cases[] = {
        {"korinpy.dic.$$$:create:0", "Disk is write protected, please unprotect it", "korinpy.dic"},
        {"korinlx.dic.$$$:create:2", "Drive is not ready, make sure door is closed", "korinlx.dic"},
        {"HXSDK.CFG:open:0:2", "Disk is write protected, please unprotect it", "HXSDK.CFG"},
    };
    for (const Case& c : cases) {
        Options o;
        o.settings.input_method = 1;  // PinYin; ALT+F6 changes it, so the settings are written
        o.cards = three_cards;
        o.env["HXPC_FAULT"] = c.fault;
        const Result r = run_hxcard(
            std::string("key Alt+F6\nkey Esc Esc\nwait 10\nexpect 24 DOS Critical Error: ") +
                c.question + " (Retry/Abort)?\ntype r\n",
            o);
        ASSERT_EQ(r.code, 0) << c.fault << r.stderr_text;
        ASSERT_TRUE(r.has(c.written)) << c.fault;
        EXPECT_EQ(static_cast<uint8_t>(r.file("HXSDK.CFG")[64 + 80]), 0) << c.fault;
        EXPECT_EQ(r.file("HXCARD.DBS"), three_cards) << c.fault;
    }
}

// A read of a dictionary that fails half way: the dictionary is not taken
// (the start-up says it is unavailable) and the file is not written back cut
// short at the end of the run.
TEST(DataSafety, ADictionaryThatCannotBeReadIsNeverWrittenBack) {
    Options o;
    o.cards = three_cards;
    o.env["HXPC_FAULT"] = "korinlx.dic:read:fail:2";  // the index reads, the words do not
    o.prepare = [](const fs::path& dir) {
        fs::copy_file(fs::path(HX_PROGRAM_DIR) / "korinlx.dic", dir / "korinlx.dic");
    };
    const Result r = run_hxcard("snapshot wait\nwait 100\nkey Esc Esc\n", o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_NE(r.snapshot_rows("wait")[3].find(u8s(u8"联想内存不够")), std::string::npos)
        << r.snapshot("wait");
    EXPECT_EQ(r.file("korinlx.dic"), read_file(fs::path(HX_PROGRAM_DIR) / "korinlx.dic"));
}

// "A" at a critical error while the start-up reads korinpy.dic: the part of the
// shutdown that applies runs, so the settings are written and the text mode
// is back before the program ends with 0.
TEST(DataSafety, AnAbortDuringTheStartUpShutsDownWhatStarted) {
    Options o;
    // The Super VGA screen clears mono_monitor at start-up: a record written
    // back at the end shows it.
    o.settings.super_vga = 1;
    o.settings.mono_monitor = 1;
    o.cards = three_cards;
    o.env["HXPC_FAULT"] = "korinpy.dic:read:11";
    o.env["HXPC_SCREEN"] = "final.txt";
    const Result r = run_hxcard(
        "wait 10\nexpect 30 DOS Critical Error: Read fault (Retry/Abort)?\ntype a\nwait 5\n", o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(static_cast<uint8_t>(r.file("HXSDK.CFG")[64 + 77]), 0);
    // The text screen, blank: the graphics screen is gone.
    const std::string final_screen = r.file("final.txt");
    EXPECT_EQ(final_screen.find_first_not_of("\n"), std::string::npos) << final_screen;
    EXPECT_EQ(r.file("HXCARD.DBS"), three_cards);
}

// The last save of a run fails (the disk full or failing for good): the run
// ends with a status other than 0, and the cards as they were at the end go
// to an emergency copy, private to the user, named on standard error: in the
// card directory, else the user's data directory, else the temporary one.
TEST(DataSafety, AFailedLastSaveKeepsAnEmergencyCopyAndFails) {
    const std::string never_saved = "HXCARD.$DB:write:fail:1:0";
    struct Case {
        const char* how;
        std::string script;
        std::string fault;
        int signal;
        int code;
        const char* copy;  // where the copy is, from the run's directory ("" none)
    };
    const Case cases[] = {
        {"window closed", "type ine\nclose\n", never_saved, 0, 1, "HXCARD.001"},
        {"SIGTERM", "type ine\nsnapshot typed\nwait 100000000\n", never_saved, SIGTERM, 1,
         "HXCARD.001"},
        {"emergency exit", "type ine\nkey PgUp\nkey Ctrl+Alt+Esc\n", never_saved, 0, 99,
         "HXCARD.001"},
        {"emergency exit from the field", "type ine\nkey Ctrl+Alt+Esc\n", never_saved, 0, 99,
         "HXCARD.001"},
        {"abort at a critical error",
         "type ine\nkey PgUp\nclick left 15 70\nwait 10\nexpect 24 DOS Critical Error: Write fault "
         "(Retry/Abort)?\n"
         "type a\nwait 5\n",
         "HXCARD.$DB:create:10:1:0", 0, 1, "HXCARD.001"},
        {"card directory refused", "type ine\nclose\n", never_saved + ";HXCARD.001:create:fail", 0,
         1, "data/hxcard/HXCARD.001"},
        {"data directory refused", "type ine\nclose\n", never_saved + ";HXCARD.001:create:fail:1:2",
         0, 1, "tmp/HXCARD.001"},
        {"nowhere", "type ine\nclose\n", never_saved + ";HXCARD.001:create:fail:1:0", 0, 1, ""},
    };
    for (const Case& c : cases) {
        Options o;
        o.cards = three_cards;
        o.settings.hook_interval_minutes = 0;
        o.env["HXPC_FAULT"] = c.fault;
        o.prepare = [](const fs::path& dir) { fs::create_directories(dir / "tmp"); };
        o.signal = c.signal;
        o.signal_once = "typed.txt";
        const fs::path dir = fresh_dir();
        o.env["XDG_DATA_HOME"] = (dir / "data").string();
        o.env["TMPDIR"] = (dir / "tmp").string();
        const Result r = run_hxcard(c.script, o);
        EXPECT_EQ(r.code, c.code) << c.how << "\n" << r.stderr_text;
        EXPECT_EQ(r.file("HXCARD.DBS"), three_cards) << c.how;
        if (*c.copy == 0) {
            EXPECT_NE(r.stderr_text.find("nor to an emergency copy"), std::string::npos)
                << c.how << r.stderr_text;
            EXPECT_FALSE(r.has("HXCARD.001") || r.has("data/hxcard/HXCARD.001") ||
                         r.has("tmp/HXCARD.001"));
            continue;
        }
        EXPECT_EQ(r.file(c.copy), three_cards_edited) << c.how;
        EXPECT_EQ(mode_of(r.dir / c.copy), 0600u) << c.how;
        EXPECT_NE(r.stderr_text.find("could not be saved to HXCARD.DBS; they are in " +
                                     (r.dir / c.copy).string()),
                  std::string::npos)
            << c.how << "\n"
            << r.stderr_text;
    }
}

// A run that changed nothing, whose last save fails (a book looked at on a
// read-only disk): nothing is lost, so there is no emergency copy, the run
// ends as it would have, and one line on standard error says the file was
// not rewritten. Cards changed by another program meanwhile are not the
// file's: they still get the emergency copy.
TEST(DataSafety, AFailedLastSaveOfUnchangedCardsLosesNothing) {
    const std::string never_saved = "HXCARD.$DB:write:fail:1:0";
    struct Case {
        const char* how;
        std::string script;
        std::string fault;
        int signal;
        int code;
        bool changed_elsewhere;
    };
    const Case cases[] = {
        {"window closed", "key PgUp\nclose\n", never_saved, 0, 0, false},
        {"SIGTERM", "key PgUp\nsnapshot up\nwait 100000000\n", never_saved, SIGTERM, 0, false},
        {"save and exit", "key PgUp\nclick left 15 70\n", never_saved, 0, 0, false},
        {"emergency exit", "key PgUp\nkey Ctrl+Alt+Esc\n", never_saved, 0, 99, false},
        {"abort at a critical error",
         "key PgUp\nclick left 15 70\nwait 10\nexpect 24 DOS Critical Error: Write fault "
         "(Retry/Abort)?\ntype a\nwait 5\n",
         "HXCARD.$DB:create:10:1:0", 0, 0, false},
        {"changed by another program", "key PgUp\nsnapshot up\nwait 100000000\n", never_saved,
         SIGTERM, 1, true},
    };
    const std::string theirs = three_cards + dbs_line({"Dave", "Docks"});
    for (const Case& c : cases) {
        Options o;
        o.cards = three_cards;
        o.settings.hook_interval_minutes = 0;
        o.env["HXPC_FAULT"] = c.fault;
        const fs::path dir = fresh_dir();
        o.env["XDG_DATA_HOME"] = (dir / "data").string();
        o.env["TMPDIR"] = (dir / "tmp").string();
        o.prepare = [](const fs::path& d) { fs::create_directories(d / "tmp"); };
        if (c.signal != 0) {
            o.alongside = [&](pid_t pid, const fs::path& d) {
                // The script waits once the cards are read and on the screen.
                for (int tries = 0; tries < 3000 && !fs::exists(d / "up.txt"); ++tries)
                    usleep(10000);
                if (c.changed_elsewhere) write_file(d / "HXCARD.DBS", theirs);
                ::kill(pid, c.signal);
            };
        }
        const Result r = run_hxcard(c.script, o);
        EXPECT_EQ(r.code, c.code) << c.how << "\n" << r.stderr_text;
        EXPECT_EQ(r.file("HXCARD.DBS"), c.changed_elsewhere ? theirs : three_cards) << c.how;
        const std::string said = "the cards were not changed; HXCARD.DBS could not be rewritten";
        if (c.changed_elsewhere) {
            EXPECT_EQ(r.file("HXCARD.001"), three_cards) << c.how;
            EXPECT_NE(r.stderr_text.find("could not be saved to HXCARD.DBS"), std::string::npos)
                << c.how << "\n"
                << r.stderr_text;
            continue;
        }
        for (const char* copy : {"HXCARD.001", "data/hxcard/HXCARD.001", "tmp/HXCARD.001"})
            EXPECT_FALSE(r.has(copy)) << c.how << ": " << copy;
        EXPECT_EQ(r.stderr_text, "hxcard: " + std::string(said) + ", nothing is lost\n") << c.how;
    }
}

// The same in a card directory that really is read-only to the user (root's,
// the run as nobody): no lock, no side file, no HXCARD.DBS can be written.
// Looking loses nothing and ends with 0; an edit goes to the emergency copy.
TEST(DataSafety, ABookInAReadOnlyDirectoryCanBeLookedAt) {
    if (::geteuid() != 0 || ::getpwnam("nobody") == nullptr || !fs::exists("/usr/sbin/runuser"))
        GTEST_SKIP() << "no user nobody to show a read-only directory with";
    const fs::path dir = fresh_dir();
    write_file(dir / "HXCARD.DBS", three_cards);
    write_file(dir / "HXSDK.CFG", settings_file(test_settings()));
    // hxcard as nobody, through a script of root's; only tmp/ is nobody's.
    write_file(dir / "as-nobody", "#!/bin/sh\nexec /usr/sbin/runuser -u nobody -- " +
                                      std::string(HX_PROGRAM_DIR) + "/hxcard\n");
    ::chmod((dir / "as-nobody").c_str(), 0755);
    fs::create_directories(dir / "tmp");
    ::chmod((dir / "tmp").c_str(), 0777);
    ::chmod(dir.c_str(), 0755);
    for (const bool edit : {false, true}) {
        fs::remove(dir / "tmp" / "HXCARD.001");
        write_file(dir / "script.txt", edit ? "type ine\nclose\n" : "key PgUp\nclose\n");
        const int code = run_headless_in(
            dir, (dir / "as-nobody").string(), "script.txt",
            {"HOME=" + (dir / "tmp").string(), "XDG_DATA_HOME=" + (dir / "none").string(),
             "TMPDIR=" + (dir / "tmp").string()},
            "", "stderr.txt");
        const std::string said = read_file(dir / "stderr.txt");
        EXPECT_EQ(read_file(dir / "HXCARD.DBS"), three_cards);
        if (edit) {
            EXPECT_EQ(code, 1) << said;
            EXPECT_EQ(read_file(dir / "tmp" / "HXCARD.001"), three_cards_edited) << said;
        } else {
            EXPECT_EQ(code, 0) << said;
            EXPECT_FALSE(fs::exists(dir / "tmp" / "HXCARD.001"));
            EXPECT_EQ(said,
                      "hxcard: the cards were not changed; HXCARD.DBS could not be rewritten, "
                      "nothing is lost\n");
        }
    }
}

// A card directory or a data directory that every user may write into is
// named on standard error once, at the end of the run; the listing gets the
// mode of HXCARD.DBS.
TEST(DataSafety, OpenDirectoriesAreNamedAndTheListingTakesTheBooksMode) {
    Options o;
    o.cards = three_cards;
    const fs::path dir = fresh_dir();
    o.env["HXNET"] = (dir / "data").string();
    o.prepare = [](const fs::path& d) {
        fs::create_directories(d / "data");
        ::chmod(d.c_str(), 0777);
        ::chmod((d / "data").c_str(), 0777);
        ::chmod((d / "HXCARD.DBS").c_str(), 0640);
        write_file(d / "HXCARD.GB", "old listing");
        ::chmod((d / "HXCARD.GB").c_str(), 0644);
    };
    const Result r = run_hxcard("type ine\nclick left 15 70\n", o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(mode_of(r.dir / "HXCARD.GB"), 0640u);
    for (const std::string& what : {"card directory " + fs::canonical(r.dir).string(),
                                    "data directory " + fs::canonical(r.dir / "data").string()}) {
        const std::string warning = "every user of this machine can write into the " + what + ":";
        const size_t at = r.stderr_text.find(warning);
        EXPECT_NE(at, std::string::npos) << what << "\n" << r.stderr_text;
        EXPECT_EQ(r.stderr_text.find(warning, at + 1), std::string::npos)
            << "said twice: " << r.stderr_text;
    }
}

// A lock file that is no file is said as such, not as another program at
// work; the cards then go to a file of their own, and HXCARD.DBS stays.
TEST(DataSafety, ABadLockFileIsNamedAndTheCardsGoBeside) {
    for (const bool directory : {true, false}) {
        Options o;
        o.cards = three_cards;
        o.prepare = [directory](const fs::path& d) {
            if (directory) fs::create_directory(d / "HXCARD.LCK");
            else fs::create_symlink(d / "gone", d / "HXCARD.LCK");
        };
        const Result r = run_hxcard(
            "snapshot opened\ntype ine\nclick left 15 70\nsnapshot saved\nwait 10\nkey Esc Esc\n",
            o);
        ASSERT_EQ(r.code, 0) << r.stderr_text;
        EXPECT_NE(r.snapshot_rows("opened")[17].find(
                      directory ? u8s(u8"HXCARD.LCK有误（是目录），存盘时卡片另存")
                                : u8s(u8"HXCARD.LCK有误（是链接），存盘时卡片另存")),
                  std::string::npos)
            << r.snapshot("opened");
        // Where the cards went is said with the same cause, after the save
        // and at the end.
        EXPECT_NE(r.snapshot_rows("saved")[17].find(u8s(u8"HXCARD.LCK有误，卡片已存入HXCARD.001")),
                  std::string::npos)
            << r.snapshot_rows("saved")[17];
        EXPECT_EQ(r.stderr_text.find("another program"), std::string::npos) << r.stderr_text;
        EXPECT_NE(r.stderr_text.find(directory ? "HXCARD.LCK is a directory"
                                               : "HXCARD.LCK is a symbolic link"),
                  std::string::npos)
            << r.stderr_text;
        EXPECT_NE(r.stderr_text.find("the cards were saved to HXCARD.001"), std::string::npos)
            << r.stderr_text;
        EXPECT_EQ(r.file("HXCARD.DBS"), three_cards);
        EXPECT_EQ(r.file("HXCARD.001"), three_cards_edited);
    }
}

}  // namespace
}  // namespace e2e