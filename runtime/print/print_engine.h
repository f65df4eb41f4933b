// The printer output engine: lays lines of mixed GBK and ASCII text out
// within the paper width and margins, draws each line into a one-line raster
// from bitmap fonts (the 16-dot screen fonts for 9-pin printers, the 24-dot
// print fonts otherwise) and sends the finished line through INT 17h with the
// command strings of the installed driver (the settings record's driver block).
//
// Calling order: print_begin, optionally print_set_margins, any number of
// print_text, print_end. print_end must follow a successful print_begin even
// when print_text failed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/core/dict_file.h"
#include "runtime/core/directories.h"
#include "runtime/core/font_layout.h"
#include "runtime/input/input_state.h"

namespace pc {
class PrinterPort;
struct PrinterTrouble;
struct OpenFailure;
}  // namespace pc

namespace hx {

inline constexpr std::size_t print_raster_bytes = 6000;

// Raster layouts. Class 0: two bands of 1024 columns, one byte a column (bit 7
// the top dot of the band). Class 1: three bytes a column, column after column,
// as 24-pin printers and the 24-dot fonts hold them. Class 2: 24 rows of 240
// bytes, bit 7 the leftmost dot of a byte.
inline constexpr int raster9_band_bytes = 1024;
inline constexpr int raster24_columns = static_cast<int>(print_raster_bytes / 3);
inline constexpr int raster_page_row_bytes = 240;
inline constexpr int raster_page_columns = raster_page_row_bytes * 8;

// Vertical distances are dots of 1/30 line (1/180 inch).
inline constexpr int dots_per_line = 30;

// A DOS file handle that is closed once, when its owner goes.
class FontHandle {
public:
    FontHandle() = default;
    ~FontHandle() { reset(); }
    FontHandle(const FontHandle&) = delete;
    FontHandle& operator=(const FontHandle&) = delete;
    void open(pc::Dos& dos, int handle) {
        reset();
        dos_ = &dos;
        handle_ = handle;
    }
    void reset();
    bool is_open() const { return handle_ >= 0; }
    int handle() const { return handle_; }

private:
    pc::Dos* dos_ = nullptr;
    int handle_ = -1;
};

// The one print job.
struct PrintJob {
    // A job with an abort byte of its own (tools, tests).
    PrintJob() = default;
    // A job whose abort byte is the one the program's Ctrl-C handler sets.
    explicit PrintJob(volatile uint8_t& abort) : abort_flag(abort) {}
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Set to 1 by the Ctrl-C handler (and by the prompts) to stop the job; read
    // before every byte sent and between the characters of print_text; cleared
    // by print_begin. One byte, written and read whole.
    volatile uint8_t own_abort_flag = 0;
    volatile uint8_t& abort_flag = own_abort_flag;

    bool active = false;
    int page_length = 0;    // dots: (paper_length - bottom_margin) x 30 + adjust
    int longest_word = 0;   // ASCII characters
    int top_margin = 0;     // lines
    int bottom_margin = 0;  // lines
    int left_margin = 0;    // Chinese characters
    int right_margin = 0;   // Chinese characters
    int line_spacing = 0;   // dots below each printed line
    bool feed_to_page_end = false;
    bool fanti = false;  // Chinese glyphs from cclibf.24
    int cell_width = 8;  // columns of an ASCII character
    int line_width = 0;  // columns
    int line_start = 0;  // first column of a line
    int column = 0;      // next free column (hpos)
    int vpos = 0;        // dots from the top of the page
    int page_top = 0;    // vpos where the current page's first line goes
    int page_number = 1;

    FontHandle ascii24;
    FontHandle cclib24;
    FontHandle cclibf24;
    // The Chinese font the glyphs come from: cclibf.24 with fanti, else cclib.24;
    // the other one when only one of the two opened.
    const FontHandle* chinese24 = nullptr;
    // The GBK extensions (gbkext.24, gbkextf.24), chosen the same way; null when
    // neither opened (their characters then print as the hollow square).
    FontHandle gbkext24;
    FontHandle gbkextf24;
    const FontHandle* extension24 = nullptr;

    std::array<uint8_t, print_raster_bytes> raster{};
    // The text of the line in the raster (GBK), handed to the port with the
    // line for a printer that keeps the text beside the picture (a PDF).
    std::string line_text;
};

// What the engine works on: the runtime's display and input (for the messages,
// the prompts' keys, the tone and the printer ports of the machine), the data-file
// search for the 24-dot fonts, and the job.
struct Printer {
    InputIo& io;
    const Directories& dirs;
    PathBuffer& paths;
    PrintJob& job;
};

// What the Ctrl-C handler does to a running job.
inline void print_request_abort(PrintJob& job) { job.abort_flag = 1; }

int print_begin(Printer& p);
int print_set_margins(Printer& p, int left, int right, int top, int bottom, int spacing);
int print_text(Printer& p, const char* text);
int print_end_page(Printer& p, int no_prompt);
// The dots print_text would move the paper for `text` now (the line end at the
// top of a fresh page that print_text skips is counted).
int print_text_dots(Printer& p, const char* text);
// Keeps the next `dots` on one page: ends the page first (print_end_page with
// the paper prompt) when they would take the paper past the page length, unless
// nothing is on the page yet. 0, or -1 when aborted or no job is active.
int print_keep_together(Printer& p, int dots);
int print_end(Printer& p);

// The 24-dot glyph of a GBK code as the job prints it (classes 1 and 2): a
// GB2312 code (both bytes A1h-FEh) from cclib.24 / cclibf.24, blank where the
// file holds nothing; another GBK code from the extension, or the hollow square
// A1F5h when the extension is missing or does not hold the glyph in full.
std::array<uint8_t, font::glyph24_bytes> print_glyph24(Printer& p, uint8_t first, uint8_t second);

// The Retry/Abort loop while the printer reports paper out or an I/O error;
// the question names the reason when the port knows it.
int check_printer_ready(Printer& p);
// The reason a port gives, in words for the user (GBK; empty for none), and
// the not-ready question with it.
std::string trouble_text(const pc::PrinterTrouble& t);
std::string not_ready_question(const pc::PrinterTrouble& t);
// Why a port's file or device did not open, in words for the user (GBK;
// empty when nothing failed): the printer's and the serial port's.
std::string open_failure_text(const pc::OpenFailure& f);
// Moves the paper by `dots` and the vertical position with it.
void advance_paper(Printer& p, int dots);
// Output through INT 17h on the port of printer_port. printer_send stops with -1
// as soon as the abort flag is set.
int printer_send(Printer& p, const uint8_t* bytes, std::size_t count);
uint8_t printer_putc(Printer& p, uint8_t byte);
uint8_t printer_status(Printer& p);
// The port of printer_port; null beyond LPT4.
pc::PrinterPort* port_of(Printer& p);

// Sends the current line (if anything was drawn) and advances by spacing + 24.
int flush_print_line(Printer& p, int spacing);

}  // namespace hx
