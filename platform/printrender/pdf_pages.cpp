/*
 * Builds a PDF by hand from page bitmaps and the text printed on them. Each add packs and deflates
 * the dots, then appends an image, a content stream and a page object to a buffer that flush
 * empties to the descriptor. The pages refer to the shared placement, font and page tree by fixed
 * numbers, because the placement depends on the ink of the whole job; finish writes those objects
 * last, after place has worked it out. The cross-reference table needs byte positions, so objects
 * are entered by their file offset as they start. A failed write or compression stops further
 * pages and makes finish return false.
 */
#include "platform/printrender/pdf_pages.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace printrender {

namespace {

constexpr double points_per_inch = 72.0;
// Objects at fixed numbers, written when the document ends; the pages follow.
constexpr int catalog_object = 1, pages_object = 2, placement_object = 3, font_object = 4,
              cid_font_object = 5, descriptor_object = 6, to_unicode_object = 7,
              first_page_object = 8;
// The text layer's font: no glyphs of its own (the text is never drawn),
// character codes that are the characters' Unicode values (two bytes each),
// Latin characters half as wide as Chinese ones. Its ascent and descent in
// thousandths of the size.
constexpr int font_ascent = 800, font_descent = -200;
// Output gathers in memory until this much is waiting, so small pages need few write calls; a
// larger page still goes out whole.
constexpr size_t write_piece = 1 << 20;

// A number as PDF writes it: at most three decimals, no trailing zeros.
std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    // The decimal point stops the trimming of zeros, so a whole number keeps its own: 100.000
    // becomes 100, not 1.
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" || s.empty() ? "0" : s;
}

// Eight dots (bytes of 0 or 1) as one byte, the first dot in bit 7.
inline uint8_t pack8(const uint8_t* dots) {
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t v;
        std::memcpy(&v, dots, 8);
        // The multiplier has bits 0, 9, 18 up to 63 set, so the dot in byte k (bit 8k) also lands
        // on bit 63 - k: dot 0 on bit 63, dot 1 on 8 + 54 = 62, dot 7 on 56. No two partial
        // products share a bit, so nothing carries into the top byte. This holds only while each
        // dot is exactly 0 or 1.
        return static_cast<uint8_t>((v * 0x8040201008040201ull) >> 56);
    } else {
        uint8_t b = 0;
        for (int k = 0; k < 8; ++k) b = static_cast<uint8_t>(b | (dots[k] != 0 ? 0x80u >> k : 0u));
        return b;
    }
}

// The CMap that gives each two-byte code its Unicode character (the code is
// the character), for text extraction; ranges never cross a last byte.
std::string to_unicode_cmap() {
    std::string ranges;
    int in_block = 0, blocks = 0;
    std::string body;
    auto close_block = [&] {
        if (in_block == 0) return;
        body += std::to_string(in_block) + " beginbfrange\n" + ranges + "endbfrange\n";
        ranges.clear();
        in_block = 0;
        ++blocks;
    };
    for (int high = 0; high < 256; ++high) {
        if (high >= 0xD8 && high <= 0xDF) continue;  // surrogates are no characters
        char line[40];
        // For high byte 4E the line is <4E00> <4EFF> <4E00>: 256 codes that map to themselves.
        std::snprintf(line, sizeof line, "<%02X00> <%02XFF> <%02X00>\n", high, high, high);
        ranges += line;
        // A bfrange block may hold at most 100 entries; the 248 ranges left without the surrogates
        // go out as blocks of 100, 100 and 48.
        if (++in_block == 100) close_block();
    }
    close_block();
    return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
           "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
           "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n" +
           body + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// In thousandths of the font size. For printable ASCII and for everything from 0x80 up this has to
// agree with the /W and /DW entries finish writes, or the text boxes come out at the wrong width.
int char_width(char32_t c) { return c < 0x80 ? 500 : 1000; }

}  // namespace

PdfPages::PdfPages(int fd, PaperPoints paper) : fd_(fd), paper_(paper) {
    // Reserves entries 0 to 7, so that begin_object numbers the first page's image 8; finish fills
    // in 1 to 7.
    objects_.assign(first_page_object, 0);
    // A binary comment line tells transfer programs that the file is binary.
    put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

PdfPages::~PdfPages() = default;

void PdfPages::put(const std::string& text) { out_ += text; }

void PdfPages::put(const uint8_t* data, size_t size) {
    out_.append(reinterpret_cast<const char*>(data), size);
}

// Writes out the whole buffer, going on after short writes and interrupted calls. After a failure
// the buffer is dropped all the same, so memory does not grow, and failed_ stays set.
bool PdfPages::flush() {
    const char* data = out_.data();
    size_t left = out_.size();
    while (left > 0 && !failed_) {
        const ssize_t n = ::write(fd_, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    offset_ += out_.size();
    out_.clear();
    return !failed_;
}

// Enters the object's offset before its header is put, since the cross-reference table must point
// at the number that starts "N 0 obj".
int PdfPages::begin_object() {
    objects_.push_back(offset_ + out_.size());
    const int number = static_cast<int>(objects_.size()) - 1;
    put(std::to_string(number) + " 0 obj\n");
    return number;
}

void PdfPages::stream_object(const std::string& dictionary, const std::string& data) {
    // The length counts the data alone, not the line break put before endstream.
    put("<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n");
    put(data);
    put("\nendstream\nendobj\n");
}

void PdfPages::add(const Page& page, int dpi, const std::vector<PlacedText>& texts) {
    if (page.width <= 0 || page.height <= 0 || dpi <= 0 || failed_) return;
    // The first page fixes the resolution and height that place works with, so the pages of one
    // document need to share both.
    if (dpi_ == 0) {
        dpi_ = dpi;
        sheet_height_ = page.height;
    }
    const double dot = points_per_inch / dpi;
    const double w_pt = page.width * dot, h_pt = page.height * dot;

    // The dots packed a row at a time, and the ink's bounds found on the way.
    const size_t row_bytes = (static_cast<size_t>(page.width) + 7) / 8;
    bits_.assign(row_bytes * static_cast<size_t>(page.height), 0);
    const size_t width = static_cast<size_t>(page.width);
    for (int y = 0; y < page.height; ++y) {
        const uint8_t* dots = page.dots.data() + static_cast<size_t>(y) * width;
        uint8_t* row = bits_.data() + static_cast<size_t>(y) * row_bytes;
        size_t x = 0;
        uint8_t any = 0;
        for (; x + 8 <= width; x += 8) any |= row[x / 8] = pack8(dots + x);
        // A width that is no multiple of 8 leaves its last dots in the high bits of one more byte;
        // the spare low bits stay 0 and so are never taken for ink.
        if (x < width) {
            uint8_t b = 0;
            for (size_t k = 0; x + k < width; ++k)
                b = static_cast<uint8_t>(b | (dots[x + k] != 0 ? 0x80u >> k : 0u));
            any |= row[x / 8] = b;
        }
        // Blank rows add nothing to the bounds, and the two scans below rely on finding a byte
        // that is not zero.
        if (any == 0) continue;
        size_t first = 0, last = row_bytes - 1;
        while (row[first] == 0) ++first;
        while (row[last] == 0) --last;
        // With 10h as the first inked byte, three zero bits lead, so x0 is first * 8 + 3. The
        // right bound is exclusive: 10h as the last inked byte has four trailing zeros and gives
        // last * 8 + 4.
        const int x0 = static_cast<int>(first * 8) + std::countl_zero(row[first]);
        const int x1 = static_cast<int>(last * 8) + 8 - std::countr_zero(row[last]);
        if (ink_x1_ <= ink_x0_) {
            ink_x0_ = x0, ink_x1_ = x1, ink_y0_ = y, ink_y1_ = y + 1;
        } else {
            ink_x0_ = std::min(ink_x0_, x0), ink_x1_ = std::max(ink_x1_, x1);
            ink_y0_ = std::min(ink_y0_, y), ink_y1_ = std::max(ink_y1_, y + 1);
        }
    }
    uLongf packed_size = compressBound(static_cast<uLong>(bits_.size()));
    // Sized for the worst case; compress2 then sets packed_size to the real length, and only that
    // many bytes are valid.
    packed_.resize(packed_size);
    if (compress2(packed_.data(), &packed_size, bits_.data(), static_cast<uLong>(bits_.size()),
                  1) != Z_OK) {
        failed_ = true;
        return;
    }

    const int image = begin_object();
    // An image mask paints through its samples in the current colour, black by default. Decode [1
    // 0] makes the 1 bits paint; by default the 0 bits would.
    put("<< /Type /XObject /Subtype /Image /Width " + std::to_string(page.width) + " /Height " +
        std::to_string(page.height) +
        " /ImageMask true /BitsPerComponent 1 /Decode [1 0] /Filter /FlateDecode /Length " +
        std::to_string(packed_size) + " >>\nstream\n");
    put(packed_.data(), packed_size);
    put("\nendstream\nendobj\n");

    // The image, then the text layer (render mode 3: neither filled nor
    // stroked), each text squeezed or stretched to its box.
    std::string content = "q " + num(w_pt) + " 0 0 " + num(h_pt) + " 0 0 cm /I Do Q\n";
    for (const PlacedText& t : texts) {
        int em = 0;
        std::string hex;
        for (char32_t c : t.text) {
            // The text layer's codes are two bytes, so characters beyond FFFFh and lone surrogates
            // become the replacement character.
            if (c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
            em += char_width(c);
            char code[8];
            std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
            hex += code;
        }
        // Empty text or an empty box would make the scale below divide by zero.
        if (em == 0 || t.x1 <= t.x0 || t.y1 <= t.y0) continue;
        const double size = (t.y1 - t.y0) * dot;
        // The box's width as a percentage of the text's natural width. At 180 dpi a dot is 0.4 pt:
        // a box 100 dots wide and 25 high gives size 10 and width 40 pt; "AB" is 1000 thousandths,
        // 10 pt, so the scale is 400.
        const double scale = 100.0 * (t.x1 - t.x0) * dot * 1000.0 / (size * em);
        // PDF counts y upwards, so the box's foot is height - y1; the baseline lies above it by
        // the descent, a fifth of the size.
        const double baseline = (page.height - t.y1) * dot - size * font_descent / 1000.0;
        content += "BT 3 Tr /F " + num(size) + " Tf " + num(scale) + " Tz 1 0 0 1 " +
                   num(t.x0 * dot) + " " + num(baseline) + " Tm <" + hex + "> Tj ET\n";
    }
    // Closes the q that the placement object opens: a page's two content streams are read as one,
    // the placement first.
    content += "Q\n";
    const int contents = begin_object();
    if (texts.empty()) {
        stream_object("", content);
    } else {
        // A page of text lines deflates to a fraction of its size.
        uLongf size = compressBound(static_cast<uLong>(content.size()));
        packed_.resize(size);
        if (compress2(packed_.data(), &size, reinterpret_cast<const Bytef*>(content.data()),
                      static_cast<uLong>(content.size()), 1) != Z_OK) {
            failed_ = true;
            return;
        }
        stream_object("/Filter /FlateDecode",
                      std::string(reinterpret_cast<const char*>(packed_.data()), size));
    }

    const int page_object = begin_object();
    const double paper_w = paper_.width_pt > 0 ? paper_.width_pt : w_pt;
    const double paper_h = paper_.height_pt > 0 ? paper_.height_pt : h_pt;
    put("<< /Type /Page /Parent " + std::to_string(pages_object) + " 0 R /MediaBox [0 0 " +
        num(paper_w) + " " + num(paper_h) + "] /Resources << /XObject << /I " +
        std::to_string(image) + " 0 R >> /Font << /F " + std::to_string(font_object) +
        " 0 R >> >> /Contents [" + std::to_string(placement_object) + " 0 R " +
        std::to_string(contents) + " 0 R] >>\nendobj\n");
    pages_.push_back(page_object);
    // The result can be ignored here: a failure stays in failed_, which the next add and finish
    // check.
    if (out_.size() >= write_piece) flush();
}

void PdfPages::place() {
    placement_ = {};
    if (paper_.width_pt <= 0 || paper_.height_pt <= 0 || dpi_ <= 0) return;
    const double dot = points_per_inch / dpi_;
    const double sheet_h = sheet_height_ * dot;
    // The image's top left at the paper's top left, as the driver placed it.
    placement_.dy = paper_.height_pt - sheet_h;
    if (ink_x1_ <= ink_x0_) return;
    const double ink_w = (ink_x1_ - ink_x0_) * dot, ink_h = (ink_y1_ - ink_y0_) * dot;
    double area_w = paper_.width_pt - 2 * margin_pt, area_h = paper_.height_pt - 2 * margin_pt;
    // The leading 1.0 keeps small ink from being enlarged.
    double s = std::min({1.0, area_w / ink_w, area_h / ink_h});
    // Scaled ink no longer ends on whole dots: a dot more room on every side
    // keeps its edge pixels inside the area too.
    double margin = margin_pt;
    if (s < 1.0) {
        margin += dot;
        area_w -= 2 * dot;
        area_h -= 2 * dot;
        s = std::min({1.0, area_w / ink_w, area_h / ink_h});
    }
    // The shifts that bring the ink inside the area, in whole dots of the
    // image when it keeps its size (so that it stays dot for dot).
    const double step = s < 1.0 ? 0.0 : dot;
    // Rounds a shift up to whole dots: 1.0 pt at 0.4 pt a dot is 2.5 dots, so 3 dots or 1.2 pt.
    // The small subtraction keeps a shift that is already whole from gaining a dot through
    // rounding error.
    auto whole = [&](double v) { return step > 0 ? std::ceil(v / step - 1e-9) * step : v; };
    double shift_x = 0, shift_down = 0;
    const double left = ink_x0_ * dot * s, right = ink_x1_ * dot * s;
    const double top = ink_y0_ * dot * s, bottom = ink_y1_ * dot * s;
    if (left < margin) shift_x = whole(margin - left);
    // Tested with the left shift applied, but the new shift is measured from the unshifted edge
    // and replaces the first one.
    if (right + shift_x > paper_.width_pt - margin)
        shift_x = -whole(right - (paper_.width_pt - margin));
    if (top < margin) shift_down = whole(margin - top);
    if (bottom + shift_down > paper_.height_pt - margin)
        shift_down = -whole(bottom - (paper_.height_pt - margin));
    placement_.scale = s;
    placement_.dx = shift_x;
    // The scaled image's top stands s * sheet_h above its foot, so this puts the top shift_down
    // below the paper's top edge. With paper and sheet both 792 pt high, scale 1 and a shift of
    // 18, dy is -18.
    placement_.dy = paper_.height_pt - s * sheet_h - shift_down;
}

bool PdfPages::finish() {
    if (pages_.empty() || failed_) return false;
    place();
    // Starts an object whose number was reserved, entering its offset as begin_object does for new
    // ones.
    auto fixed = [&](int number) {
        objects_[static_cast<size_t>(number)] = offset_ + out_.size();
        put(std::to_string(number) + " 0 obj\n");
    };
    fixed(placement_object);
    stream_object("", "q " + num(placement_.scale) + " 0 0 " + num(placement_.scale) + " " +
                          num(placement_.dx) + " " + num(placement_.dy) + " cm\n");
    fixed(font_object);
    // Identity-H takes each two-byte code as the glyph number itself, and the ToUnicode map turns
    // it back into text. No font file is embedded, which serves because render mode 3 paints
    // nothing.
    put("<< /Type /Font /Subtype /Type0 /BaseFont /HXLabelText /Encoding /Identity-H "
        "/DescendantFonts [" +
        std::to_string(cid_font_object) + " 0 R] /ToUnicode " + std::to_string(to_unicode_object) +
        " 0 R >>\nendobj\n");
    fixed(cid_font_object);
    put("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /HXLabelText /CIDSystemInfo << /Registry "
        "(Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
        std::to_string(descriptor_object) +
        " 0 R /DW 1000 /W [32 126 500] /CIDToGIDMap /Identity >>\nendobj\n");
    fixed(descriptor_object);
    put("<< /Type /FontDescriptor /FontName /HXLabelText /Flags 4 /FontBBox [0 " +
        std::to_string(font_descent) + " 1000 " + std::to_string(font_ascent) +
        "] /ItalicAngle 0 /Ascent " + std::to_string(font_ascent) + " /Descent " +
        std::to_string(font_descent) + " /CapHeight 700 /StemV 80 >>\nendobj\n");
    fixed(to_unicode_object);
    stream_object("", to_unicode_cmap());
    fixed(pages_object);
    std::string kids;
    // Page order in the document is the order of the add calls.
    for (int p : pages_) kids += std::to_string(p) + " 0 R ";
    put("<< /Type /Pages /Count " + std::to_string(pages_.size()) + " /Kids [" + kids +
        "] >>\nendobj\n");
    fixed(catalog_object);
    put("<< /Type /Catalog /Pages " + std::to_string(pages_object) + " 0 R >>\nendobj\n");

    const uint64_t xref = offset_ + out_.size();
    // Entry 0 is the head of the free list, which the format requires; the size counts it too.
    put("xref\n0 " + std::to_string(objects_.size()) + "\n0000000000 65535 f \n");
    for (size_t n = 1; n < objects_.size(); ++n) {
        char entry[24];
        // Every entry must be exactly 20 bytes, since readers find entry n by multiplication; the
        // blank before the line break belongs to that count.
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(objects_[n]));
        put(entry);
    }
    put("trailer\n<< /Size " + std::to_string(objects_.size()) + " /Root " +
        std::to_string(catalog_object) + " 0 R >>\nstartxref\n" + std::to_string(xref) +
        "\n%%EOF\n");
    return flush();
}

}  // namespace printrender
