// hxcardctl where the card directory is not as it should be: modes and
// directories open to others, links, pipes and devices, unwritable places,
// locks held by others.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "tests/cli/cardctl_run.h"

namespace cardctl {
namespace {

unsigned mode_of(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777u : 0u;
}

// The listing an import writes gets the mode of HXCARD.DBS; a card
// directory every user may write into is warned about, by the commands that
// write there.
TEST(HxcardctlEdges, FilesOfTheCardsTakeTheBooksModeAndOpenDirectoriesAreNamed) {
    const fs::path dir = fresh_dir();
    write_file(dir / "HXCARD.DBS", dbs_line({"Carol"}));
    write_file(dir / "HXCARD.GB", "old listing");
    ::chmod((dir / "HXCARD.DBS").c_str(), 0600);
    ::chmod((dir / "HXCARD.GB").c_str(), 0644);
    write_file(dir / "in.csv", "Display Name\nBob\n");
    const Outcome quiet = run(dir, {"import", "in.csv"});
    ASSERT_EQ(quiet.code, 0) << quiet.err;
    EXPECT_EQ(mode_of(dir / "HXCARD.GB"), 0600u);
    EXPECT_EQ(quiet.err.find("every user"), std::string::npos) << quiet.err;

    ::chmod(dir.c_str(), 0777);
    write_file(dir / "in.csv", "Display Name\nDave\n");
    const Outcome warned = run(dir, {"import", "in.csv"});
    EXPECT_EQ(warned.code, 0) << warned.err;
    EXPECT_NE(warned.err.find("every user of this machine can write into the card directory " +
                              fs::canonical(dir).string()),
              std::string::npos)
        << warned.err;
    // Reading commands say nothing (their output may be read by other programs).
    EXPECT_EQ(run(dir, {"query", "Bob"}).err, "");
}

// A UTF-8 HXCARD.DBS whose conversion leaves characters out: the import's
// save keeps the original under a name of its own and says so; later
// imports replace HXCARD.BAK, never that file.
TEST(HxcardctlEdges, TheOriginalOfALossyConversionOutlivesLaterImports) {
    const fs::path dir = fresh_dir();
    const std::string original =
        u8s(u8"\"张三😀\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
    write_file(dir / "HXCARD.DBS", original);
    for (const char* name : {"Bob", "Dave"}) {
        write_file(dir / "in.csv", std::string("Display Name\n") + name + "\n");
        const Outcome r = run(dir, {"import", "in.csv"});
        ASSERT_EQ(r.code, 0) << r.err;
        if (std::string(name) == "Bob") {
            EXPECT_NE(r.out.find("the UTF-8 original of HXCARD.DBS is kept as HXCARD.001"),
                      std::string::npos)
                << r.out;
        }
    }
    EXPECT_EQ(read_file(dir / "HXCARD.001"), original);
    EXPECT_NE(read_file(dir / "HXCARD.BAK"), original);
    EXPECT_FALSE(fs::exists(dir / "HXCARD.002"));
}

// A sync removes what an import or a sync killed half way left, in the card
// directory and in the vdir; a dry run changes nothing.
TEST(HxcardctlEdges, ASyncRemovesTheLeftoversOfKilledWrites) {
    const fs::path base = fresh_dir();
    const fs::path cards = base / "cards", vdir = base / "vdir";
    fs::create_directories(cards);
    fs::create_directories(vdir);
    write_file(cards / "HXCARD.DBS", dbs_line({"Carol"}));
    const std::vector<fs::path> leftovers = {
        cards / "HXCARD.$DB.k3J9xQ", cards / "HXCARD.$ID.0a1b2c3d", vdir / "HXCARD.$VC.1f2e3d4c"};
    for (const fs::path& p : leftovers) write_file(p, "half");
    const Outcome dry = run(cards, {"sync", "--dry-run", vdir.string()});
    ASSERT_EQ(dry.code, 0) << dry.err;
    for (const fs::path& p : leftovers) EXPECT_TRUE(fs::exists(p)) << p;
    const Outcome done = run(cards, {"sync", vdir.string()});
    ASSERT_EQ(done.code, 0) << done.err;
    for (const fs::path& p : leftovers) EXPECT_FALSE(fs::exists(p)) << p;
}

// The user "nobody" through runuser, for what root cannot show (a directory
// it may not write); empty when there is no such user or tool, or when the
// tests do not run as root (who alone can become another user).
std::string as_nobody() {
    if (::geteuid() != 0 || ::getpwnam("nobody") == nullptr || !fs::exists("/usr/sbin/runuser"))
        return "";
    return "/usr/sbin/runuser";
}
Outcome run_as_nobody(const fs::path& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"-u", "nobody", "--", std::string(HX_PROGRAM_DIR) + "/hxcardctl"});
    return run(dir, args, "", as_nobody());
}

// What keeps hxcardctl from the cards is named: a read-only card directory,
// a lock file that is no file, the program that holds the lock; and nothing
// is written then, neither HXCARD.DBS nor a side file.
TEST(HxcardctlEdges, ARefusalNamesItsRealCause) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> plant;
        std::string says;
    };
    const Case cases[] = {
        {"a directory in the lock's place",
         [](const fs::path& d) { fs::create_directory(d / "HXCARD.LCK"); },
         "the lock of the card directory cannot be taken: HXCARD.LCK is a directory, not the lock "
         "file"},
        {"a dangling link in the lock's place",
         [](const fs::path& d) { fs::create_symlink(d / "gone", d / "HXCARD.LCK"); },
         "HXCARD.LCK is a symbolic link that leads nowhere"},
    };
    for (const Case& c : cases) {
        const fs::path dir = fresh_dir();
        write_file(dir / "HXCARD.DBS", dbs_line({"Carol"}));
        write_file(dir / "in.csv", "Display Name\nBob\n");
        c.plant(dir);
        const Outcome r = run(dir, {"import", "in.csv"});
        EXPECT_EQ(r.code, 2) << c.what;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_EQ(r.err.find("another program"), std::string::npos) << r.err;
        EXPECT_EQ(read_file(dir / "HXCARD.DBS"), dbs_line({"Carol"}));
        EXPECT_FALSE(fs::exists(dir / "HXCARD.001"));
    }
    {
        // Another hxcardctl holds the lock: its name is said, not "an hxcard".
        const fs::path dir = fresh_dir("-held");
        write_file(dir / "HXCARD.DBS", dbs_line({"Carol"}));
        write_file(dir / "in.csv", "Display Name\nBob\n");
        write_file(dir / "HXCARD.LCK", "hxcardctl, process 4242\n");
        const int fd = ::open((dir / "HXCARD.LCK").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        const Outcome r = run(dir, {"import", "in.csv"});
        ::close(fd);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(
            r.err.find(
                "another program (hxcardctl, process 4242) holds the cards of this directory"),
            std::string::npos)
            << r.err;
    }
    if (as_nobody().empty()) GTEST_SKIP() << "no user nobody to show a read-only directory with";
    const fs::path dir = fresh_dir("-read-only");
    write_file(dir / "HXCARD.DBS", dbs_line({"Carol"}));
    write_file(dir / "in.csv", "Display Name\nBob\n");
    ::chmod(dir.c_str(), 0755);  // root's: nobody reads, never writes
    const Outcome r = run_as_nobody(dir, {"import", "in.csv"});
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("the card directory is read-only"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("another program"), std::string::npos) << r.err;
    const Outcome dry = run_as_nobody(dir, {"import", "--dry-run", "in.csv"});
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_NE(
        dry.out.find(
            "the card directory is read-only: no file can be written there: an import now would "
            "be refused"),
        std::string::npos)
        << dry.out;
}

// export -o: a regular file is replaced whole through the staged write (its
// mode kept, a link followed, injected faults leaving the old file and no
// temporary); a FIFO, a process substitution and /dev/stdout are written
// directly and stay what they are.
TEST(HxcardctlEdges, ExportWritesFilesSafelyAndEverythingElseDirectly) {
    const fs::path dir = fresh_dir();
    write_file(dir / "HXCARD.DBS", dbs_line({"Carol", "Cogs"}));
    const Outcome plain = run(dir, {"export"});
    ASSERT_EQ(plain.code, 0) << plain.err;
    const std::string vcards = plain.out;
    ASSERT_NE(vcards.find("FN:Carol"), std::string::npos) << vcards;
    auto no_temporaries = [&] {
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find("hxcardctl-output") != std::string::npos)
                return false;
        return true;
    };

    // Regular files.
    write_file(dir / "old.vcf", "old");
    ::chmod((dir / "old.vcf").c_str(), 0600);
    ASSERT_EQ(run(dir, {"export", "-o", "old.vcf"}).code, 0);
    EXPECT_EQ(read_file(dir / "old.vcf"), vcards);
    EXPECT_EQ(mode_of(dir / "old.vcf"), 0600u);
    fs::create_symlink("synced.vcf", dir / "link.vcf");
    ASSERT_EQ(run(dir, {"export", "-o", "link.vcf"}).code, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.vcf"));
    EXPECT_EQ(read_file(dir / "synced.vcf"), vcards);
    for (const char* fault : {"hxcardctl-output:create:fail", "hxcardctl-output:write:fail"}) {
        write_file(dir / "kept.vcf", "old");
        const Outcome r = run(dir, {"export", "-o", "kept.vcf"}, "",
                              std::string(HX_PROGRAM_DIR) + "/hxcardctl", {{"HXPC_FAULT", fault}});
        EXPECT_EQ(r.code, 2) << fault;
        EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
        EXPECT_EQ(read_file(dir / "kept.vcf"), "old") << fault;
        EXPECT_TRUE(no_temporaries()) << fault;
    }
    EXPECT_EQ(run(dir, {"export", "-o", "."}).code, 2);

    // A FIFO, read while the export writes it.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::string from_fifo;
    std::thread reader([&] { from_fifo = read_file(dir / "fifo"); });
    const Outcome fifo = run(dir, {"export", "-o", "fifo"});
    reader.join();
    EXPECT_EQ(fifo.code, 0) << fifo.err;
    EXPECT_EQ(from_fifo, vcards);
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));

    // A process substitution, and /dev/stdout.
    const Outcome substituted = run(
        dir, {"-c", std::string(HX_PROGRAM_DIR) + "/hxcardctl export -o >(cat > got.vcf); wait"},
        "", "/bin/bash");
    EXPECT_EQ(substituted.code, 0) << substituted.err;
    for (int i = 0; i < 200 && read_file(dir / "got.vcf") != vcards; ++i) usleep(10000);
    EXPECT_EQ(read_file(dir / "got.vcf"), vcards);
    const Outcome to_stdout = run(dir, {"export", "-o", "/dev/stdout"});
    EXPECT_EQ(to_stdout.code, 0) << to_stdout.err;
    EXPECT_EQ(to_stdout.out, vcards);
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
    EXPECT_TRUE(no_temporaries());
}

// An export never writes over the files that hold the cards themselves,
// named in any case, through a link, or from another directory.
TEST(HxcardctlEdges, ExportNeverWritesOverTheCardFiles) {
    const fs::path dir = fresh_dir();
    const std::string book = dbs_line({"Carol", "Cogs"});
    write_file(dir / "HXCARD.DBS", book);
    ASSERT_EQ(run(dir, {"add", "--name", "Dave"}).code, 0);  // a saved book: HXCARD.GB beside it
    const std::string saved = read_file(dir / "HXCARD.DBS"), listing = read_file(dir / "HXCARD.GB");
    ASSERT_FALSE(listing.empty());
    fs::create_symlink("HXCARD.DBS", dir / "cards.vcf");
    fs::create_hard_link(dir / "HXCARD.GB", dir / "listing.txt");
    fs::create_directories(dir / "sub");
    struct Case {
        std::vector<std::string> args;
        fs::path from;
    };
    const Case cases[] = {
        {{"export", "-o", "HXCARD.DBS"}, dir},
        {{"export", "-f", "listing", "-o", "hxcard.gb"}, dir},
        {{"export", "-o", "./HXCARD.BAK"}, dir},
        {{"export", "-o", "cards.vcf"}, dir},
        {{"export", "-o", "listing.txt"}, dir},
        {{"-C", "..", "export", "-o", "../HXCARD.DBS"}, dir / "sub"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.from, c.args);
        EXPECT_EQ(r.code, 2) << c.args.back() << r.err;
        EXPECT_NE(r.err.find("holds the cards"), std::string::npos) << r.err;
        EXPECT_EQ(read_file(dir / "HXCARD.DBS"), saved) << c.args.back();
        EXPECT_EQ(read_file(dir / "HXCARD.GB"), listing) << c.args.back();
        EXPECT_FALSE(fs::exists(dir / "HXCARD.BAK") && read_file(dir / "HXCARD.BAK") != book)
            << c.args.back();
    }
    // Other files of the directory are written as ever.
    EXPECT_EQ(run(dir, {"export", "-o", "HXCARD-copy.vcf"}).code, 0);
    EXPECT_NE(read_file(dir / "HXCARD-copy.vcf").find("FN:Dave"), std::string::npos);
}

// A sync whose writes fail does not report their changes as made: they are
// "not done", and not counted.
TEST(HxcardctlEdges, AFailedSyncTellsWhatItDidNotDo) {
    struct Case {
        const char* fault;
        std::string not_done;
        std::string done;
        std::string counts;
    };
    const Case cases[] = {
        {"HXCARD.$DB:create:fail:1:0", "not done (added here): There (there.vcf)",
         "added to the vdir: Here", "0 changes here, 1 change in the vdir"},
        {"HXCARD.$VC:create:fail:1:0", "not done (added to the vdir): Here",
         "added here: There (there.vcf)", "1 change here, 0 changes in the vdir"},
    };
    for (const Case& c : cases) {
        const fs::path base = fresh_dir(std::string("-") + c.fault[8]);
        const fs::path cards = base / "cards", vdir = base / "vdir";
        fs::create_directories(cards);
        fs::create_directories(vdir);
        write_file(cards / "HXCARD.DBS", dbs_line({"Here"}));
        write_file(vdir / "there.vcf",
                   "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:there\r\nFN:There\r\nEND:VCARD\r\n");
        const Outcome r =
            run(cards, {"sync", vdir.string()}, "", std::string(HX_PROGRAM_DIR) + "/hxcardctl",
                {{"HXPC_FAULT", c.fault}});
        EXPECT_EQ(r.code, 2) << c.fault;
        EXPECT_NE(r.out.find(c.not_done), std::string::npos) << c.fault << "\n" << r.out;
        EXPECT_NE(r.out.find(c.done), std::string::npos) << c.fault << "\n" << r.out;
        EXPECT_NE(r.out.find(c.counts), std::string::npos) << c.fault << "\n" << r.out;
    }
}

// hxcardctl says what it did: a dry run and an import of a file that is not
// there leave nothing in the card directory (not even a lock file); a save
// that wrote HXCARD.DBS but not its listing says so, not "as it was";
// export and query where there are no cards say so, and where the
// desktop's cards are.
TEST(HxcardctlEdges, SaysWhatItDid) {
    const fs::path dir = fresh_dir();
    write_file(dir / "HXCARD.DBS", dbs_line({"Carol"}));
    write_file(dir / "in.csv", "Display Name\nBob\n");
    EXPECT_EQ(run(dir, {"import", "--dry-run", "in.csv"}).code, 0);
    const Outcome missing = run(dir, {"import", "missing.csv"});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("missing.csv"), std::string::npos) << missing.err;
    EXPECT_FALSE(fs::exists(dir / "HXCARD.LCK"));
    // Nor does a file refused for what it holds: no text, or too little to
    // tell GBK from Big5 (丁不 is both).
    write_file(dir / "photo.jpg",
               std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + std::string(300, '\x01'));
    write_file(dir / "short.csv", "\xB6\xA1\xB2\xBB\n");
    for (const char* refused : {"photo.jpg", "short.csv"}) {
        const Outcome r = run(dir, {"import", "in.csv", refused});
        EXPECT_EQ(r.code, 2) << refused;
        EXPECT_NE(r.err.find(std::string(refused) + ": "), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("in.csv"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "HXCARD.LCK")) << refused;
        EXPECT_EQ(read_file(dir / "HXCARD.DBS"), dbs_line({"Carol"})) << refused;
    }

    fs::create_directory(dir / "HXCARD.GB");  // a listing that cannot be replaced
    const Outcome half = run(dir, {"import", "in.csv"});
    EXPECT_EQ(half.code, 2);
    EXPECT_NE(
        half.err.find(
            "the cards were added to HXCARD.DBS, but its listing HXCARD.GB could not be written"),
        std::string::npos)
        << half.err;
    EXPECT_EQ(half.err.find("as it was"), std::string::npos) << half.err;
    EXPECT_EQ(half.out.find("could not be written"), std::string::npos)
        << half.out;  // said once, on stderr
    EXPECT_EQ(read_file(dir / "HXCARD.DBS"), dbs_line({"Bob"}) + dbs_line({"Carol"}));
    // An update that added nothing does not say it added.
    write_file(dir / "HXCARD.DBS", dbs_line({"Dan", "", "", "", "", "dan@example.com"}));
    write_file(dir / "dan.csv",
               "Display Name,E-mail Address,Business Phone\nDan,dan@example.com,123\n");
    const Outcome updated = run(dir, {"import", "--update", "dan.csv"});
    EXPECT_EQ(updated.code, 2);
    EXPECT_NE(
        updated.err.find(
            "the cards were updated in HXCARD.DBS, but its listing HXCARD.GB could not be written"),
        std::string::npos)
        << updated.err;
    EXPECT_EQ(read_file(dir / "HXCARD.DBS"),
              dbs_line({"Dan", "", "", "", "", "dan@example.com", "", "123"}));

    const fs::path empty = fresh_dir("-empty");
    const std::map<std::string, std::string> home = {
        {"XDG_DATA_HOME", "/home/someone/.local/share"}};
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"export"}, {"query", "x"}}) {
        const Outcome r = run(empty, command, "", std::string(HX_PROGRAM_DIR) + "/hxcardctl", home);
        EXPECT_EQ(r.code, 1) << command[0];
        EXPECT_NE(r.err.find("there are no cards here: no HXCARD.DBS in " +
                             fs::canonical(empty).string()),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("/home/someone/.local/share/hxcard/cards"), std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(empty / "HXCARD.LCK"));
    }
}

}  // namespace
}  // namespace cardctl
