// printrender: draws a printer byte stream as PNG pages or as a PDF.
//
//   printrender (--driver FILE.drv | --language NAME) [--width INCHES]
//               [--length INCHES] [--pdf FILE] STREAM [PREFIX]
//   printrender --help | --version
//
// Writes PREFIX-1.png, PREFIX-2.png, ... and names them on standard output;
// with --pdf, the pages into FILE as well (PREFIX may then be left out). With
// --driver the paper is the driver's sheet, its first line where the driver's
// top margin puts it. Commands it does not know go to standard error with their
// offset. Exit code 0 when everything was drawn, 3 when something was
// reported, 2 on bad use or a file that cannot be read or written.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/printrender/pdf_pages.h"
#include "platform/printrender/printrender.h"
#include "platform/snapshot.h"
#include "runtime/print/driver_file.h"

namespace {

// Shared by usage and help, so that the error text and the help text cannot drift apart.
constexpr const char* usage_lines =
    "usage: printrender (--driver FILE.drv | --language NAME) [--width INCHES]\n"
    "                   [--length INCHES] [--pdf FILE] STREAM [PREFIX]\n"
    "       printrender --help | --version\n";

// Returns the exit code for bad use, so that main can leave with a single return statement.
int usage() {
    std::fputs(usage_lines, stderr);
    return 2;
}

int help() {
    std::fputs(usage_lines, stdout);
    std::fputs(R"(
Draws a printer byte stream (as hxcard prints labels to HXPC_LPT1=file:PATH)
as PNG pages at the printer's resolution: writes PREFIX-1.png, PREFIX-2.png,
... and names them on standard output; with --pdf, as a PDF as well (PREFIX
may then be left out), each page at the sheet's size showing the very dots.

  --driver FILE.drv  the printer driver the stream was made for (epsonfx.drv,
                     epsonlq.drv, ibmx24.drv, toshiba.drv, laserjet.drv in
                     hxcard's data directory)
  --language NAME    the printer language instead: escp9 (9-pin, 216 dpi),
                     escp24, ibm24, toshiba24 (24-pin, 180 dpi), pcl (300 dpi)
  --width INCHES     paper width, 1 to 40 (default 8.5)
  --length INCHES    paper length, 1 to 40 (default 11, or the driver's
                     sheet with --driver, the first line at its top margin)
  --pdf FILE         the pages as a PDF into FILE

Files: STREAM is read; PREFIX-N.png and the PDF are written (an existing file
is replaced).
Exit codes: 0 everything was drawn; 3 commands the renderer does not know were
listed on standard error with their byte offset; 2 bad use, or a file that
cannot be read or written.
)",
               stdout);
    return 0;
}

// An empty file is a success with no bytes. If the file cannot be opened, out keeps its old
// contents.
bool read_file(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

bool parse_inches(const char* text, double& out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // Text after the number, as in "8.5in", is refused. The range test is written as a negation so
    // that NaN, which fails every comparison, is refused too. out changes only on success.
    if (end == text || *end != '\0' || !(v >= 1.0 && v <= 40.0)) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<printrender::Language> language;
    printrender::PaperSize paper;
    std::optional<double> width, length;
    std::string pdf;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but stands last fails its own branch, falls through to the
        // dash test and ends in the usage text.
        const bool has_value = i + 1 < argc;
        if (a == "--help") return help();
        if (a == "--version") {
            std::printf("printrender %s\n", HX_VERSION);
            return 0;
        }
        if (a == "--language" && has_value) {
            // The last --language or --driver decides the language, but the paper of an earlier
            // --driver stays.
            language = printrender::language_named(argv[++i]);
            if (!language) return usage();
        } else if (a == "--driver" && has_value) {
            std::vector<uint8_t> bytes;
            const std::string path = argv[++i];
            print::DriverBlock block{};
            // A file that cannot be read and one that install_driver_block refuses with a negative
            // result give the same message.
            if (!read_file(path, bytes) || print::install_driver_block(bytes, block) < 0) {
                std::fprintf(stderr, "printrender: %s is not a printer driver file\n",
                             path.c_str());
                return 2;
            }
            const uint8_t cls = block[print::field::printer_class.offset];
            const uint8_t sub = block[print::field::printer_subclass.offset];
            language = printrender::language_of_driver(cls, sub);
            paper = printrender::paper_of_driver(cls, sub, block[print::field::paper_length.offset],
                                                 block[print::field::top_margin.offset] * 30);
        } else if (a == "--width" && has_value) {
            double v = 0;
            if (!parse_inches(argv[++i], v)) return usage();
            width = v;
        } else if (a == "--length" && has_value) {
            double v = 0;
            if (!parse_inches(argv[++i], v)) return usage();
            length = v;
        } else if (a == "--pdf" && has_value) {
            pdf = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            // A lone "-" ends here too; it does not stand for standard input.
            return usage();
        } else {
            files.push_back(a);
        }
    }
    // STREAM alone is accepted only with --pdf, since otherwise the pages would have nowhere to
    // go. With a PREFIX the PDF is optional.
    if (!language || files.empty() || files.size() > 2 || (files.size() == 1 && pdf.empty()))
        return usage();
    // Applied after the loop because --driver replaces the paper as a whole. Given sizes thus win
    // wherever they stand on the command line.
    if (width) paper.width_inches = *width;
    if (length) paper.length_inches = *length;
    std::vector<uint8_t> stream;
    // The stream is read before the PDF is opened, so a STREAM that cannot be read leaves an
    // existing PDF as it was.
    if (!read_file(files[0], stream)) {
        std::fprintf(stderr, "printrender: cannot read %s\n", files[0].c_str());
        return 2;
    }
    int pdf_fd = -1;
    if (!pdf.empty()) {
        // O_TRUNC empties an existing file at once, before any page is drawn. The process's umask
        // narrows the mode 0666.
        pdf_fd = ::open(pdf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (pdf_fd < 0) {
            std::fprintf(stderr, "printrender: cannot write %s\n", pdf.c_str());
            return 2;
        }
    }
    // Without --pdf this is built on -1, and neither add nor finish is called on it.
    printrender::PdfPages document(pdf_fd);
    const int dpi = printrender::language_dpi(*language);
    bool written = true;
    int number = 0;
    const printrender::Summary r =
        printrender::render_pages(stream, *language, paper, [&](printrender::Page& page) {
            // Counts every page, so the number in a file name is the page's place in the stream:
            // page 2 with the prefix "label" is label-2.png.
            ++number;
            if (pdf_fd >= 0) document.add(page, dpi);
            // After the first PNG that fails, no more are tried, but the PDF still receives the
            // remaining pages.
            if (files.size() < 2 || !written) return;
            const std::string name = files[1] + "-" + std::to_string(number) + ".png";
            written = pc::write_png(name, printrender::page_pixels(page), page.width, page.height);
            // A name is printed only once its file is written, so a script can take each line on
            // standard output as a finished page.
            if (written) std::printf("%s\n", name.c_str());
            else std::fprintf(stderr, "printrender: cannot write %s\n", name.c_str());
        });
    for (const std::string& p : r.problems)
        std::fprintf(stderr, "%s: %s\n", files[0].c_str(), p.c_str());
    if (pdf_fd >= 0) {
        // finish must come before close, as it still needs the descriptor. close is the left
        // operand so that it runs even when finish failed, and its own result counts because some
        // write errors only show there.
        const bool ok = document.finish();
        if (::close(pdf_fd) != 0 || !ok) {
            std::fprintf(stderr, "printrender: cannot write %s\n", pdf.c_str());
            written = false;
        }
    }
    // A failed write outranks reported commands: with both, the exit code is 2, not 3.
    if (!written) return 2;
    return r.problems.empty() ? 0 : 3;
}
