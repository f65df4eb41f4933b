// Speed of label printing: LABELS labels of nine lines each (the address book's
// label: a numbered header, name, company, three address lines, three blank
// lines, kept together on a page) through each shipped driver to a file
// back-end, or with "pdf" to the pdf: back-end (the time then includes drawing
// the PDF in the port's thread, until the PDF is done), with the fonts of the
// program directory. Prints the time per driver and the bytes written.
// With "writers", the stream printed to the file is drawn once more three
// ways: into pages only (the renderer alone), into our PDF writer, and into a
// lean writer of the same 1-bit pages (bits packed eight at a time, zlib at
// level 1, nothing else in the file), and the times are set side by side.
//   bench_print [LABELS] [pdf | writers]
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <zlib.h>

#include "platform/machine.h"
#include "platform/printrender/pdf_pages.h"
#include "platform/printrender/printrender.h"
#include "runtime/core/font.h"
#include "runtime/core/memory_blocks.h"
#include "runtime/core/screen.h"
#include "runtime/ime/ime_state.h"
#include "runtime/print/print_engine.h"

namespace {

// Nothing to show and no input: the engine's poll points return at once.
class QuietFrontend final : public pc::Frontend {
public:
    void pump(pc::Machine&) override {}
    // With virtual_time() answering true, a wait moves the machine's own clock on by one step and
    // returns. Nothing sleeps here, so waits in the engine add no real time to the result.
    void idle(pc::Machine& m) override { m.clock.advance(1); }
    bool mirror_console() const override { return false; }
    bool virtual_time() const override { return true; }
};

// Monotonic, so a change of the system's date during a run can't bend a result; only the
// difference of two readings means anything.
double seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Run {
    double seconds;
    uintmax_t bytes;
};

// The three pointers go together: with stream set, language and paper are written through without
// a test, so pass all three or none. A stream also needs pdf false, because it is read back from
// the file that only the "file:" port is given. A missing driver or a job that does not start ends
// the whole program with status 2.
Run print_labels(const std::string& program_dir, const std::string& driver, int labels, bool pdf,
                 std::string* stream = nullptr, printrender::Language* language = nullptr,
                 printrender::PaperSize* paper = nullptr) {
    char dir_template[] = "/tmp/hxbenchprintXXXXXX";
    const std::string dir = mkdtemp(dir_template);
    const std::string out = dir + "/labels.prn";
    pc::PlatformConfig config;
    config.lpt[0] = pdf ? "pdf:" + dir : "file:" + out;
    pc::Machine machine(config, std::make_unique<QuietFrontend>());
    hx::SettingsRecord settings = hx::builtin_settings;
    settings.font_memory = 1;
    std::ifstream drv(program_dir + "/" + driver + ".drv", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(drv)), {});
    // 200 is the 4 bytes skipped plus the 196 copied below; a shorter file would make memcpy read
    // past the end of the buffer. A file that could not be opened leaves the buffer empty and is
    // caught here too.
    if (bytes.size() < 200) {
        std::fprintf(stderr, "bench_print: no %s.drv in %s\n", driver.c_str(), program_dir.c_str());
        std::exit(2);
    }
    std::memcpy(&settings.driver, bytes.data() + 4, 196);

    hx::FontState font;
    hx::ScreenState screen;
    hx::InputState input;
    hx::MouseState mouse;
    hx::ImeState ime;
    hx::MemoryBlocks blocks;
    hx::FontSources sources = hx::directory_font_sources(machine.dos, program_dir, blocks);
    hx::Io io{{machine, settings, font, screen}, input, mouse, ime};
    hx::screen_start_video(io, 6, sources);
    hx::font_open(font, machine.dos, settings, sources);

    hx::Directories dirs;
    dirs.program = dirs.font = dirs.dictionary = dirs.network = program_dir;
    hx::PathBuffer paths;
    hx::PrintJob job;
    hx::Printer printer{io, dirs, paths, job};

    const char* const lines[] = {"张三丰", "北京海星科技有限公司", "北京市海淀区中关村大街 27 号",
                                 "1508 室 (100080)", "Tel. 010-6256 1234"};
    // The clock starts after the driver is read and the fonts are opened, so only the job itself
    // is timed.
    const double start = seconds();
    if (hx::print_begin(printer) != 0) {
        std::fprintf(stderr, "bench_print: the job did not start\n");
        std::exit(2);
    }
    hx::print_set_margins(printer, 0, 10, 0, 0, 6);
    char header[64];
    for (int n = 1; n <= labels; ++n) {
        std::snprintf(header, sizeof header, "                         #%03d", n);
        // The sum has to cover just what is printed below: the header, three blank lines and the
        // five entries of lines, nine in all. It is asked for before the first of them is printed,
        // so a line added to the label must be added to both places.
        int dots = hx::print_text_dots(printer, header) + 3 * hx::print_text_dots(printer, " ");
        for (const char* line : lines) dots += hx::print_text_dots(printer, line);
        hx::print_keep_together(printer, dots);
        hx::print_text(printer, header);
        for (const char* line : lines) hx::print_text(printer, line);
        for (int k = 0; k < 3; ++k) hx::print_text(printer, " ");
    }
    hx::print_end(printer);
    // The PDF is drawn in the port's thread: meanwhile the program looks for
    // input as it always does; the longest of those looks is what a key
    // could wait.
    double longest_look = 0;
    const double ended = seconds();
    while (machine.lpt[0]->jobs().phase != pc::PrinterJobs::Phase::idle) {
        const double t = seconds();
        machine.poll_point();
        machine.lpt[0]->jobs();
        // Taken before the pause, so the millisecond of sleep does not count as part of the look.
        longest_look = std::max(longest_look, seconds() - t);
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    machine.lpt[0]->finish_jobs(0);
    const double took = seconds() - start;
    if (pdf)
        std::printf(
            "  %-9s the program's part %.2f s, then %.2f s in the background; longest look for "
            "input "
            "meanwhile %.3f ms\n",
            driver.c_str(), ended - start, seconds() - ended, longest_look * 1e3);
    // The printed file is read after finish_jobs and before remove_all deletes its directory; took
    // is already fixed, so the reading is not timed.
    if (stream != nullptr) {
        std::ifstream in(out, std::ios::binary);
        stream->assign(std::istreambuf_iterator<char>(in), {});
        const hx::PrinterDriver& d = settings.driver;
        *language = printrender::language_of_driver(d.printer_class, d.printer_subclass);
        *paper = printrender::paper_of_driver(d.printer_class, d.printer_subclass, d.paper_length,
                                              d.top_margin * 30);
    }
    hx::font_close(font);
    // Adds up whatever the port left in the directory, so the total holds whether the back-end
    // wrote one file or several.
    uintmax_t size = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        size += std::filesystem::file_size(e.path());
    std::filesystem::remove_all(dir);
    return {took, size};
}

// The lean writer: each page's dots packed eight at a time and deflated at
// zlib's fastest level into an image mask, one page object each, no text.
class LeanPdf {
public:
    // The descriptor is borrowed: the caller opens and closes it. The header only enters the
    // buffer here, and there is no destructor to write it out, so finish() must be called after
    // the last page.
    explicit LeanPdf(int fd) : fd_(fd) { put("%PDF-1.4\n"); }
    void add(const printrender::Page& page, int dpi) {
        // Rounded up to whole bytes: 2550 dots take 319 bytes, the last holding 6 dots and two
        // clear bits.
        const size_t row = (static_cast<size_t>(page.width) + 7) / 8;
        // Cleared for each page because the buffer is reused and the loop for the last dots only
        // sets bits.
        bits_.assign(row * static_cast<size_t>(page.height), 0);
        for (int y = 0; y < page.height; ++y) {
            const uint8_t* d =
                page.dots.data() + static_cast<size_t>(y) * static_cast<size_t>(page.width);
            uint8_t* o = bits_.data() + static_cast<size_t>(y) * row;
            int x = 0;
            for (; x + 8 <= page.width; x += 8) {
                uint64_t v;
                std::memcpy(&v, d + x, 8);
                // Gathers eight dot bytes into one, the first dot in the highest bit. This relies
                // on each byte being 0 or 1 and on a little-endian machine. Each dot is shifted to
                // its own bit of the top byte and no two partial products share a bit, so nothing
                // carries: dots 1,0,0,0,0,0,0,1 give 81h.
                o[x / 8] = static_cast<uint8_t>((v * 0x8040201008040201ull) >> 56);
            }
            // The dots left when the width is no multiple of 8, in the same bit order: for 2550
            // dots, x runs from 2544 to 2549 and sets bits 80h down to 04h.
            for (; x < page.width; ++x)
                if (d[x] != 0) o[x / 8] = static_cast<uint8_t>(o[x / 8] | (0x80u >> (x % 8)));
        }
        // Room for the worst case, so compress2 cannot run out of space. n goes in as the room and
        // comes back as the packed length; packed_ keeps its larger size, so use n from here on.
        uLongf n = compressBound(static_cast<uLong>(bits_.size()));
        packed_.resize(n);
        compress2(packed_.data(), &n, bits_.data(), static_cast<uLong>(bits_.size()), 1);
        // Dots to points, 72 to the inch: 1800 dots at 180 dpi make 720 points.
        const double w = page.width * 72.0 / dpi, h = page.height * 72.0 / dpi;
        char head[256];
        // Decode [1 0] turns the mask's default round, so that set bits are the ones painted.
        std::snprintf(
            head, sizeof head,
            "%d 0 obj\n<< /Type /XObject /Subtype /Image /Width %d /Height %d /ImageMask true "
            "/BitsPerComponent 1 /Decode [1 0] /Filter /FlateDecode /Length %lu >>\nstream\n",
            ++objects_, page.width, page.height, static_cast<unsigned long>(n));
        put(head);
        // Appended by length, since packed data may hold zero bytes, at which put() would stop.
        out_.append(reinterpret_cast<const char*>(packed_.data()), n);
        std::snprintf(head, sizeof head,
                      "\nendstream\nendobj\n%d 0 obj\n<< /Length 40 >>\nstream\nq %.2f 0 0 %.2f 0 "
                      "0 cm /I Do Q\nendstream\nendobj\n",
                      ++objects_, w, h);
        put(head);
        // Keeps the number of the contents object and moves objects_ on to the page's own. Each
        // page takes three numbers: the first has image 1, contents 2 and page 3, the second
        // starts at 4.
        const int contents = objects_++;
        std::snprintf(
            head, sizeof head,
            "%d 0 obj\n<< /Type /Page /MediaBox [0 0 %.2f %.2f] /Contents %d 0 R >>\nendobj\n",
            objects_, w, h, contents);
        put(head);
        // Pages gather in memory until they pass 1 MiB, which keeps the number of write calls
        // small.
        if (out_.size() > (1u << 20)) flush();
    }
    void finish() {
        put("trailer\n<< >>\n%%EOF\n");
        flush();
    }

private:
    void put(const char* s) { out_ += s; }
    void flush() {
        if (::write(fd_, out_.data(), out_.size()) < 0) std::perror("bench_print");
        out_.clear();
    }
    int fd_;
    int objects_ = 0;
    std::string out_;
    std::vector<uint8_t> bits_, packed_;
};

void compare_writers(const std::string& program_dir, int labels) {
    std::printf(
        "%d labels of 9 lines: the printed stream drawn into pages only / our PDF / a lean PDF\n",
        labels);
    for (const char* driver : {"epsonfx", "epsonlq", "laserjet"}) {
        std::string stream;
        printrender::Language language{};
        printrender::PaperSize paper;
        print_labels(program_dir, driver, labels, false, &stream, &language, &paper);
        // A view into stream, which must stay alive and unchanged through the three passes below.
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(stream.data()),
                                             stream.size());
        const int dpi = printrender::language_dpi(language);
        char path[] = "/tmp/hxbenchpdfXXXXXX";
        // The name is removed straight after opening, so the file lives only as long as the
        // descriptor and nothing is left behind, even if the program stops midway.
        const int fd = ::mkstemp(path);
        ::unlink(path);
        // The first pass only counts pages; its time is the share of drawing contained in the
        // other two.
        double t = seconds();
        int pages = 0;
        printrender::render_pages(bytes, language, paper, [&](printrender::Page&) { ++pages; });
        const double render = seconds() - t;
        ::ftruncate(fd, 0);
        ::lseek(fd, 0, SEEK_SET);
        t = seconds();
        {
            // The inner block ends the writer before the clock is read, so the work of its
            // destructor is counted as well.
            printrender::PdfPages ours(fd, {595.276, 841.89});
            printrender::render_pages(bytes, language, paper,
                                      [&](printrender::Page& p) { ours.add(p, dpi); });
            ours.finish();
        }
        const double ours_s = seconds() - t;
        // The end offset is the file's size. The file is then emptied and rewound, so that the
        // lean writer starts at offset 0 and its size is its own.
        const off_t ours_size = ::lseek(fd, 0, SEEK_END);
        ::ftruncate(fd, 0);
        ::lseek(fd, 0, SEEK_SET);
        t = seconds();
        {
            LeanPdf lean(fd);
            printrender::render_pages(bytes, language, paper,
                                      [&](printrender::Page& p) { lean.add(p, dpi); });
            lean.finish();
        }
        const double lean_s = seconds() - t;
        const off_t lean_size = ::lseek(fd, 0, SEEK_END);
        ::close(fd);
        // The second ratio takes the drawing time off both sides: with 2 s of drawing, 5 s for
        // ours and 3 s for the lean one, it shows 1.67x overall and 3.00x for writing alone. When
        // the lean time comes close to the drawing time, the divisor nears zero and the figure
        // says little.
        std::printf(
            "  %-9s %5d pages  %6.2f s / %6.2f s / %6.2f s  (%.2fx; writing alone %.2fx)  %5.1f / "
            "%5.1f MB\n",
            driver, pages, render, ours_s, lean_s, ours_s / lean_s,
            (ours_s - render) / (lean_s - render), static_cast<double>(ours_size) / 1e6,
            static_cast<double>(lean_size) / 1e6);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int labels = argc > 1 ? std::atoi(argv[1]) : 10000;
    const bool pdf = argc > 2 && std::strcmp(argv[2], "pdf") == 0;
    if (argc > 2 && std::strcmp(argv[2], "writers") == 0) {
        compare_writers(HX_PROGRAM_DIR, labels);
        return 0;
    }
    const std::string program_dir = HX_PROGRAM_DIR;
    std::printf("%d labels of 9 lines to a %s back-end\n", labels, pdf ? "pdf:" : "file");
    // Limits the run to the one driver of exactly this name; unset, all five run. The comparison
    // of writers has returned by now and does not heed it.
    const char* only = std::getenv("HX_BENCH_DRIVER");
    for (const char* driver : {"epsonfx", "epsonlq", "ibmx24", "toshiba", "laserjet"}) {
        if (only != nullptr && std::strcmp(only, driver) != 0) continue;
        const Run r = print_labels(program_dir, driver, labels, pdf);
        std::printf("  %-9s %6.2f s  %8.1f labels/s  %6.1f MB\n", driver, r.seconds,
                    labels / r.seconds, static_cast<double>(r.bytes) / 1e6);
    }
    return 0;
}
