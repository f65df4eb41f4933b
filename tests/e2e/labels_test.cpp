// "打印标签" end to end: the range question, the labels a 24-pin ESC/P printer
// receives (read back line by line through the shipped ascii.24 glyphs), the
// not-ready prompt, Ctrl-C during a long job, and the picture of one label.
#include <cstring>
#include <optional>

#include "platform/printrender/printrender.h"
#include "platform/snapshot.h"
#include "tests/e2e/hxcard_run.h"
#include "tests/support/pdf_pages.h"
#include "tests/support/test_files.h"

namespace e2e {
namespace {

constexpr const char* printer_file = "labels.prn";
// The print button, and the row of the input bar (640 x 480: row 24).
constexpr const char8_t* print_button = u8"click left 17 70\n";
constexpr int bar_row = 24;
const std::string header_blanks(25, ' ');

// The test settings with a shipped driver (the 24-pin ESC/P one unless named)
// on LPT1.
hx::SettingsRecord label_settings(const std::string& driver = "epsonlq") {
    hx::SettingsRecord r = test_settings();
    const std::string drv = read_file(fs::path(HX_PROGRAM_DIR) / (driver + ".drv"));
    EXPECT_GE(drv.size(), 4 + sizeof r.driver);
    if (drv.size() >= 4 + sizeof r.driver) std::memcpy(&r.driver, drv.data() + 4, sizeof r.driver);
    r.printer_port = 0;
    return r;
}

Options label_options(const std::string& cards) {
    Options o;
    o.settings = label_settings();
    o.cards = cards;
    o.env["HXPC_LPT1"] = std::string("file:") + printer_file;
    return o;
}

// The lines an ESC/P 24-pin stream prints, each graphics line read back as
// the ASCII characters whose ascii.24 glyphs it holds ('?' for any other
// glyph). A line end (ESC J n CR) closes a line, printed or empty. A stream cut
// off (an aborted job) ends with what was complete.
struct Printed {
    std::vector<std::string> lines;
    std::vector<int> advances;  // n of every ESC J
    std::string problem;
};

Printed read_escp24(const std::string& s) {
    std::map<std::string, char> glyphs;
    const std::string font = read_file(fs::path(HX_PROGRAM_DIR) / "ascii.24");
    for (int c = 126; c >= 32; --c)
        if (font.size() >= static_cast<size_t>(c + 1) * 36)
            glyphs[font.substr(static_cast<size_t>(c) * 36, 36)] = static_cast<char>(c);
    Printed p;
    std::string line;
    size_t i = 0;
    auto at = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    while (i < s.size()) {
        if (at(i) != 0x1B || i + 1 >= s.size()) {
            p.problem = "unexpected byte at " + std::to_string(i);
            break;
        }
        const char c = s[i + 1];
        if (c == '@') {
            i += 2;
        } else if (c == '\\' && i + 4 <= s.size()) {
            i += 4;
        } else if (c == 'J' && i + 4 <= s.size() && s[i + 3] == '\r') {
            p.advances.push_back(at(i + 2));
            p.lines.push_back(line);
            line.clear();
            i += 4;
        } else if (c == '*' && i + 5 <= s.size() && at(i + 2) == 39) {
            const size_t columns = at(i + 3) + 256u * at(i + 4);
            if (i + 5 + 3 * columns > s.size()) break;  // cut off mid-line
            for (size_t g = 0; g + 12 <= columns; g += 12) {
                const auto it = glyphs.find(s.substr(i + 5 + 3 * g, 36));
                line += it != glyphs.end() ? it->second : '?';
            }
            i += 5 + 3 * columns;
        } else if (i + 5 > s.size()) {
            break;
        } else {
            p.problem = "unknown command at " + std::to_string(i);
            break;
        }
    }
    return p;
}

std::vector<std::string> label(int number, const std::vector<std::string>& fields) {
    char header[40];
    std::snprintf(header, sizeof header, "#%03d", number);
    std::vector<std::string> lines{header_blanks + header};
    for (size_t f = 0; f < 5; ++f) lines.push_back(f < fields.size() ? fields[f] : "");
    for (int k = 0; k < 3; ++k) lines.push_back(" ");
    return lines;
}

const std::string three_cards = dbs_line({"Alice", "ACME"}) +
                                dbs_line({"Bob", "Bits", "1 Main St"}) +
                                dbs_line({"Carmen", "Cogs", "7 Oak Rd", "Newtown", "USA"});

TEST(Labels, CurrentCardIsOneLabelNumberedOne) {
    const Result r = run_hxcard(u8s(u8R"(key Ctrl+Home PgDn PgDn
expect 3 Carmen
)") + u8s(print_button) + u8s(u8R"(expect 24 打印范围： 1-全部   2-当前记录   X-取消打印  ？
type 2
key Esc Esc
)"),
                                label_options(three_cards));
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    const Printed p = read_escp24(r.file(printer_file));
    EXPECT_EQ(p.problem, "");
    EXPECT_EQ(p.lines, label(1, {"Carmen", "Cogs", "7 Oak Rd", "Newtown", "USA"}));
    // Every line, printed or empty, moves the paper by 24 dots and the spacing of 6.
    EXPECT_EQ(p.advances, std::vector<int>(9, 30));
}

TEST(Labels, AllCardsInListOrderNineLinesEach) {
    std::string cards;
    std::vector<std::string> want;
    for (int n = 1; n <= 12; ++n) {
        char name[16], company[16], street[16];
        std::snprintf(name, sizeof name, "Card%02d", n);
        std::snprintf(company, sizeof company, "Co%02d", n);
        std::snprintf(street, sizeof street, "%d Main St", n);
        cards += dbs_line({name, company, street, "Town", "Land"});
        const auto lines = label(n, {name, company, street, "Town", "Land"});
        want.insert(want.end(), lines.begin(), lines.end());
    }
    // The form's edit of the current card is stored before the labels go out.
    const Result r = run_hxcard(u8s(u8R"(key Ctrl+Home PgDn
key End
type X
)") + u8s(print_button) + u8s(u8R"(type 1
key Esc Esc
)"),
                                label_options(cards));
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    want[9 + 1] = "Card02X";
    // Six labels fill the first sheet (66 lines, the page ending 3 above its
    // foot, the first line 3 below its top); the paper then goes on to the
    // next sheet, 60 dots into it, before #007.
    const size_t page_end = 6 * 9;
    want.insert(want.begin() + page_end, 4, "");
    const Printed p = read_escp24(r.file(printer_file));
    EXPECT_EQ(p.problem, "");
    EXPECT_EQ(p.lines, want);
    ASSERT_EQ(p.advances.size(), 12u * 9u + 4u);
    const int fed = p.advances[page_end] + p.advances[page_end + 1] + p.advances[page_end + 2] +
                    p.advances[page_end + 3];
    EXPECT_EQ(90 + 6 * 270 + fed, 66 * 30 + 60);
}

// Escape and other keys ask again; X in either case ends without printing.
TEST(Labels, OnlyXCancels) {
    const std::string asked = u8s(u8"expect 24 打印范围\n");
    struct Case {
        std::string answers;
        bool printed;
    } cases[] = {
        {"key Esc\n" + asked + "type x\n", false},
        {"type 3\n" + asked + "key Esc\n" + asked + "type X\n", false},
        {"key Esc\n" + asked + "type q\n" + asked + "type 2\n", true},
    };
    for (const Case& c : cases) {
        const Result r = run_hxcard(u8s(print_button) + c.answers + "expect 2 3/3\nkey Esc Esc\n",
                                    label_options(three_cards));
        ASSERT_EQ(r.code, 0) << c.answers << r.stderr_text;
        const bool printed = r.has(printer_file) && !r.file(printer_file).empty();
        EXPECT_EQ(printed, c.printed) << c.answers;
        if (c.printed) {
            EXPECT_EQ(read_escp24(r.file(printer_file)).lines,
                      label(1, {"Carmen", "Cogs", "7 Oak Rd", "Newtown", "USA"}));
        }
    }
}

TEST(Labels, NotReadyPrinterAsksAndAbortEnds) {
    Options o = label_options(three_cards);
    o.env["HXPC_LPT1"] = "none";
    // The job looks for input (a Ctrl-C, a closed window) before it asks; the
    // wait is the event taken there.
    const Result r = run_hxcard(u8s(print_button) + u8s(u8R"(type 1
wait 1
expect 24 打印机没有准备好 (Retry/Abort)?
type r
expect 24 打印机没有准备好 (Retry/Abort)?
type a
expect 2 3/3
key Esc Esc
)"),
                                o);
    EXPECT_EQ(r.code, 0) << r.stderr_text;
}

// A print command that fails the job brings the not-ready prompt (during the
// job, or at its end when the failure shows only then): Retry gives the whole
// job to a new run, Abort gives it up.
TEST(Labels, AFailingPrintCommandAsksRetryOrAbort) {
    // The command fails its first run and copies its input from then on.
    const std::string flaky =
        "#!/bin/sh\n[ -e tried ] && exec cat > piped.prn\n: > tried\nexit 1\n";
    struct Case {
        std::string command;
        std::string answers;
        bool printed;
    } cases[] = {
        {"./flaky", "type r\n", true},
        {"false", "type a\n", false},
    };
    // The question names the command and how it ended.
    for (const Case& c : cases) {
        Options o = label_options(three_cards);
        o.env["HXPC_LPT1"] = "pipe:" + c.command;
        o.dir_files["flaky"] = flaky;
        const Result r = run_hxcard(
            u8s(print_button) +
                u8s(u8"type 2\nwait 1\nexpect 24 打印机没有准备好：打印命令失败：") + c.command +
                ": exit status 1 (Retry/Abort)?\n" + c.answers + "expect 2 3/3\nkey Esc Esc\n",
            o);
        ASSERT_EQ(r.code, 0) << c.command << r.stderr_text;
        EXPECT_EQ(r.has("piped.prn"), c.printed) << c.command;
        if (c.printed) {
            EXPECT_EQ(read_escp24(r.file("piped.prn")).lines,
                      label(1, {"Carmen", "Cogs", "7 Oak Rd", "Newtown", "USA"}));
        }
    }
}

// A print command that never reads its input fills the pipe and the write
// waits; SIGTERM still ends hxcard, which saves the cards as it leaves. A run
// that hangs is ended and fails.
TEST(Labels, SigtermEndsAJobStuckOnACommandThatDoesNotRead) {
    std::string cards;
    for (int n = 1; n <= 150; ++n) cards += dbs_line({"Name" + std::to_string(1000 + n), "Firm"});
    Options o = label_options(cards);
    o.env["HXPC_LPT1"] = "pipe:sleep 60";
    o.signal = SIGTERM;
    o.signal_after_ms = 1500;
    o.alongside = [](pid_t pid, const fs::path&) {
        for (int i = 0; i < 2000 && !has_ended(pid); ++i) usleep(10000);
        if (!has_ended(pid)) ::kill(pid, SIGKILL);
    };
    const Result r = run_hxcard(u8s(print_button) + "type 1\nwait 100000\n", o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(r.file("HXCARD.DBS"), cards);
}

// cups:PRINTER gives the job's PDF (A4 as HXPC_PAPER says, the text
// searchable) to "lp -d PRINTER -o fit-to-page" on its standard input (an lp
// of the test's, first on PATH), in the background: an lp that fails brings
// the not-ready prompt with lp's own words (its last line; standard error has
// them all), and Retry hands the PDF over again.
TEST(Labels, CupsHandsThePdfToLpAndAFailedLpAsksRetryWithLpsReason) {
    Options o = label_options(three_cards);
    o.env["HXPC_LPT1"] = "cups:Office";
    o.env["HXPC_PAPER"] = "a4";
    o.env["PATH"] = std::string(".:") + std::getenv("PATH");
    o.dir_files["lp"] =
        "#!/bin/sh\n[ -e tried ] || { : > tried; echo 'lp: server localhost:631 says:' >&2; "
        "echo 'lp: The printer or class does not exist.' >&2; "
        "exit 1; }\nfor a in \"$@\"; do echo \"$a\"; done > lp.args\ncat > given.pdf\n";
    const Result r = run_hxcard(
        u8s(print_button) +
            u8s(u8"type 2\nwait 1\nexpect 24 打印机没有准备好：lp 没有接受：lp: The printer or\n"
                "type r\nwait 1\nexpect 17 打印结束。\n") +
            "expect 2 3/3\nkey Esc Esc\n",
        o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find(
                  "lp: server localhost:631 says:\nlp: The printer or class does not exist."),
              std::string::npos)
        << r.stderr_text;
    const std::string args = r.file("lp.args");
    EXPECT_EQ(args.rfind("-d\nOffice\n-o\nfit-to-page\n-t\nlabels-", 0), 0u) << args;
    const auto info = hxtest::pdf_info(r.dir / "given.pdf");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pages, 1);
    EXPECT_NEAR(info->width_pt, 595.276, 0.01);
    EXPECT_NEAR(info->height_pt, 841.89, 0.01);
    const std::string text =
        hxtest::command_output("pdftotext '" + (r.dir / "given.pdf").string() + "' -");
    EXPECT_NE(text.find("#001"), std::string::npos) << text;
}

// An lp that never answers holds nothing: the screen goes on at once (the
// next card, while lp still has the job), the message line says the job is
// with lp, and at the end standard error says that lp goes on alone. Nothing
// is left in the temporary folder.
TEST(Labels, AnLpThatHangsLeavesTheProgramFree) {
    Options o = label_options(three_cards);
    o.env["HXPC_LPT1"] = "cups";
    o.env["PATH"] = std::string(".:") + std::getenv("PATH");
    o.env["TMPDIR"] = ".";
    o.dir_files["lp"] = "#!/bin/sh\ncat > given.pdf\nexec sleep 8\n";
    const Result r = run_hxcard(
        u8s(print_button) + u8s(u8"type 2\nwait 1\nexpect 17 标签 PDF 已交给 lp，等它接受\n") +
            "key PgUp\nexpect 2 2/3\nkey PgUp\nexpect 2 1/3\nkey Esc Esc\n",
        o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("lp has not finished with the label job"), std::string::npos)
        << r.stderr_text;
    EXPECT_TRUE(hxtest::pdf_info(r.dir / "given.pdf"));
    for (const auto& e : fs::directory_iterator(r.dir))
        EXPECT_TRUE(e.path().extension() != ".pdf" || e.path().filename() == "given.pdf")
            << e.path();
}

// pdf:DIR with no such folder says so on the not-ready question and on
// standard error; Abort gives the job up.
TEST(Labels, PdfFolderMissingSaysSo) {
    Options o = label_options(three_cards);
    o.env["HXPC_LPT1"] = "pdf:no-such-folder";
    const Result r = run_hxcard(u8s(print_button) +
                                    u8s(u8"type 2\nwait 1\nexpect 24 "
                                        u8"打印机没有准备好：文件夹不存在：/\n"
                                        "type a\n") +
                                    "key Esc Esc\n",
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    // Named from the directory hxcard was started in, which it left for the cards.
    EXPECT_NE(r.stderr_text.find("pdf printer: the folder does not exist: /"), std::string::npos)
        << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("/no-such-folder\n"), std::string::npos) << r.stderr_text;
}

// A file: or device: port that does not open names the host's reason and the
// path on the not-ready question and on standard error; Abort gives the job
// up. (Retry after the folder is made: frontends/file_port_retry_tmux_test.sh.)
TEST(Labels, AFilePortThatDoesNotOpenSaysWhy) {
    const fs::path dirs = hxtest::fresh_test_dir("hxports_");
    const fs::path folder = dirs / "folder", locked = dirs / "locked";
    fs::create_directories(folder);
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        std::string setting;  // relative: in the folder hxcard starts in
        std::string question;
        std::string said;  // on standard error, after the folder's path
    } cases[] = {
        {"file:no-such-folder/labels.prn", u8s(u8"文件夹不存在：/"), "/no-such-folder\n"},
        {"file:" + folder.string(), u8s(u8"打不开（是文件夹）：/"), "/folder: Is a directory\n"},
        {"device:" + folder.string(), u8s(u8"打不开（是文件夹）：/"), "/folder: Is a directory\n"},
        {"device:lp9", u8s(u8"打不开（不存在）：/"), "/lp9: No such file or directory\n"},
        {"file:/dev/full", u8s(u8"写不进（磁盘已满）：/dev/full"),
         "cannot write /dev/full: No space left on device\n"},
        // Root writes anywhere: that case is left out under root.
        {::geteuid() == 0 ? "" : "file:" + (locked / "labels.prn").string(),
         u8s(u8"打不开（没有权限）：/"), "/labels.prn: Permission denied\n"},
    };
    for (const Case& c : cases) {
        if (c.setting.empty()) continue;
        Options o = label_options(three_cards);
        o.env["HXPC_LPT1"] = c.setting;
        const Result r =
            run_hxcard(u8s(print_button) + u8s(u8"type 2\nwait 1\nexpect 24 打印机没有准备好：") +
                           c.question + "\ntype a\nexpect 2 3/3\nkey Esc Esc\n",
                       o);
        ASSERT_EQ(r.code, 0) << c.setting << r.stderr_text;
        EXPECT_NE(r.stderr_text.find(c.said), std::string::npos) << c.setting << r.stderr_text;
    }
    fs::permissions(locked, fs::perms::owner_all);
}

// Ctrl-C stops a long job: the labels printed so far are whole labels from #001
// on, and far fewer than the cards.
TEST(Labels, BreakStopsALongJob) {
    std::string cards;
    for (int n = 1; n <= 150; ++n) cards += dbs_line({"Name" + std::to_string(1000 + n), "Firm"});
    // The job takes one script event before each line it prints: the mouse
    // moves let some thirty lines go out before the break.
    std::string moves;
    for (int k = 0; k < 30; ++k) moves += "mouse 10 " + std::to_string(10 + k) + "\n";
    const Result r =
        run_hxcard(u8s(print_button) + "type 1\n" + moves + "break\nexpect 2 150\nkey Esc Esc\n",
                   label_options(cards));
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    const Printed p = read_escp24(r.file(printer_file));
    EXPECT_EQ(p.problem, "");
    ASSERT_GE(p.lines.size(), 9u);
    EXPECT_LT(p.lines.size(), 9u * 20u);
    EXPECT_EQ(p.lines[0], header_blanks + "#001");
    EXPECT_EQ(p.lines[1], "Name1001");
    // The break callback saved the cards on its way.
    EXPECT_TRUE(r.has("HXCARD.DBS"));
}

// The labels on each page of a rendering: groups of ink rows parted by more
// than two lines of paper (labels end with three blank lines). A group that is
// not the height of a label's six printed lines (`pitch` pixels apart) is a
// label cut by a page end, counted as -1.
std::vector<int> labels_per_page(const printrender::Rendering& r, int pitch) {
    std::vector<int> counts;
    for (const printrender::Page& page : r.pages) {
        int labels = 0, first = -1, last = -1;
        auto close_group = [&] {
            if (first < 0) return;
            const int height = last - first + 1;
            labels += height > 9 * pitch / 2 && height <= 6 * pitch ? 1 : -1000;
            first = -1;
        };
        for (int y = 0; y < page.height; ++y) {
            bool ink = false;
            for (int x = 0; x < page.width && !ink; ++x) ink = page.at(x, y) != 0;
            if (!ink) continue;
            if (first >= 0 && y - last > 2 * pitch) close_group();
            if (first < 0) first = y;
            last = y;
        }
        close_group();
        counts.push_back(labels < 0 ? -1 : labels);
    }
    return counts;
}

std::string thirty_cards() {
    std::string cards;
    for (int n = 1; n <= 30; ++n) {
        const std::string k = std::to_string(100 + n);
        cards += dbs_line({"Name" + k, "Firm" + k, k + " Main St", "Town" + k, "Land" + k});
    }
    return cards;
}

// Thirty labels on every shipped driver: the page is ended before a label
// that would not fit, so each sheet holds whole labels, as many as fit. The
// same job on a pdf: port is a PDF of those sheets at their size, whose pages
// poppler draws dot for dot as the renderer does.
TEST(Labels, ThirtyLabelsFillWholePagesOnEveryDriverAndAsPdf) {
    struct Case {
        const char* driver;
        int pitch;  // pixels between printed lines at the renderer's resolution
        std::vector<int> labels;
    } cases[] = {
        {"epsonlq", 30, {6, 6, 6, 6, 6}},          {"ibmx24", 30, {6, 6, 6, 6, 6}},
        {"toshiba", 30, {6, 6, 6, 6, 6}},          {"laserjet", 60, {5, 5, 5, 5, 5, 5}},
        {"epsonfx", 53, {4, 4, 4, 4, 4, 4, 4, 2}},
    };
    for (const Case& c : cases) {
        Options o = label_options(thirty_cards());
        o.settings = label_settings(c.driver);
        const Result r = run_hxcard(u8s(print_button) + "type 1\nkey Esc Esc\n", o);
        ASSERT_EQ(r.code, 0) << c.driver << r.stderr_text;
        const std::string stream = r.file(printer_file);
        const hx::PrinterDriver& d = o.settings.driver;
        const auto rendering = printrender::render_stream(
            std::span(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()),
            printrender::language_of_driver(d.printer_class, d.printer_subclass),
            printrender::paper_of_driver(d.printer_class, d.printer_subclass, d.paper_length,
                                         d.top_margin * 30));
        EXPECT_TRUE(rendering.problems.empty()) << c.driver << ": " << rendering.problems.front();
        EXPECT_EQ(labels_per_page(rendering, c.pitch), c.labels) << c.driver;

        o.env["HXPC_LPT1"] = "pdf:.";
        o.env["HXPC_PAPER"] = "letter";
        const Result as_pdf = run_hxcard(u8s(print_button) + "type 1\nkey Esc Esc\n", o);
        ASSERT_EQ(as_pdf.code, 0) << c.driver << as_pdf.stderr_text;
        std::vector<fs::path> pdfs;
        for (const auto& e : fs::directory_iterator(as_pdf.dir))
            if (e.path().extension() == ".pdf") pdfs.push_back(e.path());
        ASSERT_EQ(pdfs.size(), 1u) << c.driver;
        const std::string name = pdfs[0].filename().string();
        EXPECT_EQ(name.size(), std::string("labels-20240101-120000.pdf").size()) << name;
        EXPECT_EQ(name.rfind("labels-", 0), 0u) << name;
        const auto info = hxtest::pdf_info(pdfs[0]);
        ASSERT_TRUE(info) << c.driver;
        EXPECT_EQ(info->pages, static_cast<int>(c.labels.size())) << c.driver;
        EXPECT_DOUBLE_EQ(info->width_pt, 612) << c.driver;
        EXPECT_DOUBLE_EQ(info->height_pt, 792) << c.driver;
        // Each sheet on the Letter page, moved (the same for every page) so
        // that its ink lies a quarter inch inside the edges, dot for dot.
        const int margin = rendering.dpi / 4;
        int dx = 0, dy = 0;
        for (int n = 1; n <= info->pages && n <= static_cast<int>(rendering.pages.size()); ++n) {
            const auto drawn = hxtest::pdf_page(pdfs[0], n, rendering.dpi);
            ASSERT_TRUE(drawn) << c.driver << " page " << n;
            const hxtest::InkBox on_paper = hxtest::ink_box(*drawn);
            const printrender::Page& dots = rendering.pages[static_cast<size_t>(n - 1)];
            if (n == 1) {
                const hxtest::InkBox on_sheet = hxtest::ink_box(dots);
                dx = on_paper.x0 - on_sheet.x0;
                dy = on_paper.y0 - on_sheet.y0;
            }
            EXPECT_GE(on_paper.x0, margin) << c.driver << " page " << n;
            EXPECT_GE(on_paper.y0, margin) << c.driver << " page " << n;
            EXPECT_LE(on_paper.x1, drawn->width - margin) << c.driver << " page " << n;
            EXPECT_LE(on_paper.y1, drawn->height - margin) << c.driver << " page " << n;
            EXPECT_EQ(hxtest::differing_pixels_placed(*drawn, dots, dx, dy), 0)
                << c.driver << " page " << n;
        }
        // The labels' text can be found in the PDF.
        const std::string text = hxtest::command_output("pdftotext '" + pdfs[0].string() + "' -");
        for (const char* word : {"#001", "Name101", "Firm130", "130 Main St", "Land115"})
            EXPECT_NE(text.find(word), std::string::npos) << c.driver << ": " << word;
    }
}

// The picture of one label with a Chinese name, as the printer puts it on paper
// (the top left 480 x 270 dots: nine lines at 180 dots an inch), against the
// golden picture kept in tests (HX_UPDATE_GOLDEN=1 writes it anew).
TEST(Labels, RenderedLabelMatchesGolden) {
    const Result r =
        run_hxcard(u8s(print_button) + u8s(u8R"(type 2
key Esc Esc
)"),
                   label_options(dbs_line({"\xD5\xC5\xC8\xFD", "ACME", "1 Main St"})));  // 张三
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    const std::string stream = r.file(printer_file);
    const auto rendering = printrender::render_stream(
        std::span(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()),
        printrender::Language::escp24);
    EXPECT_TRUE(rendering.problems.empty());
    ASSERT_EQ(rendering.pages.size(), 1u);
    const printrender::Page& page = rendering.pages[0];
    constexpr int width = 480, height = 270;
    ASSERT_GE(page.width, width);
    ASSERT_GE(page.height, height);
    std::vector<uint32_t> pixels;
    int ink_in_name_line = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            pixels.push_back(page.at(x, y) ? 0x000000u : 0xFFFFFFu);
            if (y >= 30 && y < 54 && x < 48) ink_in_name_line += page.at(x, y);
        }
    EXPECT_GT(ink_in_name_line, 50);  // the two characters of the name
    const fs::path picture = r.dir / "label.png";
    ASSERT_TRUE(pc::write_png(picture.string(), pixels, width, height));
    const fs::path golden = fs::path(HX_SOURCE_DIR) / "tests/e2e/golden/label.png";
    if (std::getenv("HX_UPDATE_GOLDEN") != nullptr) write_file(golden, read_file(picture));
    EXPECT_TRUE(read_file(picture) == read_file(golden))
        << "differs from " << golden << "; see " << picture;
}

}  // namespace
}  // namespace e2e
