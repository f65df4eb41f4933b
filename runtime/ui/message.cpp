#include "runtime/ui/message.h"

#include <cstring>

#include "platform/machine.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/sound.h"

namespace hx {

namespace {

constexpr int32_t short_message_ticks = 20;
constexpr int32_t pause_message_ticks = 30;

void redraw_bar(InputIo& io) {
    if (io.input.hooks.imode_redraw_bar) io.input.hooks.imode_redraw_bar();
}

}  // namespace

int bar_message(InputIo& io, const char* text, int mode) {
    const int bottom = io.screen.geo.bottom_row;
    screen_clear_rows(io, bottom, bottom);
    screen_set_default_colors(
        io, mode == message_short ? io.settings.error_message_color : io.settings.message_color,
        false, bottom);
    screen_draw_text(io, text, bottom, 0);

    if (mode > 0) {
        const int old_row = io.screen.cursor_row;
        const int old_col = io.screen.cursor_col;
        const int length = text ? static_cast<int>(std::strlen(text)) : 0;
        cursor_move(io, bottom, length);
        uint16_t key = input_get_key(io);
        if (old_row >= 0) {
            cursor_move(io, old_row, old_col);
        } else {
            cursor_show(io, false);
            io.screen.cursor_row = -1;
        }
        redraw_bar(io);
        if (key >= 'a' && key <= 'z') key = static_cast<uint16_t>(key - 'a' + 'A');
        return key;
    }
    if (mode == message_pause) {
        input_wait_ticks(io, pause_message_ticks);
        redraw_bar(io);
        return mode;
    }
    io.bar.bar_covered();
    if (mode == message_short) {
        error_beep(io);
        input_wait_ticks(io, short_message_ticks);
    }
    return mode;
}

}  // namespace hx
