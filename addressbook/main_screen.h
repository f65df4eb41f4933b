// The address book's one screen: a form of eleven input fields showing the
// current card, the hints toggle, and a column of nine command buttons, run by
// the item screen with the application callback that turns activations and
// keys into commands on the card store.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "addressbook/dialing.h"
#include "addressbook/labels.h"
#include "cards/card_store.h"
#include "exchange/name_readings.h"
#include "runtime/print/print_engine.h"
#include "runtime/ui/item_screen.h"
#include "runtime/ui/runtime.h"

namespace book {

inline constexpr int main_item_count = 21;
inline constexpr int form_field_count = card_field_count;  // items 0-10

// Items of the table that the callback acts on.
enum MainItem : int {
    item_telephone = 7,
    item_hints = 11,
    item_previous = 12,
    item_next = 13,
    item_search = 14,
    item_add = 15,
    item_delete = 16,
    item_dial = 17,
    item_drop = 18,
    item_save_exit = 19,
    item_print = 20,
};

// The message line: row 17, centred in the 64 columns left of the menu panel.
inline constexpr int message_row = 17;
inline constexpr int message_columns = 64;

// Texts of the commands.
inline constexpr const char* not_found_format = "找不到此人［%s］";
inline constexpr const char* delete_question = "删除当前纪录 -- 你肯定吗(Yes/No)?";
inline constexpr const char* save_failed_text = "存盘失败！";
inline constexpr const char* autosave_failed_text = "自动存盘失败！";

// The search pattern: the prompt's 51 columns and the terminator.
inline constexpr int search_width = 51;

struct MainScreen {
    MainScreen(hx::Runtime& runtime, CardStore& cards);

    hx::Runtime& rt;
    CardStore& store;
    hx::ScreenDescription screen{};
    std::array<hx::Item, main_item_count> items{};
    uint16_t message_length = 0;
    uint16_t counter_length = 0;  // columns of the record counter last drawn
    char search_pattern[search_width + 1] = {};
    DialState dial;
    // The label job, over the runtime's abort byte that Ctrl-C sets.
    hx::PrintJob print_job;
    LabelJobWatch label_watch;
    // Readings of the characters for the PinYin search, made at its first use.
    std::optional<exchange::NameReadings> readings;
    bool readings_tried = false;
    // Shown on the message line in place of the first hint: what the load did.
    std::string startup_message;
    // Counts every message shown, so that the end of a background autosave
    // clears its own message only while it still stands.
    uint32_t messages_shown = 0;
    uint32_t autosave_message = 0;  // the count when the background autosave's message went up
    // What the message line shows again when the autosave's message goes (the
    // keys of a list that is open); null: nothing.
    const char* standing_message = nullptr;
    // "存盘退出" saved the cards: the end of the program does not save them again.
    bool saved_on_leaving = false;
};

// The 21 items with their places, kinds, captions and hints.
std::array<hx::Item, main_item_count> main_items();

void show_card(MainScreen& s);
void store_form(MainScreen& s);
void show_message(MainScreen& s, const char* text);
void show_record_counter(MainScreen& s);
void draw_main_screen(MainScreen& s);
hx::ItemReply main_callback(MainScreen& s, int key, int item);
// Draws the screen and runs its loop; the loop's result.
int run_main_screen(MainScreen& s);

// The break callback, the autosave. At its interval and at Ctrl-C the save
// goes on in the background (a copy of the program writes the cards as they
// are now) while the keyboard stays free; when the program ends right after,
// it is done before the callback returns.
void autosave(MainScreen& s, hx::BreakCall call);
// At every look for input: the end of a background autosave. Its note goes to
// the message line; one that failed is done again here, in the foreground,
// where a disk error asks its question. wait: until it has ended.
void autosave_poll(MainScreen& s, bool wait = false);

// The commands.
void previous_card(MainScreen& s);
void next_card(MainScreen& s);
void search_by_name(MainScreen& s);
// The search of 查找姓名 for the pattern it was last given, from the card
// after the current one (F3); the prompt when none was given yet.
void search_again(MainScreen& s);
void find_pattern(MainScreen& s);
void add_card(MainScreen& s);
void delete_card(MainScreen& s);
void drop_changes(MainScreen& s);
// The quick-find list over the card (F6, or 查找姓名 with nothing typed).
void quick_find(MainScreen& s);
// F1: the keys of the screen.
void show_key_help(MainScreen& s);

// The readings of the PinYin dictionary the runtime holds, or of korinpy.dic
// read again while a table method holds the shared buffer; null without one.
// Made at the first use.
const exchange::NameReadings* search_readings(MainScreen& s);

// Whether the pattern's bytes occur in a row in the name from the start of
// one of its characters (never from the trail byte of a Chinese character).
bool name_contains(std::string_view name, std::string_view pattern);

// The message line's text after a HXCARD.DBS in UTF-8 was converted on load
// (short enough to stay clear of the hints toggle), and when characters
// GB2312 lacks were left out or values cut.
inline constexpr const char* converted_text = "UTF-8 文件已转换，原件存盘时留作 HXCARD.BAK";
// Started where there are no cards while the desktop's card directory has some.
inline constexpr const char* cards_elsewhere_text =
    "这里没有卡片。桌面的卡片用 hxcard --cards 打开";
inline constexpr const char* converted_lossy_text =
    "UTF-8 文件已转换，有缺字，存盘时原件另存，不被覆盖";

}  // namespace book
