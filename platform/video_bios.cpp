// The video BIOS services (INT 10h) over the emulated VGA.
#include "platform/video_bios.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/romfont/rom_font_data.h"

namespace pc {

namespace {

constexpr int text_cols = 80;
constexpr int text_rows = 25;
constexpr uint8_t keep_memory_bit = 0x80;
constexpr uint8_t blank_attribute = 0x07;

// The BIOS mode numbers of the 800x600 16-colour mode, as the two accepted
// mode calls name it.
constexpr uint8_t vesa_800x600_mode = 0x6A;
constexpr uint8_t chipset_800x600_mode = 0x29;

struct SvgaPair {
    uint16_t ax;
    uint16_t bx;
    uint8_t bios_mode;
};
// The mode calls this card's BIOS answers: the VESA set-mode call for mode 102h
// and the chip set's own mode 29h.
constexpr std::array<SvgaPair, 2> svga_pairs = {
    {{0x4F02, 0x0102, vesa_800x600_mode}, {0x0029, 0x0000, chipset_800x600_mode}}};

bool is_vga(AdapterKind adapter) {
    return adapter == AdapterKind::vga || adapter == AdapterKind::vga_mono;
}

bool is_mono(AdapterKind adapter) {
    return adapter == AdapterKind::vga_mono || adapter == AdapterKind::ega_mono;
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const RomFonts& rom_fonts() {
    static const RomFonts fonts{rom_font_8x14_data, rom_font_8x16_data};
    return fonts;
}

VideoBios::VideoBios(Vga& vga, AdapterKind adapter) : vga_(vga), adapter_(adapter) {
    vga_.set_mono_display(is_mono(adapter));
    // Power-on: the BIOS starts in its text mode with a cleared screen.
    set_mode(adapter == AdapterKind::ega_mono ? 0x07 : 0x03);
}

// Refused modes return false before anything changes, so the present mode and picture stay. Bit 7
// is split off first: 92h gives number 12h with memory kept, and mode_ stores 12h without the bit.
bool VideoBios::set_mode(uint8_t mode) {
    const bool keep_memory = (mode & keep_memory_bit) != 0;
    uint8_t number = static_cast<uint8_t>(mode & 0x7F);
    // A monochrome EGA has only the monochrome text mode.
    if (adapter_ == AdapterKind::ega_mono && number == 0x03) number = 0x07;
    VideoMode target;
    switch (number) {
    case 0x03: target = VideoMode::text80x25; break;
    case 0x07: target = VideoMode::mono80x25; break;
    case 0x0F: target = VideoMode::ega640x350mono; break;
    case 0x10: target = VideoMode::ega640x350; break;
    case 0x11: target = VideoMode::vga640x480mono; break;
    case 0x12: target = VideoMode::vga640x480; break;
    default: return false;
    }
    if (!is_vga(adapter_) && (number == 0x11 || number == 0x12)) return false;
    if (adapter_ == AdapterKind::ega_mono && number == 0x10) return false;  // colour only
    mode_ = number;
    enter_mode(target, keep_memory);
    return true;
}

// BX must match exactly once the VESA keep bit is removed: AX 4F02h with BX 8102h is compared as
// 0102h, matches and keeps the memory. For AX 0029h bit 15 is not removed, so any BX other than 0
// is refused.
bool VideoBios::set_svga_mode(uint16_t ax, uint16_t bx) {
    if (!is_vga(adapter_)) return false;
    for (const SvgaPair& pair : svga_pairs) {
        // Bit 15 of BX in the VESA call keeps the memory, as bit 7 of AL does.
        const bool vesa = pair.ax == 0x4F02;
        const uint16_t bx_mode = vesa ? static_cast<uint16_t>(bx & 0x7FFF) : bx;
        if (ax != pair.ax || bx_mode != pair.bx) continue;
        mode_ = pair.bios_mode;
        enter_mode(VideoMode::svga800x600, vesa && (bx & 0x8000));
        return true;
    }
    return false;
}

// Clearing goes through the raw plane pointers, which ignore the map mask and write mode, so it
// works whatever the registers hold. Planes and text memory are both cleared whichever kind of
// mode is entered.
void VideoBios::enter_mode(VideoMode mode, bool keep_memory) {
    vga_.set_mode_state(mode);
    if (!keep_memory) {
        for (int p = 0; p < 4; ++p) std::memset(vga_.plane(p), 0, Vga::plane_size);
        uint8_t* text = vga_.text_memory();
        for (uint32_t i = 0; i < Vga::text_memory_size; i += 2) {
            text[i] = ' ';
            text[i + 1] = blank_attribute;
        }
    }
}

VideoBios::DisplayCombination VideoBios::read_display_combination() const {
    switch (adapter_) {
    case AdapterKind::vga: return {0x1A, 0x08};
    case AdapterKind::vga_mono: return {0x1A, 0x07};
    case AdapterKind::ega: return {0x1A, 0x04};
    case AdapterKind::ega_mono: return {0x1A, 0x05};
    }
    // Reached only with an adapter value that no case names; it answers as the colour VGA does.
    return {0x1A, 0x08};
}

void VideoBios::set_palette_register(uint8_t reg, uint8_t value) {
    vga_.set_palette_register(reg, value);
}

void VideoBios::set_blink(bool blink) { vga_.set_blink(blink); }

void VideoBios::set_dac_block(uint16_t first, uint16_t count, const uint8_t* rgb) {
    if (!rgb) return;
    // The limit of 256 keeps the index from wrapping to entry 0 in the cast. With first 250 and
    // count 10, entries 250 to 255 are set from the first 18 bytes of rgb and the rest is ignored.
    for (uint32_t i = 0; i < count && first + i < 256; ++i)
        vga_.set_dac(static_cast<uint8_t>(first + i), rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
}

void VideoBios::get_dac_block(uint16_t first, uint16_t count, uint8_t* rgb) const {
    if (!rgb) return;
    // Entries past 255 are not read, and their places in the caller's buffer are left as they
    // were.
    for (uint32_t i = 0; i < count && first + i < 256; ++i) {
        const auto c = vga_.dac(static_cast<uint8_t>(first + i));
        std::copy(c.begin(), c.end(), rgb + i * 3);
    }
}

void VideoBios::set_cursor_position(uint8_t row, uint8_t col) { vga_.set_cursor(row, col); }

void VideoBios::get_cursor_position(uint8_t& row, uint8_t& col) const {
    row = static_cast<uint8_t>(vga_.cursor_row());
    col = static_cast<uint8_t>(vga_.cursor_col());
}

void VideoBios::set_cursor_shape(uint8_t start, uint8_t end) {
    // Cursor emulation: programs give scan lines of an 8-line cell (06h-07h is
    // the underline); the VGA's 16-line cells get the matching lines.
    const uint8_t hidden = start & 0x20;
    uint8_t first = start & 0x1F, last = end & 0x1F;
    if (first <= 7 && last <= 7) {
        // Underline shapes move down by 7, so 6-7 becomes 13-14 and keeps its thickness.
        if (first >= 6) {
            first = static_cast<uint8_t>(first + 7);
            last = static_cast<uint8_t>(last + 7);
        } else {
            // Taller shapes are stretched to double height: 4-5 becomes 8-11. An end line of 6 or
            // 7 goes to 14 or 15, so the full block 0-7 becomes 0-15.
            first = static_cast<uint8_t>(first * 2);
            last = static_cast<uint8_t>(last >= 6 ? last + 8 : last * 2 + 1);
        }
    }
    vga_.set_cursor_shape(static_cast<uint8_t>(hidden | first), last);
}

void VideoBios::scroll(int lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                       uint8_t right) {
    // Only the text modes have a character window to move.
    const VideoMode mode = vga_.mode();
    if (mode != VideoMode::text80x25 && mode != VideoMode::mono80x25) return;
    const int t = top, l = left;
    const int b = std::min<int>(bottom, text_rows - 1);
    const int r = std::min<int>(right, text_cols - 1);
    if (t > b || l > r) return;
    const int height = b - t + 1;
    const int n = (lines == 0 || std::abs(lines) >= height) ? height : std::abs(lines);
    const bool up = lines >= 0;
    uint8_t* text = vga_.text_memory();
    const auto cell = [text](int row, int col) {
        return text + static_cast<size_t>(row * text_cols + col) * 2;
    };
    const size_t width_bytes = static_cast<size_t>(r - l + 1) * 2;
    if (up) {
        for (int row = t; row + n <= b; ++row)
            std::memmove(cell(row, l), cell(row + n, l), width_bytes);
    } else {
        for (int row = b; row - n >= t; --row)
            std::memmove(cell(row, l), cell(row - n, l), width_bytes);
    }
    const int clear_first = up ? b - n + 1 : t;
    for (int row = clear_first; row < clear_first + n; ++row)
        for (int col = l; col <= r; ++col) {
            cell(row, col)[0] = ' ';
            cell(row, col)[1] = attr;
        }
    vga_.set_cursor(vga_.cursor_row(), vga_.cursor_col());  // marks the picture changed
}

void VideoBios::scroll_up(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                          uint8_t right) {
    scroll(lines, attr, top, left, bottom, right);
}

void VideoBios::scroll_down(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                            uint8_t right) {
    scroll(lines == 0 ? 0 : -int{lines}, attr, top, left, bottom, right);
}

void VideoBios::teletype(uint8_t ch) {
    int row = vga_.cursor_row(), col = vga_.cursor_col();
    const VideoMode mode = vga_.mode();
    const bool text = mode == VideoMode::text80x25 || mode == VideoMode::mono80x25;
    uint8_t* memory = vga_.text_memory();
    switch (ch) {
    case 0x07: ++bells_; return;
    case 0x08:
        if (col > 0) --col;
        break;
    case 0x0D: col = 0; break;
    case 0x0A: ++row; break;
    default:
        if (text && row < text_rows && col < text_cols)
            memory[static_cast<size_t>(row * text_cols + col) * 2] = ch;  // attribute stays
        if (++col >= text_cols) {
            col = 0;
            ++row;
        }
        break;
    }
    if (row >= text_rows) {
        // The new bottom line takes the attribute of the cell the cursor is on.
        row = text_rows - 1;
        const uint8_t attr =
            text ? memory[static_cast<size_t>(row * text_cols + std::min(col, text_cols - 1)) * 2 +
                          1]
                 : blank_attribute;
        scroll_up(1, attr, 0, 0, text_rows - 1, text_cols - 1);
    }
    vga_.set_cursor(row, col);
}

uint8_t VideoBios::current_mode() const { return mode_; }

const uint8_t* VideoBios::graphics_char_table() const {
    return char_height() == 14 ? rom_fonts().font_8x14 : rom_fonts().font_8x16;
}

int VideoBios::char_height() const { return (mode_ == 0x0F || mode_ == 0x10) ? 14 : 16; }

}  // namespace pc
