#include "platform/printer_port.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/test_files.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

fs::path fresh_dir() { return hxtest::fresh_test_dir("hxlpt_"); }

std::string contents(const fs::path& p) { return hxtest::file_contents(p); }

PrinterPort port(const std::string& setting) {
    std::string error;
    auto backend = make_printer_backend(setting, error);
    EXPECT_TRUE(backend) << error;
    return PrinterPort(std::move(backend));
}

void send(PrinterPort& p, const std::string& bytes) {
    for (char c : bytes) p.print_char(static_cast<uint8_t>(c));
}

constexpr uint8_t ready = PrinterStatus::not_busy | PrinterStatus::selected;
constexpr uint8_t not_ready = PrinterStatus::paper_out | PrinterStatus::io_error;

TEST(PrinterPort, FileAppendsJobAfterJob) {
    const auto dir = fresh_dir();
    const auto out = dir / "out.prn";
    { std::ofstream(out) << "old|"; }
    {
        PrinterPort p = port("file:" + out.string());
        EXPECT_EQ(p.status(), ready);
        send(p, std::string("\x1b@A\0B", 5));
        p.end_of_job();
        EXPECT_EQ(contents(out), std::string("old|\x1b@A\0B", 9));
        send(p, "C");
    }
    EXPECT_EQ(contents(out), std::string("old|\x1b@A\0BC", 10));
    PrinterPort bad = port("file:" + (dir / "no/such/dir/x").string());
    bad.print_char('x');
    EXPECT_NE(bad.status() & PrinterStatus::io_error, 0);
}

TEST(PrinterPort, PipeGivesEachJobToARunOfTheCommand) {
    const auto dir = fresh_dir();
    const auto out = dir / "piped.prn";
    // Started without a shell: the words are the program and its arguments.
    PrinterPort p = port("pipe:tee  -a\t" + out.string());
    EXPECT_EQ(p.status(), ready);
    send(p, std::string("job1\0\xff", 6));
    p.end_of_job();
    send(p, "job2");
    p.end_of_job();
    EXPECT_EQ(contents(out), std::string("job1\0\xffjob2", 10));
}

TEST(PrinterPort, UnreachablePrintersReportPaperOutAndIoError) {
    const auto dir = fresh_dir();
    for (const std::string& setting :
         {std::string("pipe:/no/such/program -x"), "device:" + (dir / "lp9").string()}) {
        PrinterPort p = port(setting);
        EXPECT_EQ(p.status() & not_ready, not_ready) << setting;
        EXPECT_NE(p.print_char('x') & PrinterStatus::timeout, 0) << setting;
    }
    PrinterPort none = port("none");
    EXPECT_EQ(none.status() & PrinterStatus::paper_out, PrinterStatus::paper_out);
    EXPECT_NE(none.print_char('x') & PrinterStatus::timeout, 0);
}

// A file or device that does not open names the host's reason and the path
// (a missing folder names the folder, as pdf: does).
TEST(PrinterPort, AFileOrDeviceThatDoesNotOpenSaysWhy) {
    const auto dir = fresh_dir();
    fs::create_directories(dir / "folder");
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        std::string setting;
        PrinterTrouble::Kind kind;
        std::string detail;
        int error;
    } cases[] = {
        {"file:" + (dir / "no/labels.prn").string(), PrinterTrouble::Kind::no_folder,
         (dir / "no").string(), 0},
        {"file:" + (dir / "folder").string(), PrinterTrouble::Kind::not_opened,
         (dir / "folder").string(), EISDIR},
        {"device:" + (dir / "lp9").string(), PrinterTrouble::Kind::not_opened,
         (dir / "lp9").string(), ENOENT},
        {"device:" + (dir / "folder").string(), PrinterTrouble::Kind::not_opened,
         (dir / "folder").string(), EISDIR},
        // Root writes anywhere.
        {::geteuid() == 0 ? "" : "file:" + (dir / "locked/labels.prn").string(),
         PrinterTrouble::Kind::not_opened, (dir / "locked/labels.prn").string(), EACCES},
    };
    for (const Case& c : cases) {
        if (c.setting.empty()) continue;
        PrinterPort p = port(c.setting);
        p.status();
        EXPECT_NE(p.print_char('x') & PrinterStatus::timeout, 0) << c.setting;
        EXPECT_NE(p.status() & PrinterStatus::io_error, 0) << c.setting;
        const PrinterTrouble t = p.trouble();
        EXPECT_EQ(t.kind, c.kind) << c.setting;
        EXPECT_EQ(t.detail, c.detail) << c.setting;
        EXPECT_EQ(t.error, c.error) << c.setting;
    }
    fs::permissions(dir / "locked", fs::perms::owner_all);
}

// The status read after the folder is made (the user's Retry) opens the file,
// and the bytes sent while it did not open go into it first, once.
// The next job opens the file again: one removed after a job is made anew
// rather than the job going into the file that is gone.
TEST(PrinterPort, AFileRemovedBetweenJobsIsMadeAgain) {
    const auto dir = fresh_dir();
    const auto out = dir / "out.prn";
    PrinterPort p = port("file:" + out.string());
    send(p, "one");
    p.end_of_job();
    fs::remove(out);
    send(p, "two");
    EXPECT_EQ(p.status(), ready);
    p.end_of_job();
    EXPECT_EQ(contents(out), "two");
}

TEST(PrinterPort, RetryOpensTheFileAndWritesTheBytesKept) {
    const auto dir = fresh_dir();
    const auto out = dir / "later/labels.prn";
    PrinterPort p = port("file:" + out.string());
    send(p, "AB");
    EXPECT_NE(p.status() & PrinterStatus::io_error, 0);
    send(p, "C");
    fs::create_directories(dir / "later");
    EXPECT_EQ(p.status(), ready);
    EXPECT_EQ(p.trouble().kind, PrinterTrouble::Kind::none);
    send(p, "D");
    p.end_of_job();
    EXPECT_EQ(contents(out), "ABCD");
}

// A failed write (a full disk) says so and stays failed for the job; the job
// given up, the next one opens the file again.
TEST(PrinterPort, AWriteThatFailsSaysSoUntilTheJobIsGivenUp) {
    PrinterPort p = port("file:/dev/full");
    send(p, "x");
    EXPECT_NE(p.status() & PrinterStatus::io_error, 0);
    EXPECT_EQ(p.trouble().kind, PrinterTrouble::Kind::write_failed);
    EXPECT_EQ(p.trouble().error, ENOSPC);
    EXPECT_NE(p.status() & PrinterStatus::io_error, 0);
    p.cancel_job();
    EXPECT_EQ(p.status(), ready);
    EXPECT_EQ(p.trouble().kind, PrinterTrouble::Kind::none);
}

// After a failed write nothing more of the job is written: a file that can be
// written again by the time the job is given up (a file size limit raised, a
// disk with room again) gets no tail of it after a gap.
TEST(PrinterPort, AJobGivenUpAfterAFailedWriteWritesNoMore) {
    const auto out = fresh_dir() / "labels.prn";
    PrinterPort p = port("file:" + out.string());
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    send(p, "ABCDEFGH");
    const uint8_t failed = p.status();
    send(p, "tail");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_NE(failed & PrinterStatus::io_error, 0);
    p.cancel_job();
    EXPECT_EQ(contents(out).find("tail"), std::string::npos) << contents(out);
}

// A print command that exits at once and fails the first time it is run, and
// copies its input to `out` from then on.
fs::path flaky_command(const fs::path& dir) {
    const fs::path script = dir / "flaky";
    std::ofstream(script) << "#!/bin/sh\n[ -e " << (dir / "tried").string() << " ] && exec cat > "
                          << (dir / "out.prn").string() << "\n: > " << (dir / "tried").string()
                          << "\nexit 3\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

// A command that ends before the job, or ends with an error, fails the job: the
// port says so once, and the next status read (the user's Retry) gives the
// whole job to a new run, also after the program ended the job.
TEST(PrinterPort, AFailedJobIsReportedOnceAndRetriedWhole) {
    const auto base = fresh_dir();
    for (const bool ended_before_report : {false, true}) {
        const auto dir = base / (ended_before_report ? "at-the-end" : "during");
        fs::create_directories(dir);
        PrinterPort p = port("pipe:" + flaky_command(dir).string());
        EXPECT_EQ(p.status(), ready);
        const std::string job = std::string("\x1b@") + std::string(100000, 'x') + "end";
        send(p, job.substr(0, 50000));
        uint8_t s = ready;
        // The first run's end shows at a status read during the job, or when
        // the program ends the job.
        if (!ended_before_report) {
            for (int i = 0; i < 500 && s == ready; ++i) {
                timespec t{0, 2000000L};
                nanosleep(&t, nullptr);
                s = p.status();
            }
            EXPECT_EQ(s & not_ready, not_ready);
            EXPECT_EQ(p.status(), ready);  // Retry: a new run with the job so far
            send(p, job.substr(50000));
            p.end_of_job();
        } else {
            send(p, job.substr(50000));
            p.end_of_job();
            EXPECT_EQ(p.status() & not_ready, not_ready);
            EXPECT_EQ(p.status(), ready);  // Retry: the whole job, to its end
        }
        EXPECT_EQ(contents(dir / "out.prn"), job) << ended_before_report;
    }
}

// A command still at work a moment after the end of its job is no success
// yet: the program goes on (the port is ready, the job is with the command);
// when the command fails then, the next status read reports it with how it
// ended, and Retry gives the whole job to a new run.
TEST(PrinterPort, ACommandStillAtWorkAfterItsJobIsNoSuccessUntilItEnds) {
    const auto dir = fresh_dir();
    const fs::path command = dir / "spooler";
    const std::string d = dir.string();
    // Takes its input, then holds the job while the file "hold" exists; its
    // first run fails then.
    std::ofstream(command) << "#!/bin/sh\ncat > " << d << "/got.prn\n"
                           << "while [ -e " << d << "/hold ]; do sleep 0.02; done\n"
                           << "[ -e " << d << "/tried ] && exit 0\n: > " << d << "/tried\nexit 7\n";
    fs::permissions(command, fs::perms::owner_all);
    std::ofstream(dir / "hold") << "";
    PrinterPort p = port("pipe:" + command.string());
    send(p, "\x1b@job");
    p.end_of_job();
    EXPECT_EQ(p.jobs().phase, PrinterJobs::Phase::sending);
    EXPECT_EQ(p.status(), ready);
    EXPECT_EQ(p.jobs().delivered, 0u);
    fs::remove(dir / "hold");
    for (int i = 0; i < 5000 && !p.jobs().failed; ++i) ::usleep(1000);
    EXPECT_EQ(p.jobs().phase, PrinterJobs::Phase::idle);
    EXPECT_EQ(p.status() & not_ready, not_ready);
    EXPECT_EQ(p.trouble().kind, PrinterTrouble::Kind::command_failed);
    EXPECT_EQ(p.trouble().detail, command.string() + ": exit status 7");
    fs::remove(dir / "got.prn");
    EXPECT_EQ(p.status(), ready);  // Retry
    for (int i = 0; i < 5000 && p.jobs().delivered == 0; ++i) ::usleep(1000);
    EXPECT_EQ(p.jobs().delivered, 1u);
    EXPECT_EQ(contents(dir / "got.prn"), "\x1b@job");
    EXPECT_FALSE(p.jobs().failed);
}

// Bytes the program goes on sending after the command failed are kept for the
// retry: they neither use up the report nor start runs of their own; the
// program's next status read reports, the one after it runs the command again.
TEST(PrinterPort, BytesAfterAFailureWaitForTheProgramsStatusRead) {
    const auto dir = fresh_dir();
    const fs::path script = dir / "fails";
    std::ofstream(script) << "#!/bin/sh\necho run >> " << (dir / "runs").string() << "\nexit 3\n";
    fs::permissions(script, fs::perms::owner_all);
    PrinterPort p = port("pipe:" + script.string());
    send(p, std::string(300000, 'x'));  // more than the connection holds unread
    EXPECT_EQ(contents(dir / "runs"), "run\n");
    EXPECT_EQ(p.status() & not_ready, not_ready);
    EXPECT_EQ(contents(dir / "runs"), "run\n");
    p.status();  // the Retry
    for (int i = 0; i < 3000 && contents(dir / "runs") != "run\nrun\n"; ++i) ::usleep(1000);
    EXPECT_EQ(contents(dir / "runs"), "run\nrun\n");
    p.cancel_job();
}

// A command that fails every run (pipe:false) keeps failing the Retry; a job
// given up is dropped, and the next job is a run of its own.
TEST(PrinterPort, AJobGivenUpIsDropped) {
    const auto dir = fresh_dir();
    PrinterPort failing = port("pipe:false");
    send(failing, "job");
    failing.end_of_job();
    EXPECT_EQ(failing.status() & not_ready, not_ready);
    EXPECT_EQ(failing.status() & not_ready, not_ready);  // the Retry failed too
    failing.cancel_job();
    EXPECT_EQ(failing.status(), ready);

    PrinterPort p = port("pipe:" + flaky_command(dir).string());
    send(p, "first");
    p.end_of_job();
    EXPECT_EQ(p.status() & not_ready, not_ready);
    p.cancel_job();
    send(p, "second");
    p.end_of_job();
    EXPECT_EQ(p.status(), ready);
    EXPECT_EQ(contents(dir / "out.prn"), "second");
}

TEST(PrinterPort, DeviceTakesBytesAndSettingsAreChecked) {
    PrinterPort dev = port("device:/dev/null");
    EXPECT_EQ(dev.status(), ready);
    send(dev, "abc");
    EXPECT_EQ(dev.status(), ready);
    std::string error;
    for (const char* bad : {"pipe:", "pipe:  ", "lpt", "file:", "device:"}) {
        EXPECT_FALSE(valid_printer_backend(bad, error)) << bad;
        EXPECT_NE(error.find("pipe:COMMAND"), std::string::npos);
    }
}

}  // namespace
}  // namespace pc
