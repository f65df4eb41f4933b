#include "addressbook/main_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "addressbook/labels.h"
#include "platform/gbk.h"
#include "platform/machine.h"
#include "runtime/input/key_codes.h"
#include "runtime/input/keyboard.h"
#include "runtime/ui/boxes.h"

namespace book {
namespace {

// Keys of the keyboard layer the callback knows.
constexpr int key_start = -1;
constexpr int key_activated = 0;

constexpr hx::ItemReply result_end = hx::ItemReply::end;
constexpr hx::ItemReply result_redraw = hx::ItemReply::redraw;
constexpr hx::ItemReply result_nothing = hx::ItemReply::nothing;

struct ItemRow {
    int8_t row, column, width;
    hx::ItemKind kind;
    uint8_t value;
    const char* text;
    const char* hint;
};

// A button's hint names its key too, so the keys are learnt while the hints are on.
constexpr ItemRow item_table[main_item_count] = {
    {3, 8, 51, hx::ItemKind::field, 0, "", "请输入姓名（先中文后英文）"},
    {4, 8, 51, hx::ItemKind::field, 0, "", "请输入公司名称"},
    {5, 8, 51, hx::ItemKind::field, 0, "", "请输入街号或信箱号"},
    {6, 8, 51, hx::ItemKind::field, 0, "", "请输入城市名，州／省名，邮政编码"},
    {7, 8, 51, hx::ItemKind::field, 0, "", "请输入国家名"},
    {9, 8, 51, hx::ItemKind::field, 0, "", "请输入电子邮址 (EMAIL ADDRESS)"},
    {10, 8, 51, hx::ItemKind::field, 0, "", "请输入传真号码"},
    {11, 8, 51, hx::ItemKind::field, 0, "", "请输入电话号码"},
    {13, 8, 51, hx::ItemKind::field, 0, "", "请输入备忘录"},
    {14, 8, 51, hx::ItemKind::field, 0, "", "请输入备忘录"},
    {15, 8, 51, hx::ItemKind::field, 0, "", "请输入备忘录"},
    {17, 2, 6, hx::ItemKind::toggle, 1, "提示", "提示或不提示 (F1 按键一览)"},
    {1, 65, 10, hx::ItemKind::button, 1, "上一纪录", "查看上一纪录 (PgUp)"},
    {3, 65, 10, hx::ItemKind::button, 1, "下一纪录", "查看下一纪录 (PgDn)"},
    {5, 65, 10, hx::ItemKind::button, 1, "查找姓名", "按姓名查找纪录 (F2，快速查找 F6)"},
    {7, 65, 10, hx::ItemKind::button, 1, "增加纪录", "增加纪录 (F4)"},
    {9, 65, 10, hx::ItemKind::button, 1, "删除纪录", "删除当前纪录 (F8)"},
    {11, 65, 10, hx::ItemKind::button, 1, "自动拨号", "用 MODEM 拨电话号码 (F9)"},
    {13, 65, 10, hx::ItemKind::button, 1, "取消改动", "放弃当前纪录的改动 (F5)"},
    {15, 65, 10, hx::ItemKind::button, 1, "存盘退出", "将所有纪录存盘并退出 (F10)"},
    {17, 65, 10, hx::ItemKind::button, 1, "打印标签", "打印当前或所有记录的邮寄标签 (Ctrl+P)"},
};

struct Label {
    int row;
    const char* text;
};
constexpr Label labels[] = {
    {3, "姓名："},  {4, "公司："},  {5, "地址："},  {9, "EMAIL:"},
    {10, "传真："}, {11, "电话："}, {13, "备注："},
};

constexpr const char* title = "『天 鹤』 通 讯 录";

// The menu panel on the right of the main panel, 19 line pitches high.
constexpr int menu_panel_col = 62, menu_panel_width = 18, menu_panel_color = 7;
constexpr int panel_rows = 19;
constexpr int main_panel_color = 1;

// The record counter's place.
constexpr int counter_row = 2, counter_col = 53;

constexpr hx::ItemColors screen_colors = {{15, 1}, {14, 3}, {0, 7}};

}  // namespace

MainScreen::MainScreen(hx::Runtime& runtime, CardStore& cards)
    : rt(runtime),
      store(cards),
      screen(hx::runtime_screen_description(runtime)),
      items(main_items()),
      print_job(runtime.print_abort) {}

std::array<hx::Item, main_item_count> main_items() {
    std::array<hx::Item, main_item_count> items{};
    for (int i = 0; i < main_item_count; ++i) {
        const ItemRow& r = item_table[i];
        hx::Item& it = items[static_cast<size_t>(i)];
        it.row = r.row;
        it.column = r.column;
        it.width = r.width;
        it.kind = r.kind;
        it.value = r.value;
        std::snprintf(it.text, sizeof it.text, "%s", r.text);
        it.hint = r.hint;
        // HXCARD.DBS has no escape for a quotation mark inside a value.
        it.full_width_quote = it.is_field();
        // The name field's PinYin lists lead with surnames and given names.
        it.names = i == static_cast<int>(Field::name);
    }
    return items;
}

void show_card(MainScreen& s) {
    const Card* card = s.store.current();
    for (int i = 0; i < form_field_count; ++i) {
        char* text = s.items[static_cast<size_t>(i)].text;
        const char* value = card != nullptr ? card->fields.field(file_field_order[i]) : "";
        std::snprintf(text, hx::item_text_size, "%s", value);
    }
}

void store_form(MainScreen& s) {
    Card* card = s.store.current();
    if (card == nullptr) return;
    CardFields image = blank_card();
    for (int i = 0; i < form_field_count; ++i)
        set_field(image, file_field_order[i], s.items[static_cast<size_t>(i)].text);
    if (!s.store.set_fields(card, image)) show_message(s, "纪录太多，内存不够！");
}

namespace {

// A message is centred in the 64 columns; one too long to stay clear of the
// toggle 提示 (drawn over columns 2 to 10) starts right of it, and the end
// of one longer than the room up to the panel's edge is cut off.
constexpr int message_first_col = 11;
constexpr size_t message_room = 50;  // columns 11 to 60

int message_col(size_t length) {
    return std::max(message_first_col, (message_columns - static_cast<int>(length)) / 2);
}

}  // namespace

void show_message(MainScreen& s, const char* text) {
    ++s.messages_shown;
    hx::Display& d = s.rt.io;
    fill_text_row(d, message_row, message_col(s.message_length), s.message_length, 1);
    if (s.items[item_hints].value == 0) return;
    const std::string_view whole = text != nullptr ? std::string_view(text) : std::string_view();
    const std::string shown(whole.substr(0, gbk::fit(whole, message_room)));
    s.message_length = static_cast<uint16_t>(shown.size());
    if (shown.empty()) return;
    hx::place_text(d, shown.c_str(), message_row, message_col(shown.size()), 14, 4);
}

void show_record_counter(MainScreen& s) {
    hx::Display& d = s.rt.io;
    char text[32];
    std::snprintf(text, sizeof text, "%3d/%-3d", static_cast<int>(s.store.position()),
                  static_cast<int>(s.store.count()));
    const int length = static_cast<int>(std::strlen(text));
    // From 1000 cards on the counter's length changes: the stretch the last one
    // covered is cleared first, and where it reached over the menu panel the
    // panel is put back, so no stale digit stays.
    const int stretch = std::max(length, static_cast<int>(s.counter_length));
    const int on_main_panel = std::min(stretch, menu_panel_col - counter_col);
    hx::fill_text_row(d, counter_row, counter_col, on_main_panel, main_panel_color);
    const int p = s.screen.line_pitch;
    hx::framed_panel_part(d, 0, menu_panel_col, panel_rows * p, menu_panel_width, menu_panel_color,
                          counter_row * p, p, counter_col + on_main_panel, stretch - on_main_panel);
    hx::place_text(d, text, counter_row, counter_col, 14, main_panel_color);
    s.counter_length = static_cast<uint16_t>(length);
}

void previous_card(MainScreen& s) {
    if (s.store.previous() == 0) show_card(s);
}

void next_card(MainScreen& s) {
    if (s.store.next() == 0) show_card(s);
}

bool name_contains(std::string_view name, std::string_view pattern) {
    if (pattern.empty()) return true;
    if (pattern.size() > name.size()) return false;
    // Each place where the pattern's first byte stands, up to the last place
    // it fits. A match counts where a character starts: the trail byte of a
    // Chinese character may look like the letter sought.
    const char* at = name.data();
    const char* const last = name.data() + (name.size() - pattern.size());
    size_t walked = 0;  // a character start at or before `at`
    while (at <= last) {
        at = static_cast<const char*>(
            std::memchr(at, pattern[0], static_cast<size_t>(last - at) + 1));
        if (at == nullptr) return false;
        if (std::memcmp(at + 1, pattern.data() + 1, pattern.size() - 1) == 0) {
            const auto offset = static_cast<size_t>(at - name.data());
            while (walked < offset) walked += gbk::char_length(name, walked);
            if (walked == offset) return true;
        }
        ++at;
    }
    return false;
}

namespace {

// The first card after `start` that `test` accepts, going on from the first
// card round to `start` itself.
template <typename Test>
Card* find_round(CardStore& store, Card* start, Test test) {
    auto name_of = [](const Card* c) {
        return std::string_view(c->fields.field(Field::name), c->fields.length(Field::name));
    };
    for (Card* c = start->next; c != nullptr; c = c->next)
        if (test(name_of(c))) return c;
    for (Card* c = store.head(); c != nullptr; c = c->next) {
        if (test(name_of(c))) return c;
        if (c == start) break;
    }
    return nullptr;
}

}  // namespace

const exchange::NameReadings* search_readings(MainScreen& s) {
    if (!s.readings_tried) {
        s.readings_tried = true;
        const dict::PinyinDictionary& loaded = s.rt.dictionaries.pinyin;
        if (!s.rt.ime.pinyin_unavailable && loaded.plain && loaded.active_table == 0)
            s.readings = exchange::NameReadings::from_dictionary(loaded);
        if (!s.readings || s.readings->empty())
            s.readings = exchange::load_name_readings(s.rt.pc.dos, s.rt.dirs);
    }
    return s.readings && !s.readings->empty() ? &*s.readings : nullptr;
}

void search_by_name(MainScreen& s) {
    // A '"' typed goes in as the card fields keep it, so it can be found.
    if (hx::prompt_chinese(s.rt.ime_context, s.search_pattern, 3, 8, search_width, 15, 0, true) !=
        0)
        return;
    // Nothing typed: the list of every name, narrowed as the user types.
    if (s.search_pattern[0] == '\0') {
        quick_find(s);
        return;
    }
    find_pattern(s);
}

void find_pattern(MainScreen& s) {
    Card* const start = s.store.current();
    if (start == nullptr) return;
    Card* match = find_round(s.store, start, [&](std::string_view name) {
        return name_contains(name, s.search_pattern);
    });
    // Letters that no name holds may be a name's PinYin or its initials.
    if (match == nullptr && exchange::is_pinyin_pattern(s.search_pattern)) {
        if (const exchange::NameReadings* readings = search_readings(s)) {
            const exchange::PinyinPattern pinyin(s.search_pattern);
            match = find_round(s.store, start, [&](std::string_view name) {
                return pinyin.matches(*readings, name);
            });
        }
    }
    if (match != nullptr) {
        s.store.make_current(match);
        show_card(s);
        show_message(s, "");
    } else {
        char text[128];
        std::snprintf(text, sizeof text, not_found_format, s.search_pattern);
        show_message(s, text);
    }
}

void search_again(MainScreen& s) {
    if (s.search_pattern[0] == '\0') {
        search_by_name(s);
        return;
    }
    find_pattern(s);
}

void add_card(MainScreen& s) {
    for (int i = 0; i < form_field_count; ++i) s.items[static_cast<size_t>(i)].text[0] = 0;
    // An empty name goes after the last card and becomes current; when there is
    // no memory for it the form shows the current card again, so the emptied
    // form is never stored into an existing card.
    if (s.store.insert(blank_card()) == nullptr) show_card(s);
}

void delete_card(MainScreen& s) {
    show_message(s, delete_question);
    const uint16_t key = hx::input_get_key(s.rt.io);
    if ((key == 'Y' || key == 'y') && s.store.delete_card(s.store.current()) != 0) show_card(s);
    show_message(s, "");
}

void autosave(MainScreen& s, hx::BreakCall call) {
    pc::Dos& dos = s.rt.pc.dos;
    if (call != hx::BreakCall::ending && s.store.start_background_save(dos)) {
        show_message(s, autosave_text);
        s.autosave_message = s.messages_shown;
        // On the virtual clock (a scripted run) the save ends before the
        // program goes on, so that every run goes the same way.
        if (s.rt.pc.clock.is_virtual()) autosave_poll(s, true);
        return;
    }
    if (!s.store.autosave(dos)) show_message(s, autosave_failed_text);
}

void autosave_poll(MainScreen& s, bool wait) {
    pc::Dos& dos = s.rt.pc.dos;
    // Not inside a question about a failed DOS call: the save done again
    // there could ask nothing.
    if (dos.answering_critical_error()) return;
    switch (s.store.finish_background_save(dos, wait)) {
    case CardStore::BackgroundSave::none:
    case CardStore::BackgroundSave::running: return;
    case CardStore::BackgroundSave::saved:
        if (!s.store.last_save_notes().empty()) {
            show_message(s, save_note_message(s.store.last_save_notes().front()).c_str());
        } else if (s.messages_shown == s.autosave_message) {
            show_message(s, s.standing_message != nullptr ? s.standing_message : "");
        }
        return;
    case CardStore::BackgroundSave::failed:
        if (!s.store.autosave(dos)) show_message(s, autosave_failed_text);
        return;
    }
}

void drop_changes(MainScreen& s) {
    show_card(s);
    show_message(s, "");
}

namespace {

hx::ItemReply activated(MainScreen& s, int item) {
    if (item == item_drop) {
        drop_changes(s);
        return result_redraw;
    }
    store_form(s);
    switch (item) {
    case item_previous: previous_card(s); return result_redraw;
    case item_next: next_card(s); return result_redraw;
    case item_search: search_by_name(s); return result_redraw;
    case item_add:
        // The new card's name is what comes next: the cursor goes there.
        add_card(s);
        return hx::ItemReply::to_first;
    case item_delete: delete_card(s); return result_redraw;
    case item_save_exit:
        if (s.store.save(s.rt.pc.dos)) {
            if (s.store.last_save_notes().empty()) {
                s.saved_on_leaving = true;
                return result_end;
            }
            // The cards are safe, but not simply in HXCARD.DBS: the program stays
            // so the user can read where they are.
            show_message(s, save_note_message(s.store.last_save_notes().front()).c_str());
            return result_redraw;
        }
        // Cards that are what HXCARD.DBS holds have nothing to lose: the end
        // of the run says the file was not rewritten. A failed save of any
        // others stays in the program: nothing is lost.
        if (s.store.matches_database(s.rt.pc.dos)) return result_end;
        show_message(s, save_failed_text);
        return result_redraw;
    case item_dial: dial_number(s); return result_redraw;
    case item_print: print_labels(s); return result_redraw;
    case item_hints: return result_nothing;
    default: return result_nothing;
    }
}

// The command keys: plain function keys and Ctrl+P, which no field and no
// input method takes, each pressing a button or opening a list.
struct CommandKey {
    uint16_t key;
    int item;                      // the button it presses, or -1
    void (*command)(MainScreen&);  // else this, over the form as stored
};
void key_help_command(MainScreen& s) {
    show_key_help(s);
    draw_main_screen(s);
}
void quick_find_command(MainScreen& s) {
    quick_find(s);
    draw_main_screen(s);
}
constexpr CommandKey command_keys[] = {
    {hx::key::f1, -1, key_help_command},     {hx::key::f2, item_search, nullptr},
    {hx::key::f3, -1, search_again},         {hx::key::f4, item_add, nullptr},
    {hx::key::f5, item_drop, nullptr},       {hx::key::f6, -1, quick_find_command},
    {hx::key::f8, item_delete, nullptr},     {hx::key::f9, item_dial, nullptr},
    {hx::key::f10, item_save_exit, nullptr}, {hx::key::ctrl_p, item_print, nullptr},
};

hx::ItemReply keyed(MainScreen& s, int key, int item) {
    if (key == key_start) {
        show_card(s);
        return result_redraw;
    }
    if (key == key_activated) return activated(s, item);
    for (const CommandKey& c : command_keys) {
        if (c.key != key) continue;
        if (c.item >= 0) return activated(s, c.item);
        store_form(s);
        c.command(s);
        return result_redraw;
    }
    switch (key) {
    case hx::key::page_up: {
        store_form(s);
        const bool moved = s.store.previous() == 0;
        if (moved) show_card(s);
        show_message(s, "");
        return moved ? result_redraw : result_nothing;
    }
    case hx::key::ctrl_home:
        store_form(s);
        s.store.first();
        show_card(s);
        show_message(s, "");
        return result_redraw;
    case hx::key::ctrl_end:
        store_form(s);
        s.store.last();
        show_card(s);
        show_message(s, "");
        return result_redraw;
    case hx::quit_request:
        // The window closed or the program was told to end: the form is kept
        // and the end of the program saves, as "存盘退出" would.
        store_form(s);
        return result_end;
    default: show_message(s, ""); return result_nothing;
    }
}

}  // namespace

hx::ItemReply main_callback(MainScreen& s, int key, int item) {
    if (key == hx::key::page_down) {
        store_form(s);
        if (s.store.next() != 0) return result_nothing;
        show_card(s);
        show_message(s, "");
        show_record_counter(s);
        return result_redraw;
    }
    const hx::ItemReply result = keyed(s, key, item);
    show_record_counter(s);
    return result;
}

void draw_main_screen(MainScreen& s) {
    hx::Display& d = s.rt.io;
    const int p = s.screen.line_pitch;
    hx::framed_panel(d, 0, 0, panel_rows * p, 80, main_panel_color);
    hx::framed_panel(d, 0, menu_panel_col, panel_rows * p, menu_panel_width, menu_panel_color);
    hx::place_text(d, title, 1, 20, 15, 1);
    for (const Label& l : labels) hx::place_text(d, l.text, l.row, 2, 11, 1);
    if (s.screen.bottom_row >= 21) hx::framed_panel(d, 19 * p + 8, 0, 4 * p, 80, 8);
}

int run_main_screen(MainScreen& s) {
    draw_main_screen(s);
    // What the load found wrong stands on the message line in place of the
    // first hint, until the next message.
    bool notice_pending = !s.store.load_notice().empty();
    return hx::item_screen_run(
        s.rt.ime_context, screen_colors, s.items.data(), main_item_count, 0,
        [&s](int key, int item) { return main_callback(s, key, item); },
        [&s, notice_pending](const char* text) mutable {
            // The start-up's own message (a converted UTF-8 file) comes after it.
            if (notice_pending) show_message(s, s.store.load_notice().c_str());
            else if (!s.startup_message.empty()) show_message(s, s.startup_message.c_str());
            else show_message(s, text);
            if (!notice_pending) s.startup_message.clear();
            notice_pending = false;
        });
}

}  // namespace book
