// "打印标签": mailing labels on the printer, for the current card or for every
// card in list order. A label is a numbered header, the name, the company, the
// three address lines and three blank lines; the printer output engine lays the
// lines out and drives the printer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace book {

struct MainScreen;

inline constexpr const char* print_range_question =
    "打印范围： 1-全部   2-当前记录   X-取消打印  ？";
// 25 blanks, then the label number in at least three digits.
inline constexpr const char* label_header_format = "                         #%03d";

inline constexpr const char* drawing_format = "正在生成标签 PDF …… %d%%  (Esc 中断)";
inline constexpr const char* sending_text = "标签 PDF 已交给 lp，等它接受 ……";
inline constexpr const char* finished_text = "打印结束。";
inline constexpr const char* stopped_text = "打印已中断。";

// What the main screen last said about a job the printer works on after the
// program has ended it (a PDF drawn and handed to lp in the background).
struct LabelJobWatch {
    bool busy = false;       // the watch is running (its prompt reads keys)
    int shown_percent = -1;  // of the drawing, as last shown
    bool shown_sending = false;
    bool waited_for_lp = false;  // on the virtual clock, for the job with lp now
    uint32_t delivered = 0;      // jobs seen delivered
};

// Header of label `number` (from 1) into `out`.
void format_label_header(char* out, std::size_t size, int number);

// Asks the range and prints. -1 when the user cancels or the job does not
// start, else the result of print_end.
int print_labels(MainScreen& s);

// At every look for input: a label job at work in the background. Its
// progress goes to the message line, Escape (the next key) or Ctrl-C stops
// it, its end says "打印结束。", and a job that failed brings the not-ready
// question with its reason (Retry sets it to work again, Abort drops it). On
// the virtual clock a scripted run waits for the drawing, and once for lp up
// to two seconds, so that every run goes the same way.
void labels_poll(MainScreen& s);

}  // namespace book
