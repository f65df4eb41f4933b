#include "platform/printrender/printrender.h"

#include "../../runtime/print/print_rig.h"
#include "tests/support/pdf_pages.h"

namespace {

using printrender::Language;

// A label of two lines printed with a shipped driver and the real fonts:
// 中 in the first cell of line 0, and in the second cell of line 1.
struct Label {
    printrender::Rendering page;
    int cell_dots;    // columns of a Chinese character
    int line_dots;    // the dots a line moves the paper
    int line_height;  // dots a line of glyphs covers
    int top;          // where the first line is (page printers place it absolutely)
};

Label print_label(const char* driver) {
    hxtest::PrintRig rig;
    rig.use_shipped_driver(driver);
    for (const char* f : {"ascii.24", "cclib.24", "cclibf.24", "CCLIB.16"})
        std::filesystem::copy_file(std::filesystem::path(HX_PROGRAM_DIR) / f, rig.dir / f,
                                   std::filesystem::copy_options::overwrite_existing);
    // The real 16-dot font in place of the rig's synthetic one (cache refilled).
    EXPECT_GE(hx::font_reopen(rig.font, rig.machine->dos, rig.settings, rig.sources), 0);
    EXPECT_EQ(hx::print_begin(rig.printer), 0);
    hx::print_set_margins(rig.printer, 0, 10, 0, 0, 6);
    hx::print_text(rig.printer, "中");
    hx::print_text(rig.printer, "  中");
    hx::print_end(rig.printer);
    const auto bytes = rig.printed();
    const auto& d = rig.settings.driver;
    Label l;
    l.page = printrender::render_stream(
        bytes, printrender::language_of_driver(d.printer_class, d.printer_subclass));
    const bool nine = d.printer_class == 0;
    l.cell_dots = nine ? 16 : 24;
    l.line_dots = nine ? 23 + 6 + 24 : 6 + 24;
    l.line_height = nine ? 47 : 24;
    l.top = d.printer_class == 2 ? d.top_margin * 30 : 0;
    return l;
}

// Ink in a box given in the engine's units (columns across, dots down): the
// pixels at the centre of each column, so a 9-pin column of 3.6 pixels counts
// as one.
long ink(const Label& l, Language lang, int col0, int col1, int dot0, int dot1) {
    const double sx = lang == Language::escp9 ? 216.0 / 60.0 : lang == Language::pcl ? 2 : 1;
    const int sy = lang == Language::pcl ? 2 : 1;
    const auto& p = l.page.pages.at(0);
    long n = 0;
    for (int y = dot0 * sy; y < dot1 * sy && y < p.height; ++y)
        for (int c = col0; c < col1; ++c) {
            const int x = static_cast<int>((c + 0.5) * sx);
            if (x < p.width) n += p.at(x, y);
        }
    return n;
}

TEST(PrintRender, LabelGlyphsLandInTheirCells) {
    struct Case {
        const char* driver;
        Language language;
    } cases[] = {{"epsonfx", Language::escp9},
                 {"epsonlq", Language::escp24},
                 {"ibmx24", Language::ibm24},
                 {"toshiba", Language::toshiba24},
                 {"laserjet", Language::pcl}};
    for (const Case& c : cases) {
        const Label l = print_label(c.driver);
        ASSERT_EQ(l.page.pages.size(), 1u) << c.driver;
        for (const auto& problem : l.page.problems) ADD_FAILURE() << c.driver << ": " << problem;
        const int w = l.cell_dots, h = l.line_height, y0 = l.top, y1 = l.top + l.line_dots;
        const long cells[2][2] = {
            {ink(l, c.language, 0, w, y0, y0 + h), ink(l, c.language, w, 2 * w, y0, y0 + h)},
            {ink(l, c.language, 0, w, y1, y1 + h), ink(l, c.language, w, 2 * w, y1, y1 + h)}};
        EXPECT_GT(cells[0][0], 20) << c.driver;
        EXPECT_EQ(cells[0][1], 0) << c.driver;
        EXPECT_EQ(cells[1][0], 0) << c.driver;
        EXPECT_GT(cells[1][1], 20) << c.driver;
        // The same glyph both times, so the same ink.
        EXPECT_EQ(cells[0][0], cells[1][1]) << c.driver;
        // Nothing anywhere else on the page.
        long total = 0, in_cells = 0;
        const auto& page = l.page.pages[0];
        for (uint8_t dot : page.dots) total += dot;
        const double sx = c.language == Language::escp9 ? 216.0 / 60.0
                          : c.language == Language::pcl ? 2
                                                        : 1;
        const int sy = c.language == Language::pcl ? 2 : 1;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < static_cast<int>(2 * w * sx) && x < page.width; ++x)
                if ((y >= y0 * sy && y < (y0 + h) * sy) || (y >= y1 * sy && y < (y1 + h) * sy))
                    in_cells += page.at(x, y);
        EXPECT_EQ(total, in_cells) << c.driver;
    }
}

// printrender --pdf: the stream's pages as a PDF of the driver's sheet, which
// poppler draws dot for dot as the renderer does; without --pdf a prefix for
// the PNG pages is needed.
TEST(PrintRender, PdfOfASavedStreamOnTheDriversSheet) {
    hxtest::PrintRig rig;
    rig.use_shipped_driver("epsonfx");
    EXPECT_EQ(hx::print_begin(rig.printer), 0);
    hx::print_text(rig.printer, "#001\nAB\n中");
    hx::print_end(rig.printer);
    const auto bytes = rig.printed();
    const auto stream = rig.dir / "job.prn";
    hxtest::write_file(stream, bytes);
    const std::string program = std::string(HX_PROGRAM_DIR) + "/printrender";
    const std::string driver = std::string(HX_PROGRAM_DIR) + "/epsonfx.drv";
    const auto pdf = rig.dir / "job.pdf";
    EXPECT_EQ(std::system((program + " --driver " + driver + " --pdf " + pdf.string() + " " +
                           stream.string())
                              .c_str()),
              0);
    const auto info = hxtest::pdf_info(pdf);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pages, 1);
    EXPECT_DOUBLE_EQ(info->width_pt, 612);
    EXPECT_DOUBLE_EQ(info->height_pt, 800);  // 80 lines of 30 dots of 1/216 inch
    const auto& d = rig.settings.driver;
    const auto rendering =
        printrender::render_stream(bytes, Language::escp9,
                                   printrender::paper_of_driver(d.printer_class, d.printer_subclass,
                                                                d.paper_length, d.top_margin * 30));
    ASSERT_EQ(rendering.pages.size(), 1u);
    const auto drawn = hxtest::pdf_page(pdf, 1, 216);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(hxtest::differing_pixels(*drawn, rendering.pages[0]), 0);
    // The first line stands where the driver's top margin puts it: 6 lines down.
    int first_ink = -1;
    for (int y = 0; y < rendering.pages[0].height && first_ink < 0; ++y)
        for (int x = 0; x < rendering.pages[0].width; ++x)
            if (rendering.pages[0].at(x, y)) {
                first_ink = y;
                break;
            }
    EXPECT_GE(first_ink, 180);
    EXPECT_LT(first_ink, 180 + 24);
    EXPECT_NE(
        std::system((program + " --language pcl " + stream.string() + " 2>/dev/null").c_str()), 0);
}

TEST(PrintRender, UnknownCommandsAreReportedWithTheirOffset) {
    auto bytes = [](std::initializer_list<int> v) {
        std::vector<uint8_t> b;
        for (int x : v) b.push_back(static_cast<uint8_t>(x));
        return b;
    };
    struct Case {
        Language language;
        std::vector<uint8_t> stream;
        std::string report;
    } cases[] = {
        {Language::escp24, bytes({0x1B, '@', 0x1B, 'q', 1}),
         "offset 2: unknown command ESC 71h (q)"},
        {Language::escp9, bytes({'\r', 'H', 'i', 0x1B, 'J', 5}), "offset 1: 2 text bytes"},
        {Language::escp24, bytes({0x1B, '*', 99, 1, 0, 7, 7, 7}),
         "offset 0: unknown graphics mode ESC * 99"},
        {Language::ibm24, bytes({0x18, 0x1B, '[', 'g', 4, 0, 12, 1, 2, 3}),
         "offset 1: unknown graphics mode ESC [ g 12"},
        {Language::toshiba24, bytes({0x1B, 'H', '@', '@', 'Z'}),
         "offset 0: ESC H without a three-character number"},
        {Language::pcl, bytes({0x1B, '&', 'l', '2', 'A'}), "offset 0: unknown command ESC &l2A"},
        {Language::pcl, bytes({0x1B, '*', 'b', '9', 'W', 1}), "offset 0: raster row cut short"},
        {Language::escp9, bytes({0x07}), "offset 0: unknown control byte 07h"},
    };
    for (const Case& c : cases) {
        const auto r = printrender::render_stream(c.stream, c.language);
        ASSERT_FALSE(r.problems.empty()) << c.report;
        EXPECT_EQ(r.problems[0].rfind(c.report, 0), 0u) << r.problems[0];
    }
    // Known commands report nothing.
    EXPECT_TRUE(
        printrender::render_stream(bytes({0x1B, '@', 0x1B, 'J', 40, '\r', 0x0C}), Language::escp24)
            .problems.empty());
}

TEST(PrintRender, PastTheFootOfThePageAndFormFeedStartNewPages) {
    // 24-pin, 2-inch pages: one column of dots at 1.5 inch, then 0.75 inch lower.
    std::vector<uint8_t> s = {0x1B, 'J',  180,  0x1B, 'J', 90,   0x1B, '*',  39, 1, 0,    0x80,
                              0,    0,    0x1B, 'J',  135, 0x1B, '*',  39,   1,  0, 0x80, 0,
                              0,    0x0C, 0x1B, '*',  39,  1,    0,    0x80, 0,  0};
    const auto r = printrender::render_stream(s, Language::escp24, {8.5, 2.0});
    ASSERT_EQ(r.pages.size(), 3u);
    EXPECT_EQ(r.pages[0].at(0, 270), 1);
    EXPECT_EQ(r.pages[1].at(1, 45), 1);  // the head moved on by one column
    EXPECT_EQ(r.pages[2].at(0, 0), 1);
}

}  // namespace
