/*
 * Interprets a printer's byte stream and draws it as page bitmaps. render_pages picks an
 * interpreter, one for the dot-matrix languages and one for PCL; it reads commands through a
 * Reader, moves its own pen and sends dots to a Canvas. The Canvas turns pen units into pixels,
 * opens sheets as dots or form feeds reach them and passes finished ones to the sink in order.
 * Before each command the interpreter calls pen_at, which releases pages, and at_offset, which
 * handles marks, progress and stopping. Problems are collected as text, and reading goes on
 * wherever the next command can still be found.
 */
#include "platform/printrender/printrender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

namespace printrender {

namespace {

// Dot-matrix positions are kept in units of 1/2160 inch, which every pitch of
// these printers divides: 1/60 = 36, 1/120 = 18, 1/180 = 12, 1/216 = 10, 1/72 = 30.
constexpr int64_t fine = 2160;

std::string at(size_t offset, const std::string& what) {
    return "offset " + std::to_string(offset) + ": " + what;
}
std::string hex(uint8_t b) {
    char s[8];
    std::snprintf(s, sizeof s, "%02Xh", b);
    return s;
}

// The pages and the pen, in fine units (PCL in its own 1/300 units, see below).
// A page is handed to the sink once the pen has left it for good; the pages
// still open are kept from `first_` on.
class Canvas {
public:
    Canvas(int dpi, PaperSize paper, int64_t unit, const PageSink& sink,
           const RenderControl& control)
        : dpi_(dpi), unit_(unit), sink_(sink), control_(control) {
        width_ = static_cast<int>(paper.width_inches * dpi);
        height_ = static_cast<int>(std::llround(paper.length_inches * dpi));
        // At least 1, because page numbers come from dividing by it.
        length_units_ =
            std::max<int64_t>(1, std::llround(paper.length_inches * static_cast<double>(unit)));
    }
    // A dot of w x h units with its top left corner at (x, y).
    void dot(int64_t x, int64_t y, int64_t w, int64_t h) {
        if (y < 0) return;
        // Past the foot of the page: on the next sheet.
        const int64_t page = page_base_ + y / length_units_;
        // The sink already has that page, so a dot for it can no longer be drawn.
        if (page < first_) return;  // a page already handed on
        y %= length_units_;
        while (first_ + static_cast<int64_t>(pages_.size()) <= page) new_page();
        // Both edges are converted, not the width, so neighbouring dots meet without gaps: 18-unit
        // dots at 180 dpi cover pixels 0, then 1 to 2, then 3. The max keeps a dot narrower than a
        // pixel visible: 9 units at 216 dpi are 0.9 pixel and would otherwise vanish at x = 0.
        const int x0 = px(x), x1 = std::max(px(x + w), x0 + 1);
        const int y0 = px(y), y1 = std::max(px(y + h), y0 + 1);
        Page& p = pages_[static_cast<size_t>(page - first_)];
        // A dot that crosses an edge of the sheet is cut there; the part below the foot is not
        // carried to the next sheet.
        const int top = std::max(0, y0), foot = std::min(y1, p.height);
        const int left = std::max(0, x0), right = std::min(x1, p.width);
        for (int yy = top; yy < foot; ++yy)
            for (int xx = left; xx < right; ++xx)
                p.dots[static_cast<size_t>(yy) * static_cast<size_t>(p.width) +
                       static_cast<size_t>(xx)] = 1;
        // Only noted here; finish turns it into a single problem however many dots were cut.
        if (x1 > p.width) clipped_ = true;
        // Grows the current mark's box around the pixels really drawn. Marks only advance, so
        // comparing with the last box is enough to keep one box for each mark on a page; a mark
        // that runs over two sheets gets a box on each.
        if (mark_ >= 0 && top < foot && left < right) {
            if (p.marks.empty() || p.marks.back().mark != mark_)
                p.marks.push_back({mark_, left, top, right, foot});
            MarkBox& b = p.marks.back();
            b.x0 = std::min(b.x0, left), b.y0 = std::min(b.y0, top);
            b.x1 = std::max(b.x1, right), b.y1 = std::max(b.y1, foot);
        }
    }
    // The command at stream offset `i` comes next: the mark it lies in, the
    // progress, and whether to stop (true).
    bool at_offset(size_t i) {
        // next_mark_ only moves forward, so the marks must be in stream order and the offsets must
        // not go back. A mark covers begin up to but not including end.
        const auto& marks = control_.marks;
        while (next_mark_ < marks.size() && marks[next_mark_].end <= i) ++next_mark_;
        mark_ = next_mark_ < marks.size() && marks[next_mark_].begin <= i
                    ? static_cast<int>(next_mark_)
                    : -1;
        // Progress is stored and the stop flag read at every 1024th command only, so that the
        // atomics cost little; a shorter stream does neither.
        if ((++commands_ & 1023u) != 0) return false;
        if (control_.reached != nullptr) control_.reached->store(i, std::memory_order_relaxed);
        stopped_ = control_.stop != nullptr && control_.stop->load(std::memory_order_relaxed);
        return stopped_;
    }
    // Normalises a y position that ran past the page into the page count.
    void settle(int64_t& y) {
        while (y >= length_units_) {
            y -= length_units_;
            page_base_ += 1;
        }
    }
    // Opens the sheets up to the one being left, so blank ones count as pages too. The new sheet
    // is not opened until something needs it, so a form feed at the end adds no empty page.
    void form_feed() {
        page_base_ += 1;
        while (first_ + static_cast<int64_t>(pages_.size()) < page_base_) new_page();
    }
    // The pen is at y (from page_base_): the pages above it are done.
    void pen_at(int64_t y) {
        const int64_t page = page_base_ + std::max<int64_t>(0, y) / length_units_;
        while (first_ < page) {
            // The pen passed this sheet without a dot on it; it is still handed on, as a blank
            // page.
            if (pages_.empty()) new_page();
            hand_on();
        }
    }
    Summary finish(std::vector<std::string> problems) {
        // A stopped job drops the sheets still open and counts only those the sink was given.
        if (stopped_) return {static_cast<int>(first_), std::move(problems), dpi_, true};
        // A stream that draws nothing still gives one blank page.
        if (first_ == 0 && pages_.empty()) new_page();
        while (!pages_.empty()) hand_on();
        if (clipped_) problems.push_back("dots beyond the right edge of the paper were not drawn");
        return {static_cast<int>(first_), std::move(problems), dpi_, false};
    }

private:
    // Multiplies before dividing to keep the precision, and drops the fraction: 18 units at 180
    // dpi are 1.5, so pixel 1.
    int px(int64_t units) const { return static_cast<int>(units * dpi_ / unit_); }
    void new_page() {
        Page p;
        p.width = width_;
        p.height = height_;
        p.dots.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
        pages_.push_back(std::move(p));
    }
    void hand_on() {
        // The sink gets the page itself, not a copy, and may move its contents out, since the page
        // is removed right after.
        sink_(pages_.front());
        pages_.pop_front();
        first_ += 1;
    }
    int dpi_;
    int64_t unit_;
    // Held by reference, so the sink and the control must outlive the canvas; render_pages does
    // all its work within one call, which keeps them alive.
    const PageSink& sink_;
    const RenderControl& control_;
    size_t next_mark_ = 0;
    int mark_ = -1;  // the mark the current command lies in
    uint32_t commands_ = 0;
    bool stopped_ = false;
    int width_ = 0, height_ = 0;
    int64_t length_units_ = 0;
    int64_t page_base_ = 0;
    int64_t first_ = 0;  // number of the first page still open
    bool clipped_ = false;
    std::deque<Page> pages_;
};

struct Reader {
    std::span<const uint8_t> s;
    size_t i = 0;
    // i must never pass the end, or the unsigned subtraction would wrap and report plenty of data.
    // That is why code that skips ahead limits i to the stream's size.
    bool has(size_t n) const { return s.size() - i >= n; }
    // Neither byte nor word checks the end; the caller asks has first.
    uint8_t byte() { return s[i++]; }
    int word() {
        // Low byte first: 34h 12h reads as 1234h.
        const int v = s[i] | s[i + 1] << 8;
        i += 2;
        return v;
    }
};

// A run of printable bytes from start on (the first already taken): text for
// the printer's own font, which the renderer does not draw; the reader moves
// past it and the report says how long it was.
std::string text_run(Reader& r, size_t start) {
    size_t n = 1;
    while (r.has(1) && r.s[r.i] >= 0x20 && r.s[r.i] < 0x7F) {
        ++r.i;
        ++n;
    }
    return at(start, std::to_string(n) + " text bytes for the printer's own font, not drawn");
}

// A byte no command of the language starts: NUL is ignored by every one of
// these printers; text and other control bytes are reported.
void other_byte(Reader& r, size_t start, uint8_t b, std::vector<std::string>& problems) {
    if (b == 0) return;
    if (b >= 0x20 && b < 0x7F) problems.push_back(text_run(r, start));
    else problems.push_back(at(start, "unknown control byte " + hex(b)));
}

// Dot-matrix printers: ESC/P (9 and 24 pins), the IBM X24 set and the TOSHIBA
// set share the pen model: x from the left edge, y down the paper.
class DotMatrix {
public:
    DotMatrix(Language lang, PaperSize paper, const PageSink& sink, const RenderControl& control)
        : lang_(lang), canvas_(language_dpi(lang), paper, fine, sink, control) {
        reset();
        // Printing starts this far down the first sheet only; after a form feed y_ is 0. reset
        // leaves y_ alone, so the start survives an ESC @ in the stream.
        y_ = std::max<int64_t>(0, std::llround(paper.start_inches * static_cast<double>(fine)));
    }

    Summary run(std::span<const uint8_t> stream) {
        Reader r{stream};
        while (r.i < stream.size()) {
            // y_ keeps growing across sheets and is brought back into one sheet only at a form
            // feed. As no dot-matrix command moves the paper back, the sheets above y_ are
            // finished.
            canvas_.pen_at(y_);
            const size_t start = r.i;
            if (canvas_.at_offset(start)) break;
            const uint8_t b = r.byte();
            if (b == 0x1B) {
                if (!r.has(1)) {
                    problems_.push_back(at(start, "ESC at the end of the stream"));
                    break;
                }
                escape(r, start);
            } else if (b == '\r') {
                x_ = 0;
            } else if (b == '\n') {
                // A line feed also returns to the left edge here, unlike in PCL below.
                x_ = 0;
                y_ += line_spacing_;
            } else if (b == 0x0C) {
                // Sheets that y_ has already run past must be counted first, or the form feed
                // would start from the wrong one.
                canvas_.settle(y_);
                canvas_.form_feed();
                x_ = 0;
                y_ = 0;
            } else if (b == 0x18 && lang_ == Language::ibm24) {
                // CAN: clears the line buffer, which holds nothing here.
            } else {
                other_byte(r, start, b, problems_);
            }
        }
        return canvas_.finish(std::move(problems_));
    }

private:
    void reset() {
        x_ = 0;
        line_spacing_ = fine / 6;
    }
    // ESC J 24 moves 24 * 10 = 240 units (1/9 inch) on a 9-pin printer, but 24 * 12 = 288 (2/15
    // inch) on a 24-pin one.
    int64_t feed_unit() const { return lang_ == Language::escp9 ? fine / 216 : fine / 180; }

    // `columns` graphics columns of `pins` dots, `bytes_per_column` bytes each,
    // at `dpi` across; pins are 1/72 inch apart with 8 pins, else 1/180.
    void graphics(Reader& r, size_t start, int columns, int pins, int dpi) {
        const int bpc = pins / 8;
        const size_t need = static_cast<size_t>(columns) * static_cast<size_t>(bpc);
        // A block that is cut short is not drawn in part; reading ends there.
        if (!r.has(need)) {
            problems_.push_back(at(start, "graphics data cut short by the end of the stream"));
            r.i = r.s.size();
            return;
        }
        // The densities passed in all divide 2160, so columns add up without drift: 480 columns at
        // 60 dpi are 480 * 36 = 17280 units, exactly 8 inches.
        const int64_t w = fine / dpi;
        const int64_t pitch = pins == 8 ? fine / 72 : fine / 180;
        for (int c = 0; c < columns; ++c) {
            for (int k = 0; k < pins; ++k) {
                // The top pin is bit 7 of a column's first byte; pin 10 is bit 5 of the second.
                const uint8_t b = r.s[r.i + static_cast<size_t>(c * bpc + k / 8)];
                if ((b >> (7 - k % 8)) & 1) canvas_.dot(x_ + c * w, y_ + k * pitch, w, pitch);
            }
        }
        r.i += need;
        x_ += columns * w;
    }

    // TOSHIBA graphics: four bytes a column, six dots each (bit 5 the top).
    void graphics_six(Reader& r, size_t start, int columns) {
        const size_t need = static_cast<size_t>(columns) * 4;
        if (!r.has(need)) {
            problems_.push_back(at(start, "graphics data cut short by the end of the stream"));
            r.i = r.s.size();
            return;
        }
        const int64_t w = fine / 180;
        for (int c = 0; c < columns; ++c)
            for (int k = 0; k < 24; ++k) {
                // Bits 6 and 7 of each byte are ignored. Pin 13 is in the third byte (13 / 6 = 2)
                // at bit 5 - 1 = 4.
                const uint8_t b = r.s[r.i + static_cast<size_t>(c * 4 + k / 6)];
                if ((b >> (5 - k % 6)) & 1) canvas_.dot(x_ + c * w, y_ + k * w, w, w);
            }
        r.i += need;
        x_ += columns * w;
    }

    // Reads a number of three base-16 digits written as the characters 40h to 4Fh: "A@B" is 1 *
    // 256 + 0 * 16 + 2 = 258. On a bad digit value is left as it was, but the bytes up to and
    // including that digit are used up.
    static bool three_char(Reader& r, int& value) {
        if (!r.has(3)) return false;
        int v = 0;
        for (int k = 0; k < 3; ++k) {
            const int c = r.byte() - 64;
            if (c < 0 || c > 15) return false;
            v = v * 16 + c;
        }
        value = v;
        return true;
    }

    // How many argument bytes an unknown command has cannot be told, so none are skipped; reading
    // goes on with the next byte, and arguments may be reported as further problems.
    void unknown(Reader& r, size_t start, uint8_t c) {
        problems_.push_back(
            at(start, "unknown command ESC " + hex(c) +
                          (c >= 0x20 && c < 0x7F ? std::string(" (") + char(c) + ")" : "")));
        (void)r;
    }

    void escape(Reader& r, size_t start) {
        const uint8_t c = r.byte();
        switch (lang_) {
        case Language::escp9:
        case Language::escp24: escp(r, start, c); break;
        case Language::ibm24: ibm(r, start, c); break;
        case Language::toshiba24: toshiba(r, start, c); break;
        // Not reached, as render_pages gives PCL streams to the other interpreter; the case keeps
        // the switch complete.
        case Language::pcl: break;
        }
    }

    void escp(Reader& r, size_t start, uint8_t c) {
        // Checks that n argument bytes are left; if not, it reports the command and moves to the
        // end, which ends the loop in run.
        auto need = [&](size_t n) {
            if (r.has(n)) return true;
            problems_.push_back(at(start, "command cut short by the end of the stream"));
            r.i = r.s.size();
            return false;
        };
        switch (c) {
        case '@': reset(); return;
        case 'J':
            if (need(1)) y_ += r.byte() * feed_unit();
            return;
        case '3':
            if (need(1)) line_spacing_ = r.byte() * feed_unit();
            return;
        case '2': line_spacing_ = fine / 6; return;
        // K and L draw as modes 0 and 1 of ESC * do, with the column count following directly.
        case 'K':
            if (need(2)) graphics(r, start, r.word(), 8, 60);
            return;
        case 'L':
            if (need(2)) graphics(r, start, r.word(), 8, 120);
            return;
        case '$':
            if (need(2)) x_ = r.word() * (fine / 60);
            return;
        case '\\':
            if (need(2)) {
                // The distance is signed: F6h FFh is -10, a move of 120 units to the left on a
                // 24-pin printer.
                const auto v = static_cast<int16_t>(r.word());
                x_ += v * (lang_ == Language::escp9 ? fine / 120 : fine / 180);
            }
            return;
        case '*': {
            if (!need(3)) return;
            const uint8_t m = r.byte();
            const int n = r.word();
            struct Mode {
                uint8_t m;
                int pins;
                int dpi;
            };
            // Mode number, pins and dots per inch across. The count n is in columns, not bytes:
            // mode 39 with n = 256 is followed by 768 bytes.
            static const Mode modes[] = {{0, 8, 60},   {1, 8, 120},   {2, 8, 120},  {3, 8, 240},
                                         {4, 8, 80},   {6, 8, 90},    {32, 24, 60}, {33, 24, 120},
                                         {38, 24, 90}, {39, 24, 180}, {40, 24, 360}};
            // The 24-pin modes count as unknown for a 9-pin printer.
            for (const Mode& mode : modes)
                if (mode.m == m && (mode.pins == 8 || lang_ == Language::escp24)) {
                    graphics(r, start, n, mode.pins, mode.dpi);
                    return;
                }
            problems_.push_back(at(start, "unknown graphics mode ESC * " + std::to_string(m)));
            r.i = r.s.size();  // its data length is unknown: nothing after it can be read
            return;
        }
        default: unknown(r, start, c); return;
        }
    }

    void ibm(Reader& r, size_t start, uint8_t c) {
        // A command whose arguments are cut short fails these tests and is reported as unknown.
        if (c == 'J' && r.has(1)) {
            y_ += r.byte() * (fine / 180);
        } else if (c == 'd' && r.has(2)) {
            x_ += r.word() * (fine / 120);
        } else if (c == '[' && r.has(1) && r.s[r.i] == 'g') {
            ++r.i;
            if (!r.has(3)) {
                problems_.push_back(at(start, "command cut short by the end of the stream"));
                r.i = r.s.size();
                return;
            }
            const int n = r.word();
            const uint8_t mode = r.byte();
            // n counts the mode byte as well as the data. With n = 361 there are 360 data bytes,
            // which in mode 11 make 120 columns of three bytes; n = 0 is taken as no data.
            const int data = std::max(0, n - 1);
            if (mode == 11 && data % 3 == 0) {
                graphics(r, start, data / 3, 24, 180);
            } else {
                problems_.push_back(
                    at(start, "unknown graphics mode ESC [ g " + std::to_string(mode)));
                // Here the length is known even for an unknown mode, so its data is skipped and
                // the commands after it can still be read.
                r.i = std::min(r.s.size(), r.i + static_cast<size_t>(data));
            }
        } else {
            unknown(r, start, c);
        }
    }

    void toshiba(Reader& r, size_t start, uint8_t c) {
        int v = 0;
        if (c == 'L' && r.has(2) && r.s[r.i] >= '0' && r.s[r.i] <= '9' && r.s[r.i + 1] >= '0' &&
            r.s[r.i + 1] <= '9') {
            // Two decimal digits in 1/48 inch: "08" gives 8 * 45 = 360 units, the usual 1/6 inch.
            line_spacing_ = ((r.s[r.i] - '0') * 10 + (r.s[r.i + 1] - '0')) * (fine / 48);
            r.i += 2;
        } else if (c == 0x0B) {
            // ESC VT moves down from the current position, while ESC H below sets x from the left
            // edge; both count in 1/120 inch, so 258 is 4644 units or 2.15 inches.
            if (three_char(r, v)) y_ += v * (fine / 120);
            else problems_.push_back(at(start, "ESC VT without a three-character number"));
        } else if (c == 'H') {
            if (three_char(r, v)) x_ = v * (fine / 120);
            else problems_.push_back(at(start, "ESC H without a three-character number"));
        } else if (c == ';') {
            if (!r.has(4)) {
                problems_.push_back(at(start, "command cut short by the end of the stream"));
                r.i = r.s.size();
                return;
            }
            int n = 0;
            for (int k = 0; k < 4; ++k) {
                const uint8_t d = r.byte();
                if (d < '0' || d > '9') {
                    problems_.push_back(at(start, "ESC ; without four digits"));
                    return;
                }
                n = n * 10 + (d - '0');
            }
            // The four digits count columns, not bytes: "0180" is followed by 720 bytes and is one
            // inch wide.
            graphics_six(r, start, n);
        } else {
            unknown(r, start, c);
        }
    }

    Language lang_;
    Canvas canvas_;
    std::vector<std::string> problems_;
    int64_t x_ = 0, y_ = 0;
    int64_t line_spacing_ = fine / 6;
};

// PCL: the cursor in units of 1/300 inch; raster rows at the resolution ESC * t
// chose, each moving the cursor down one raster row.
class Pcl {
public:
    // Pen units and pixels are both 1/300 inch, so positions convert one to one. The cursor starts
    // at the top left corner; the paper's start position is used by DotMatrix alone.
    Pcl(PaperSize paper, const PageSink& sink, const RenderControl& control)
        : canvas_(300, paper, 300, sink, control) {}

    Summary run(std::span<const uint8_t> stream) {
        Reader r{stream};
        while (r.i < stream.size()) {
            // The cursor can be set back up the sheet by ESC * p Y, so a page is finished only
            // when a form feed moves the base; hence 0 and not y_.
            canvas_.pen_at(0);
            const size_t start = r.i;
            if (canvas_.at_offset(start)) break;
            const uint8_t b = r.byte();
            if (b == 0x1B) {
                escape(r, start);
            } else if (b == 0x0C) {
                canvas_.settle(y_);
                canvas_.form_feed();
                y_ = 0;
                x_ = 0;
            } else if (b == '\r') {
                x_ = 0;
            } else if (b == '\n') {
                // One sixth of an inch; x_ stays where it is.
                y_ += 50;
            } else {
                other_byte(r, start, b, problems_);
            }
        }
        return canvas_.finish(std::move(problems_));
    }

private:
    void escape(Reader& r, size_t start) {
        if (!r.has(1)) {
            problems_.push_back(at(start, "ESC at the end of the stream"));
            return;
        }
        const uint8_t c = r.byte();
        if (c == 'E') {  // reset
            resolution_ = 75;
            raster_ = false;
            return;
        }
        if (c < 0x21 || c > 0x2F || !r.has(1)) {
            problems_.push_back(at(start, "unknown command ESC " + hex(c)));
            return;
        }
        const uint8_t group = r.byte();
        // Parameter groups: a value, then a letter; lower case goes on with
        // another value of the same group, upper case ends the command.
        for (;;) {
            // ESC *p300x150Y runs this loop twice: 300 with a lower-case x sets x_ to 300, one
            // inch, then 150 with Y sets y_ to 150 and ends the command. A missing number counts
            // as 0.
            long value = 0;
            bool negative = false;
            // The sign is kept apart and applied after the digits. The digit loop stops once the
            // value reaches 100000000, so it stays below 1000000000 and fits a 32-bit long; a
            // digit beyond that is taken for the letter and reported.
            if (r.has(1) && (r.s[r.i] == '+' || r.s[r.i] == '-')) negative = r.byte() == '-';
            while (r.has(1) && r.s[r.i] >= '0' && r.s[r.i] <= '9' && value < 100000000)
                value = value * 10 + (r.byte() - '0');
            // A fraction is read past and dropped: 2.9 counts as 2.
            if (r.has(1) && r.s[r.i] == '.') {
                r.byte();
                while (r.has(1) && r.s[r.i] >= '0' && r.s[r.i] <= '9') r.byte();
            }
            if (negative) value = -value;
            if (!r.has(1)) {
                problems_.push_back(at(start, "command cut short by the end of the stream"));
                return;
            }
            const uint8_t letter = r.byte();
            const bool last = letter >= 0x40 && letter <= 0x5E;
            // Lower-case letters are brought to upper case, so command needs to know one form of
            // each.
            const char upper = static_cast<char>(last ? letter : letter - 0x20);
            // False means a raster row was cut short and the stream is used up.
            if (!command(r, start, static_cast<char>(c), static_cast<char>(group), upper, value))
                return;
            if (last) return;
            if (letter < 0x60 || letter > 0x7E) {
                problems_.push_back(at(start, "malformed parameter " + hex(letter)));
                return;
            }
        }
    }

    bool command(Reader& r, size_t start, char c, char group, char letter, long value) {
        const std::string name = std::string("ESC ") + c + group + std::to_string(value) + letter;
        if (c == '*' && group == 't' && letter == 'R') {
            // These four divide 300 evenly, which the raster rows below rely on for a whole scale:
            // 4, 3, 2 or 1 units a dot.
            if (value == 75 || value == 100 || value == 150 || value == 300)
                resolution_ = static_cast<int>(value);
            else problems_.push_back(at(start, "unknown raster resolution " + name));
        } else if (c == '*' && group == 'r' && letter == 'A') {
            raster_ = true;
            // With 1 the rows start at the cursor's x as it is now; with other values they start
            // at the left edge.
            raster_x_ = value == 1 ? x_ : 0;
        } else if (c == '*' && group == 'r' && (letter == 'B' || letter == 'C')) {
            raster_ = false;
        } else if (c == '*' && group == 'p' && letter == 'X') {
            x_ = value;
        } else if (c == '*' && group == 'p' && letter == 'Y') {
            y_ = value;
        } else if (c == '*' && group == 'b' && letter == 'W') {
            // A negative count is taken as 0, and a row of no bytes still moves the cursor down
            // one row.
            const size_t n = static_cast<size_t>(std::max(0L, value));
            if (!r.has(n)) {
                problems_.push_back(at(start, "raster row cut short by the end of the stream"));
                r.i = r.s.size();
                return false;
            }
            if (!raster_) {  // an implicit start at the left edge, as printers do
                raster_ = true;
                raster_x_ = 0;
            }
            // At 150 dpi the scale is 2: each bit becomes a dot of 2 x 2 units and the cursor goes
            // down 2 after the row. The highest bit of the first byte is the leftmost dot.
            const int64_t scale = 300 / resolution_;
            for (size_t k = 0; k < n * 8; ++k)
                if ((r.s[r.i + k / 8] >> (7 - k % 8)) & 1)
                    canvas_.dot(raster_x_ + static_cast<int64_t>(k) * scale, y_, scale, scale);
            r.i += n;
            y_ += scale;
        } else {
            problems_.push_back(at(start, "unknown command " + name));
            // A W command is followed by as many data bytes as its value; they are skipped so that
            // they are not read as commands.
            if (letter == 'W')
                r.i = std::min(r.s.size(), r.i + static_cast<size_t>(std::max(0L, value)));
        }
        return true;
    }

    Canvas canvas_;
    std::vector<std::string> problems_;
    int64_t x_ = 0, y_ = 0, raster_x_ = 0;
    int resolution_ = 75;
    bool raster_ = false;
};

}  // namespace

// Names match exactly, in lower case.
std::optional<Language> language_named(const std::string& name) {
    if (name == "escp9") return Language::escp9;
    if (name == "escp24") return Language::escp24;
    if (name == "ibm24") return Language::ibm24;
    if (name == "toshiba24") return Language::toshiba24;
    if (name == "pcl") return Language::pcl;
    return std::nullopt;
}

// Class 0 is the 9-pin language and class 1 the 24-pin ones, where a subclass other than 1 or 2
// means ESC/P; classes from 2 up are PCL.
Language language_of_driver(uint8_t printer_class, uint8_t printer_subclass) {
    if (printer_class == 0) return Language::escp9;
    if (printer_class == 1) {
        if (printer_subclass == 1) return Language::ibm24;
        if (printer_subclass == 2) return Language::toshiba24;
        return Language::escp24;
    }
    return Language::pcl;
}

// Matched to the printers' own steps: at 216 dpi a 9-pin feed unit is one pixel and the 1/72 inch
// pin pitch is three; at 180 dpi a 24-pin pitch is one.
int language_dpi(Language language) {
    switch (language) {
    case Language::escp9: return 216;
    case Language::pcl: return 300;
    default: return 180;
    }
}

PaperSize paper_of_driver(uint8_t printer_class, uint8_t printer_subclass, int paper_length,
                          int start_dots) {
    const Language language = language_of_driver(printer_class, printer_subclass);
    const double dot = language == Language::escp9 ? 1.0 / 216
                       : language == Language::pcl ? 1.0 / 150
                                                   : 1.0 / 180;
    PaperSize paper;
    // The length counts steps of 30 dots and the start counts single dots, in the language's own
    // dot size. For a 24-pin printer a length of 66 is 1980 / 180 = 11 inches and a start of 90 is
    // half an inch. Lengths below 1 count as 1, so the sheet is never empty; the width keeps its
    // default.
    paper.length_inches = std::max(paper_length, 1) * 30 * dot;
    paper.start_inches = std::max(start_dots, 0) * dot;
    return paper;
}

// Each call builds a new interpreter, so nothing carries over between streams. The sink runs
// inside this call, once for each page and in page order.
Summary render_pages(std::span<const uint8_t> stream, Language language, PaperSize paper,
                     const PageSink& sink, const RenderControl& control) {
    if (language == Language::pcl) return Pcl(paper, sink, control).run(stream);
    return DotMatrix(language, paper, sink, control).run(stream);
}

Rendering render_stream(std::span<const uint8_t> stream, Language language, PaperSize paper) {
    Rendering r;
    // Keeps all pages in memory at one byte a dot, so a long job is better served by render_pages
    // with a sink. Moving the page out is allowed because the canvas drops it straight after.
    Summary s = render_pages(stream, language, paper,
                             [&](Page& page) { r.pages.push_back(std::move(page)); });
    r.problems = std::move(s.problems);
    r.dpi = s.dpi;
    return r;
}

std::vector<uint32_t> page_pixels(const Page& page) {
    std::vector<uint32_t> px(page.dots.size());
    // One pixel for each dot in the same row order, black for ink and white for paper; the top
    // byte is 0 in both.
    for (size_t i = 0; i < px.size(); ++i) px[i] = page.dots[i] ? 0x000000u : 0xFFFFFFu;
    return px;
}

}  // namespace printrender
