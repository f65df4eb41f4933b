#include "addressbook/labels.h"

#include <time.h>

#include <cstdio>

#include "addressbook/main_screen.h"
#include "platform/machine.h"
#include "runtime/input/keyboard.h"
#include "runtime/print/print_engine.h"
#include "runtime/ui/message.h"

namespace book {
namespace {

constexpr int wait_for_key = 1;
constexpr int range_all = '1';
constexpr int range_current = '2';
constexpr int range_cancel = 'X';

// The label's margins: left 0, right 10 characters, no top or bottom margin,
// 6 dots between lines.
constexpr int label_left = 0, label_right = 10, label_top = 0, label_bottom = 0, label_spacing = 6;
constexpr int blank_lines = 3;

constexpr Field label_fields[] = {Field::name, Field::company, Field::address1, Field::address2,
                                  Field::address3};

// '1', '2', or 0 for a cancel. Any other key asks again; a quit request (the
// window closed) cancels, as it would never stop coming.
int ask_range(MainScreen& s) {
    for (;;) {
        const int key = hx::bar_message(s.rt.io, print_range_question, wait_for_key);
        if (key == range_all || key == range_current) return key;
        if (key == range_cancel || key == hx::quit_request) return 0;
    }
}

constexpr uint16_t escape_key = 0x011B;
constexpr int64_t virtual_lp_wait_ns = 2'000'000'000;

bool escape_waits(MainScreen& s) {
    const std::optional<uint16_t> key =
        s.rt.pc.keyboard.peek(s.rt.io.settings.enhanced_keyboard != 0);
    return key && *key == escape_key;
}

// On the virtual clock: the job's drawing to its end, and lp up to a while
// (once for each job it has: after that the program goes on as on the real
// clock). A scripted run so never depends on how fast the drawing is (an
// Escape that follows the job leaves the main screen as it would without it).
void settle(pc::PrinterPort& port, LabelJobWatch& w) {
    const int64_t start = pc::monotonic_ns();
    for (;;) {
        const pc::PrinterJobs j = port.jobs();
        if (j.phase == pc::PrinterJobs::Phase::idle) {
            w.waited_for_lp = false;
            return;
        }
        if (j.phase == pc::PrinterJobs::Phase::sending &&
            (w.waited_for_lp || pc::monotonic_ns() - start > virtual_lp_wait_ns)) {
            w.waited_for_lp = true;
            return;
        }
        const timespec pause{0, 2'000'000};
        nanosleep(&pause, nullptr);
    }
}

}  // namespace

void labels_poll(MainScreen& s) {
    LabelJobWatch& w = s.label_watch;
    if (w.busy || s.print_job.active || s.rt.pc.dos.answering_critical_error()) return;
    hx::Printer printer{s.rt.io, s.rt.dirs, s.rt.paths, s.print_job};
    pc::PrinterPort* port = hx::port_of(printer);
    if (port == nullptr) return;
    w.busy = true;
    if (s.rt.pc.clock.is_virtual()) settle(*port, w);
    pc::PrinterJobs j = port->jobs();
    if (j.phase != pc::PrinterJobs::Phase::idle) {
        // Escape as the next key, or Ctrl-C, stops the job.
        const bool escape = j.phase == pc::PrinterJobs::Phase::drawing && escape_waits(s);
        if (escape || s.print_job.abort_flag != 0) {
            if (escape) s.rt.pc.keyboard.read(s.rt.io.settings.enhanced_keyboard != 0);
            s.print_job.abort_flag = 0;
            port->stop_jobs();
            show_message(s, stopped_text);
            w.shown_percent = -1;
            w.shown_sending = false;
            w.busy = false;
            return;
        }
    }
    if (j.phase == pc::PrinterJobs::Phase::drawing && j.percent != w.shown_percent) {
        char text[80];
        std::snprintf(text, sizeof text, drawing_format, j.percent);
        show_message(s, text);
        w.shown_percent = j.percent;
        w.shown_sending = false;
    } else if (j.phase == pc::PrinterJobs::Phase::sending && !w.shown_sending) {
        show_message(s, sending_text);
        w.shown_sending = true;
        w.shown_percent = -1;
    } else if (j.phase == pc::PrinterJobs::Phase::idle) {
        if (j.delivered != w.delivered) show_message(s, finished_text);
        w.shown_percent = -1;
        w.shown_sending = false;
    }
    w.delivered = j.delivered;
    if (j.failed) {
        // The not-ready question with the reason; Retry sets the job to work
        // again, Abort drops it.
        show_message(s, "");
        hx::check_printer_ready(printer);
        s.print_job.abort_flag = 0;
        s.rt.io.ime.bar_redraw = true;
    }
    w.busy = false;
}

void format_label_header(char* out, std::size_t size, int number) {
    std::snprintf(out, size, label_header_format, number);
}

int print_labels(MainScreen& s) {
    const int range = ask_range(s);
    if (range == 0) return -1;
    hx::Printer printer{s.rt.io, s.rt.dirs, s.rt.paths, s.print_job};
    if (hx::print_begin(printer) != 0) return -1;
    hx::print_set_margins(printer, label_left, label_right, label_top, label_bottom, label_spacing);
    store_form(s);

    // After an abort (the not-ready prompt, Ctrl-C) the engine returns at once
    // from every further call, so the loop runs to its end without output.
    const Card* card = range == range_current ? s.store.current() : s.store.head();
    char header[40];
    for (int number = 1; card != nullptr; ++number, card = card->next) {
        format_label_header(header, sizeof header, number);
        // A label is never cut across a page: one that does not fit below
        // what the page holds goes onto the next.
        int dots =
            hx::print_text_dots(printer, header) + blank_lines * hx::print_text_dots(printer, " ");
        for (Field f : label_fields) dots += hx::print_text_dots(printer, card->fields.field(f));
        hx::print_keep_together(printer, dots);
        hx::print_text(printer, header);
        for (Field f : label_fields) hx::print_text(printer, card->fields.field(f));
        for (int i = 0; i < blank_lines; ++i) hx::print_text(printer, " ");
        if (range == range_current) break;
    }
    return hx::print_end(printer);
}

}  // namespace book
