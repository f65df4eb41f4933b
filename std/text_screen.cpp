#include "std/text_screen.h"

#include "platform/machine.h"

namespace txt {

void clear_screen(pc::Machine& machine) {
    machine.video.scroll_up(0, 0x07, 0, 0, screen_rows - 1, screen_columns - 1);
}

void place_cursor(pc::Machine& machine, int column, int row) {
    if (column < 0 || column > 0xFF || row < 0 || row > 0xFF) return;
    machine.video.set_cursor_position(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
}

void write_text(pc::Machine& machine, const TextScreen& screen, const char* text, uint8_t attribute,
                int row, int column) {
    if (text == nullptr || row < 0 || column < 0) return;
    const uint8_t attr = screen.mono_override ? mono_attribute : attribute;
    uint8_t* memory = machine.vga.text_memory();
    // Row and column are small; the offset is computed wide so that no row can
    // wrap it back into the screen.
    uint64_t offset =
        (static_cast<uint64_t>(row) * screen_columns + static_cast<uint64_t>(column)) * 2;
    for (const char* p = text; *p != 0; ++p) {
        if (offset + 1 >= pc::Vga::text_memory_size) break;
        memory[offset] = static_cast<uint8_t>(*p);
        memory[offset + 1] = attr;
        offset += 2;
    }
}

}  // namespace txt
