// screendemo: one screen in each video type (3 to 7) with text from every zone
// of the 16-dot font, Chinese text wrapping at the last column, framed panels,
// push buttons in all four states, a message on the input bar and the text
// cursor. A key goes on to the next type; after type 7 the program ends.
// The fonts are found in the program directory, as the runtime finds them.
#include <cstdio>
#include <string>

#include "platform/machine.h"
#include "runtime/core/dict_file.h"
#include "runtime/core/directories.h"
#include "runtime/core/font.h"
#include "runtime/core/memory_blocks.h"
#include "runtime/core/screen.h"
#include "runtime/ime/ime_state.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/mouse.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/message.h"

namespace {

// One line a font zone: the zone's first byte, then some of its characters.
const char* const zone_lines[] = {
    "A1 、。ˉˇ¨〃々～‖…‘’“”〔〕〈〉《》「」『』【】±×÷∶∧∨∑",
    "A2 ⒈⒉⒊⑴⑵①②③㈠㈡ⅠⅡⅢⅣ  A3 ＡＢＣａｂｃ０１２！＃",
    "A4 ぁあぃいぅう  A5 ァアィイゥウ  A6 ΑΒΓΔαβγδ  A7 АБВГабвг",
    "A8 āáǎàēéěèㄅㄆㄇㄈ  A9 ─━│┃┄┅┌┐└┘├┤  AB \xAB\xA1\xAB\xA2 (□)",
    "B0 啊阿埃挨哎唉哀皑  D7 座  D8 亍丌兀丐廿卅  F7 鼽鼾齄齐",
    "ASCII: Hello, 0123456789 !@#$%^&*() \x01\x02\x03\x10\x11\x18\x19",
};

void draw_screen(hx::Io& io) {
    const hx::ScreenGeometry& g = io.screen.geo;
    const int p = g.pitch;
    const int w = g.columns;
    // Main panel and a side panel, as the address book lays them out.
    hx::framed_panel(io, 0, 0, (g.bottom_row - 5) * p, w, 1);
    hx::framed_panel(io, 0, w - 18, (g.bottom_row - 5) * p, 18, 7);
    hx::place_text(io, "『屏幕演示』 Screen demo", 1, 20, 15, 1);
    int row = 3;
    for (const char* line : zone_lines) hx::place_text(io, line, row++, 2, 11, 1);
    // A Chinese character that would start in the last column moves down.
    hx::screen_set_colors(io, 14, 1);
    hx::screen_draw_text(io, "x换行中文字库测试", row, w - 4);
    row += 2;
    hx::place_text(io, "　全角空格　", row, 2, 15, 1);
    io.settings.space_marker_mode = 3;
    hx::place_text(io, "　标记　", row, 20, 15, 1);
    io.settings.space_marker_mode = 0;
    // Buttons in the side panel: raised and sunk, with and without the focus.
    const char* captions[] = {"确定", "取消", "帮助", "退出"};
    for (int i = 0; i < 4; ++i)
        hx::push_button(io, captions[i], 3 + 2 * i, w - 15, 12, i < 2, i % 2 == 0);
    // A panel with a black frame below the main one.
    hx::framed_panel(io, (g.bottom_row - 4) * p + 4, 0, 3 * p, w, -8);
    hx::place_text(io, "黑框面板 (negative colour)", g.bottom_row - 3, 4, 15, 8);
    // The input bar's message, and the cursor after a word.
    hx::bar_message(io, "输入条消息 Message on the input bar", -1);
    hx::place_text(io, "光标:", row + 2, 2, 15, 1);
    hx::cursor_move(io, row + 2, 8);
    hx::cursor_show(io, true);
}

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<pc::Machine> machine = pc::Machine::boot(argc, argv);
    hx::SettingsRecord settings = hx::builtin_settings;
    settings.font_memory = 1;
    settings.hook_interval_minutes = 0;
    settings.screen_saver_minutes = 0;
    settings.blinking_cursor = 0;
    hx::Directories dirs;
    hx::set_program_directory(dirs, HX_PROGRAM_DIR "/screendemo");
    hx::PathBuffer paths;
    hx::MemoryBlocks blocks;
    hx::FontSources sources = hx::runtime_font_sources(machine->dos, dirs, paths, blocks);
    hx::FontState font;
    hx::ScreenState screen;
    screen.detected_adapter = 6;
    hx::InputState input;
    hx::MouseState mouse;
    hx::ImeState ime;
    hx::Io io{{*machine, settings, font, screen}, input, mouse, ime};

    for (int type = 3; type <= 7; ++type) {
        settings.mono_monitor = type == 4 || type == 5;
        if (!hx::screen_start_video(io, type, sources)) {
            std::fprintf(stderr, "screendemo: the card refuses video type %d\n", type);
            continue;
        }
        hx::mouse_reset(io);
        if (font.handle < 0 && hx::font_open(font, machine->dos, settings, sources) < 0) {
            hx::screen_text_mode(io);
            machine->console.write("\aCCLIB file not found! please check HXSDK.INI.\n");
            machine->exit(1);
        }
        draw_screen(io);
        machine->present();
        hx::input_get_key(io);
    }
    hx::font_close(font);
    hx::release_blocks(machine->dos, blocks);
    hx::screen_text_mode(io);
    machine->exit(0);
}
