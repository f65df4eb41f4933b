// printrender: draws a printer byte stream as PNG pages.
//
//   printrender (--driver FILE.drv | --language NAME) [--width INCHES]
//               [--length INCHES] STREAM PREFIX
//
// Writes PREFIX-1.png, PREFIX-2.png, ... and names them on standard output.
// Commands it does not know go to standard error with their offset. Exit code
// 0 when everything was drawn, 3 when something was reported, 2 on bad use or
// a file that cannot be read or written.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/snapshot.h"
#include "runtime/print/driver_file.h"
#include "platform/printrender/printrender.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: printrender (--driver FILE.drv | --language escp9|escp24|ibm24|toshiba24|pcl)\n"
                 "                   [--width INCHES] [--length INCHES] STREAM PREFIX\n");
    return 2;
}

bool read_file(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

bool parse_inches(const char* text, double& out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(v >= 1.0 && v <= 40.0)) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<printrender::Language> language;
    printrender::PaperSize paper;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--language" && has_value) {
            language = printrender::language_named(argv[++i]);
            if (!language) return usage();
        } else if (a == "--driver" && has_value) {
            std::vector<uint8_t> bytes;
            const std::string path = argv[++i];
            print::DriverBlock block{};
            if (!read_file(path, bytes) || print::install_driver_block(bytes, block) < 0) {
                std::fprintf(stderr, "printrender: %s is not a printer driver file\n", path.c_str());
                return 2;
            }
            language = printrender::language_of_driver(block[print::field::printer_class.offset],
                                                       block[print::field::printer_subclass.offset]);
        } else if (a == "--width" && has_value) {
            if (!parse_inches(argv[++i], paper.width_inches)) return usage();
        } else if (a == "--length" && has_value) {
            if (!parse_inches(argv[++i], paper.length_inches)) return usage();
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else {
            files.push_back(a);
        }
    }
    if (!language || files.size() != 2) return usage();
    std::vector<uint8_t> stream;
    if (!read_file(files[0], stream)) {
        std::fprintf(stderr, "printrender: cannot read %s\n", files[0].c_str());
        return 2;
    }
    const printrender::Rendering r = printrender::render_stream(stream, *language, paper);
    for (const std::string& p : r.problems) std::fprintf(stderr, "%s: %s\n", files[0].c_str(), p.c_str());
    for (size_t n = 0; n < r.pages.size(); ++n) {
        const std::string name = files[1] + "-" + std::to_string(n + 1) + ".png";
        const auto& page = r.pages[n];
        if (!pc::write_png(name, printrender::page_pixels(page), page.width, page.height)) {
            std::fprintf(stderr, "printrender: cannot write %s\n", name.c_str());
            return 2;
        }
        std::printf("%s\n", name.c_str());
    }
    return r.problems.empty() ? 0 : 3;
}
