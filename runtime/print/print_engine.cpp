// Jobs, pages, the line layout and the sending of a finished line.
#include "runtime/print/print_engine.h"

#include <algorithm>

#include "platform/dos.h"
#include "platform/gbk.h"
#include "platform/machine.h"
#include "runtime/core/font.h"
#include "runtime/core/font_layout.h"
#include "runtime/input/key_codes.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/sound.h"
#include "runtime/print/command_format.h"
#include "runtime/ui/message.h"

namespace hx {

namespace {

constexpr int message_no_wait = -1;
const char* const printing_message = "正在打印 ……";

// Full-width punctuation that closes what stands before it, so it is never
// moved to the start of a new line: 、 。 ’ ” ！ ） ， ？
bool stays_on_line(uint8_t f, uint8_t s) {
    const uint16_t code = static_cast<uint16_t>(f << 8 | s);
    switch (code) {
    case 0xA1A2:
    case 0xA1A3:
    case 0xA1AF:
    case 0xA1B1:
    case 0xA3A1:
    case 0xA3A9:
    case 0xA3AC:
    case 0xA3BF: return true;
    default: return false;
    }
}

bool is_word_byte(uint8_t b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
           (b >= 0x21 && b <= 0x2F) || (b >= 0x3A && b <= 0x40) || (b >= 0x5B && b <= 0x60) ||
           (b >= 0x7B && b <= 0x7E) || (b >= 0x80 && b <= 0xA0);
}
bool is_punctuation(uint8_t b) {
    return (b >= 0x21 && b <= 0x2F) || (b >= 0x3A && b <= 0x40) || (b >= 0x5B && b <= 0x60) ||
           (b >= 0x7B && b <= 0x7E);
}

// Length of the word that starts at `text`: letters, digits, punctuation and
// bytes 80h-A0h that start no Chinese character, ending after a punctuation
// character, before a Chinese character or at the longest word; at least the
// first byte.
int word_length(const uint8_t* text, int longest) {
    const int limit = std::max(longest, 1);
    int n = 0;
    while (n < limit && is_word_byte(text[n]) && !gbk::is_double(text[n], text[n + 1])) {
        ++n;
        if (is_punctuation(text[n - 1])) break;
    }
    return n == 0 ? 1 : n;
}

const PrinterDriver& driver(Printer& p) { return p.io.settings.driver; }

void send_string(Printer& p, const uint8_t* field, std::size_t width) {
    const auto s = driver_string(field, width);
    printer_send(p, s.data(), s.size());
}

void send_formatted(Printer& p, const uint8_t* field, std::size_t width,
                    std::initializer_list<int> values) {
    const Command c = format_command(driver_string(field, width), values);
    printer_send(p, c.bytes.data(), c.size);
}

// The setup sequence with its count (the count byte inside the reset field for
// a class 2 subclass 2 driver); never more than the nine bytes of the field.
void send_setup(Printer& p) {
    const PrinterDriver& d = driver(p);
    const std::size_t field = sizeof d.setup_sequence - 1;
    std::size_t count = d.printer_class == 2 && d.printer_subclass == 2 ? d.reset_sequence[3]
                                                                        : d.setup_sequence[field];
    count = std::min(count, field);
    printer_send(p, d.setup_sequence, count);
}

void send_reset(Printer& p) {
    const PrinterDriver& d = driver(p);
    send_string(p, d.reset_sequence, sizeof d.reset_sequence - 1);
}

// Reads `count` bytes at `offset` of a font file; what the file does not hold
// stays zero (a blank glyph part). True when all `count` bytes were read.
bool read_glyph(Printer& p, const FontHandle& font, uint32_t offset, uint8_t* out, uint32_t count) {
    std::fill(out, out + count, uint8_t{0});
    if (!font.is_open()) return false;
    pc::Dos& dos = p.io.pc.dos;
    if (dos.seek(font.handle(), offset, pc::SeekFrom::start) < 0) return false;
    const int32_t got = dos.read(font.handle(), out, count);
    if (got > 0 && static_cast<uint32_t>(got) < count)
        std::fill(out + got, out + count, uint8_t{0});
    if (got < 0) std::fill(out, out + count, uint8_t{0});
    return got >= 0 && static_cast<uint32_t>(got) == count;
}

void close_fonts24(PrintJob& job) {
    job.ascii24.reset();
    job.cclib24.reset();
    job.cclibf24.reset();
    job.gbkext24.reset();
    job.gbkextf24.reset();
    job.chinese24 = nullptr;
    job.extension24 = nullptr;
}

// Copies a 24-dot glyph of `columns` 3-byte columns into the raster.
void put_glyph24(Printer& p, const uint8_t* glyph, int columns) {
    PrintJob& job = p.job;
    const bool page = driver(p).printer_class == 2;
    for (int i = 0; i < columns; ++i) {
        const int col = job.column + i;
        if (col < 0) continue;
        const uint8_t* src = glyph + 3 * i;
        if (!page) {
            if (col >= raster24_columns) break;  // beyond the raster: the line is cut
            std::copy(src, src + 3, job.raster.begin() + 3 * col);
            continue;
        }
        if (col >= raster_page_columns) break;
        const auto bit = static_cast<uint8_t>(0x80 >> (col % 8));
        for (int k = 0; k < 24; ++k) {
            if ((src[k / 8] >> (7 - k % 8)) & 1)
                job.raster[static_cast<std::size_t>(raster_page_row_bytes * k + col / 8)] |= bit;
        }
    }
}

// Sets the dots of a 16-row screen glyph (rows of `row_bytes` bytes, bit 7
// leftmost) into the two 8-dot bands.
void put_glyph16(PrintJob& job, const uint8_t* glyph, int row_bytes) {
    const int columns = row_bytes * 8;
    for (int i = 0; i < columns; ++i) {
        const int col = job.column + i;
        if (col < 0) continue;
        if (col >= raster9_band_bytes) break;  // beyond the raster: the line is cut
        for (int j = 0; j < 16; ++j) {
            const uint8_t row_byte = glyph[j * row_bytes + i / 8];
            if ((row_byte >> (7 - i % 8)) & 1)
                job.raster[static_cast<std::size_t>((j / 8) * raster9_band_bytes + col)] |=
                    static_cast<uint8_t>(0x80 >> (j % 8));
        }
    }
}

void draw_ascii(Printer& p, uint8_t a) {
    PrintJob& job = p.job;
    if (driver(p).printer_class == 0) {
        put_glyph16(job, fetch_ascii_glyph(p.io.font, a), 1);
    } else {
        uint8_t glyph[font::ascii24_glyph_bytes];
        read_glyph(p, job.ascii24, a * font::ascii24_glyph_bytes, glyph, sizeof glyph);
        put_glyph24(p, glyph, 12);
    }
    job.column += job.cell_width;
}

void draw_chinese(Printer& p, uint8_t f, uint8_t s) {
    PrintJob& job = p.job;
    if (driver(p).printer_class == 0) {
        put_glyph16(job, fetch_chinese_glyph(p.io.font, f, s), 2);
    } else {
        put_glyph24(p, print_glyph24(p, f, s).data(), 24);
    }
    job.column += 2 * job.cell_width;
}

int right_edge(const PrintJob& job) {
    return job.line_width - job.right_margin * 2 * job.cell_width;
}

// Ends the line: sends it, then keeps sending the setup sequence after every
// line once the page length is passed.
int end_line(Printer& p) {
    PrintJob& job = p.job;
    if (flush_print_line(p, job.line_spacing) < 0) return -1;
    if (job.vpos > job.page_length) send_setup(p);
    job.column = job.line_start;
    return 0;
}

void send_raster(Printer& p, std::size_t from, std::size_t count) {
    printer_send(p, p.job.raster.data() + from, count);
}

void send_line_9pin(Printer& p, int n) {
    const PrinterDriver& d = driver(p);
    const bool twice = p.io.settings.double_strike != 0;
    for (int band = 0; band < 2; ++band) {
        if (band == 1) advance_paper(p, 23);
        for (int pass = 0; pass < (twice ? 2 : 1); ++pass) {
            if (pass == 1) advance_paper(p, 1);
            send_formatted(p, d.graphics_format, sizeof d.graphics_format, {n % 256, n / 256});
            send_raster(p, static_cast<std::size_t>(band * raster9_band_bytes),
                        static_cast<std::size_t>(n));
        }
    }
}

void send_line_24pin(Printer& p, int n) {
    const PrinterDriver& d = driver(p);
    const int left = p.job.left_margin;
    if (d.printer_subclass == 2) {
        send_string(p, d.position_format, sizeof d.position_format);
        const auto h = three_char_number(left * 16);
        printer_send(p, h.data(), h.size());
        send_formatted(p, d.graphics_format, sizeof d.graphics_format, {n});
        for (int c = 0; c < n && p.job.abort_flag == 0; ++c) {
            const uint8_t* b = p.job.raster.data() + 3 * c;
            const uint8_t six[4] = {static_cast<uint8_t>(b[0] >> 2),
                                    static_cast<uint8_t>(((b[0] & 3) << 4) | (b[1] >> 4)),
                                    static_cast<uint8_t>(((b[1] & 15) << 2) | (b[2] >> 6)),
                                    static_cast<uint8_t>(b[2] & 63)};
            printer_send(p, six, sizeof six);
        }
        return;
    }
    const int h = left * (d.printer_subclass == 0 ? 24 : 16);
    send_formatted(p, d.position_format, sizeof d.position_format, {h % 256, h / 256});
    const int count = d.printer_subclass == 0 ? n : 3 * n + 1;
    send_formatted(p, d.graphics_format, sizeof d.graphics_format, {count % 256, count / 256});
    send_raster(p, 0, static_cast<std::size_t>(3 * n));
}

void send_line_page(Printer& p, int n) {
    const PrinterDriver& d = driver(p);
    const PrintJob& job = p.job;
    const int m = (n + 7) / 8;
    const int x = job.left_margin * 48;
    auto row = [&](int r) {
        send_raster(p, static_cast<std::size_t>(raster_page_row_bytes * r),
                    static_cast<std::size_t>(m));
    };
    if (d.printer_subclass == 2) {
        send_formatted(p, d.vertical_position_format, sizeof d.vertical_position_format,
                       {job.vpos * 2});
        send_formatted(p, d.position_format, sizeof d.position_format, {x});
        send_formatted(p, d.raster_row_format, sizeof d.raster_row_format, {24 * m, m});
        for (int r = 0; r < 24; ++r) row(r);
    } else if (d.printer_subclass == 1) {
        send_formatted(p, d.position_format, sizeof d.position_format, {x});
        for (int r = 0; r < 24; ++r) {
            send_formatted(p, d.vertical_position_format, sizeof d.vertical_position_format,
                           {(job.vpos + r) * 2});
            send_string(p, d.graphics_format, sizeof d.graphics_format);
            send_formatted(p, d.raster_row_format, sizeof d.raster_row_format, {m});
            row(r);
            send_string(p, d.raster_end_sequence, sizeof d.raster_end_sequence);
        }
    } else {
        send_formatted(p, d.vertical_position_format, sizeof d.vertical_position_format,
                       {job.vpos * 2});
        send_formatted(p, d.position_format, sizeof d.position_format, {x});
        send_string(p, d.graphics_format, sizeof d.graphics_format);
        for (int r = 0; r < 24; ++r) {
            send_formatted(p, d.raster_row_format, sizeof d.raster_row_format, {m});
            row(r);
        }
        send_string(p, d.raster_end_sequence, sizeof d.raster_end_sequence);
    }
}

void show(Printer& p, const char* text, int mode) { bar_message(p.io, text, mode); }

// The dots a line moves the paper: a sent 9-pin line goes down 23 dots between
// its two bands (one more for each second pass of double strike); every line,
// sent or empty, then moves by the spacing and 24.
int line_dots(Printer& p, bool sent) {
    const int below = p.job.line_spacing + 24;
    if (!sent || driver(p).printer_class != 0) return below;
    return 23 + (p.io.settings.double_strike != 0 ? 2 : 0) + below;
}

// The line layout of print_text over `t`. The layout places glyphs through
// `out` (which moves out.column by the cell width, twice that for a Chinese
// character) and ends lines through out.line_end(newline), newline telling a
// byte 10 from a line that is full; it stops with -1 when out.stopped() or a
// line end failed. The line in progress when the text ends is left to the caller.
template <class Layout>
int lay_out_text(const PrintJob& job, const uint8_t* t, Layout& out) {
    const int& column = out.column;
    std::size_t i = 0;
    while (t[i] != 0) {
        const uint8_t b = t[i];
        int failed = 0;
        if (b == '\n') {
            failed = out.line_end(true);
            ++i;
        } else if (gbk::is_double(b, t[i + 1])) {
            const uint8_t s = t[i + 1];
            if (!stays_on_line(b, s) && right_edge(job) - 2 * job.cell_width < column)
                failed = out.line_end(false);
            if (failed == 0) out.chinese(b, s);
            i += 2;
        } else if (b < 32 || b > 0xA0) {
            // Control bytes (and a lead byte no trail byte follows) are single glyphs.
            out.ascii(b);
            if (column >= right_edge(job)) failed = out.line_end(false);
            ++i;
        } else {
            std::size_t start = i;
            if (b == '\\' && t[i + 1] == '\\') start = i + 1;
            const int length = word_length(t + start, job.longest_word);
            // A word that does not fit starts a new line; on a line that holds
            // nothing yet it is drawn anyway (the margins leave no room at all).
            if (column + length * job.cell_width > right_edge(job) && column > job.line_start)
                failed = out.line_end(false);
            if (failed == 0 && !out.stopped()) {
                for (int k = 0; k < length; ++k) out.ascii(t[start + static_cast<std::size_t>(k)]);
                if (column >= right_edge(job)) failed = out.line_end(false);
            }
            i = start + static_cast<std::size_t>(length);
        }
        if (out.stopped() || failed < 0) return -1;
    }
    return 0;
}

// The layout that prints: glyphs into the raster, lines to the printer.
struct PrintingLayout {
    Printer& p;
    int& column;
    void ascii(uint8_t a) {
        draw_ascii(p, a);
        if (a >= 0x20 && a < 0x7F) p.job.line_text += static_cast<char>(a);
    }
    void chinese(uint8_t f, uint8_t s) {
        draw_chinese(p, f, s);
        p.job.line_text += static_cast<char>(f);
        p.job.line_text += static_cast<char>(s);
    }
    int line_end(bool newline) {
        const PrintJob& job = p.job;
        // A line end at the top of a fresh page (from page 2 on) is the blank
        // line that would push the page's first line down: skipped.
        if (newline && job.page_number >= 2 && job.column == job.line_start &&
            job.vpos == job.top_margin * dots_per_line)
            return 0;
        return end_line(p);
    }
    bool stopped() const { return p.job.abort_flag != 0; }
};

// The layout that only adds up the dots the lines will move the paper.
struct MeasuringLayout {
    const PrintJob& job;
    int sent_line_dots;
    int empty_line_dots;
    int column;
    int dots = 0;
    void ascii(uint8_t) { column += job.cell_width; }
    void chinese(uint8_t, uint8_t) { column += 2 * job.cell_width; }
    int line_end(bool) {
        dots += column > job.line_start ? sent_line_dots : empty_line_dots;
        column = job.line_start;
        return 0;
    }
    bool stopped() const { return false; }
};

}  // namespace

int flush_print_line(Printer& p, int spacing) {
    PrintJob& job = p.job;
    if (check_printer_ready(p) < 0) return -1;
    if (job.column > job.line_start) {
        // The line's text (without the blanks around it) goes with its dots.
        const size_t first = job.line_text.find_first_not_of(' ');
        pc::PrinterPort* port = first != std::string::npos ? port_of(p) : nullptr;
        if (port != nullptr)
            port->begin_text(
                job.line_text.substr(first, job.line_text.find_last_not_of(' ') + 1 - first));
        switch (driver(p).printer_class) {
        case 0: send_line_9pin(p, std::min(job.column, raster9_band_bytes)); break;
        case 1: send_line_24pin(p, std::min(job.column, raster24_columns)); break;
        default: send_line_page(p, std::min(job.column, raster_page_columns)); break;
        }
        if (port != nullptr) port->end_text();
    }
    job.line_text.clear();
    job.raster.fill(0);
    advance_paper(p, spacing + 24);
    return 0;
}

std::array<uint8_t, font::glyph24_bytes> print_glyph24(Printer& p, uint8_t first, uint8_t second) {
    const PrintJob& job = p.job;
    std::array<uint8_t, font::glyph24_bytes> glyph{};
    const int32_t ext = font::gbk_ext_number(first, second);
    if (ext >= 0) {
        if (job.extension24 &&
            read_glyph(p, *job.extension24, static_cast<uint32_t>(ext) * font::glyph24_bytes,
                       glyph.data(), font::glyph24_bytes))
            return glyph;
        // No extension, or one that ends early: the hollow square of the font.
        first = static_cast<uint8_t>(font::hollow_square >> 8);
        second = static_cast<uint8_t>(font::hollow_square & 0xFF);
    }
    const int32_t number = font::glyph24_number(first, second);
    if (number >= 0 && static_cast<uint32_t>(number) < font::font24_glyphs && job.chinese24)
        read_glyph(p, *job.chinese24, static_cast<uint32_t>(number) * font::glyph24_bytes,
                   glyph.data(), font::glyph24_bytes);
    return glyph;
}

int print_begin(Printer& p) {
    PrintJob& job = p.job;
    const SettingsRecord& s = p.io.settings;
    const PrinterDriver& d = s.driver;
    job.active = false;
    close_fonts24(job);

    job.top_margin = d.top_margin;
    job.bottom_margin = d.bottom_margin;
    job.left_margin = d.left_margin;
    job.right_margin = d.right_margin;
    job.line_spacing = s.line_spacing;
    job.feed_to_page_end = s.feed_to_page_end != 0;
    job.fanti = s.fanti != 0;
    job.page_length = (d.paper_length - d.bottom_margin) * dots_per_line + s.paper_length_adjust;
    job.page_number = 1;

    if (d.printer_class != 0) {
        job.cell_width = 12;
        job.line_width = (d.paper_width - d.left_margin) * 24;
        job.line_start = 0;
        pc::Dos& dos = p.io.pc.dos;
        auto open = [&](FontHandle& h, const char* name) {
            const int handle = open_dict_file(dos, p.dirs, p.paths, name, p.dirs.font);
            if (handle >= 0) h.open(dos, handle);
        };
        open(job.ascii24, "ascii.24");
        open(job.cclib24, "cclib.24");
        open(job.cclibf24, "cclibf.24");
        const bool missing = !job.ascii24.is_open() || (!job.fanti && !job.cclib24.is_open()) ||
                             (job.fanti && !job.cclibf24.is_open());
        if (missing) {
            close_fonts24(job);
            show(p, "24点阵字库不存在 !", message_short);
            return -1;
        }
        job.chinese24 = job.fanti ? &job.cclibf24 : &job.cclib24;
        // The GBK extensions are not required: without them GB2312 text prints
        // as it always has.
        open(job.gbkext24, "gbkext.24");
        open(job.gbkextf24, "gbkextf.24");
        const FontHandle* own = job.fanti ? &job.gbkextf24 : &job.gbkext24;
        const FontHandle* other = job.fanti ? &job.gbkext24 : &job.gbkextf24;
        job.extension24 = own->is_open() ? own : other->is_open() ? other : nullptr;
    } else {
        job.cell_width = 8;
        job.line_width = d.paper_width * 16;
        job.line_start = d.left_margin * 16;
    }

    job.longest_word = (d.paper_width - job.right_margin - job.left_margin) * 2;
    job.vpos = job.top_margin * dots_per_line;
    job.page_top = job.vpos;
    job.abort_flag = 0;

    if (check_printer_ready(p) < 0) {
        close_fonts24(job);
        return -1;
    }
    // A port that draws the job (a PDF) learns the printer's language and the
    // sheet, with the head where the job starts on it.
    if (pc::PrinterPort* port = port_of(p))
        port->describe({printrender::language_of_driver(d.printer_class, d.printer_subclass),
                        printrender::paper_of_driver(d.printer_class, d.printer_subclass,
                                                     d.paper_length, job.vpos)});
    job.raster.fill(0);
    send_reset(p);
    send_setup(p);
    job.active = true;
    job.column = 0;
    return 0;
}

int print_set_margins(Printer& p, int left, int right, int top, int bottom, int spacing) {
    PrintJob& job = p.job;
    if (!job.active) return -1;
    job.left_margin = left;
    job.right_margin = right;
    job.top_margin = top;
    job.bottom_margin = bottom;
    job.line_spacing = spacing;
    // A 9-pin line starts after the job's left margin, drawn as blank columns.
    if (driver(p).printer_class == 0) job.line_start = left * 16;
    return 0;
}

int print_text(Printer& p, const char* text) {
    PrintJob& job = p.job;
    if (!job.active || job.abort_flag != 0) return -1;
    const auto* t = reinterpret_cast<const uint8_t*>(text != nullptr ? text : "");
    job.column = job.line_start;
    job.line_text.clear();
    show(p, printing_message, message_no_wait);
    PrintingLayout out{p, job.column};
    if (lay_out_text(job, t, out) < 0) return -1;
    if (flush_print_line(p, job.line_spacing) < 0 || job.abort_flag != 0) return -1;
    return 0;
}

int print_text_dots(Printer& p, const char* text) {
    const PrintJob& job = p.job;
    const auto* t = reinterpret_cast<const uint8_t*>(text != nullptr ? text : "");
    MeasuringLayout m{job, line_dots(p, true), line_dots(p, false), job.line_start};
    lay_out_text(job, t, m);
    m.line_end(false);  // the last line, flushed when the text ends
    return m.dots;
}

int print_keep_together(Printer& p, int dots) {
    PrintJob& job = p.job;
    if (!job.active || job.abort_flag != 0) return -1;
    // What does not fit even on a fresh page is printed across the page end.
    if (job.vpos + dots <= job.page_length || job.vpos <= job.page_top) return 0;
    return print_end_page(p, 0);
}

int print_end_page(Printer& p, int no_prompt) {
    PrintJob& job = p.job;
    if (!job.active) return -1;
    const SettingsRecord& s = p.io.settings;
    const PrinterDriver& d = s.driver;
    if (job.feed_to_page_end) advance_paper(p, job.page_length - job.vpos + 80);
    if (d.printer_class == 2) send_string(p, d.form_feed_sequence, sizeof d.form_feed_sequence);
    else advance_paper(p, d.paper_length * dots_per_line - job.vpos);
    job.vpos = 0;
    advance_paper(p, 60);
    job.page_top = job.vpos;
    if (s.paper_feed == 0 && no_prompt == 0 && d.printer_class < 2) {
        // Until the printer has taken everything; a printer that reports an
        // error or paper out is as far as it will get.
        constexpr uint8_t stop = pc::PrinterStatus::not_busy | pc::PrinterStatus::paper_out |
                                 pc::PrinterStatus::io_error;
        while ((printer_status(p) & stop) == 0 && job.abort_flag == 0) {
            p.io.pc.poll_point();
            p.io.pc.idle();
        }
        speaker_tone(p.io, 500, 10);
        const int key = bar_message(p.io, "请换纸，按任意键继续，ESC中断", 1);
        if (key == key::esc || key == quit_request) job.abort_flag = 1;
    }
    job.page_number += 1;
    show(p, printing_message, message_no_wait);
    return job.abort_flag != 0 ? -1 : 0;
}

int print_end(Printer& p) {
    PrintJob& job = p.job;
    if (!job.active) return -1;
    const PrinterDriver& d = driver(p);
    if (d.printer_class == 1 && d.printer_subclass == 2) send_setup(p);
    else send_reset(p);
    if (pc::PrinterPort* port = port_of(p)) {
        port->end_of_job();
        // A printer that could not take the finished job (a print command that
        // failed it) says so through its status: the user retries or gives up.
        if (job.abort_flag == 0) check_printer_ready(p);
    }
    show(p, "打印结束。", message_no_wait);
    close_fonts24(job);
    job.active = false;
    return 0;
}

}  // namespace hx
