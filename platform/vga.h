// The VGA adapter: four 64 KB planes, sequencer map mask, graphics controller,
// latches, attribute palette, DAC, and the text-mode character memory.
// Registers are reached the way a program reaches them through ports 3C4h/3C5h,
// 3CEh/3CFh, 3C0h and 3C7h-3C9h; the typed accessors below are the same state.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

// The display modes the emulated card can show.
enum class VideoMode : uint8_t {
    text80x25 = 0x03,  // 80x25 colour text, 9x16 cells (720x400)
    mono80x25 = 0x07,  // 80x25 monochrome text (B000h)
    ega640x350mono = 0x0F,
    ega640x350 = 0x10,
    vga640x480mono = 0x11,
    vga640x480 = 0x12,
    svga800x600 = 0x6A,  // reached only through the Super VGA call
};

struct ModeGeometry {
    int width_px;
    int height_px;
    int bytes_per_row;  // planar modes: bytes of one plane row
    bool planar;        // false for the text modes
    bool mono;
};
ModeGeometry mode_geometry(VideoMode mode);

// Graphics controller Data Rotate register (index 3): the ALU function.
enum class AluFunction : uint8_t { replace = 0, and_ = 1, or_ = 2, xor_ = 3 };

class Vga {
public:
    static constexpr uint32_t plane_size = 65536;
    static constexpr uint32_t text_memory_size = 32768;  // B800h:0000 - 7FFFh

    Vga();

    // --- ports ------------------------------------------------------------
    void out(uint16_t port, uint8_t value);
    uint8_t in(uint16_t port);

    // --- typed register access (same state as the ports) -------------------
    void set_map_mask(uint8_t mask);  // sequencer index 2, low 4 bits
    uint8_t map_mask() const;
    void set_graphics_register(uint8_t index, uint8_t value);  // 3CEh index 0-8
    uint8_t graphics_register(uint8_t index) const;

    // --- frame buffer at A000h ----------------------------------------------
    // A read loads all four latches and returns the byte of the read-map plane.
    uint8_t read(uint32_t offset);
    // A write goes through the write mode, rotate, ALU, bit mask and map mask.
    void write(uint32_t offset, uint8_t value);
    // String store (REP STOSB): the same as count writes of one value.
    void fill(uint32_t offset, uint32_t count, uint8_t value);
    // A rectangle of rows x width bytes of one value, its rows stride bytes
    // apart: the same as one string store of width bytes on each row.
    void fill_block(uint32_t offset, uint32_t stride, uint32_t width, int rows, uint8_t value);
    // A block of rows x width bytes from data (row after row), its rows
    // stride bytes apart in the planes: the same as one write of each byte,
    // row by row. With the registers as a plain copy leaves them (write mode
    // 0, no rotation, the replace function, every bit, no set/reset on a
    // written plane) the bytes are stored directly.
    void write_block(uint32_t offset, uint32_t stride, const uint8_t* data, int width, int rows);
    // Direct plane access for rendering and tests (no latches, no masks).
    // Writing through the mutable pointer is not tracked byte by byte: taking it
    // marks the whole picture changed.
    const uint8_t* plane(int index) const {
        return planes_[static_cast<std::size_t>(index & 3)].data();
    }
    uint8_t* plane(int index) {
        dirty_all_ = true;
        return planes_[static_cast<std::size_t>(index & 3)].data();
    }

    // --- text memory (B800h, or B000h in mode 7) ----------------------------
    uint8_t* text_memory() {
        dirty_all_ = true;
        return text_.data();
    }
    const uint8_t* text_memory() const { return text_.data(); }

    // --- attribute controller and DAC ----------------------------------------
    void set_palette_register(uint8_t index, uint8_t value);  // 6-bit EGA value, low 6 bits kept
    uint8_t palette_register(uint8_t index) const;
    void set_overscan(uint8_t value);
    void set_blink(bool blink);  // attribute mode control bit 3: blink or intensity
    bool blink() const;
    void set_dac(uint8_t index, uint8_t r, uint8_t g, uint8_t b);  // 6-bit values
    std::array<uint8_t, 3> dac(uint8_t index) const;

    // --- mode state (set by the video BIOS) ------------------------------------
    void set_mode_state(VideoMode mode);  // resets registers as a BIOS mode set does
    VideoMode mode() const;
    void set_cursor(int row, int col);  // text-mode hardware cursor
    int cursor_row() const;
    int cursor_col() const;
    void set_cursor_shape(uint8_t start, uint8_t end);  // start bit 5 set: hidden
    bool cursor_visible() const;
    uint8_t cursor_start() const { return cursor_start_; }
    uint8_t cursor_end() const { return cursor_end_; }

    // A monochrome monitor on a colour card: render shows every colour as its grey
    // level (the summing a VGA BIOS does for a mono display).
    void set_mono_display(bool mono);
    bool mono_display() const { return mono_display_; }
    // Blinking text (attribute bit 7 with blink selected) and the text cursor are
    // shown in the on phase and hidden in the off phase; front-ends flip the
    // phase about twice a second. Snapshots use the on phase.
    void set_blink_phase(bool on);
    bool blink_phase() const { return blink_phase_; }

    // The picture as a monitor shows it: 0x00RRGGBB pixels, width x height of the
    // mode (text modes: 720x400, drawn with the 8x16 ROM font given, 9 dots a cell).
    // Planar modes go through the palette registers and the DAC; the monochrome
    // modes show their intensity levels in grey.
    void render(std::vector<uint32_t>& pixels, int& width, int& height,
                const uint8_t* rom_font_8x16) const;
    // The same for pixel rows first..last only, into a picture render made
    // before at the present mode's size; any other picture is made whole.
    void render_rows(std::vector<uint32_t>& pixels, int& width, int& height,
                     const uint8_t* rom_font_8x16, int first_row, int last_row) const;

    // The pixel rows that may have changed since the last take: plane writes
    // and fills widen a band of rows; palette, DAC, mode and (in text modes)
    // text memory, cursor and blink changes make it the whole picture. False,
    // with first and last untouched, when nothing visible changed. Clears the
    // record.
    bool take_dirty_rows(int& first_row, int& last_row);

    // A counter raised by every change of visible state, so front-ends can skip
    // unchanged frames.
    uint64_t generation() const { return generation_; }

private:
    // One write-path result byte per plane for the value written; depends only
    // on the value, the registers and the latches, never on the memory written.
    std::array<uint8_t, 4> write_result(uint8_t value) const;
    // True when a write stores its value unchanged in every plane of the map
    // mask.
    bool plain_copy() const;
    void render_planar(std::vector<uint32_t>& pixels, int width, int first_row, int last_row) const;
    void render_text(std::vector<uint32_t>& pixels, const uint8_t* font, int first_row,
                     int last_row) const;
    void cursor_changed();
    // Visible state other than plane bytes changed.
    void changed_all() {
        dirty_all_ = true;
        ++generation_;
    }
    // Plane bytes first..last changed; bytes past the shown picture are not
    // recorded (the mouse driver keeps its saved background there).
    void changed_bytes(uint32_t first, uint32_t last) {
        if (first < visible_bytes_) {
            dirty_first_ = std::min(dirty_first_, first);
            dirty_last_ = std::max(dirty_last_, std::min(last, visible_bytes_ - 1));
        }
        ++generation_;
    }
    uint32_t colour_of(uint8_t attribute_index) const;
    void load_mode_registers(VideoMode mode);

    std::array<std::vector<uint8_t>, 4> planes_;
    std::array<uint8_t, text_memory_size> text_{};
    std::array<uint8_t, 4> latch_{};
    uint8_t seq_index_ = 0;
    std::array<uint8_t, 8> seq_{};
    uint8_t gc_index_ = 0;
    std::array<uint8_t, 9> gc_{};
    bool attr_flipflop_ = false;
    uint8_t attr_index_ = 0;
    std::array<uint8_t, 21> attr_{};
    std::array<uint8_t, 768> dac_{};
    uint8_t dac_read_index_ = 0, dac_write_index_ = 0, dac_component_ = 0;
    bool dac_reading_ = false;
    uint8_t pel_mask_ = 0xFF;
    uint8_t crtc_index_ = 0;
    uint8_t status_toggle_ = 0;
    bool mono_display_ = false;
    bool blink_phase_ = true;
    VideoMode mode_ = VideoMode::text80x25;
    int cursor_row_ = 0, cursor_col_ = 0;
    uint8_t cursor_start_ = 13, cursor_end_ = 14;
    uint64_t generation_ = 0;
    // The change record take_dirty_rows hands out.
    bool dirty_all_ = true;
    uint32_t dirty_first_ = ~uint32_t{0};
    uint32_t dirty_last_ = 0;
    uint32_t visible_bytes_ = 0;  // plane bytes the present planar mode shows
};

}  // namespace pc
