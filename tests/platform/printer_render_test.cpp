// The pdf: and cups ports: each job drawn into a PDF in the background, on
// the system's paper with the printer's image inside the printable area and
// the text as an invisible layer, ended by the program or by a pause,
// delivered into a directory or handed to lp, and a failed delivery reported
// with its reason, retried and given up; an lp that hangs is no success.
#include "platform/printer_render.h"

#include <unistd.h>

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

// The paper settings of the environment, set for one test and put back.
class PaperSetting {
public:
    PaperSetting(const char* hxpc, const char* papersize, const std::string& conf) {
        for (const char* v : {"HXPC_PAPER", "PAPERSIZE", "PAPERCONF"}) {
            const char* old = std::getenv(v);
            saved_.push_back({v, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
        }
        set("HXPC_PAPER", hxpc);
        set("PAPERSIZE", papersize);
        set("PAPERCONF", conf.c_str());
    }
    ~PaperSetting() {
        for (auto& [name, value] : saved_) set(name.c_str(), value ? value->c_str() : nullptr);
    }

private:
    static void set(const char* name, const char* value) {
        if (value != nullptr) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

PrinterPort port(const std::string& setting, double sheet_inches = 2.0) {
    std::string error;
    auto backend = make_printer_backend(setting, error);
    EXPECT_TRUE(backend) << error;
    PrinterPort p(std::move(backend));
    // A 24-pin printer on short sheets.
    p.describe({printrender::Language::escp24, {8.5, sheet_inches, 0.0}});
    return p;
}

// A job of `sheets` sheets of 24-pin graphics: a column of dots at the left
// edge of each, which a printer with margins would not print.
void send_job(PrinterPort& p, int sheets) {
    std::string job = "\x1b@";
    for (int s = 0; s < sheets; ++s) job += std::string("\x1b*\x27\x01\x00\xff\xff\xff\x0c", 9);
    for (char c : job) p.print_char(static_cast<uint8_t>(c));
}

// Until the port's background work is over (or only lp is left, when `lp`).
void settle(PrinterPort& p, bool lp = false) {
    for (int i = 0; i < 10000; ++i) {
        const PrinterJobs j = p.jobs();
        if (j.phase == PrinterJobs::Phase::idle || (lp && j.phase == PrinterJobs::Phase::sending))
            return;
        ::usleep(1000);
    }
    ADD_FAILURE() << "the job did not end";
}

std::vector<fs::path> files_in(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Every job is one PDF named by the time it ended, never over another one,
// and nothing else is left in the directory; its pages are sheets of the
// paper the settings choose (HXPC_PAPER, then libpaper's PAPERSIZE and
// papersize file, else Letter).
TEST(PdfPort, EachJobIsAPdfOnThePaperTheSettingsChoose) {
    const auto dir = fresh_dir();
    std::ofstream(dir / "papersize") << "# the system's paper\n\n  a4\n";
    const std::string conf = (dir / "papersize").string(), no_conf = (dir / "none").string();
    struct Case {
        const char* hxpc;
        const char* papersize;
        std::string conf;
        double width, height;
    } cases[] = {
        {"a4", "letter", conf, 595.276, 841.89},   {"Letter", "a4", conf, 612, 792},
        {nullptr, "A4", no_conf, 595.276, 841.89}, {nullptr, "legal", no_conf, 612, 1008},
        {nullptr, nullptr, conf, 595.276, 841.89}, {nullptr, nullptr, no_conf, 612, 792},
    };
    for (const Case& c : cases) {
        const PaperSetting paper(c.hxpc, c.papersize, c.conf);
        const auto out = dir / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        PrinterPort p = port("pdf:" + out.string());
        EXPECT_EQ(p.status(), ready);
        send_job(p, 2);
        p.end_of_job();
        send_job(p, 1);
        p.end_of_job();
        p.end_of_job();  // an empty job makes nothing
        settle(p);
        const auto files = files_in(out);
        ASSERT_EQ(files.size(), 2u);
        const std::regex name(R"(labels-\d{8}-\d{6}(-2)?\.pdf)");
        std::vector<int> pages;
        for (const fs::path& f : files) {
            EXPECT_TRUE(std::regex_match(f.filename().string(), name)) << f;
            const auto info = hxtest::pdf_info(f);
            ASSERT_TRUE(info) << f;
            pages.push_back(info->pages);
            EXPECT_NEAR(info->width_pt, c.width, 0.01) << c.conf;
            EXPECT_NEAR(info->height_pt, c.height, 0.01) << c.conf;
        }
        std::sort(pages.begin(), pages.end());
        EXPECT_EQ(pages, (std::vector<int>{1, 2}));
    }
}

// The ink of one page as pdftoppm draws it at the printer's resolution.
struct Ink {
    int x0 = -1, y0 = -1, x1 = -1, y1 = -1;  // bounds, x1 and y1 past the end
    int width = 0, height = 0;
};
Ink ink_of(const fs::path& pdf, int page, int dpi) {
    const auto drawn = hxtest::pdf_page(pdf, page, dpi);
    Ink ink;
    if (!drawn) return ink;
    ink.width = drawn->width;
    ink.height = drawn->height;
    for (int y = 0; y < drawn->height; ++y)
        for (int x = 0; x < drawn->width; ++x) {
            if (drawn->grey[static_cast<size_t>(y * drawn->width + x)] > 127) continue;
            if (ink.x0 < 0 || x < ink.x0) ink.x0 = x;
            if (ink.y0 < 0 || y < ink.y0) ink.y0 = y;
            ink.x1 = std::max(ink.x1, x + 1);
            ink.y1 = std::max(ink.y1, y + 1);
        }
    return ink;
}

// The printer's image lies inside the printable area (a quarter inch from
// every edge): ink at the printer's left edge moves in by whole dots and
// keeps its size; ink wider than the area is scaled down to it, the same on
// every page, so the labels keep their places relative to each other.
TEST(PdfPort, ThePrintersImageLiesInsideThePrintableArea) {
    const auto dir = fresh_dir();
    const PaperSetting paper("a4", nullptr, "");
    constexpr int dpi = 180, margin = dpi / 4;
    struct Case {
        const char* name;
        std::string job;
        int ink_w;  // dots of ink across the renderer's sheet
    } cases[] = {
        // A column of 24 dots at x = 0, then 100 dots further right on the next sheet.
        {"left edge",
         std::string("\x1b@\x1b*\x27\x01\x00\xff\xff\xff\x0c\x1b\\\x64\x00\x1b*"
                     "\x27\x01\x00\xff\xff\xff\x0c",
                     24),
         0},
        // A line of dots across the whole 8.5-inch sheet, wider than A4's printable area.
        {"wide",
         "\x1b@\x1b*\x27" + std::string("\xfa\x05", 2) + std::string(1530 * 3, '\xff') + "\x0c",
         1530},
    };
    for (const Case& c : cases) {
        const auto out = dir / c.name;
        fs::create_directories(out);
        PrinterPort p = port("pdf:" + out.string(), 4.0);
        for (char ch : c.job) p.print_char(static_cast<uint8_t>(ch));
        p.end_of_job();
        settle(p);
        const auto files = files_in(out);
        ASSERT_EQ(files.size(), 1u) << c.name;
        const auto info = hxtest::pdf_info(files[0]);
        ASSERT_TRUE(info);
        for (int page = 1; page <= info->pages; ++page) {
            const Ink ink = ink_of(files[0], page, dpi);
            ASSERT_GE(ink.x0, 0) << c.name << page;
            EXPECT_GE(ink.x0, margin) << c.name << page;
            EXPECT_GE(ink.y0, margin) << c.name << page;
            EXPECT_LE(ink.x1, ink.width - margin) << c.name << page;
            EXPECT_LE(ink.y1, ink.height - margin) << c.name << page;
            if (c.ink_w == 0) {
                // Moved in by exactly a quarter inch, dot for dot: 1 x 24 dots.
                EXPECT_EQ(ink.x0, margin + (page == 2 ? 100 : 0)) << page;
                EXPECT_EQ(ink.x1 - ink.x0, 1) << page;
                EXPECT_EQ(ink.y0, margin) << page;
                EXPECT_EQ(ink.y1 - ink.y0, 24) << page;
            } else {
                // Scaled to the printable width.
                EXPECT_NEAR(ink.x1 - ink.x0, ink.width - 2 * margin, 2);
            }
        }
    }
}

// The text the program marks around its dots is found in the PDF at the
// dots' place (pdftotext finds and copies it), and none of it is drawn.
TEST(PdfPort, TheTextOfEachLineIsAnInvisibleLayerAtItsPlace) {
    const auto dir = fresh_dir();
    const PaperSetting paper("letter", nullptr, "");
    PrinterPort p = port("pdf:" + dir.string(), 4.0);
    auto send = [&](const std::string& bytes) {
        for (char ch : bytes) p.print_char(static_cast<uint8_t>(ch));
    };
    send("\x1b@");
    // 张伟 0010 (GB2312), drawn as a block of 48 columns 24 dots high, then a
    // second line below it.
    p.begin_text("\xD5\xC5\xCE\xB0 0010");
    send("\x1b*\x27" + std::string("\x30\x00", 2) + std::string(48 * 3, '\xff') + "\r");
    p.end_text();
    send(std::string("\x1bJ\x30", 3));
    p.begin_text("1 Main St");
    send("\x1b\\" + std::string("\x30\x00", 2) + "\x1b*\x27" + std::string("\x60\x00", 2) +
         std::string(96 * 3, '\xff') + "\r");
    p.end_text();
    send("\x0c");
    p.end_of_job();
    settle(p);
    const auto files = files_in(dir);
    ASSERT_EQ(files.size(), 1u);
    const std::string text = hxtest::command_output("pdftotext '" + files[0].string() + "' -");
    EXPECT_NE(text.find(reinterpret_cast<const char*>(u8"张伟 0010")), std::string::npos) << text;
    EXPECT_NE(text.find("1 Main St"), std::string::npos) << text;
    // Its place: the word boxes lie over the dots (72 dpi points; the dots at
    // a quarter inch in, 180 dots an inch).
    const std::string boxes =
        hxtest::command_output("pdftotext -bbox '" + files[0].string() + "' -");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        boxes, m,
        std::regex(R"re(xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">Main)re")))
        << boxes;
    const double x_min = std::stod(m[1]), y_min = std::stod(m[2]), y_max = std::stod(m[4]);
    EXPECT_GT(x_min, 18 + 48 * 0.4);  // right of "1" in the box from 18 + 19.2 pt
    EXPECT_LT(x_min, 18 + 48 * 0.4 + 96 * 0.4);
    EXPECT_NEAR(y_min, 18 + 48 * 0.4, 1);  // the second line: 48 dots down, 24 high
    EXPECT_NEAR(y_max, 18 + 72 * 0.4, 1);
    // Nothing but the dots is drawn.
    const Ink ink = ink_of(files[0], 1, 180);
    EXPECT_EQ(ink.x0, 45);
    EXPECT_EQ(ink.x1, 45 + 48 + 96);
    EXPECT_EQ(ink.y1 - ink.y0, 48 + 24);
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
    settle(p);
    EXPECT_TRUE(files_in(dir).empty());
    p.idle(1010 + job_pause_ticks);
    settle(p);
    EXPECT_EQ(files_in(dir).size(), 1u);
    p.idle(5000);
    send_job(p, 1);
    p.idle(5001);
    p.idle(5001 + job_pause_ticks);
    settle(p);
    EXPECT_EQ(files_in(dir).size(), 2u);
}

// A folder that cannot take the PDF: the port reports it before the job
// with the reason (a missing folder, a file in its place), and a job that
// failed once; the next status read sets it to work again, and a job given
// up is dropped.
TEST(PdfPort, AFailedPdfIsReportedWithItsReasonRetriedAndGivenUp) {
    const auto base = fresh_dir();
    const auto dir = base / "out";
    PrinterPort p = port("pdf:" + dir.string());
    EXPECT_EQ(p.status() & not_ready, not_ready);
    EXPECT_EQ(p.trouble().kind, PrinterTrouble::Kind::no_folder);
    EXPECT_EQ(p.trouble().detail, dir.string());
    send_job(p, 1);
    p.end_of_job();
    settle(p);
    EXPECT_TRUE(p.jobs().failed);
    EXPECT_EQ(p.status() & not_ready, not_ready);  // the failure, once
    EXPECT_EQ(p.trouble().kind, PrinterTrouble::Kind::no_folder);
    EXPECT_EQ(p.status() & not_ready, not_ready);  // the Retry: the folder is still missing
    settle(p);
    EXPECT_EQ(p.status() & not_ready, not_ready);  // ... and the job failed again
    fs::create_directories(dir);
    EXPECT_EQ(p.status(), ready);  // Retry: at work again
    settle(p);
    EXPECT_EQ(files_in(dir).size(), 1u);
    EXPECT_EQ(p.jobs().delivered, 1u);

    fs::remove_all(dir);
    std::ofstream(dir) << "a file where the folder was";
    EXPECT_EQ(p.status() & not_ready, not_ready);
    EXPECT_EQ(p.trouble().kind, PrinterTrouble::Kind::folder_not_writable);
    send_job(p, 1);
    p.end_of_job();
    settle(p);
    EXPECT_EQ(p.status() & not_ready, not_ready);
    p.cancel_job();  // the user answered Abort
    fs::remove(dir);
    fs::create_directories(dir);
    EXPECT_EQ(p.status(), ready);
    p.end_of_job();
    settle(p);
    EXPECT_TRUE(files_in(dir).empty());
    EXPECT_FALSE(p.jobs().failed);
}

// A job stopped while it is drawn leaves no PDF and no failure behind.
TEST(PdfPort, AJobStoppedWhileDrawnLeavesNothing) {
    const auto dir = fresh_dir();
    PrinterPort p = port("pdf:" + dir.string());
    send_job(p, 3000);
    p.end_of_job();
    p.stop_jobs();
    settle(p);
    EXPECT_FALSE(p.jobs().failed);
    EXPECT_EQ(p.jobs().delivered, 0u);
    EXPECT_TRUE(files_in(dir).empty());
    EXPECT_EQ(p.status(), ready);
}

// lp earlier on PATH, recording how it was called and the PDF it was given on
// its standard input; it waits while the file "hold" exists, and then fails
// as lp does while the file "refuse" exists.
struct RecordingLp {
    RecordingLp() : dir(fresh_dir()), old_path(std::getenv("PATH")) {
        const fs::path lp = dir / "lp";
        const std::string d = dir.string();
        std::ofstream(lp)
            << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >> " << d << "/calls\n"
            << "cat > " << d << "/given.pdf\n"
            << "echo $$ > " << d << "/pid\n"
            << "while [ -e " << d << "/hold ]; do sleep 0.02; done\n"
            << "[ -e " << d
            << "/refuse ] && { echo 'lp: The printer or class does not exist.' >&2; exit 1; }\n"
            << "exit 0\n";
        fs::permissions(lp, fs::perms::owner_all);
        fs::create_directories(dir / "tmp");
        ::setenv("PATH", (d + ":" + old_path).c_str(), 1);
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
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

// cups:PRINTER hands each job's PDF to "lp -d PRINTER -o fit-to-page -t
// NAME" on its standard input, cups to lp without -d; no PDF is ever left in
// the temporary folder.
TEST(CupsPort, EachJobGoesToLpAsAPdfThatFitsThePage) {
    RecordingLp lp;
    const PaperSetting paper("a4", nullptr, "");
    for (const std::string& setting : {std::string("cups:Office_2"), std::string("cups")}) {
        fs::remove(lp.dir / "calls");
        PrinterPort p = port(setting);
        EXPECT_EQ(p.status(), ready);
        send_job(p, 3);
        p.end_of_job();
        settle(p);
        EXPECT_EQ(p.jobs().delivered, 1u);
        const auto calls = lp.calls();
        const std::vector<std::string> head =
            setting == "cups"
                ? std::vector<std::string>{"-o", "fit-to-page", "-t"}
                : std::vector<std::string>{"-d", "Office_2", "-o", "fit-to-page", "-t"};
        ASSERT_EQ(calls.size(), head.size() + 1) << setting;
        EXPECT_TRUE(std::equal(head.begin(), head.end(), calls.begin())) << setting;
        EXPECT_TRUE(std::regex_match(calls.back(), std::regex(R"(labels-\d{8}-\d{6})")))
            << calls.back();
        EXPECT_TRUE(files_in(lp.dir / "tmp").empty());
        const auto info = hxtest::pdf_info(lp.dir / "given.pdf");
        ASSERT_TRUE(info);
        EXPECT_EQ(info->pages, 3);
        EXPECT_NEAR(info->width_pt, 595.276, 0.01);
    }
    std::string error;
    for (const char* bad : {"cups:", "cups:-d", "cups:a b", "cups:a/b", "cups:a#b", "pdf:"})
        EXPECT_FALSE(valid_printer_backend(bad, error)) << bad;
}

// An lp that hangs is no success: while it runs the port is ready (the
// program goes on) and the job is with lp; when it fails, the port reports
// it with lp's own words, and Retry gives the job to lp again. A job with
// lp is stopped with lp when the user stops it.
TEST(CupsPort, AnLpThatHangsIsNoSuccessAndItsFailureSaysWhy) {
    RecordingLp lp;
    std::ofstream(lp.dir / "hold") << "";
    std::ofstream(lp.dir / "refuse") << "";
    PrinterPort p = port("cups:Office");
    send_job(p, 1);
    p.end_of_job();
    settle(p, true);
    for (int i = 0; i < 5000 && !fs::exists(lp.dir / "pid"); ++i) ::usleep(1000);
    EXPECT_EQ(p.jobs().phase, PrinterJobs::Phase::sending);
    EXPECT_EQ(p.status(), ready);
    EXPECT_EQ(p.jobs().delivered, 0u);
    EXPECT_TRUE(files_in(lp.dir / "tmp").empty());
    fs::remove(lp.dir / "hold");
    settle(p);
    EXPECT_TRUE(p.jobs().failed);
    EXPECT_EQ(p.status() & not_ready, not_ready);
    EXPECT_EQ(p.trouble().kind, PrinterTrouble::Kind::lp_refused);
    EXPECT_EQ(p.trouble().detail, "lp: The printer or class does not exist.");
    fs::remove(lp.dir / "refuse");
    fs::remove(lp.dir / "given.pdf");
    EXPECT_EQ(p.status(), ready);  // Retry
    settle(p);
    EXPECT_EQ(p.jobs().delivered, 1u);
    EXPECT_TRUE(hxtest::pdf_info(lp.dir / "given.pdf"));

    // Stopped while lp holds it: lp is ended, the job dropped.
    std::ofstream(lp.dir / "hold") << "";
    fs::remove(lp.dir / "pid");
    send_job(p, 1);
    p.end_of_job();
    for (int i = 0; i < 5000 && !fs::exists(lp.dir / "pid"); ++i) ::usleep(1000);
    const int pid = std::atoi(hxtest::file_contents(lp.dir / "pid").c_str());
    ASSERT_GT(pid, 0);
    p.stop_jobs();
    settle(p);
    EXPECT_FALSE(p.jobs().failed);
    EXPECT_EQ(p.jobs().delivered, 1u);
    EXPECT_NE(::kill(pid, 0), 0);
}

// Without lp the port says so before the job.
TEST(CupsPort, NoLpIsReported) {
    const std::string old_path = std::getenv("PATH");
    const auto dir = fresh_dir();
    ::setenv("PATH", dir.c_str(), 1);
    PrinterPort p = port("cups");
    EXPECT_EQ(p.status() & not_ready, not_ready);
    EXPECT_EQ(p.trouble().kind, PrinterTrouble::Kind::no_lp);
    ::setenv("PATH", old_path.c_str(), 1);
}

}  // namespace
}  // namespace pc
