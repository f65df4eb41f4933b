// The quick-find list over the card: the typed text on its first row, the
// names it finds below, one of them marked; Enter shows that card, Esc closes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "addressbook/main_screen.h"
#include "addressbook/quick_find.h"
#include "platform/gbk.h"
#include "runtime/input/key_codes.h"
#include "runtime/input/keyboard.h"
#include "runtime/ui/boxes.h"

namespace book {
namespace {

// The list's panel covers the form: rows 2 to 16, columns 1 to 60.
constexpr int panel_col = 1, panel_width = 60, first_row = 2, last_row = 16;
constexpr int text_col = 3, text_width = panel_width - 4;
constexpr int query_row = first_row + 1;
constexpr int list_row = query_row + 2;
constexpr int list_rows = last_row - list_row;
constexpr int panel_color = 3, text_fg = 15, mark_fg = 0, mark_bg = 7, title_fg = 14;
constexpr size_t query_max = 40;

constexpr const char* title_text = "快速查找：";
constexpr const char* keys_text = "↑↓ PgUp PgDn 选择  Enter 显示  Esc 返回";

// One row of the list: the name and, after it, the telephone or the company.
std::string row_text(const Card& c) {
    const CardText& f = c.fields;
    std::string name(f.field(Field::name), f.length(Field::name));
    if (name.empty()) name = "（无姓名）";
    std::string line(name.data(), gbk::fit(name, 26));
    line.resize(std::max<size_t>(line.size(), 28), ' ');
    std::string other(f.field(Field::telephone), f.length(Field::telephone));
    if (other.empty()) other.assign(f.field(Field::company), f.length(Field::company));
    line += other;
    return std::string(line.data(), gbk::fit(line, text_width));
}

struct ListView {
    size_t top = 0;     // the first card shown
    size_t marked = 0;  // the card Enter shows
};

void draw_list(MainScreen& s, const QuickFind& find, const ListView& view) {
    hx::Display& d = s.rt.io;
    char head[96];
    std::snprintf(head, sizeof head, "%s%s", title_text, find.query().c_str());
    hx::fill_text_row(d, query_row, text_col, text_width, panel_color);
    hx::place_text(d, head, query_row, text_col, title_fg, panel_color);
    char count[32];
    std::snprintf(count, sizeof count, "%zu", find.found().size());
    hx::place_text(d, count, query_row,
                   text_col + text_width - static_cast<int>(std::strlen(count)), title_fg,
                   panel_color);
    const auto& found = find.found();
    for (int r = 0; r < list_rows; ++r) {
        const size_t i = view.top + static_cast<size_t>(r);
        const int row = list_row + r;
        const bool mark = i == view.marked && i < found.size();
        hx::fill_text_row(d, row, text_col, text_width, mark ? mark_bg : panel_color);
        if (i < found.size())
            hx::place_text(d, row_text(*found[i]).c_str(), row, text_col, mark ? mark_fg : text_fg,
                           mark ? mark_bg : panel_color);
    }
}

// Keeps the marked card inside the found ones and on the shown rows.
void settle(ListView& v, size_t count) {
    if (count == 0) {
        v.top = v.marked = 0;
        return;
    }
    v.marked = std::min(v.marked, count - 1);
    if (v.marked < v.top) v.top = v.marked;
    if (v.marked >= v.top + list_rows) v.top = v.marked - list_rows + 1;
}

}  // namespace

void quick_find(MainScreen& s) {
    hx::Display& d = s.rt.io;
    const int p = s.screen.line_pitch;
    hx::framed_panel(d, first_row * p, panel_col, (last_row - first_row + 1) * p, panel_width,
                     panel_color);
    show_message(s, keys_text);
    s.standing_message = keys_text;
    QuickFind find(s.store, search_readings(s));
    ListView view;
    // Start at the card on show.
    const auto& all = find.found();
    if (const Card* here = s.store.current())
        view.marked = static_cast<size_t>(std::find(all.begin(), all.end(), here) - all.begin());
    std::string query;
    bool pending_lead = false;  // the first byte of a character came, the second not yet
    bool lead_refused = false;  // ... and found no room: the second goes with it
    for (;;) {
        settle(view, find.found().size());
        draw_list(s, find, view);
        const uint16_t key = hx::input_get_key(s.rt.io);
        const size_t count = find.found().size();
        // A byte of host text (a pasted character) whatever key code its value is.
        const bool raw = s.rt.io.input.raw_character;
        switch (raw ? uint16_t{0} : key) {
        case hx::key::esc:
        case hx::quit_request:
            s.standing_message = nullptr;
            show_message(s, "");
            return;
        case hx::key::enter:
        case hx::key::keypad_enter:
            s.standing_message = nullptr;
            if (count > 0) s.store.make_current(const_cast<Card*>(find.found()[view.marked]));
            show_card(s);
            show_message(s, "");
            return;
        case hx::key::up: view.marked = view.marked > 0 ? view.marked - 1 : 0; continue;
        case hx::key::down: ++view.marked; continue;
        case hx::key::page_up:
            view.marked = view.marked > list_rows ? view.marked - list_rows : 0;
            continue;
        case hx::key::page_down: view.marked += list_rows; continue;
        case hx::key::home: view.marked = 0; continue;
        case hx::key::end: view.marked = count > 0 ? count - 1 : 0; continue;
        case hx::key::backspace:
            if (!query.empty()) {
                const auto* b = reinterpret_cast<const uint8_t*>(query.data());
                query.resize(gbk::char_start(b, query.size() - 1, query.size()));
                pending_lead = lead_refused = false;
            }
            break;
        case hx::key::ctrl_backspace:
            // As in the fields: everything typed goes.
            query.clear();
            pending_lead = lead_refused = false;
            break;
        default: {
            // Letters, digits and signs as typed; a character (pasted, or from
            // the desktop's input method) as its two bytes, whole or not at all.
            const bool byte = raw || (key >= 0x20 && key <= 0x7E);
            if (!byte) continue;
            if (pending_lead) {
                pending_lead = false;
                if (std::exchange(lead_refused, false)) continue;
            } else if (key >= 0x80 && gbk::is_lead(static_cast<uint8_t>(key))) {
                pending_lead = true;
                lead_refused = query.size() + 2 > query_max;
                if (!lead_refused) query += static_cast<char>(key);
                continue;
            } else if (query.size() >= query_max) {
                continue;
            }
            query += static_cast<char>(key);
            break;
        }
        }
        find.set_query(query);
        view.marked = 0;
        view.top = 0;
    }
}

}  // namespace book
