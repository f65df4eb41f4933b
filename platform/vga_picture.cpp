// The picture the VGA makes: the attribute palette and the DAC to colours, and
// the planar and text modes drawn into pixels (cursor, blink, monochrome).
#include "platform/vga.h"

#include <algorithm>
#include <array>

#include "platform/vga_internal.h"

namespace pc {

namespace {

using namespace vga_internal;

// Grey levels of a monochrome monitor: off, intensity only, video, both.
constexpr std::array<uint32_t, 4> mono_levels = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};

// Spreads the 8 bits of a plane byte over 8 bytes, leftmost pixel (bit 7) in
// the lowest byte, so four planes combine into 8 colour indexes at once.
constexpr std::array<uint64_t, 256> make_spread() {
    std::array<uint64_t, 256> table{};
    for (unsigned v = 0; v < 256; ++v) {
        uint64_t spread = 0;
        for (unsigned bit = 0; bit < 8; ++bit)
            if (v & (0x80u >> bit)) spread |= uint64_t{1} << (8 * bit);
        table[v] = spread;
    }
    return table;
}
constexpr std::array<uint64_t, 256> spread_bits = make_spread();

uint8_t six_to_eight(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

uint32_t grey_of(uint32_t rgb) {
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const uint32_t y = (r * 30 + g * 59 + b * 11 + 50) / 100;
    return (y << 16) | (y << 8) | y;
}

// A monochrome monitor's grey for a 6-bit palette value: bit 3 is the video
// signal, bit 4 the intensity signal.
uint32_t mono_monitor_grey(uint8_t palette_value) {
    const unsigned video = (palette_value >> 3) & 1u, intensity = (palette_value >> 4) & 1u;
    return mono_levels[video * 2 + intensity];
}

}  // namespace

// --- picture
// ---------------------------------------------------------------------------------------

uint32_t Vga::colour_of(uint8_t attribute_index) const {
    const uint8_t value = attr_[attribute_index & 0x0F] & 0x3F;
    const uint8_t select = attr_[attr_colour_select];
    unsigned index = (attr_[attr_mode_control] & mode_control_p54_select)
                         ? ((value & 0x0Fu) | ((select & 0x0Fu) << 4))
                         : (value | ((select & 0x0Cu) << 4));
    index &= pel_mask_;
    const uint32_t rgb = (uint32_t{six_to_eight(dac_[index * 3])} << 16) |
                         (uint32_t{six_to_eight(dac_[index * 3 + 1])} << 8) |
                         six_to_eight(dac_[index * 3 + 2]);
    return mono_display_ ? grey_of(rgb) : rgb;
}

void Vga::render_planar(std::vector<uint32_t>& pixels, int width, int first_row,
                        int last_row) const {
    // The colour of each of the 16 pixel values, through the colour plane
    // enable mask, the attribute palette and the DAC.
    std::array<uint32_t, 16> colours{};
    for (uint8_t v = 0; v < 16; ++v) {
        const uint8_t index = static_cast<uint8_t>(v & attr_[attr_plane_enable] & 0x0F);
        if (mode_ == VideoMode::ega640x350mono) colours[v] = mono_monitor_grey(attr_[index]);
        else if (mode_ == VideoMode::vga640x480mono) colours[v] = grey_of(colour_of(index));
        else colours[v] = colour_of(index);
    }
    const int bytes_per_row = width / 8;
    const uint8_t* p0 = planes_[0].data();
    const uint8_t* p1 = planes_[1].data();
    const uint8_t* p2 = planes_[2].data();
    const uint8_t* p3 = planes_[3].data();
    uint32_t* out = pixels.data() + static_cast<size_t>(first_row) * static_cast<size_t>(width);
    for (int y = first_row; y <= last_row; ++y) {
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(bytes_per_row);
        for (int xb = 0; xb < bytes_per_row; ++xb) {
            const size_t at = row + static_cast<size_t>(xb);
            const uint64_t v = spread_bits[p0[at]] | (spread_bits[p1[at]] << 1) |
                               (spread_bits[p2[at]] << 2) | (spread_bits[p3[at]] << 3);
            for (unsigned bit = 0; bit < 8; ++bit) *out++ = colours[(v >> (8 * bit)) & 0x0F];
        }
    }
}

void Vga::render_text(std::vector<uint32_t>& pixels, const uint8_t* font, int first_row,
                      int last_row) const {
    const int width = text_cols * cell_width;
    const bool mono = mode_ == VideoMode::mono80x25;
    const bool blink_on = blink();
    const bool nine_dot_graphics = (attr_[attr_mode_control] & mode_control_line_graphics) != 0;
    // Whole cell rows: those that hold any of the pixel rows asked for.
    for (int r = first_row / cell_height; r <= last_row / cell_height && r < text_rows; ++r) {
        for (int c = 0; c < text_cols; ++c) {
            const size_t cell = static_cast<size_t>(r * text_cols + c) * 2;
            const uint8_t ch = text_[cell];
            const uint8_t at = text_[cell + 1];
            uint32_t fg, bg;
            bool underline = false;
            bool hidden = blink_on && (at & 0x80) && !blink_phase_;
            if (mono) {
                // Monochrome attributes: 70h reverse, 00h/08h nothing shown,
                // x1h underlined, bit 3 intensified, bit 7 blink or bright back.
                const bool back_bright = !blink_on && (at & 0x80);
                if ((at & 0x77) == 0x70) {
                    fg = mono_levels[0];
                    bg = mono_levels[back_bright ? 3 : 2];
                } else if ((at & 0x77) == 0x00) {
                    fg = bg = mono_levels[0];
                } else {
                    fg = mono_levels[(at & 0x08) ? 3 : 2];
                    bg = mono_levels[back_bright ? 2 : 0];
                    underline = (at & 0x07) == 0x01;
                }
            } else {
                fg = colour_of(at & 0x0F);
                bg = colour_of(static_cast<uint8_t>((at >> 4) & (blink_on ? 0x07 : 0x0F)));
            }
            if (hidden) {
                fg = bg;
                underline = false;
            }
            const bool cursor_here =
                blink_phase_ && cursor_visible() && r == cursor_row_ && c == cursor_col_;
            const bool repeat_ninth = nine_dot_graphics && ch >= 0xC0 && ch <= 0xDF;
            for (int y = 0; y < cell_height; ++y) {
                uint8_t bits = font ? font[ch * cell_height + y] : 0;
                if (underline && y == cell_height - 2) bits = 0xFF;
                bool ninth = repeat_ninth && (bits & 1);
                if (cursor_here && y >= (cursor_start_ & 0x1F) && y <= (cursor_end_ & 0x1F)) {
                    bits = 0xFF;
                    ninth = true;
                }
                uint32_t* out = pixels.data() + static_cast<size_t>(r * cell_height + y) * width +
                                static_cast<size_t>(c * cell_width);
                for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
                out[8] = ninth ? fg : bg;
            }
        }
    }
}

void Vga::render(std::vector<uint32_t>& pixels, int& width, int& height,
                 const uint8_t* rom_font_8x16) const {
    const ModeGeometry geometry = mode_geometry(mode_);
    width = geometry.width_px;
    height = geometry.height_px;
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (geometry.planar) render_planar(pixels, width, 0, height - 1);
    else render_text(pixels, rom_font_8x16, 0, height - 1);
}

void Vga::render_rows(std::vector<uint32_t>& pixels, int& width, int& height,
                      const uint8_t* rom_font_8x16, int first_row, int last_row) const {
    const ModeGeometry geometry = mode_geometry(mode_);
    if (pixels.size() !=
            static_cast<size_t>(geometry.width_px) * static_cast<size_t>(geometry.height_px) ||
        width != geometry.width_px || height != geometry.height_px) {
        render(pixels, width, height, rom_font_8x16);
        return;
    }
    first_row = std::max(first_row, 0);
    last_row = std::min(last_row, height - 1);
    if (first_row > last_row) return;
    if (geometry.planar) render_planar(pixels, width, first_row, last_row);
    else render_text(pixels, rom_font_8x16, first_row, last_row);
}

}  // namespace pc
