// Speed of label printing: LABELS labels of nine lines each (the address book's
// label: a numbered header, name, company, three address lines, three blank
// lines, kept together on a page) through each shipped driver to a file
// back-end, or with "pdf" to the pdf: back-end (the time then includes drawing
// the PDF), with the fonts of the program directory. Prints the time per
// driver and the bytes written.
//   bench_print [LABELS] [pdf]
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"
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
    void idle(pc::Machine& m) override { m.clock.advance(1); }
    bool mirror_console() const override { return false; }
    bool virtual_time() const override { return true; }
};

double seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Run {
    double seconds;
    uintmax_t bytes;
};

Run print_labels(const std::string& program_dir, const std::string& driver, int labels, bool pdf) {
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
    const double start = seconds();
    if (hx::print_begin(printer) != 0) {
        std::fprintf(stderr, "bench_print: the job did not start\n");
        std::exit(2);
    }
    hx::print_set_margins(printer, 0, 10, 0, 0, 6);
    char header[64];
    for (int n = 1; n <= labels; ++n) {
        std::snprintf(header, sizeof header, "                         #%03d", n);
        int dots = hx::print_text_dots(printer, header) + 3 * hx::print_text_dots(printer, " ");
        for (const char* line : lines) dots += hx::print_text_dots(printer, line);
        hx::print_keep_together(printer, dots);
        hx::print_text(printer, header);
        for (const char* line : lines) hx::print_text(printer, line);
        for (int k = 0; k < 3; ++k) hx::print_text(printer, " ");
    }
    hx::print_end(printer);
    const double took = seconds() - start;
    hx::font_close(font);
    uintmax_t size = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) size += std::filesystem::file_size(e.path());
    std::filesystem::remove_all(dir);
    return {took, size};
}

}  // namespace

int main(int argc, char** argv) {
    const int labels = argc > 1 ? std::atoi(argv[1]) : 10000;
    const bool pdf = argc > 2 && std::strcmp(argv[2], "pdf") == 0;
    const std::string program_dir = HX_PROGRAM_DIR;
    std::printf("%d labels of 9 lines to a %s back-end\n", labels, pdf ? "pdf:" : "file");
    for (const char* driver : {"epsonfx", "epsonlq", "ibmx24", "toshiba", "laserjet"}) {
        const Run r = print_labels(program_dir, driver, labels, pdf);
        std::printf("  %-9s %6.2f s  %8.1f labels/s  %6.1f MB\n", driver, r.seconds,
                    labels / r.seconds, static_cast<double>(r.bytes) / 1e6);
    }
    return 0;
}
