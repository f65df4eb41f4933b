// "C - Color settings": the colour chart, the two sample strips, and the eight
// colour fields.
#include <cstdio>

#include "config/dialogs.h"
#include "config/prompts.h"
#include "platform/machine.h"
#include "std/text_screen.h"

namespace cfg {
namespace {

constexpr uint8_t label_attribute = 0x0F;
constexpr char block_character = static_cast<char>(0xDB);

// Packs a text attribute, background in the high four bits: background 4 and foreground 14 give
// 0x4E. The masks keep a value above 15 from spilling into the other half.
uint8_t attribute(int background, int foreground) {
    return static_cast<uint8_t>(((background & 0x0F) << 4) | (foreground & 0x0F));
}

// The low-intensity form of a colour: its RGB bits moved into the rgb positions
// of the 6-bit palette value.
uint8_t dark_form(int index) {
    // Bits 0 to 2 move to bits 3 to 5, so a palette value of 0x01 becomes 0x08; the cast drops
    // what is shifted past eight bits.
    return static_cast<uint8_t>(standard_palette[static_cast<size_t>(index & 0x0F)] << 3);
}

void load_palette(pc::Machine& machine, const std::array<uint8_t, 16>& palette) {
    for (uint8_t i = 0; i < 16; ++i) machine.video.set_palette_register(i, palette[i]);
}

// Colours 0 to 7 go down the left half and 8 to 15 down the right, on the same rows 0 to 7: colour
// 10 has its label at row 2, column 40, and its blocks in columns 43 to 79.
void paint_chart(Session& session) {
    pc::Machine& machine = session.machine;
    const txt::TextScreen& screen = session.state.screen;
    for (int i = 0; i < 16; ++i) {
        char label[8];
        std::snprintf(label, sizeof label, "%d", i);
        const int row = i < 8 ? i : i - 8;
        const int label_column = i < 8 ? 0 : 40;
        const int first = i < 8 ? 2 : 43;
        const int last = i < 8 ? 37 : 79;
        txt::write_text(machine, screen, label, label_attribute, row, label_column);
        if (i == 0) continue;  // black blocks would not show
        // Zero-filled, so the text ends right after the last block written.
        char blocks[txt::screen_columns + 1] = {};
        for (int c = first; c <= last; ++c) blocks[c - first] = block_character;
        txt::write_text(machine, screen, blocks, attribute(0, i), row, first);
    }
}

// Each sample is five characters wide, so the sixteen fill columns 0 to 79; number 15 starts at
// column 75.
void paint_strip(Session& session, int row, int background) {
    for (int i = 0; i < 16; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, " %2d  ", i);
        txt::write_text(session.machine, session.state.screen, text, attribute(background, i), row,
                        5 * i);
    }
}

uint8_t ask_colour(Session& session, const char* text, uint8_t current) {
    return static_cast<uint8_t>(numeric_prompt(session.term, text, 0, 15, current));
}

}  // namespace

// Each answer goes straight into the settings record. The two backgrounds are asked first because
// the sample strips for the other colours are painted on them.
int colour_dialog(Session& session) {
    pc::Machine& machine = session.machine;
    ConfigState& state = session.state;
    hx::SettingsRecord& r = state.record;
    Terminal& term = session.term;

    txt::clear_screen(machine);
    // With blinking on, the top attribute bit would make text blink instead of choosing
    // backgrounds 8 to 15.
    machine.video.set_blink(false);  // 16 background colours
    paint_chart(session);

    txt::place_cursor(machine, 0, 8);
    r.screen_background =
        ask_colour(session, "Enter background color for user screen.........", r.screen_background);
    r.input_line_background = ask_colour(session, "Enter background color for bottom input line...",
                                         r.input_line_background);
    print(term, "Do you want to use dark background color..............[%s]? ",
          yes_no_text(r.dark_background));
    r.dark_background = static_cast<uint8_t>(yes_no(term, r.dark_background));
    // Only the palette entries behind the two chosen numbers are darkened; the numbers in the
    // record stay as entered.
    if (r.dark_background != 0) {
        state.working_palette[r.input_line_background & 0x0F] = dark_form(r.input_line_background);
        state.working_palette[r.screen_background & 0x0F] = dark_form(r.screen_background);
    }
    // Loaded before the strips are painted, so the foreground colours are judged against the
    // backgrounds as they will look.
    load_palette(machine, state.working_palette);

    paint_strip(session, 13, r.screen_background);
    txt::place_cursor(machine, 0, 14);
    r.cursor_color =
        ask_colour(session, "Enter color number for cursor ...............", r.cursor_color);
    r.separator_color =
        ask_colour(session, "Enter color number for separation line.......", r.separator_color);

    // The remaining three colours are shown on the input line's background, not the screen's.
    paint_strip(session, 17, r.input_line_background);
    txt::place_cursor(machine, 0, 18);
    r.bottom_line_color =
        ask_colour(session, "Enter color number for bottom line ..........", r.bottom_line_color);
    r.message_color =
        ask_colour(session, "Enter color number for general message ......", r.message_color);
    r.error_message_color =
        ask_colour(session, "Enter color number for ERROR message.........", r.error_message_color);

    // The display goes back to the standard palette and blinking, while state.working_palette
    // keeps the darkened entries.
    txt::clear_screen(machine);
    load_palette(machine, standard_palette);
    machine.video.set_blink(true);
    return 0;
}

}  // namespace cfg
