// Parallel printer ports LPT1-LPT4 through the BIOS (INT 17h). Back-ends, chosen
// by HXPC_LPTn:
//   none            no printer: paper out, every byte times out
//   file:PATH       bytes appended to a file
//   (file: and device: that do not open report why through trouble() and on
//   standard error; the next status read, the user's Retry, opens again)
//   pipe:COMMAND    bytes to the standard input of a command (for example
//                   "lp -o raw"), started without a shell from the words of
//                   COMMAND split at blanks; one run of the command per job,
//                   and a job the command failed is reported through the
//                   status and given whole to the next run
//   device:PATH     a host printer device (/dev/usb/lp0, /dev/lp0)
//   pdf:DIR, cups, cups:PRINTER   each job drawn as a PDF (printer_render.h)
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/printrender/printrender.h"

namespace pc {

// Printer status byte (AH of INT 17h).
struct PrinterStatus {
    static constexpr uint8_t timeout = 0x01;
    static constexpr uint8_t io_error = 0x08;
    static constexpr uint8_t selected = 0x10;
    static constexpr uint8_t paper_out = 0x20;
    static constexpr uint8_t acknowledge = 0x40;
    static constexpr uint8_t not_busy = 0x80;
};

// The printer a program drives, as a back-end that draws the jobs needs to
// know it: its command language and its sheet (the program's driver says).
struct PrinterModel {
    printrender::Language language = printrender::Language::escp24;
    printrender::PaperSize paper;
};

// Why a printer cannot take a job, in the host's own words where it has them
// (a path, the message of lp), for the program to tell the user.
struct PrinterTrouble {
    enum class Kind : uint8_t {
        none,
        no_folder,            // pdf:DIR: DIR does not exist, file:PATH: the folder of PATH
                              // does not exist (detail: the folder)
        folder_not_writable,  // pdf:DIR: DIR is no folder, or not writable (detail: DIR)
        not_written,          // the PDF could not be written (detail: the system's reason)
        no_lp,                // cups: there is no lp command
        lp_refused,           // cups: lp did not take the job (detail: what lp said)
        command_failed,       // pipe: the command failed the job (detail: how it ended)
        not_opened,           // file:/device: PATH did not open (detail: PATH; error)
        write_failed,         // file: the bytes could not be written (detail: PATH; error)
    };
    Kind kind = Kind::none;
    std::string detail;  // UTF-8
    int error = 0;       // the host's errno behind it, where the kind has one
};

// The jobs a back-end works on after the program has ended them (drawing a
// PDF, handing it to lp) while the program goes on.
struct PrinterJobs {
    enum class Phase : uint8_t { idle, drawing, sending };
    Phase phase = Phase::idle;
    int percent = 0;         // of the drawing
    bool failed = false;     // a job failed: the next status reads report it and retry it
    uint32_t delivered = 0;  // jobs the printer has taken since the port was made
};

class PrinterBackend {
public:
    virtual ~PrinterBackend() = default;
    virtual bool write(uint8_t byte) = 0;  // false: the byte was not taken
    virtual uint8_t status() = 0;          // PrinterStatus bits as a real port gives them
    // The status print_char returns for a byte that was not taken. Unlike a
    // status read, it neither reports a failed job (that is left to the
    // program's next status read) nor tries it again.
    virtual uint8_t refused_status() { return status(); }
    // The program has finished a job: everything goes out now (a command sees
    // the end of its input and ends, so the next job is a run of its own).
    virtual void end_of_job() {}
    // The program gave the job up (the user answered Abort): what is kept of
    // it for a retry is dropped.
    virtual void cancel_job() {}
    // Called at every input poll with the BIOS tick count (a back-end that
    // ends a job after a pause counts with it).
    virtual void idle(uint32_t ticks) { (void)ticks; }
    // The printer the program's driver describes, from the next job on.
    virtual void describe(const PrinterModel& model) { (void)model; }
    // The bytes sent from now up to end_text() print `text` (GBK), for a
    // back-end that keeps the text beside the picture.
    virtual void begin_text(const std::string& text) { (void)text; }
    virtual void end_text() {}
    // Why the printer is not ready (with the last status that said so).
    virtual PrinterTrouble trouble() { return {}; }
    // The jobs at work after their end, and stopping them (the user cancels).
    virtual PrinterJobs jobs() { return {}; }
    virtual void stop_jobs() {}
    // The program ends: the jobs at work are seen to their end, or as far as
    // they get in `wait_ms` (a job still with lp then goes on without us).
    virtual void finish_jobs(int wait_ms) { (void)wait_ms; }
};

// Whether a setting text names a back-end (without opening anything); an error
// text listing the allowed forms when not.
bool valid_printer_backend(const std::string& setting, std::string& error);
std::unique_ptr<PrinterBackend> make_printer_backend(const std::string& setting,
                                                     std::string& error);

class PrinterPort {
public:
    explicit PrinterPort(std::unique_ptr<PrinterBackend> backend);
    uint8_t print_char(uint8_t ch);  // AH=00h: returns the status byte
    uint8_t init();                  // AH=01h
    uint8_t status();                // AH=02h
    // Not a BIOS service: the host side of "the job is complete" (see the back-end).
    void end_of_job();
    void cancel_job();
    void idle(uint32_t ticks);
    void describe(const PrinterModel& model);
    void begin_text(const std::string& text) { backend_->begin_text(text); }
    void end_text() { backend_->end_text(); }
    PrinterTrouble trouble() { return backend_->trouble(); }
    PrinterJobs jobs() { return backend_->jobs(); }
    void stop_jobs() { backend_->stop_jobs(); }
    void finish_jobs(int wait_ms) { backend_->finish_jobs(wait_ms); }

private:
    std::unique_ptr<PrinterBackend> backend_;
};

}  // namespace pc
