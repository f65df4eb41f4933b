// "打印标签": mailing labels on the printer, for the current card or for every
// card in list order. A label is a numbered header, the name, the company, the
// three address lines and three blank lines; the printer output engine lays the
// lines out and drives the printer.
#pragma once

#include <cstddef>

namespace book {

struct MainScreen;

inline constexpr const char* print_range_question =
    "打印范围： 1-全部   2-当前记录   X-取消打印  ？";
// 25 blanks, then the label number in at least three digits.
inline constexpr const char* label_header_format = "                         #%03d";

// Header of label `number` (from 1) into `out`.
void format_label_header(char* out, std::size_t size, int number);

// Asks the range and prints. -1 when the user cancels or the job does not
// start, else the result of print_end.
int print_labels(MainScreen& s);

}  // namespace book
