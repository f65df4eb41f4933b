#include "runtime/print/print_engine.h"

#include <algorithm>
#include <cstdlib>

#include "print_rig.h"
#include "runtime/print/command_format.h"

namespace {

using hxtest::NinePinCommand;
using hxtest::PrintRig;
using hxtest::utf8;
using hxtest::values_of;

// A job on a 9-pin printer with the address book's margins (spacing 6).
struct NinePinJob : PrintRig {
    explicit NinePinJob(uint8_t paper_width = 40) {
        use_driver(hxtest::nine_pin(paper_width));
        EXPECT_EQ(hx::print_begin(printer), 0);
        EXPECT_EQ(hx::print_set_margins(printer, 0, 0, 0, 0, 6), 0);
        begin_bytes = printed().size();
    }
    std::vector<NinePinCommand> commands() {
        return hxtest::parse_nine_pin(printed(), begin_bytes);
    }
    size_t begin_bytes = 0;
};

TEST(PrintText, LastLineWithoutLineEndIsPrintedAndEmptyLinesOnlyAdvance) {
    // A letter is 8 columns wide and a line is printed in two bands, so "AB" gives 16 twice. The
    // paper moves 23 dots between the bands and 30 after them; an empty line moves 30 without
    // graphics. "\n" counts as two empty lines, because the text after the last line end is a line
    // too.
    struct Case {
        const char* text;
        std::vector<int> graphics;  // column counts, band 0 and band 1 of each line
        std::vector<int> advances;
    } cases[] = {
        {"AB", {16, 16}, {23, 30}},
        {"", {}, {30}},
        {"\n", {}, {30, 30}},
        {"A\nB", {8, 8, 8, 8}, {23, 30, 23, 30}},
    };
    for (const Case& c : cases) {
        NinePinJob rig;
        EXPECT_EQ(hx::print_text(rig.printer, c.text), 0) << c.text;
        auto cmds = rig.commands();
        EXPECT_EQ(values_of(cmds, 'K'), c.graphics) << c.text;
        EXPECT_EQ(values_of(cmds, 'J'), c.advances) << c.text;
    }
}

TEST(PrintText, LayoutOfWordsChineseAndBackslashes) {
    // Paper 20 characters wide: 320 columns, the longest word 40 letters.
    const std::string zhong = "中";
    std::string twenty, twenty_one;
    for (int i = 0; i < 20; ++i) twenty += zhong;
    twenty_one = twenty + zhong;
    const std::string nineteen = twenty.substr(2);
    std::string twenty_rong;
    for (int i = 0; i < 20; ++i) twenty_rong += "\xE9\x46";
    struct Case {
        std::string text;
        std::vector<int> graphics;
    } cases[] = {
        {std::string(45, 'a'), {320, 320, 40, 40}},           // cut at the longest word
        {std::string(38, 'a') + " bbb", {312, 312, 24, 24}},  // a word that does not fit moves
        {std::string(39, 'a') + " bb", {320, 320, 16, 16}},   // the line ends at the edge
        {twenty + "，", {336, 336}},                          // the comma stays, past the edge
        {twenty + "。", {336, 336}},
        {twenty_one, {320, 320, 16, 16}},  // a character does not
        {"a \\\\b", {32, 32}},             // two backslashes print one
        {"a \\b", {32, 32}},
        // GBK characters are characters whatever their bytes: 喆 (86B4h, its
        // lead byte below A1h) fills the line, so the letter after it wraps;
        // 乗 (815Ch) is no backslash; 20 of 镕 (E946h) fill the line.
        {nineteen + "\x86\xB4"
                    "a",
         {320, 320, 8, 8}},
        {nineteen + "\x81\x5C"
                    "\\",
         {320, 320, 8, 8}},
        {twenty_rong, {320, 320}},
        {twenty_rong + "\xE9\x46", {320, 320, 16, 16}},
    };
    for (const Case& c : cases) {
        NinePinJob rig(20);
        EXPECT_EQ(hx::print_text(rig.printer, c.text.c_str()), 0);
        EXPECT_EQ(values_of(rig.commands(), 'K'), c.graphics) << c.text;
    }
}

TEST(PrintText, BackslashPairDrawsTheSameAsOneBackslash) {
    std::vector<std::vector<uint8_t>> data;
    for (const char* text : {"\\\\", "\\"}) {
        NinePinJob rig;
        hx::print_text(rig.printer, text);
        auto cmds = rig.commands();
        ASSERT_FALSE(cmds.empty());
        // The first command is the upper band of the only line, enough to compare the two glyphs.
        data.push_back(cmds[0].data);
    }
    EXPECT_EQ(data[0], data[1]);
    // Equal data would also come from two blank glyphs, so this demands some ink.
    EXPECT_NE(data[0], std::vector<uint8_t>(8, 0));
}

TEST(PrintText, NarrowMarginsLeavingNoRoomDoNotLoopForever) {
    PrintRig rig;
    rig.use_driver(hxtest::nine_pin(20));
    ASSERT_EQ(hx::print_begin(rig.printer), 0);
    // Left 10 and right 10 use up all 20 characters of the paper.
    hx::print_set_margins(rig.printer, 10, 10, 0, 0, 6);  // nothing left between them
    EXPECT_EQ(hx::print_text(rig.printer, "ab cd"), 0);
    // Something must still be printed: giving up on the text would also avoid the endless loop.
    // The 2 skips the bytes sent before the text.
    EXPECT_FALSE(values_of(hxtest::parse_nine_pin(rig.printed(), 2), 'K').empty());
}

// A 9-pin line starts after the job's left margin (blank columns): the one
// print_set_margins gave, else the settings' one.
TEST(PrintSetMargins, NinePinLineStartIsTheJobsLeftMargin) {
    // A margin unit is 16 columns, so 5 gives 5 * 16 + 8 = 88 and 3 gives 56. In the last case
    // both margins are 5 and the result is still 88, so the job's margin replaces the one in the
    // settings and is not added to it.
    struct Case {
        uint8_t settings_left;
        int job_left;  // -1: print_set_margins is not called
        int columns;   // of the line "A"
    } cases[] = {{5, 0, 8}, {5, -1, 88}, {0, 3, 56}, {5, 5, 88}};
    for (const Case& c : cases) {
        PrintRig rig;
        rig.use_driver(hxtest::nine_pin(40, c.settings_left));
        ASSERT_EQ(hx::print_begin(rig.printer), 0);
        if (c.job_left >= 0) hx::print_set_margins(rig.printer, c.job_left, 10, 0, 0, 6);
        ASSERT_EQ(hx::print_text(rig.printer, "A"), 0);
        const auto cmds = hxtest::parse_nine_pin(rig.printed(), 2);
        ASSERT_FALSE(cmds.empty());
        EXPECT_EQ(cmds[0].value, c.columns) << int(c.settings_left) << " " << c.job_left;
        const auto& data = cmds[0].data;
        ASSERT_EQ(data.size(), static_cast<size_t>(c.columns));
        // Everything before the last 8 columns is blank, and the letter itself must have ink.
        EXPECT_EQ(std::count(data.begin(), data.end() - 8, 0), c.columns - 8);
        EXPECT_GT(std::count_if(data.end() - 8, data.end(), [](uint8_t b) { return b != 0; }), 0);
    }
}

TEST(PrintText, LinesWiderThanTheRasterAreCut) {
    // 70 characters of paper: 1120 columns, the raster holds 1024.
    NinePinJob rig(70);
    std::string text;
    // The text fits the paper, 70 * 16 = 1120 columns, so the cut to 1024 comes from the raster
    // and not from wrapping.
    for (int i = 0; i < 70; ++i) text += "中";
    EXPECT_EQ(hx::print_text(rig.printer, text.c_str()), 0);
    EXPECT_EQ(values_of(rig.commands(), 'K'), (std::vector<int>{1024, 1024}));
}

TEST(AdvancePaper, MoreThan255DotsGoInSeveralCommands) {
    NinePinJob rig;
    const int before = rig.job.vpos;
    hx::advance_paper(rig.printer, 600);
    // The distance travels as one byte, so 600 is split into 255 + 255 + 90.
    EXPECT_EQ(values_of(rig.commands(), 'J'), (std::vector<int>{255, 255, 90}));
    EXPECT_EQ(rig.job.vpos, before + 600);
}

TEST(FlushLine, DoubleStrikePrintsEachBandTwiceOneDotLower) {
    NinePinJob rig;
    rig.settings.double_strike = 1;
    const int before = rig.job.vpos;
    ASSERT_EQ(hx::print_text(rig.printer, "A"), 0);
    auto cmds = rig.commands();
    std::vector<std::pair<char, int>> seq;
    for (const auto& c : cmds) seq.emplace_back(c.kind, c.value);
    const std::vector<std::pair<char, int>> want = {{'K', 8}, {'J', 1}, {'K', 8}, {'J', 23},
                                                    {'K', 8}, {'J', 1}, {'K', 8}, {'J', 30}};
    EXPECT_EQ(seq, want);
    EXPECT_EQ(cmds[0].data, cmds[2].data);
    EXPECT_EQ(cmds[4].data, cmds[6].data);
    EXPECT_EQ(rig.job.vpos - before, 23 + 2 + 6 + 24);
}

// What print_text_dots foretells is what print_text then moves the paper, on
// a 9-pin (single and double strike) and a 24-pin printer, with line ends,
// empty lines and lines that wrap.
TEST(PrintTextDots, ForetellsThePaperMovementOfPrintText) {
    // On the 9-pin paper the right margin leaves 18 characters, 288 columns. 31 letters and spaces
    // take 248, so the 240 columns of the second word must wrap; an empty line and a Chinese one
    // follow.
    const std::string long_text = std::string(30, 'a') + " " + std::string(30, 'b') + "\n\n中";
    for (const char* driver : {"9-pin", "9-pin double", "epsonlq"}) {
        for (const std::string& text : {std::string("A"), std::string(""), std::string(" "),
                                        std::string("A\n\nB"), long_text}) {
            PrintRig rig;
            // The first character separates the two 9-pin names from a shipped driver's name,
            // which is used as it stands.
            if (driver[0] == '9') rig.use_driver(hxtest::nine_pin(20));
            else rig.use_shipped_driver(driver);
            rig.write_fonts24();
            rig.settings.double_strike = std::string(driver) == "9-pin double";
            ASSERT_EQ(hx::print_begin(rig.printer), 0);
            hx::print_set_margins(rig.printer, 0, 2, 0, 0, 6);
            // The forecast depends on margins, spacing and double strike, so it is asked for after
            // all of them are set.
            const int foretold = hx::print_text_dots(rig.printer, text.c_str());
            const int before = rig.job.vpos;
            ASSERT_EQ(hx::print_text(rig.printer, text.c_str()), 0);
            EXPECT_EQ(foretold, rig.job.vpos - before) << driver << " \"" << text << "\"";
        }
    }
}

// The page is ended before what would pass the page length, and only then;
// what does not fit on an empty page is printed across it.
TEST(PrintKeepTogether, EndsThePageOnlyWhenNeededAndNeverAnEmptyOne) {
    PrintRig rig;
    rig.use_shipped_driver("epsonlq");  // 66 lines, margins of 3: page length 1890 dots
    rig.write_fonts24();
    ASSERT_EQ(hx::print_begin(rig.printer), 0);
    hx::print_set_margins(rig.printer, 0, 10, 0, 0, 6);
    EXPECT_EQ(rig.job.vpos, 90);
    EXPECT_EQ(hx::print_keep_together(rig.printer, 5000), 0);  // taller than any page
    EXPECT_EQ(rig.job.page_number, 1);
    hx::print_text(rig.printer, "x");
    // The "x" line moved the paper from 90 to 120, so 1770 more dots end exactly at 1890, which
    // still counts as fitting.
    EXPECT_EQ(hx::print_keep_together(rig.printer, 1890 - 120), 0);  // just fits
    EXPECT_EQ(rig.job.page_number, 1);
    // 120 + 1771 = 1891, one dot too many, so the page is ended.
    EXPECT_EQ(hx::print_keep_together(rig.printer, 1890 - 119), 0);  // does not
    EXPECT_EQ(rig.job.page_number, 2);
    // A following page starts at 60, not at 90 like the first. The check for an empty page below
    // must therefore hold for this start as well.
    EXPECT_EQ(rig.job.vpos, 60);
    EXPECT_EQ(hx::print_keep_together(rig.printer, 5000), 0);  // nothing on the new page yet
    EXPECT_EQ(rig.job.page_number, 2);
    hx::print_end(rig.printer);
    EXPECT_EQ(hx::print_keep_together(rig.printer, 10), -1);
}

TEST(PrintBegin, TwentyFourDotFontsAndFanti) {
    struct Case {
        bool ascii, simplified, traditional, fanti;
        int result;
        uint8_t salt;  // of the glyph printed for 中
    } cases[] = {
        {true, true, false, false, 0, 0},  // no traditional font: fine without fanti
        {true, false, true, true, 0, 1},   {true, true, true, true, 0, 1},
        {true, true, false, true, -1, 0},  {true, false, true, false, -1, 0},
        {false, true, true, false, -1, 0},
    };
    for (const Case& c : cases) {
        PrintRig rig;
        rig.use_shipped_driver("epsonlq");
        rig.write_fonts24(c.ascii, c.simplified, c.traditional);
        rig.settings.fanti = c.fanti;
        const std::string what = std::to_string(c.ascii) + std::to_string(c.simplified) +
                                 std::to_string(c.traditional) + std::to_string(c.fanti);
        ASSERT_EQ(hx::print_begin(rig.printer), c.result) << what;
        if (c.result < 0) {
            EXPECT_EQ(rig.bar(), utf8(u8"24点阵字库不存在 !")) << what;
            EXPECT_FALSE(rig.job.active);
            continue;
        }
        ASSERT_EQ(hx::print_text(rig.printer, "中"), 0);
        EXPECT_EQ(hx::print_end(rig.printer), 0);
        const auto out = rig.printed();
        const auto glyph = hxtest::synthetic_cclib24(50 * 94, c.salt);
        const uint32_t number = 48 * 94 + (0xD0 - 0xA1);  // 中 is D6D0h
        auto first = glyph.begin() + number * 72;
        EXPECT_NE(std::search(out.begin(), out.end(), first, first + 72), out.end()) << what;
        EXPECT_EQ(rig.bar(), utf8(u8"打印结束。"));
    }
}

// One short label per shipped driver, compared with the byte stream kept in
// tests (HX_UPDATE_GOLDEN=1 writes them anew).
TEST(PrintGolden, OneLabelPerDriver) {
    for (const char* name : {"epsonfx", "epsonlq", "ibmx24", "toshiba", "laserjet"}) {
        PrintRig rig;
        rig.use_shipped_driver(name);
        rig.write_fonts24();
        rig.settings.line_spacing = 12;
        ASSERT_EQ(hx::print_begin(rig.printer), 0) << name;
        hx::print_set_margins(rig.printer, 1, 10, 0, 0, 6);
        for (const char* line : {"#001", "张三", "", "A,B"}) hx::print_text(rig.printer, line);
        ASSERT_EQ(hx::print_end(rig.printer), 0);
        const auto out = rig.printed();
        const auto golden = std::filesystem::path(HX_SOURCE_DIR) / "tests/runtime/print/golden" /
                            (std::string(name) + ".prn");
        // In a run that writes the files, the comparison below reads back what was just written
        // and so passes; changes to the files have to be checked separately.
        if (std::getenv("HX_UPDATE_GOLDEN") != nullptr) hxtest::write_file(golden, out);
        std::ifstream in(golden, std::ios::binary);
        // A golden file that cannot be opened gives an empty vector and so a failed comparison.
        std::vector<uint8_t> want((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(out, want) << name << ": the byte stream differs from " << golden;
    }
}

TEST(CheckPrinterReady, NotReadyPromptRetryAndAbort) {
    // Both 'a' and Esc abort. Retry succeeds here because the port is made ready before the key is
    // pressed.
    struct Case {
        pc::PcKey key;
        bool make_ready;
        int result;
    } cases[] = {
        {pc::PcKey::a, false, -1},
        {pc::PcKey::esc, false, -1},
        {pc::PcKey::r, true, 0},
    };
    for (const Case& c : cases) {
        PrintRig rig;
        rig.use_driver(hxtest::nine_pin());
        rig.use_port("none");
        std::string shown;
        // Has to be scheduled before print_begin, which does not return while the prompt waits for
        // a key. The callback reads the bar at that moment, since later messages replace the
        // prompt.
        rig.at(2, [&](pc::Machine& m) {
            shown = rig.bar();
            if (c.make_ready) rig.use_port("file:" + rig.out().string());
            m.keyboard.press(c.key, {});
        });
        EXPECT_EQ(hx::print_begin(rig.printer), c.result);
        EXPECT_EQ(shown, utf8(u8"打印机没有准备好 (Retry/Abort)?"));
        // The flag stays set after an abort and is 0 after a successful retry.
        EXPECT_EQ(rig.job.abort_flag, c.result < 0 ? 1 : 0);
        EXPECT_EQ(rig.job.active, c.result == 0);
        if (c.result == 0) {
            EXPECT_EQ(rig.bar(), utf8(u8"正在打印 ……"));
        }
    }
}

// Counts the bytes it takes; after `break_after` of them the user presses
// Ctrl-C (the host's interrupt reaches the program at its next check point).
class BreakingPrinter final : public pc::PrinterBackend {
public:
    BreakingPrinter(pc::Dos& dos, size_t break_after) : dos_(dos), break_after_(break_after) {}
    bool write(uint8_t) override {
        // Equality makes the break happen once: the count goes on rising in the next job and does
        // not meet the limit again.
        if (++taken == break_after_) dos_.raise_break();
        return true;
    }
    // Reports a ready printer, so print_begin does not stop at the retry prompt.
    uint8_t status() override { return pc::PrinterStatus::not_busy | pc::PrinterStatus::selected; }
    size_t taken = 0;

private:
    pc::Dos& dos_;
    size_t break_after_;
};

TEST(PrintJob, CtrlCStopsALongJobAndTheNextJobPrintsAgain) {
    PrintRig rig;
    rig.use_driver(hxtest::nine_pin());
    auto backend = std::make_unique<BreakingPrinter>(rig.machine->dos, 1000);
    // The rig takes over the backend in the next step, so the plain pointer for reading the count
    // is kept before the move.
    BreakingPrinter* counter = backend.get();
    rig.use_backend(std::move(backend));
    // The handler just marks the job as aborted; print_text notices that and returns -1.
    rig.machine->dos.set_ctrl_c_handler([&] { hx::print_request_abort(rig.job); });
    ASSERT_EQ(hx::print_begin(rig.printer), 0);
    std::string text;
    // Each line has 64 columns in two bands, so 200 lines send at least 25600 bytes and the break
    // at 1000 falls well inside the text.
    for (int i = 0; i < 200; ++i) text += "abcdefgh\n";
    EXPECT_EQ(hx::print_text(rig.printer, text.c_str()), -1);
    const size_t at_abort = counter->taken;
    EXPECT_LT(at_abort, 1000u + 200u);  // at most the rest of one line
    // The abort lasts for the rest of the job: further text is refused, while print_end still
    // returns 0 and sends nothing more.
    EXPECT_EQ(hx::print_text(rig.printer, "more"), -1);
    EXPECT_EQ(hx::print_end(rig.printer), 0);
    EXPECT_EQ(counter->taken, at_abort);

    ASSERT_EQ(hx::print_begin(rig.printer), 0);
    // A new print_begin clears the flag; otherwise every later job would be refused too.
    EXPECT_EQ(rig.job.abort_flag, 0);
    EXPECT_EQ(hx::print_text(rig.printer, "x"), 0);
    EXPECT_GT(counter->taken, at_abort);
    hx::print_end(rig.printer);
}

TEST(PrintJob, OperationsNeedAnActiveJob) {
    PrintRig rig;
    EXPECT_EQ(hx::print_set_margins(rig.printer, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(hx::print_text(rig.printer, "x"), -1);
    EXPECT_EQ(hx::print_end(rig.printer), -1);
    // The refused calls must not reach the printer either.
    EXPECT_TRUE(rig.printed().empty());
}

TEST(CommandFormat, ConversionsAreFormattedWithoutPrintf) {
    auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // Builds the result from c.size and not up to a zero byte, since commands may contain zeros.
    auto fmt = [&](const std::string& f, std::initializer_list<int> v) {
        const auto in = bytes(f);
        const hx::Command c = hx::format_command(in, v);
        return std::string(c.bytes.begin(), c.bytes.begin() + static_cast<long>(c.size));
    };
    EXPECT_EQ(fmt("\033K%c%c", {0x34, 0x01}), std::string("\033K\x34\x01"));
    EXPECT_EQ(fmt("\033J%c\r", {0}), std::string("\033J\0\r", 4));  // a zero byte is sent
    // Pads with zeros to four digits, so 232 becomes 0232.
    EXPECT_EQ(fmt("\033;%04d", {232}), "\033;0232");
    EXPECT_EQ(fmt("\033*b%dW", {44}), "\033*b44W");
    // A minus sign pads on the right, "7  ", and a plain width pads on the left, " -5".
    EXPECT_EQ(fmt("%x|%-3d|%3d", {255, 7, -5}), "ff|7  | -5");
    // More conversions than values: zero; unknown conversions: as they stand.
    EXPECT_EQ(fmt("%c%c", {65}), std::string("A\0", 2));
    // %s, %n and %p are copied as text and take no value, and so is a lone % at the end.
    EXPECT_EQ(fmt("%s%n%p%", {1}), "%s%n%p%");
    EXPECT_EQ(fmt("100%%", {}), "100%");
    // 400 is 190 in hexadecimal, and each digit is added to 0x40: 1 gives 'A', 9 gives 'I' and 0
    // gives '@'.
    EXPECT_EQ(hx::three_char_number(400), (std::array<uint8_t, 3>{'A', 'I', '@'}));
}

}  // namespace
