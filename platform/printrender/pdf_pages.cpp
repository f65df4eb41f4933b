/*
 * Puts pages of dots into one PDF that cairo writes to a file descriptor. The first page with a
 * usable size creates the surface, later ones resize it, and finish closes it and tells whether
 * the output held. The State is shared with cairo's write callback by address, so it has to stay
 * in place as long as the surface lives.
 */
#include "platform/printrender/pdf_pages.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace printrender {

struct PdfPages::State {
    int fd = -1;
    bool write_failed = false;
    int pages = 0;
    cairo_surface_t* surface = nullptr;
};

namespace {

cairo_status_t write_to_fd(void* closure, const unsigned char* data, unsigned int length) {
    auto* s = static_cast<PdfPages::State*>(closure);
    // write may take less than it was given: if 4096 of 5000 bytes go out, the next round sends
    // the other 904. A result of zero counts as a failure, so the loop cannot spin.
    while (length > 0) {
        const ssize_t n = ::write(s->fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            s->write_failed = true;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += n;
        length -= static_cast<unsigned int>(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

constexpr double points_per_inch = 72.0;

}  // namespace

PdfPages::PdfPages(int fd) : state_(std::make_unique<State>()) { state_->fd = fd; }

PdfPages::~PdfPages() {
    // Without a finish call, destroying the surface still ends the document and may write, so it
    // happens here while the State exists.
    if (state_->surface != nullptr) cairo_surface_destroy(state_->surface);
}

void PdfPages::add(const Page& page, int dpi) {
    State& s = *state_;
    if (page.width <= 0 || page.height <= 0 || dpi <= 0) return;
    // 1530 x 1980 dots at 180 dpi come to 612 x 792 points.
    const double w_pt = page.width * points_per_inch / dpi;
    const double h_pt = page.height * points_per_inch / dpi;
    if (s.surface == nullptr) {
        s.surface = cairo_pdf_surface_create_for_stream(write_to_fd, &s, w_pt, h_pt);
    } else {
        // cairo takes a new size only before anything is drawn on the page.
        cairo_pdf_surface_set_size(s.surface, w_pt, h_pt);
    }
    if (cairo_surface_status(s.surface) != CAIRO_STATUS_SUCCESS) return;

    // The dots as an A1 mask: on this little-endian host the first pixel of a
    // byte is its lowest bit.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A1, page.width, page.height);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return;
    }
    cairo_surface_flush(mask);
    unsigned char* bits = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    std::memset(bits, 0, static_cast<size_t>(stride) * static_cast<size_t>(page.height));
    for (int y = 0; y < page.height; ++y) {
        unsigned char* row = bits + static_cast<size_t>(y) * static_cast<size_t>(stride);
        const uint8_t* dots = page.dots.data() + static_cast<size_t>(y) * static_cast<size_t>(page.width);
        for (int x = 0; x < page.width; ++x)
            if (dots[x] != 0) row[x / 8] = static_cast<unsigned char>(row[x / 8] | (1u << (x % 8)));
    }
    cairo_surface_mark_dirty(mask);

    cairo_t* cr = cairo_create(s.surface);
    cairo_scale(cr, points_per_inch / dpi, points_per_inch / dpi);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_mask(cr, pattern);
    cairo_pattern_destroy(pattern);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(mask);
    s.pages += 1;
}

bool PdfPages::finish() {
    State& s = *state_;
    if (s.surface == nullptr) return false;
    cairo_surface_finish(s.surface);
    // Read after cairo_surface_finish, whose closing writes can still fail.
    const bool ok = cairo_surface_status(s.surface) == CAIRO_STATUS_SUCCESS && !s.write_failed && s.pages > 0;
    cairo_surface_destroy(s.surface);
    s.surface = nullptr;
    return ok;
}

}  // namespace printrender
