#include "addressbook/labels.h"

#include <cstdio>

#include "addressbook/main_screen.h"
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

}  // namespace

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
        int dots = hx::print_text_dots(printer, header) +
                   blank_lines * hx::print_text_dots(printer, " ");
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
