// Rendered printer pages written as a PDF through cairo: each page at its true
// size, its dots a lossless 1-bit image at the rendering's resolution (black
// ink drawn through it as a stencil), so that a PDF viewer rendering the page
// at that resolution gives back the very dots.
#pragma once

#include <memory>

#include "platform/printrender/printrender.h"

namespace printrender {

class PdfPages {
public:
    // Writes to the open descriptor `fd`, which stays the caller's.
    explicit PdfPages(int fd);
    ~PdfPages();
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;

    void add(const Page& page, int dpi);
    // Ends the document; false when no page was added or anything failed.
    bool finish();

    struct State;  // the cairo surface and the descriptor it writes to

private:
    std::unique_ptr<State> state_;
};

}  // namespace printrender
