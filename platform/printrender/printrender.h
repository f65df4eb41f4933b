// The printer-stream renderer: turns the bytes a printer would receive into
// pages of dots at the printer's own resolution, for the command languages of
// the shipped drivers. Commands it does not know are reported with their offset,
// never guessed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace printrender {

enum class Language {
    escp9,      // 9-pin ESC/P: ESC K, ESC *, ESC J n/216
    escp24,     // 24-pin ESC/P: ESC * 39, ESC \, ESC J n/180
    ibm24,      // IBM Proprinter X24: ESC [ g, ESC d, ESC J n/180
    toshiba24,  // TOSHIBA 24-pin: ESC ;, ESC H, ESC VT with numbers in 4-bit characters
    pcl,        // PCL raster graphics: ESC * r, ESC * b W, ESC * p
};

std::optional<Language> language_named(const std::string& name);
// The language of a driver block's class and subclass.
Language language_of_driver(uint8_t printer_class, uint8_t printer_subclass);
// Dots an inch of the rendered pages (the same across and down).
int language_dpi(Language language);

// Where the dots of a marked stretch of the stream fell on a page: the box
// (x0, y0 top left, x1, y1 past the bottom right) of mark number `mark`.
struct MarkBox {
    int mark = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Page {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> dots;  // width x height, 1 = ink
    std::vector<MarkBox> marks;
    int at(int x, int y) const {
        return dots[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

struct Rendering {
    std::vector<Page> pages;
    std::vector<std::string> problems;  // "offset N: ..."
    int dpi = 0;
};

struct PaperSize {
    double width_inches = 8.5;
    double length_inches = 11.0;
    // How far below the top of the first sheet a dot-matrix printer's head
    // stands when the stream starts (where the paper was loaded); page
    // printers place everything from the top of the sheet.
    double start_inches = 0.0;
};

// The sheet a driver's printer is given: US Letter across; down, the driver's
// paper length of `paper_length` lines of 30 dots, each dot being the paper
// movement the driver's commands count in (1/216 inch on 9-pin printers, 1/180
// on 24-pin ones, one 150-dpi raster row on page printers); the head starts
// `start_dots` down the sheet.
PaperSize paper_of_driver(uint8_t printer_class, uint8_t printer_subclass, int paper_length,
                          int start_dots);

Rendering render_stream(std::span<const uint8_t> stream, Language language, PaperSize paper = {});

// The same a page at a time, for streams of many pages: each page goes to the
// sink as soon as the stream has left it (the sink may take its dots away).
using PageSink = std::function<void(Page&)>;
struct Summary {
    int pages = 0;
    std::vector<std::string> problems;
    int dpi = 0;
    bool stopped = false;  // the rendering was told to stop before the end
};
// A stretch [begin, end) of the stream, such as the commands that print one
// line of text: the pages tell where its dots fell (Page::marks).
struct StreamMark {
    size_t begin = 0, end = 0;
};
struct RenderControl {
    std::span<const StreamMark> marks;        // in stream order, not overlapping
    const std::atomic<bool>* stop = nullptr;  // when set, the rendering ends soon
    std::atomic<size_t>* reached = nullptr;   // how far into the stream it has come
};
Summary render_pages(std::span<const uint8_t> stream, Language language, PaperSize paper,
                     const PageSink& sink, const RenderControl& control = {});

// A page as 0x00RRGGBB pixels, black ink on white.
std::vector<uint32_t> page_pixels(const Page& page);

}  // namespace printrender
