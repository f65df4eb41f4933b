// Printer back-ends that draw each job with the printer-stream renderer and
// hand the pages on as a PDF, for users without a printer that speaks the
// driver's language:
//   pdf:DIR         DIR/labels-DATE-TIME.pdf for every job
//   cups            the PDF to the desktop's default printer through lp
//   cups:PRINTER    the PDF to that CUPS queue (lp -d PRINTER -o fit-to-page,
//                   the PDF on its standard input)
// The PDF's pages are sheets of the system's paper (paper()), the printer's
// image inside their printable area, with the printed text as an invisible
// layer (pdf_pages.h). A job ends when the program ends it or after a pause
// with nothing sent; it is then drawn and handed on by a thread of the port
// while the program goes on (jobs() tells how far it is; stop_jobs() stops
// it). A job that cannot be delivered (DIR missing or not writable, lp failed
// or missing) is reported through the status once, with trouble() saying
// why (and standard error); the next status read (the user's Retry) sets it
// to work again, and a job the program gives up is dropped.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/printer_port.h"
#include "platform/printrender/pdf_pages.h"

namespace pc {

// Seconds of silence that end a job the program never ends (about 5 s).
inline constexpr uint32_t job_pause_ticks = 91;

// The paper the PDF pages are: HXPC_PAPER, else PAPERSIZE, else the first
// word of the file PAPERCONF names or of /etc/papersize (libpaper's order),
// else US Letter. Names: a4, letter, legal, a3, a5, b5 (either case).
printrender::PaperPoints paper();
std::optional<printrender::PaperPoints> paper_named(const std::string& name);

std::unique_ptr<PrinterBackend> make_pdf_printer(const std::string& dir);
std::unique_ptr<PrinterBackend> make_cups_printer(const std::string& printer);
// A CUPS queue name that lp takes as one: printable, without blanks, "/" or
// "#", not starting with "-".
bool valid_cups_printer(const std::string& name);

}  // namespace pc
