// What a PDF shows, read back through poppler's tools (pdfinfo, pdftoppm), to
// hold it against the printer-stream renderer's dots.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/printrender/printrender.h"

namespace hxtest {

struct PdfInfo {
    int pages = 0;
    double width_pt = 0, height_pt = 0;  // of the first page
};

// The output of a command line run through the shell (test paths only).
inline std::string command_output(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

inline std::optional<PdfInfo> pdf_info(const std::filesystem::path& pdf) {
    std::istringstream in(command_output("pdfinfo '" + pdf.string() + "' 2>/dev/null"));
    PdfInfo info;
    bool pages = false, size = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Pages:", 0) == 0)
            pages = std::sscanf(line.c_str(), "Pages: %d", &info.pages) == 1;
        if (line.rfind("Page size:", 0) == 0)
            size = std::sscanf(line.c_str(), "Page size: %lf x %lf", &info.width_pt,
                               &info.height_pt) == 2;
    }
    if (!pages || !size) return std::nullopt;
    return info;
}

// Page `number` (from 1) drawn by pdftoppm at `dpi` in grey levels.
struct GreyPage {
    int width = 0, height = 0;
    std::vector<uint8_t> grey;
};
inline std::optional<GreyPage> pdf_page(const std::filesystem::path& pdf, int number, int dpi) {
    const auto prefix = pdf.parent_path() / ("page-" + std::to_string(number));
    const std::string n = std::to_string(number);
    if (std::system(("pdftoppm -gray -singlefile -r " + std::to_string(dpi) + " -f " + n + " -l " +
                     n + " '" + pdf.string() + "' '" + prefix.string() + "'")
                        .c_str()) != 0)
        return std::nullopt;
    std::ifstream in(prefix.string() + ".pgm", std::ios::binary);
    std::string magic;
    GreyPage page;
    int maxval = 0;
    in >> magic >> page.width >> page.height >> maxval;
    in.get();
    if (magic != "P5" || maxval != 255 || page.width <= 0 || page.height <= 0) return std::nullopt;
    page.grey.assign(std::istreambuf_iterator<char>(in), {});
    if (page.grey.size() != static_cast<size_t>(page.width) * static_cast<size_t>(page.height))
        return std::nullopt;
    return page;
}

// Pixels where the drawn page and the renderer's dots differ (ink is black,
// paper white; any grey counts as a difference); -1 when the sizes differ.
inline long differing_pixels(const GreyPage& drawn, const printrender::Page& dots) {
    if (drawn.width != dots.width || drawn.height != dots.height) return -1;
    long n = 0;
    for (size_t i = 0; i < dots.dots.size(); ++i) n += drawn.grey[i] != (dots.dots[i] ? 0 : 255);
    return n;
}

// The renderer's dots against a drawn page they were placed on, moved by
// (dx, dy) pixels: the pixels that differ, over the whole drawn page (ink
// anywhere else counts as well).
inline long differing_pixels_placed(const GreyPage& drawn, const printrender::Page& dots, int dx,
                                    int dy) {
    long n = 0;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) {
            const int sx = x - dx, sy = y - dy;
            const bool ink =
                sx >= 0 && sy >= 0 && sx < dots.width && sy < dots.height && dots.at(sx, sy) != 0;
            n += drawn.grey[static_cast<size_t>(y) * static_cast<size_t>(drawn.width) +
                            static_cast<size_t>(x)] != (ink ? 0 : 255);
        }
    return n;
}

// The box of a page's ink: x0, y0, x1, y1 (past the end); x1 = -1 when blank.
struct InkBox {
    int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
};
inline InkBox ink_box(const GreyPage& page) {
    InkBox b;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            if (page.grey[static_cast<size_t>(y) * static_cast<size_t>(page.width) +
                          static_cast<size_t>(x)] > 127)
                continue;
            if (b.x1 < 0) b = {x, y, x + 1, y + 1};
            b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x + 1), b.y1 = std::max(b.y1, y + 1);
        }
    return b;
}
inline InkBox ink_box(const printrender::Page& page) {
    InkBox b;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            if (page.at(x, y) == 0) continue;
            if (b.x1 < 0) b = {x, y, x + 1, y + 1};
            b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x + 1), b.y1 = std::max(b.y1, y + 1);
        }
    return b;
}

}  // namespace hxtest
