// Rendered printer pages written as a PDF: each page's dots a lossless 1-bit
// image mask at the rendering's resolution (black ink through it), so that a
// PDF viewer rendering the page at that resolution gives back the very dots,
// with the printed text beside it as an invisible text layer (found and
// copied as text, never drawn).
//
// On a sheet of paper (A4, Letter) the printer's image is placed inside the
// printable area, margin_pt from every edge: the driver's own placement is
// kept where the ink of the whole job lies inside that area; otherwise the
// image moves in (by whole dots) and, only when the ink is larger than the
// area, is scaled down. One placement for every page of the job, so the
// labels keep their places relative to each other. Without a sheet each page
// is its own size, unmoved.
//
// Written by hand rather than through a drawing library: the images go out
// as packed bits through zlib at its fastest level, which keeps a job of
// thousands of labels quick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/printrender/printrender.h"

namespace printrender {

// A sheet of paper in points (1/72 inch); zero: each page its own size.
struct PaperPoints {
    double width_pt = 0, height_pt = 0;
};

// The common margin that every printer can print inside: 1/4 inch.
inline constexpr double margin_pt = 18.0;

// Text printed in a box of a page's dots (x0, y0 the top left, x1, y1 past
// the bottom right), as Unicode code points.
struct PlacedText {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::u32string text;
};

class PdfPages {
public:
    // Writes to the open descriptor `fd`, which stays the caller's.
    explicit PdfPages(int fd, PaperPoints paper = {});
    ~PdfPages();
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;

    void add(const Page& page, int dpi, const std::vector<PlacedText>& texts = {});
    // Ends the document; false when no page was added or anything failed.
    bool finish();

    // Where the printer's image goes on the paper, in points: x' = scale x +
    // dx, y' = scale y + dy, with y up from the foot of the paper and the
    // image's foot at y = 0 (known once every page is in; for tests).
    struct Placement {
        double scale = 1, dx = 0, dy = 0;
    };
    Placement placement() const { return placement_; }

private:
    void put(const std::string& text);
    void put(const uint8_t* data, size_t size);
    bool flush();
    int begin_object();
    void stream_object(const std::string& dictionary, const std::string& data);
    void place();

    int fd_;
    PaperPoints paper_;
    bool failed_ = false;
    std::string out_;                // written to fd_ in large pieces
    uint64_t offset_ = 0;            // of the start of out_ in the file
    std::vector<uint64_t> objects_;  // the file offset of each object (1 on)
    std::vector<int> pages_;         // object numbers of the pages
    std::vector<uint8_t> bits_;      // the packed image of the page being added
    std::vector<uint8_t> packed_;
    // The ink of all pages so far, in dots of the sheet (x0, y0 from the top
    // left; none while x1 <= x0), and the sheet's size and resolution.
    int ink_x0_ = 0, ink_y0_ = 0, ink_x1_ = 0, ink_y1_ = 0;
    int sheet_height_ = 0, dpi_ = 0;
    Placement placement_;
};

}  // namespace printrender
