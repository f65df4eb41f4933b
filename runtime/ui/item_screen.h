// The item screen: input fields, push buttons, toggles and labels at text rows
// and columns, one of them highlighted, run by one event loop that hands the
// keys of an input field to the field editor, moves the highlight with the
// keyboard and the mouse, presses buttons, flips toggles, shows hints and asks
// the application what to do with every other key. Also the two one-field
// prompts other commands read a line with.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "runtime/ime/ime_context.h"

namespace hx {

enum class ItemKind : int8_t {
    field = 0,    // an input field, edited by the field editor
    button = -1,  // pressed with Space, Enter or a click
    toggle = -2,  // flipped with Space or a click
    label = -3,   // text that can be highlighted, nothing more
};

inline constexpr int item_text_size = 81;

struct Item {
    int8_t row = 0;
    int8_t column = 0;
    int8_t width = 0;  // columns; for an input field also the most bytes
    ItemKind kind = ItemKind::field;
    uint8_t value = 0;  // toggle state (above 0 is on); buttons carry 1
    char text[item_text_size] = {};
    const char* hint = "";  // shown while the item is highlighted
    // Input fields whose text is stored between quotation marks: '"' goes in
    // as the full-width one (field_edit).
    bool full_width_quote = false;
    // An input field for a person's name (ImeContext::name_field while edited).
    bool names = false;

    bool is_field() const { return kind == ItemKind::field; }
};

struct ColorPair {
    uint8_t fg = 15;
    uint8_t bg = 0;
};

struct ItemColors {
    ColorPair normal;
    ColorPair field;
    ColorPair focus;
};

// What the callback makes of a key.
enum class ItemReply : int16_t {
    end = 0,       // the screen ends; item_screen_run returns 0. A value below
                   // 0 ends it too, and is what item_screen_run returns.
    redraw = 1,    // every item is drawn again
    nothing = 2,   // the screen goes on as it is
    to_first = 3,  // every item is drawn again, the highlight on the first item
                   // (a new record's first field)
};

// (key, item) -> what the screen does next. Key -1 at the loop's start, 0 when
// the item was activated.
using ItemCallback = std::function<ItemReply(int key, int item)>;
using HintDisplay = std::function<void(const char* text)>;

// The text the Escape confirmation shows as a hint.
inline constexpr const char* escape_confirmation = "\x10 再按一下 ESC 肯定退出 \x11";

// Ticks a pressed button stays sunk, and a button that ended the loop stays lit.
inline constexpr int32_t press_ticks = 5;
inline constexpr int32_t end_ticks = 3;

// What a key of the loop does.
enum class ItemAction : uint8_t {
    move,            // the highlight moves (or stays); the item may be pressed
    confirm_escape,  // the Escape confirmation is asked
    to_callback,     // the application's key
};

struct ItemStep {
    ItemAction action = ItemAction::move;
    int current = 0;     // the item highlighted after the key
    bool press = false;  // the highlighted item is pressed (pushed, flipped, activated)
    int key = 0;         // the key as the rest of the pass sees it (a click on an item: Enter)
};

// The decision of one key with item `current` highlighted and the mouse at
// text cell (mouse_row, mouse_col). For move the step is the whole pass; for
// the others the loop does its part and ends the pass with item_pass_end.
ItemStep item_step(std::span<const Item> items, int current, int key, int mouse_row, int mouse_col);
// The end of a pass after `key`: the highlight wraps round the ends, and Enter
// onto a button presses it.
ItemStep item_pass_end(std::span<const Item> items, int current, int key, bool press);

// Draws one item (pressed matters for buttons and toggles).
void item_draw(ImeContext& ctx, const ItemColors& colors, const Item& item, bool highlighted,
               bool pressed);

// Runs the screen until the callback ends it (its result) or the Escape
// confirmation is answered with Escape (-1).
int item_screen_run(ImeContext& ctx, const ItemColors& colors, Item* items, int count, int first,
                    const ItemCallback& callback, const HintDisplay& hint);

// The input bar switch: Chinese input on (the bar with the current method) or
// off (the bar cleared).
void input_bar_switch(ImeContext& ctx, bool on);

// One line typed into `buffer` (room for width + 1 bytes) at (row, col), with
// the cursor at the end, until Enter, keypad Enter or a left double click (0)
// or Escape (-1); other keys are ignored. The plain prompt turns the input bar
// off; the Chinese prompt keeps it on while editing and turns it off after
// (full_width_quote as for field_edit).
int prompt_plain(ImeContext& ctx, char* buffer, int row, int col, int width, int fg, int bg);
int prompt_chinese(ImeContext& ctx, char* buffer, int row, int col, int width, int fg, int bg,
                   bool full_width_quote = false);

// Lets `ticks` timer ticks pass without taking any input.
void pause_ticks(Io& io, int32_t ticks);

}  // namespace hx
