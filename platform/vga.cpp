// The VGA adapter: planes, latches and the write path of the graphics
// controller, the attribute controller and DAC, and the mode state (the picture
// they make is drawn in vga_picture.cpp).
#include "platform/vga.h"

#include "platform/vga_internal.h"
#include "platform/vga_registers.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

// --- register numbers and bits ---------------------------------------------

using namespace vga_reg;
using namespace vga_internal;

constexpr uint8_t gc_count = 9;  // registers 0-8

constexpr uint8_t gc_mode_read_compare = 0x08;

// The attribute palette a BIOS mode set loads in the 16-colour modes and mode 3.
constexpr std::array<uint8_t, 16> colour_palette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// Bits leaving on the right come back on the left: 81h rotated by 1 is C0h.
uint8_t rotate_right(uint8_t value, unsigned count) {
    count &= 7;
    if (count == 0) return value;
    return static_cast<uint8_t>((value >> count) | (value << (8 - count)));
}

// Combines the byte meant for one plane with that plane's latch, not with what memory holds at the
// target offset. The bit mask is applied afterwards by write_result().
uint8_t alu(AluFunction function, uint8_t data, uint8_t latch) {
    switch (function) {
    case AluFunction::replace: return data;
    case AluFunction::and_: return static_cast<uint8_t>(data & latch);
    case AluFunction::or_: return static_cast<uint8_t>(data | latch);
    case AluFunction::xor_: return static_cast<uint8_t>(data ^ latch);
    }
    return data;
}

// Rows of W bytes from consecutive data into the plane, stride bytes apart.
template <uint32_t W>
void store_rows(uint8_t* out, uint32_t stride, const uint8_t* data, int rows) {
    for (int r = 0; r < rows; ++r, out += stride, data += W) std::memcpy(out, data, W);
}

bool is_text(VideoMode mode) {
    return mode == VideoMode::text80x25 || mode == VideoMode::mono80x25;
}

}  // namespace

// The bytes per row are those of one plane in the graphics modes, 8 pixels to a byte (640 / 8 =
// 80), and character and attribute pairs in the text modes (80 x 2 = 160). A value outside the
// enumeration gets the colour text geometry.
ModeGeometry mode_geometry(VideoMode mode) {
    switch (mode) {
    case VideoMode::text80x25: return {720, 400, 160, false, false};
    case VideoMode::mono80x25: return {720, 400, 160, false, true};
    case VideoMode::ega640x350mono: return {640, 350, 80, true, true};
    case VideoMode::ega640x350: return {640, 350, 80, true, false};
    case VideoMode::vga640x480mono: return {640, 480, 80, true, true};
    case VideoMode::vga640x480: return {640, 480, 80, true, false};
    case VideoMode::svga800x600: return {800, 600, 100, true, false};
    }
    return {720, 400, 160, false, false};
}

// The planes are sized and zeroed only here. set_mode_state() loads registers and leaves memory as
// it is, so a caller that wants an empty screen has to clear it.
Vga::Vga() {
    for (auto& plane : planes_) plane.assign(plane_size, 0);
    set_mode_state(VideoMode::text80x25);
}

// --- ports --------------------------------------------------------------------

void Vga::out(uint16_t port, uint8_t value) {
    switch (port) {
    case seq_index_port: seq_index_ = value; break;
    // The index register keeps the full byte written, but only its low three bits choose a
    // register.
    case seq_data_port: seq_[seq_index_ & 7u] = value; break;
    case gc_index_port: gc_index_ = value; break;
    case gc_data_port: set_graphics_register(gc_index_, value); break;
    // Index and data share this port, and the flip-flop tells which comes next. A program reads
    // input status 1 first to be sure that its next write is taken as the index.
    case 0x3C0:
        if (!attr_flipflop_) {
            attr_index_ = static_cast<uint8_t>(value & 0x3F);
        } else {
            // Bit 5 of the index is kept for reading back but does not take part in choosing the
            // register. Indexes from attr_count on are ignored.
            const uint8_t index = attr_index_ & 0x1F;
            if (index < 16) set_palette_register(index, value);
            else if (index < attr_count) attr_[index] = value;
            changed_all();
        }
        attr_flipflop_ = !attr_flipflop_;
        break;
    case 0x3C6:
        pel_mask_ = value;
        changed_all();
        break;
    case 0x3C7:
        dac_read_index_ = value;
        dac_component_ = 0;
        dac_reading_ = true;
        break;
    case 0x3C8:
        dac_write_index_ = value;
        dac_component_ = 0;
        dac_reading_ = false;
        break;
    case 0x3C9:
        // Three writes fill one entry, red, green, blue, and the index then moves on by itself,
        // wrapping from 255 to 0. Reads and writes share the component counter, so a program must
        // set an index before it changes direction.
        dac_[dac_write_index_ * 3u + dac_component_] = static_cast<uint8_t>(value & 0x3F);
        if (++dac_component_ == 3) {
            dac_component_ = 0;
            ++dac_write_index_;
        }
        changed_all();
        break;
    case 0x3B4:
    case 0x3D4: crtc_index_ = value; break;
    case 0x3B5:
    case 0x3D5:
        switch (crtc_index_) {
        case crtc_cursor_start: set_cursor_shape(value, cursor_end_); break;
        case crtc_cursor_end: set_cursor_shape(cursor_start_, value); break;
        case crtc_cursor_high:
        case crtc_cursor_low: {
            // The controller holds the cursor as one 16-bit cell number, while this class keeps
            // row and column, so each half is merged into the current number. With 80 columns, 03h
            // to the high register and then E8h to the low one give 3E8h = 1000, which is row 12,
            // column 40.
            int place = cursor_row_ * text_cols + cursor_col_;
            if (crtc_index_ == crtc_cursor_high) place = (place & 0xFF) | (value << 8);
            else place = (place & 0xFF00) | value;
            set_cursor(place / text_cols, place % text_cols);
            break;
        }
        default: break;
        }
        break;
    default: break;
    }
}

// Not const, because some reads change state: the DAC data port advances its index, and the status
// port resets the flip-flop.
uint8_t Vga::in(uint16_t port) {
    switch (port) {
    case seq_index_port: return seq_index_;
    case seq_data_port: return seq_[seq_index_ & 7u];
    case gc_index_port: return gc_index_;
    case gc_data_port: return graphics_register(gc_index_);
    case 0x3C0: return attr_index_;
    case 0x3C1: {
        const uint8_t index = attr_index_ & 0x1F;
        return index < attr_count ? attr_[index] : 0;
    }
    case 0x3C6: return pel_mask_;
    case 0x3C7: return dac_reading_ ? 0x03 : 0x00;
    case 0x3C8: return dac_write_index_;
    case 0x3C9: {
        const uint8_t v = dac_[dac_read_index_ * 3u + dac_component_];
        if (++dac_component_ == 3) {
            dac_component_ = 0;
            ++dac_read_index_;
        }
        return v;
    }
    // The values differ in bit 0, by which a VGA tells whether its CRTC answers at 3B4h or 3D4h.
    // Programs use it to find the port; this class accepts both addresses in every mode.
    case 0x3CC: return mode_ == VideoMode::mono80x25 ? 0x66 : 0x67;  // misc output
    case 0x3BA:
    case 0x3DA:
        // Input status 1: reading it resets the attribute flip-flop. The retrace
        // (bit 3) and display-disabled (bit 0) bits alternate so that programs
        // waiting for a retrace edge go on.
        attr_flipflop_ = false;
        status_toggle_ ^= 0x09;
        return status_toggle_;
    case 0x3B5:
    case 0x3D5:
        switch (crtc_index_) {
        case crtc_cursor_start: return cursor_start_;
        case crtc_cursor_end: return cursor_end_;
        case crtc_cursor_high:
            return static_cast<uint8_t>((cursor_row_ * text_cols + cursor_col_) >> 8);
        case crtc_cursor_low:
            return static_cast<uint8_t>((cursor_row_ * text_cols + cursor_col_) & 0xFF);
        default: return 0;
        }
    default: return 0xFF;
    }
}

// --- typed register access ---------------------------------------------------------

void Vga::set_map_mask(uint8_t mask) { seq_[seq_map_mask] = static_cast<uint8_t>(mask & 0x0F); }

uint8_t Vga::map_mask() const { return seq_[seq_map_mask] & 0x0F; }

// Values are stored as given; the read and write paths mask out the fields they use. Indexes above
// 8 are ignored here and read back as FFh.
void Vga::set_graphics_register(uint8_t index, uint8_t value) {
    if (index < gc_count) gc_[index] = value;
}

uint8_t Vga::graphics_register(uint8_t index) const { return index < gc_count ? gc_[index] : 0xFF; }

// --- frame buffer ----------------------------------------------------------------------

uint8_t Vga::read(uint32_t offset) {
    // The mask wraps addresses within the plane, which relies on plane_size being a power of two.
    offset &= plane_size - 1;
    // All four latches load on every read, whichever plane is returned. Latch copies and masked
    // writes depend on this, so a read whose value goes unused still matters.
    for (size_t p = 0; p < 4; ++p) latch_[p] = planes_[p][offset];
    if (gc_[gc_mode] & gc_mode_read_compare) {
        // Read mode 1: a set bit where every plane that takes part matches the
        // colour compare register.
        uint8_t match = 0xFF;
        for (unsigned p = 0; p < 4; ++p) {
            if (!(gc_[gc_colour_dont_care] & (1u << p))) continue;
            const uint8_t want = (gc_[gc_colour_compare] & (1u << p)) ? 0xFF : 0x00;
            // The exclusive or marks the pixels where this plane differs from the wanted bit, and
            // those are dropped from the match. With a latch of F0h and a wanted bit of 1, F0h
            // remains. If no plane takes part, the result stays FFh.
            match = static_cast<uint8_t>(match & ~(latch_[p] ^ want));
        }
        return match;
    }
    return latch_[gc_[gc_read_map_select] & 3u];
}

// Works out the byte for each plane from the registers and latches alone, without storing anything
// or looking at the map mask. That lets fill() and fill_block() call it once for a whole area;
// write() and they apply the map mask themselves.
std::array<uint8_t, 4> Vga::write_result(uint8_t value) const {
    const unsigned write_mode = gc_[gc_mode] & 3u;
    const auto function = static_cast<AluFunction>((gc_[gc_data_rotate] >> 3) & 3u);
    const unsigned rotate = gc_[gc_data_rotate] & 7u;
    const uint8_t set_reset = gc_[gc_set_reset];
    const uint8_t enable_set_reset = gc_[gc_enable_set_reset];
    uint8_t bit_mask = gc_[gc_bit_mask];
    std::array<uint8_t, 4> result{};

    // Write mode 1 leaves before the rotation, the logical function and the bit mask, none of
    // which apply to it.
    if (write_mode == 1) return latch_;  // latch copy
    const uint8_t rotated = rotate_right(value, rotate);
    // In mode 3 the processor's byte narrows the bit mask, and the colour comes from set/reset. A
    // byte of 18h with a full mask colours the two middle pixels and keeps the other six from the
    // latches.
    if (write_mode == 3) bit_mask = static_cast<uint8_t>(bit_mask & rotated);
    for (unsigned p = 0; p < 4; ++p) {
        const uint8_t plane_bit = static_cast<uint8_t>(1u << p);
        uint8_t data;
        switch (write_mode) {
        case 0:
            data =
                (enable_set_reset & plane_bit) ? ((set_reset & plane_bit) ? 0xFF : 0x00) : rotated;
            break;
        // In mode 2 the low four bits are a colour, each spread over a whole plane byte. Value 05h
        // gives FFh in planes 0 and 2 and 00h in planes 1 and 3; with bit mask 80h only the
        // leftmost pixel takes that colour.
        case 2: data = (value & plane_bit) ? 0xFF : 0x00; break;
        default: data = (set_reset & plane_bit) ? 0xFF : 0x00; break;  // mode 3
        }
        const uint8_t out = alu(function, data, latch_[p]);
        // Bits outside the mask come from the latches, so they keep the old picture only if the
        // program read the same address just before.
        result[p] = static_cast<uint8_t>((out & bit_mask) | (latch_[p] & ~bit_mask));
    }
    return result;
}

// Does not reload the latches, so a run of writes after one read uses the same latched bytes.
void Vga::write(uint32_t offset, uint8_t value) {
    offset &= plane_size - 1;
    const auto result = write_result(value);
    const uint8_t mask = map_mask();
    for (unsigned p = 0; p < 4; ++p)
        if (mask & (1u << p)) planes_[p][offset] = result[p];
    changed_bytes(offset, offset);
}

// True when write_result() would return the data byte unchanged in each plane the map mask
// selects, whatever the latches hold. Set/reset enabled on a plane that is masked off does no
// harm, hence the test against the mask. A change to write_result() has to be matched here, or the
// fast path of write_block() will draw something else.
bool Vga::plain_copy() const {
    const uint8_t mask = map_mask();
    return (gc_[gc_mode] & 3u) == 0 && gc_[gc_data_rotate] == 0 && gc_[gc_bit_mask] == 0xFF &&
           (gc_[gc_enable_set_reset] & mask & 0x0Fu) == 0;
}

// The data is packed, width bytes a row with no gaps, while stride is the distance between rows in
// the plane. An 8x16 glyph on an 80-byte row is width 1, rows 16, stride 80.
void Vga::write_block(uint32_t offset, uint32_t stride, const uint8_t* data, int width, int rows) {
    if (width <= 0 || rows <= 0) return;
    const auto w = static_cast<uint32_t>(width);
    offset &= plane_size - 1;
    // Computed in 64 bits so that a large stride or row count cannot wrap round and pass the range
    // test. For width 2, 16 rows and stride 80 at offset 0 the last byte is 15 x 80 + 1 = 1201.
    const uint64_t last = offset + static_cast<uint64_t>(rows - 1) * stride + w - 1;
    if (!plain_copy() || last >= plane_size) {
        // Through the write path, or past the end of the segment: byte by byte.
        for (int r = 0; r < rows; ++r)
            for (uint32_t b = 0; b < w; ++b)
                write(offset + static_cast<uint32_t>(r) * stride + b,
                      data[static_cast<uint32_t>(r) * w + b]);
        return;
    }
    const uint8_t mask = map_mask();
    for (unsigned p = 0; p < 4; ++p) {
        if (!(mask & (1u << p))) continue;
        uint8_t* out = planes_[p].data() + offset;
        // Glyph rows are one or two bytes wide: those widths get loops of their own.
        if (w == 1) store_rows<1>(out, stride, data, rows);
        else if (w == 2) store_rows<2>(out, stride, data, rows);
        else
            for (const uint8_t* in = data; in < data + w * static_cast<uint32_t>(rows);
                 in += w, out += stride)
                std::memcpy(out, in, w);
    }
    // Reports one span from the first byte to the last, including the bytes between the rows that
    // were not written.
    changed_bytes(offset, static_cast<uint32_t>(last));
}

// The value goes through the current write mode, so this also serves masked and set/reset fills.
// Rows that leave the segment are passed to fill(), which wraps them.
void Vga::fill_block(uint32_t offset, uint32_t stride, uint32_t width, int rows, uint8_t value) {
    if (width == 0 || rows <= 0) return;
    offset &= plane_size - 1;
    const uint64_t last = offset + static_cast<uint64_t>(rows - 1) * stride + width - 1;
    if (last >= plane_size || width > stride) {
        // Past the end of the segment, or rows that overlap: row by row.
        for (int r = 0; r < rows; ++r)
            fill(offset + static_cast<uint32_t>(r) * stride, width, value);
        return;
    }
    const auto result = write_result(value);
    const uint8_t mask = map_mask();
    for (unsigned p = 0; p < 4; ++p) {
        if (!(mask & (1u << p))) continue;
        uint8_t* out = planes_[p].data() + offset;
        for (int r = 0; r < rows; ++r, out += stride) std::memset(out, result[p], width);
    }
    changed_bytes(offset, static_cast<uint32_t>(last));
}

void Vga::fill(uint32_t offset, uint32_t count, uint8_t value) {
    if (count == 0) return;
    // Writes never read the memory they land on, so every byte of a string store
    // of one value gets the same result in each plane.
    const auto result = write_result(value);
    const uint8_t mask = map_mask();
    offset &= plane_size - 1;
    count = std::min(count, plane_size);
    // The part up to the end of the plane comes first, and the rest continues at 0. Ten bytes
    // before the end, a count of 30 stores 10 bytes there and 20 at the start.
    const uint32_t first = std::min(count, plane_size - offset);
    for (unsigned p = 0; p < 4; ++p) {
        if (!(mask & (1u << p))) continue;
        uint8_t* plane = planes_[p].data();
        std::memset(plane + offset, result[p], first);
        if (count > first) std::memset(plane, result[p], count - first);  // segment wrap
    }
    // A wrapped fill touches both ends of the plane, which a single span can only cover as the
    // whole plane.
    if (count > first) changed_bytes(0, plane_size - 1);
    else changed_bytes(offset, offset + count - 1);
}

// --- attribute controller and DAC ---------------------------------------------------------

void Vga::set_palette_register(uint8_t index, uint8_t value) {
    if (index < 16) attr_[index] = static_cast<uint8_t>(value & 0x3F);
    else if (index < attr_count) attr_[index] = value;
    changed_all();
}

uint8_t Vga::palette_register(uint8_t index) const { return index < attr_count ? attr_[index] : 0; }

void Vga::set_overscan(uint8_t value) {
    attr_[attr_overscan] = value;
    changed_all();
}

void Vga::set_blink(bool blink) {
    if (blink) attr_[attr_mode_control] |= mode_control_blink;
    else
        attr_[attr_mode_control] =
            static_cast<uint8_t>(attr_[attr_mode_control] & ~mode_control_blink);
    changed_all();
}

bool Vga::blink() const { return (attr_[attr_mode_control] & mode_control_blink) != 0; }

// Components are six bits wide, 0 to 63; larger values lose their upper bits instead of being
// limited, so 64 becomes 0.
void Vga::set_dac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    dac_[index * 3u] = static_cast<uint8_t>(r & 0x3F);
    dac_[index * 3u + 1] = static_cast<uint8_t>(g & 0x3F);
    dac_[index * 3u + 2] = static_cast<uint8_t>(b & 0x3F);
    changed_all();
}

std::array<uint8_t, 3> Vga::dac(uint8_t index) const {
    return {dac_[index * 3u], dac_[index * 3u + 1], dac_[index * 3u + 2]};
}

// A mode set does not touch this flag; it stays until the next call.
void Vga::set_mono_display(bool mono) {
    mono_display_ = mono;
    changed_all();
}

void Vga::set_blink_phase(bool on) {
    // The phase shows in text modes only.
    if (blink_phase_ != on) {
        if (is_text(mode_)) changed_all();
        else ++generation_;
    }
    blink_phase_ = on;
}

// --- mode state ------------------------------------------------------------------------------

void Vga::load_mode_registers(VideoMode mode) {
    const bool text = is_text(mode);
    seq_ = {};
    seq_[0] = 0x03;
    seq_[seq_clocking_mode] = text ? 0x00 : 0x01;  // 9-dot cells in text modes
    seq_[seq_map_mask] = text ? 0x03 : 0x0F;
    seq_[seq_memory_mode] = text ? 0x02 : 0x06;
    gc_ = {};
    gc_[gc_mode] = text ? 0x10 : 0x00;
    gc_[gc_misc] = text ? (mode == VideoMode::mono80x25 ? 0x0A : 0x0E) : 0x05;
    gc_[gc_colour_dont_care] = text ? 0x00 : 0x0F;
    gc_[gc_bit_mask] = 0xFF;
    latch_ = {};

    attr_ = {};
    attr_[attr_plane_enable] = 0x0F;
    switch (mode) {
    case VideoMode::text80x25:
        std::copy(colour_palette.begin(), colour_palette.end(), attr_.begin());
        attr_[attr_mode_control] = mode_control_line_graphics | mode_control_blink;
        attr_[attr_pel_panning] = 0x08;
        break;
    case VideoMode::mono80x25:
        // Normal video 08h, intensified 18h, as a monochrome monitor takes them.
        for (size_t i = 1; i < 16; ++i) attr_[i] = i < 8 ? 0x08 : 0x18;
        attr_[8] = 0x10;
        attr_[attr_mode_control] =
            mode_control_mono | mode_control_line_graphics | mode_control_blink;
        attr_[attr_pel_panning] = 0x08;
        break;
    case VideoMode::ega640x350mono:
        // Plane 0 carries the video signal and plane 2 the intensity.
        for (uint8_t i = 0; i < 16; ++i)
            attr_[i] = static_cast<uint8_t>(((i & 1) ? 0x08 : 0) | ((i & 4) ? 0x10 : 0));
        attr_[attr_plane_enable] = 0x05;
        attr_[attr_mode_control] = mode_control_graphics | mode_control_mono;
        break;
    case VideoMode::vga640x480mono:
        for (size_t i = 1; i < 16; ++i) attr_[i] = 0x3F;
        attr_[attr_plane_enable] = 0x01;
        attr_[attr_mode_control] = mode_control_graphics;
        break;
    case VideoMode::ega640x350:
    case VideoMode::vga640x480:
    case VideoMode::svga800x600:
        std::copy(colour_palette.begin(), colour_palette.end(), attr_.begin());
        attr_[attr_mode_control] = mode_control_graphics;
        break;
    }
    attr_flipflop_ = false;
    attr_index_ = 0x20;

    // The DAC: the 64 colours of the 6-bit palette values (bits 0-2 blue, green,
    // red at two thirds, bits 3-5 the same at one third), repeated for the four
    // colour-select banks.
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned v = i & 0x3F;
        // The two bits of a primary add up to 00h, 15h, 2Ah or 3Fh. Palette value 14h has bits 2
        // and 4 set, so red is 2Ah, green 15h and blue 0: the brown that stands at position 6 of
        // colour_palette.
        const auto level = [v](unsigned primary, unsigned secondary) {
            return static_cast<uint8_t>(((v >> primary) & 1u) * 0x2A +
                                        ((v >> secondary) & 1u) * 0x15);
        };
        dac_[i * 3] = level(2, 5);
        dac_[i * 3 + 1] = level(1, 4);
        dac_[i * 3 + 2] = level(0, 3);
    }
    dac_read_index_ = dac_write_index_ = dac_component_ = 0;
    dac_reading_ = false;
    pel_mask_ = 0xFF;
}

void Vga::set_mode_state(VideoMode mode) {
    mode_ = mode;
    load_mode_registers(mode);
    cursor_row_ = cursor_col_ = 0;
    cursor_start_ = 13;
    cursor_end_ = 14;
    const ModeGeometry geometry = mode_geometry(mode);
    // Counted per plane, for example 80 x 480 = 38400 bytes. Text modes get 0, as their picture is
    // not read as planar pixels.
    visible_bytes_ =
        geometry.planar ? static_cast<uint32_t>(geometry.height_px * geometry.bytes_per_row) : 0;
    changed_all();
}

VideoMode Vga::mode() const { return mode_; }

// The limits keep the values in a byte and are wider than the screen, so a program can park the
// cursor outside the visible rows.
void Vga::set_cursor(int row, int col) {
    cursor_row_ = std::clamp(row, 0, 255);
    cursor_col_ = std::clamp(col, 0, 255);
    cursor_changed();
}

int Vga::cursor_row() const { return cursor_row_; }

int Vga::cursor_col() const { return cursor_col_; }

void Vga::set_cursor_shape(uint8_t start, uint8_t end) {
    cursor_start_ = start;
    cursor_end_ = end;
    cursor_changed();
}

void Vga::cursor_changed() {
    // The hardware cursor shows in text modes only.
    if (is_text(mode_)) changed_all();
    else ++generation_;
}

// Reports the picture rows changed since the last call and clears the record, so there can be only
// one consumer. Bytes 8000 to 8159 at 80 a row give rows 100 and 101. When it returns false the
// two arguments are left as they were.
bool Vga::take_dirty_rows(int& first_row, int& last_row) {
    const ModeGeometry geometry = mode_geometry(mode_);
    bool any = true;
    if (dirty_all_) {
        first_row = 0;
        last_row = geometry.height_px - 1;
    } else if (dirty_first_ <= dirty_last_ && geometry.planar) {
        const auto per_row = static_cast<uint32_t>(geometry.bytes_per_row);
        first_row = static_cast<int>(dirty_first_ / per_row);
        last_row = static_cast<int>(dirty_last_ / per_row);
    } else {
        any = false;
    }
    dirty_all_ = false;
    // A first byte above the last one stands for an empty span, which the comparison above
    // recognises.
    dirty_first_ = ~uint32_t{0};
    dirty_last_ = 0;
    return any;
}

// The low five bits are the scan lines. A start line below the end line on screen also hides the
// cursor, as with start 14 and end 13; the mode set's 13 and 14 show it.
bool Vga::cursor_visible() const {
    return !(cursor_start_ & cursor_off_bit) && (cursor_start_ & 0x1F) <= (cursor_end_ & 0x1F);
}

}  // namespace pc
