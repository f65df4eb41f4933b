// Saved printer streams as printrender and the pdf: port draw them: the first
// byte picks the command language, the rest is the stream; small sheets keep
// each page cheap, and the first pages also go through the PDF writer.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/printrender/pdf_pages.h"
#include "platform/printrender/printrender.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const printrender::Language languages[] = {
        printrender::Language::escp9, printrender::Language::escp24, printrender::Language::ibm24,
        printrender::Language::toshiba24, printrender::Language::pcl};
    const printrender::Language language = languages[data[0] % 5];
    static const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    printrender::PdfPages pdf(null_fd);
    int pages = 0;
    const printrender::Summary r = printrender::render_pages(
        std::span(data + 1, size - 1), language, {1.0, 1.0, 0.25}, [&](printrender::Page& page) {
            if (++pages <= 2) pdf.add(page, printrender::language_dpi(language));
        });
    (void)pdf.finish();
    (void)r;
    return 0;
}
