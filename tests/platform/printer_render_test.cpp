// The pdf: and cups ports: each job drawn into a PDF, ended by the program or
// by a pause, delivered into a directory or handed to lp, and a failed
// delivery reported, retried and given up.
#include "platform/printer_render.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/support/pdf_pages.h"

#include "tests/support/test_files.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

fs::path fresh_dir() { return hxtest::fresh_test_dir("hxpdf_"); }

constexpr uint8_t ready = PrinterStatus::not_busy | PrinterStatus::selected;
constexpr uint8_t not_ready = PrinterStatus::paper_out | PrinterStatus::io_error;

PrinterPort port(const std::string& setting) {
    std::string error;
    auto backend = make_printer_backend(setting, error);
    EXPECT_TRUE(backend) << error;
    PrinterPort p(std::move(backend));
    // A 24-pin printer on 2-inch sheets.
    p.describe({printrender::Language::escp24, {8.5, 2.0, 0.0}});
    return p;
}

// A job of `sheets` sheets of 24-pin graphics: a column of dots on each.
void send_job(PrinterPort& p, int sheets) {
    std::string job = "\x1b@";
    for (int s = 0; s < sheets; ++s) job += std::string("\x1b*\x27\x01\x00\xff\xff\xff\x0c", 9);
    for (char c : job) p.print_char(static_cast<uint8_t>(c));
}

std::vector<fs::path> files_in(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Every job is one PDF named by the time it ended, never over another one,
// and nothing else is left in the directory.
TEST(PdfPort, EachJobIsAPdfOfItsSheetsNamedByItsTime) {
    const auto dir = fresh_dir();
    PrinterPort p = port("pdf:" + dir.string());
    EXPECT_EQ(p.status(), ready);
    send_job(p, 2);
    p.end_of_job();
    send_job(p, 1);
    p.end_of_job();
    p.end_of_job();  // an empty job makes nothing
    const auto files = files_in(dir);
    ASSERT_EQ(files.size(), 2u);
    const std::regex name(R"(labels-\d{8}-\d{6}(-2)?\.pdf)");
    std::vector<int> pages;
    for (const fs::path& f : files) {
        EXPECT_TRUE(std::regex_match(f.filename().string(), name)) << f;
        const auto info = hxtest::pdf_info(f);
        ASSERT_TRUE(info) << f;
        pages.push_back(info->pages);
        EXPECT_DOUBLE_EQ(info->width_pt, 612);
        EXPECT_DOUBLE_EQ(info->height_pt, 144);
    }
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, (std::vector<int>{1, 2}));
}

// A program that never ends its job still gets its PDF after a pause of
// job_pause_ticks with nothing sent; status reads do not count as sending.
TEST(PdfPort, APauseWithNothingSentEndsTheJob) {
    const auto dir = fresh_dir();
    PrinterPort p = port("pdf:" + dir.string());
    p.idle(1000);
    send_job(p, 1);
    p.idle(1010);
    p.status();
    p.idle(1010 + job_pause_ticks - 1);
    EXPECT_TRUE(files_in(dir).empty());
    p.idle(1010 + job_pause_ticks);
    EXPECT_EQ(files_in(dir).size(), 1u);
    p.idle(5000);
    send_job(p, 1);
    p.idle(5001);
    p.idle(5001 + job_pause_ticks);
    EXPECT_EQ(files_in(dir).size(), 2u);
}

// A directory that cannot take the PDF: the port reports it before the job,
// and a job that failed once; the next status read tries again, and a job
// given up is dropped.
TEST(PdfPort, AFailedPdfIsReportedRetriedAndGivenUp) {
    const auto base = fresh_dir();
    const auto dir = base / "out";
    PrinterPort p = port("pdf:" + dir.string());
    EXPECT_EQ(p.status() & not_ready, not_ready);
    send_job(p, 1);
    p.end_of_job();
    EXPECT_EQ(p.status() & not_ready, not_ready);  // the failure, once
    EXPECT_EQ(p.status() & not_ready, not_ready);  // the Retry failed too
    fs::create_directories(dir);
    EXPECT_EQ(p.status(), ready);  // Retry: delivered now
    EXPECT_EQ(files_in(dir).size(), 1u);

    fs::remove_all(dir);
    std::ofstream(dir) << "a file where the directory was";
    send_job(p, 1);
    p.end_of_job();
    EXPECT_EQ(p.status() & not_ready, not_ready);
    p.cancel_job();  // the user answered Abort
    fs::remove(dir);
    fs::create_directories(dir);
    EXPECT_EQ(p.status(), ready);
    p.end_of_job();
    EXPECT_TRUE(files_in(dir).empty());
}

// lp earlier on PATH, recording how it was called and what it was given; it
// fails while the file "refuse" exists.
struct RecordingLp {
    RecordingLp() : dir(fresh_dir()), old_path(std::getenv("PATH")) {
        const fs::path lp = dir / "lp";
        std::ofstream(lp) << "#!/bin/sh\n[ -e " << (dir / "refuse").string() << " ] && exit 1\n"
                          << "for a in \"$@\"; do echo \"$a\"; done >> " << (dir / "calls").string() << "\n"
                          << "for a in \"$@\"; do f=\"$a\"; done\ncp \"$f\" " << (dir / "given.pdf").string()
                          << "\n";
        fs::permissions(lp, fs::perms::owner_all);
        ::setenv("PATH", (dir.string() + ":" + old_path).c_str(), 1);
        ::setenv("TMPDIR", dir.c_str(), 1);
    }
    ~RecordingLp() {
        ::setenv("PATH", old_path.c_str(), 1);
        ::unsetenv("TMPDIR");
    }
    std::vector<std::string> calls() const {
        std::ifstream in(dir / "calls");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    fs::path dir;
    std::string old_path;
};

// cups:PRINTER hands each job's PDF to "lp -d PRINTER FILE", cups to "lp FILE";
// the PDF and its private directory are gone afterwards.
TEST(CupsPort, EachJobGoesToLpAsAPdf) {
    RecordingLp lp;
    for (const std::string& setting : {std::string("cups:Office_2"), std::string("cups")}) {
        fs::remove(lp.dir / "calls");
        PrinterPort p = port(setting);
        EXPECT_EQ(p.status(), ready);
        send_job(p, 3);
        p.end_of_job();
        const auto calls = lp.calls();
        ASSERT_EQ(calls.size(), setting == "cups" ? 1u : 3u) << setting;
        if (setting != "cups") {
            EXPECT_EQ(calls[0], "-d");
            EXPECT_EQ(calls[1], "Office_2");
        }
        const fs::path given = calls.back();
        EXPECT_TRUE(std::regex_match(given.filename().string(), std::regex(R"(labels-\d{8}-\d{6}\.pdf)")));
        EXPECT_FALSE(fs::exists(given.parent_path())) << given;
        const auto info = hxtest::pdf_info(lp.dir / "given.pdf");
        ASSERT_TRUE(info);
        EXPECT_EQ(info->pages, 3);
    }
    std::string error;
    for (const char* bad : {"cups:", "cups:-d", "cups:a b", "cups:a/b", "cups:a#b", "pdf:"})
        EXPECT_FALSE(valid_printer_backend(bad, error)) << bad;
}

TEST(CupsPort, AFailedLpIsReportedAndRetried) {
    RecordingLp lp;
    std::ofstream(lp.dir / "refuse") << "";
    PrinterPort p = port("cups:Office");
    send_job(p, 1);
    p.end_of_job();
    EXPECT_FALSE(fs::exists(lp.dir / "given.pdf"));
    EXPECT_EQ(p.status() & not_ready, not_ready);
    fs::remove(lp.dir / "refuse");
    EXPECT_EQ(p.status(), ready);
    EXPECT_TRUE(fs::exists(lp.dir / "given.pdf"));
}

}  // namespace
}  // namespace pc
