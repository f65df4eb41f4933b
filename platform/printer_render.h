// Printer back-ends that draw each job with the printer-stream renderer and
// hand the pages on as a PDF, for users without a printer that speaks the
// driver's language:
//   pdf:DIR         DIR/labels-DATE-TIME.pdf for every job
//   cups            the PDF to the desktop's default printer through lp
//   cups:PRINTER    the PDF to that CUPS queue (lp -d PRINTER FILE)
// A job ends when the program ends it or after a pause with nothing sent. A
// job that cannot be delivered (DIR not writable, lp failed) is reported
// through the status once; the next status read (the user's Retry) delivers
// it again, and a job the program gives up is dropped.
#pragma once

#include <memory>
#include <string>

#include "platform/printer_port.h"

namespace pc {

// Seconds of silence that end a job the program never ends (about 5 s).
inline constexpr uint32_t job_pause_ticks = 91;

std::unique_ptr<PrinterBackend> make_pdf_printer(const std::string& dir);
std::unique_ptr<PrinterBackend> make_cups_printer(const std::string& printer);
// A CUPS queue name that lp takes as one: printable, without blanks, "/" or
// "#", not starting with "-".
bool valid_cups_printer(const std::string& name);

}  // namespace pc
