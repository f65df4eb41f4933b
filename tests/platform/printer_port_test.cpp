#include "platform/printer_port.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <time.h>

namespace pc {
namespace {

namespace fs = std::filesystem;

fs::path fresh_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto dir = fs::path(::testing::TempDir()) / (std::string("hxlpt_") + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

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
    for (const std::string& setting : {std::string("pipe:/no/such/program -x"), "device:" + (dir / "lp9").string()}) {
        PrinterPort p = port(setting);
        EXPECT_EQ(p.status() & not_ready, not_ready) << setting;
        EXPECT_NE(p.print_char('x') & PrinterStatus::timeout, 0) << setting;
    }
    PrinterPort none = port("none");
    EXPECT_EQ(none.status() & PrinterStatus::paper_out, PrinterStatus::paper_out);
    EXPECT_NE(none.print_char('x') & PrinterStatus::timeout, 0);
}

TEST(PrinterPort, ACommandThatEndsEarlyIsReportedOnceThenStartedAgain) {
    PrinterPort p = port("pipe:true");
    EXPECT_EQ(p.status(), ready);
    uint8_t s = ready;
    for (int i = 0; i < 200 && s == ready; ++i) {
        timespec t{0, 10000000L};
        nanosleep(&t, nullptr);
        send(p, "data");
        s = p.status();
    }
    EXPECT_EQ(s & not_ready, not_ready);
    EXPECT_EQ(p.status(), ready);  // the user's Retry: a new run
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
