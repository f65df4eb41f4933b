// F1: the keys of the main screen on one panel over it, closed by Esc.
#include "addressbook/main_screen.h"
#include "runtime/input/key_codes.h"
#include "runtime/input/keyboard.h"
#include "runtime/ui/boxes.h"

namespace book {
namespace {

struct HelpLine {
    int fg;  // a heading in yellow, a line of keys in white
    const char* text;
};

// Each entry takes one row, in this order: the twelve entries fill rows 3 to 14 of a panel 19 rows
// high, so added lines must stay above its bottom frame.
constexpr HelpLine help_lines[] = {
    {14, "命令"},
    {15, "  F2  查找姓名     F3  查找下一个   F6  快速查找     F4  增加纪录"},
    {15, "  F8  删除纪录     F9  自动拨号     F5  取消改动     F10 存盘退出"},
    {15, "  Ctrl+P 打印标签  PgUp/PgDn 上一/下一纪录  Ctrl+Home/End 第一/最后"},
    {14, "栏目"},
    {15, "  Tab/Shift+Tab 或 ↓/↑  下一/上一栏目    Enter  下一栏目或按下按钮"},
    {15, "  ←/→ Home/End  光标   Del/Backspace  删除   Ctrl+Backspace  清空"},
    {14, "输入法"},
    {15, "  ALT+F1 输入法菜单  ALT+F5 拼音  ALT+F6 英文  ALT+F8 输入设置"},
    {15, "  空格或数字 选字    , . 翻页    / 取消输入"},
    {14, "离开"},
    {15, "  F10 存盘退出       Esc 两次  不存盘退出"},
};

constexpr int panel_color = 1;
constexpr int title_row = 1, first_line_row = 3, text_col = 4;
constexpr const char* title_text = "按键一览 -- 按 Esc 返回";

}  // namespace

void show_key_help(MainScreen& s) {
    hx::Display& d = s.rt.io;
    const int p = s.screen.line_pitch;
    // The height is 19 text rows multiplied by the line pitch, while place_text below takes plain
    // row numbers.
    hx::framed_panel(d, 0, 0, 19 * p, 80, panel_color);
    hx::place_text(d, title_text, title_row, 28, 15, panel_color);
    int row = first_line_row;
    for (const HelpLine& l : help_lines)
        hx::place_text(d, l.text, row++, text_col, l.fg, panel_color);
    for (;;) {
        const uint16_t key = hx::input_get_key(s.rt.io);
        // Any other key is read and dropped, and the panel stays. The quit request must close it
        // too: it keeps coming once the window is closed, so ignoring it would loop forever.
        if (key == hx::key::esc || key == hx::quit_request || key == hx::key::enter) break;
    }
    show_message(s, "");
}

}  // namespace book
