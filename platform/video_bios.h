// The video BIOS (INT 10h): the services the programs call, and the ROM
// character tables (8x14 and 8x16, CP437) that INT 43h points to in graphics modes.
#pragma once

#include <cstdint>

#include "platform/config.h"
#include "platform/vga.h"

namespace pc {

struct RomFonts {
    // 256 glyphs each, one byte a row, most significant bit leftmost.
    const uint8_t* font_8x14;  // 3584 bytes
    const uint8_t* font_8x16;  // 4096 bytes
};
// Built at build time from the VGA console fonts (CP437 positions).
const RomFonts& rom_fonts();

class VideoBios {
public:
    VideoBios(Vga& vga, AdapterKind adapter);

    // AH=00h with AL = mode (bit 7 set: keep the memory). Returns false for a
    // mode the adapter cannot set (then nothing changes).
    bool set_mode(uint8_t mode);
    // The Super VGA mode call: AX/BX as a chip set's BIOS takes them. The emulated
    // card accepts AX=4F02h BX=0102h (VESA 800x600x16) and AX=0029h BX=0000h; any
    // other pair fails (returns false, AX not 004Fh) and leaves the mode as it was.
    bool set_svga_mode(uint16_t ax, uint16_t bx);
    // AX=1A00h read display combination: returns AL (1Ah when supported) and BL.
    // BL: 08h VGA colour, 07h VGA mono, 04h EGA colour, 05h EGA mono.
    struct DisplayCombination {
        uint8_t al;
        uint8_t bl;
    };
    DisplayCombination read_display_combination() const;
    // AX=1000h set one palette register; AX=1003h blink (1) / intensity (0).
    void set_palette_register(uint8_t reg, uint8_t value);
    void set_blink(bool blink);
    // AX=1012h / 1017h DAC blocks: count registers from first, 3 bytes each.
    void set_dac_block(uint16_t first, uint16_t count, const uint8_t* rgb);
    void get_dac_block(uint16_t first, uint16_t count, uint8_t* rgb) const;
    // AH=02h / 03h cursor position (page 0); AH=01h cursor shape.
    void set_cursor_position(uint8_t row, uint8_t col);
    void get_cursor_position(uint8_t& row, uint8_t& col) const;
    void set_cursor_shape(uint8_t start, uint8_t end);
    // AH=06h / 07h scroll the text window up / down by lines (0 = clear) with the
    // fill attribute.
    void scroll_up(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                   uint8_t right);
    void scroll_down(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                     uint8_t right);
    // AH=0Eh teletype output in text mode (CR, LF, BS, bell, scrolling).
    void teletype(uint8_t ch);
    // The BIOS data byte 0040:0049h, the current video mode.
    uint8_t current_mode() const;
    // The INT 43h vector: the graphics character table of the current mode and its
    // glyph height (14 in the 350-line modes, 16 otherwise).
    const uint8_t* graphics_char_table() const;
    int char_height() const;
    // Bells sounded by teletype output (the front-end or the tone log reports them).
    uint32_t bell_count() const { return bells_; }

private:
    void enter_mode(VideoMode mode, bool keep_memory);
    // lines > 0 up, < 0 down, 0 clears the window.
    void scroll(int lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);

    Vga& vga_;
    AdapterKind adapter_;
    uint8_t mode_ = 0x03;
    uint32_t bells_ = 0;
};

}  // namespace pc
