// The VGA write path, latches, palette and DAC, and the picture of each mode,
// against plane bytes and pixels worked out by hand.
#include "platform/vga.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/video_bios.h"

namespace pc {
namespace {

using Planes = std::array<uint8_t, 4>;

constexpr uint8_t gc_set_reset = 0, gc_enable_set_reset = 1, gc_data_rotate = 3, gc_read_map = 4,
                  gc_mode = 5, gc_bit_mask = 8;

Planes planes_at(const Vga& vga, uint32_t offset) {
    return {vga.plane(0)[offset], vga.plane(1)[offset], vga.plane(2)[offset], vga.plane(3)[offset]};
}

void put_planes(Vga& vga, uint32_t offset, Planes bytes) {
    for (int p = 0; p < 4; ++p) vga.plane(p)[offset] = bytes[static_cast<size_t>(p)];
}

// A planar mode with every register as the BIOS leaves it.
Vga planar_vga(VideoMode mode = VideoMode::vga640x480) {
    Vga vga;
    vga.set_mode_state(mode);
    return vga;
}

TEST(VgaWrite, FillWithMapMaskThenComplementGivesTheColourWhateverWasThere) {
    for (uint8_t colour = 0; colour < 16; ++colour) {
        Vga vga = planar_vga();
        for (uint32_t i = 100; i < 110; ++i) put_planes(vga, i, {0x5A, 0xC3, 0xFF, 0x81});
        vga.set_map_mask(colour);
        vga.fill(100, 10, 0xFF);
        vga.set_map_mask(colour ^ 0x0F);
        vga.fill(100, 10, 0x00);
        for (uint32_t i = 100; i < 110; ++i) {
            const Planes want = {uint8_t((colour & 1) ? 0xFF : 0), uint8_t((colour & 2) ? 0xFF : 0),
                                 uint8_t((colour & 4) ? 0xFF : 0),
                                 uint8_t((colour & 8) ? 0xFF : 0)};
            EXPECT_EQ(planes_at(vga, i), want) << "colour " << int(colour) << " offset " << i;
        }
        // The bytes around the rectangle stay untouched.
        EXPECT_EQ(planes_at(vga, 99), (Planes{0, 0, 0, 0}));
        EXPECT_EQ(planes_at(vga, 110), (Planes{0, 0, 0, 0}));
    }
}

TEST(VgaWrite, FillsAndBlocksAreTheSameAsOneWriteAfterAnother) {
    struct Case {
        uint8_t write_mode, rotate_function, set_reset, enable, bit_mask, map_mask, value;
    };
    const Case cases[] = {
        {0, 0x00, 0x00, 0x00, 0xFF, 0x0F, 0xA5},  // plain store
        {0, 0x03, 0x00, 0x00, 0xFF, 0x0B, 0x81},  // rotated by 3
        {0, 0x08, 0x00, 0x00, 0xF0, 0x0F, 0x3C},  // AND through a bit mask
        {0, 0x10, 0x00, 0x00, 0xFF, 0x0F, 0x0F},  // OR
        {0, 0x1A, 0x00, 0x00, 0x3C, 0x06, 0x99},  // XOR rotated by 2
        {0, 0x00, 0x09, 0x0F, 0x18, 0x0F, 0x00},  // Set/Reset colour 9
        {0, 0x00, 0x05, 0x03, 0xFF, 0x0F, 0xF0},  // Set/Reset on two planes only
        {0, 0x00, 0x05, 0x04, 0xFF, 0x0B, 0x5A},  // Set/Reset on a plane left out of the map mask
        {1, 0x00, 0x00, 0x00, 0xFF, 0x0F, 0x00},  // latch copy
        {2, 0x08, 0x00, 0x00, 0x7E, 0x0F, 0x0A},  // write mode 2
        {3, 0x01, 0x0C, 0x00, 0xF0, 0x0F, 0xFF},  // write mode 3
    };
    // A block of 3 bytes by 5 rows, 80 bytes apart.
    std::array<uint8_t, 15> block{};
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(0x1F * i + 3);
    for (const Case& c : cases) {
        Vga by_fill = planar_vga(), by_writes = planar_vga(), by_block = planar_vga(),
            by_block_writes = planar_vga(), by_rect = planar_vga(), by_rect_writes = planar_vga();
        for (Vga* vga :
             {&by_fill, &by_writes, &by_block, &by_block_writes, &by_rect, &by_rect_writes}) {
            put_planes(*vga, 7, {0x12, 0x34, 0x56, 0x78});
            for (uint32_t i = 0xFFF0; i < 0x10000; ++i)
                put_planes(*vga, i, {0xF0, 0x0F, 0xAA, 0x55});
            for (uint32_t i = 0; i < 0x20; ++i) put_planes(*vga, i + 8, {0x11, 0x22, 0x44, 0x88});
            vga->read(7);  // latches
            vga->set_graphics_register(gc_mode, c.write_mode);
            vga->set_graphics_register(gc_data_rotate, c.rotate_function);
            vga->set_graphics_register(gc_set_reset, c.set_reset);
            vga->set_graphics_register(gc_enable_set_reset, c.enable);
            vga->set_graphics_register(gc_bit_mask, c.bit_mask);
            vga->set_map_mask(c.map_mask);
        }
        // 0x28 bytes from FFF8h: the string store wraps at the end of the segment.
        by_fill.fill(0xFFF8, 0x28, c.value);
        for (uint32_t i = 0; i < 0x28; ++i) by_writes.write((0xFFF8 + i) & 0xFFFF, c.value);
        // One block inside the segment and one that runs past its end.
        for (uint32_t at : {0x100u, 0xFF00u}) {
            by_block.write_block(at, 80, block.data(), 3, 5);
            for (uint32_t r = 0; r < 5; ++r)
                for (uint32_t b = 0; b < 3; ++b)
                    by_block_writes.write((at + r * 80 + b) & 0xFFFF, block[r * 3 + b]);
            // A rectangle of one value, 7 bytes by 5 rows.
            by_rect.fill_block(at + 40, 80, 7, 5, c.value);
            for (uint32_t r = 0; r < 5; ++r)
                for (uint32_t b = 0; b < 7; ++b)
                    by_rect_writes.write((at + 40 + r * 80 + b) & 0xFFFF, c.value);
        }
        for (int p = 0; p < 4; ++p)
            for (uint32_t i = 0; i < Vga::plane_size; ++i) {
                ASSERT_EQ(by_fill.plane(p)[i], by_writes.plane(p)[i])
                    << "fill, write mode " << int(c.write_mode) << " plane " << p << " offset "
                    << i;
                ASSERT_EQ(by_block.plane(p)[i], by_block_writes.plane(p)[i])
                    << "block, write mode " << int(c.write_mode) << " plane " << p << " offset "
                    << i;
                ASSERT_EQ(by_rect.plane(p)[i], by_rect_writes.plane(p)[i])
                    << "rectangle, write mode " << int(c.write_mode) << " plane " << p << " offset "
                    << i;
            }
    }
}

TEST(VgaWrite, SetResetLineThroughBitMaskAfterALatchRead) {
    // A horizontal line's partial byte: colour 5 in the middle four pixels.
    Vga vga = planar_vga();
    put_planes(vga, 200, {0x0F, 0xF0, 0xAA, 0x55});
    put_planes(vga, 300, {0xFF, 0xFF, 0xFF, 0xFF});
    vga.set_map_mask(0x0F);
    vga.set_graphics_register(gc_set_reset, 0x05);
    vga.set_graphics_register(gc_enable_set_reset, 0x0F);
    vga.set_graphics_register(gc_bit_mask, 0x3C);
    vga.read(200);
    vga.write(200, 0xFF);  // the value written does not matter with Set/Reset on all planes
    EXPECT_EQ(planes_at(vga, 200), (Planes{0x3F, 0xC0, 0xBE, 0x41}));

    // Without the read the latches still hold the last byte read (offset 200),
    // and the unmasked pixels take those bytes, not the ones at 300.
    vga.write(300, 0x00);
    EXPECT_EQ(planes_at(vga, 300), (Planes{0x3F, 0xC0, 0xBE, 0x41}));

    // A vertical line: one bit per pixel row.
    vga.set_graphics_register(gc_bit_mask, 0x80 >> 3);
    for (uint32_t y = 0; y < 3; ++y) {
        const uint32_t at = 400 + y * 80;
        vga.read(at);
        vga.write(at, 0);
        EXPECT_EQ(planes_at(vga, at), (Planes{0x10, 0x00, 0x10, 0x00})) << "row " << y;
    }
}

TEST(VgaWrite, CursorAndThenXorWritesWithLatchReads) {
    // Background colour 9 (planes 0 and 3); the cursor clears pixels 0-1 and
    // inverts pixel 2 of the byte, as the 800x600 pointer does.
    Vga vga = planar_vga(VideoMode::svga800x600);
    put_planes(vga, 1234, {0xFF, 0x00, 0x00, 0xFF});
    vga.set_map_mask(0x0F);
    vga.set_graphics_register(gc_data_rotate, 0x08);  // AND
    vga.read(1234);
    vga.write(1234, static_cast<uint8_t>(~0xC0));
    EXPECT_EQ(planes_at(vga, 1234), (Planes{0x3F, 0x00, 0x00, 0x3F}));
    vga.set_graphics_register(gc_data_rotate, 0x18);  // XOR
    vga.read(1234);
    vga.write(1234, 0x20);
    EXPECT_EQ(planes_at(vga, 1234), (Planes{0x1F, 0x20, 0x20, 0x1F}));

    // The hardware rotate count turns the value before the function.
    struct Case {
        uint8_t reg3, value;
        Planes want;
    };
    const Case cases[] = {
        {0x01, 0x03, {0x81, 0x81, 0x81, 0x81}},  // replace, rotate 1
        {0x0C, 0x0F, {0xF0, 0x00, 0x00, 0xF0}},  // AND, rotate 4
        {0x17, 0x01, {0xFF, 0x02, 0x02, 0xFF}},  // OR, rotate 7
        {0x1E, 0x80, {0xFD, 0x02, 0x02, 0xFD}},  // XOR, rotate 6
    };
    for (const Case& c : cases) {
        put_planes(vga, 50, {0xFF, 0x00, 0x00, 0xFF});
        vga.set_graphics_register(gc_data_rotate, c.reg3);
        vga.read(50);
        vga.write(50, c.value);
        EXPECT_EQ(planes_at(vga, 50), c.want) << "register 3 = " << int(c.reg3);
    }
}

TEST(VgaWrite, WriteModeOneCopiesThroughLatchesToOffScreenAndBack) {
    Vga vga = planar_vga(VideoMode::svga800x600);
    const Planes saved_a = {0x12, 0x34, 0x56, 0x78}, saved_b = {0x9A, 0xBC, 0xDE, 0xF0};
    put_planes(vga, 5000, saved_a);
    put_planes(vga, 5001, saved_b);
    vga.set_map_mask(0x0F);
    vga.set_graphics_register(gc_mode, 0x01);
    for (uint32_t i = 0; i < 2; ++i) {
        vga.read(5000 + i);
        vga.write(0xFFE0 + i, 0x00);  // the value is ignored in write mode 1
    }
    EXPECT_EQ(planes_at(vga, 0xFFE0), saved_a);
    EXPECT_EQ(planes_at(vga, 0xFFE1), saved_b);

    // Draw over the screen bytes, then copy the saved bytes back.
    vga.set_graphics_register(gc_mode, 0x00);
    vga.fill(5000, 2, 0xFF);
    vga.set_graphics_register(gc_mode, 0x01);
    for (uint32_t i = 0; i < 2; ++i) {
        vga.read(0xFFE0 + i);
        vga.write(5000 + i, 0xFF);
    }
    EXPECT_EQ(planes_at(vga, 5000), saved_a);
    EXPECT_EQ(planes_at(vga, 5001), saved_b);
}

TEST(VgaWrite, MapMaskLeavesUnselectedPlanesAndOtherModesWork) {
    Vga vga = planar_vga();
    put_planes(vga, 10, {0x11, 0x22, 0x33, 0x44});
    vga.set_map_mask(0x0A);
    vga.write(10, 0xEE);
    EXPECT_EQ(planes_at(vga, 10), (Planes{0x11, 0xEE, 0x33, 0xEE}));

    // Write mode 2: the value's low bits are the colour, through the bit mask.
    vga.set_map_mask(0x0F);
    vga.set_graphics_register(gc_mode, 0x02);
    vga.set_graphics_register(gc_bit_mask, 0x0F);
    vga.read(10);
    vga.write(10, 0x06);
    EXPECT_EQ(planes_at(vga, 10), (Planes{0x10, 0xEF, 0x3F, 0xE0}));

    // Write mode 3: Set/Reset is the colour, the rotated value ANDs the bit mask.
    vga.set_graphics_register(gc_mode, 0x03);
    vga.set_graphics_register(gc_bit_mask, 0xFF);
    vga.set_graphics_register(gc_set_reset, 0x01);
    vga.read(10);
    vga.write(10, 0xC0);
    EXPECT_EQ(planes_at(vga, 10), (Planes{0xD0, 0x2F, 0x3F, 0x20}));
}

TEST(VgaRead, ReadMapSelectAndColourCompare) {
    Vga vga = planar_vga();
    put_planes(vga, 3, {0x01, 0x02, 0x04, 0x08});
    for (uint8_t map = 0; map < 4; ++map) {
        vga.set_graphics_register(gc_read_map, map);
        EXPECT_EQ(vga.read(3), uint8_t(1u << map));
    }
    // Read mode 1: pixels of colour 5 in a byte whose pixels are 0,5,5,0,...
    put_planes(vga, 4, {0x60, 0x00, 0x60, 0x00});
    vga.set_graphics_register(gc_mode, 0x08);
    vga.set_graphics_register(2, 0x05);
    EXPECT_EQ(vga.read(4), 0x60);
}

TEST(VgaPorts, RegistersThroughPortsAreTheTypedState) {
    Vga vga = planar_vga();
    vga.out(0x3C4, 2);
    vga.out(0x3C5, 0x03);
    EXPECT_EQ(vga.map_mask(), 0x03);
    vga.out(0x3CE, 8);
    vga.out(0x3CF, 0x81);
    EXPECT_EQ(vga.graphics_register(8), 0x81);
    EXPECT_EQ(vga.in(0x3CF), 0x81);

    // The attribute controller: 3DAh resets the flip-flop to the index state.
    vga.out(0x3C0, 0x05);  // index left half-written
    vga.in(0x3DA);
    vga.out(0x3C0, 0x02);
    vga.out(0x3C0, 0x3A);
    EXPECT_EQ(vga.palette_register(2), 0x3A);
    EXPECT_EQ(vga.palette_register(5), 0x05);

    // The DAC: three components per register, the index moving on by itself.
    vga.out(0x3C8, 10);
    for (uint8_t v : {1, 2, 3, 0x7F, 5, 6}) vga.out(0x3C9, v);
    EXPECT_EQ(vga.dac(10), (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(vga.dac(11), (std::array<uint8_t, 3>{0x3F, 5, 6}));
    vga.out(0x3C7, 11);
    EXPECT_EQ(vga.in(0x3C9), 0x3F);
    EXPECT_EQ(vga.in(0x3C9), 5);
    EXPECT_EQ(vga.in(0x3C9), 6);
}

uint32_t pixel_of_colour(Vga& vga, uint8_t colour) {
    vga.set_map_mask(colour);
    vga.fill(0, 1, 0xFF);
    vga.set_map_mask(colour ^ 0x0F);
    vga.fill(0, 1, 0x00);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    vga.render(pixels, width, height, nullptr);
    return pixels[0];
}

TEST(VgaPicture, PaletteAndDacGiveTheRgbOfEachColour) {
    Vga vga = planar_vga();
    // The BIOS palette: the 16 standard colours.
    const uint32_t standard[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (uint8_t c = 0; c < 16; ++c) EXPECT_EQ(pixel_of_colour(vga, c), standard[c]) << int(c);

    struct Case {
        uint8_t colour, palette_value;
        uint32_t rgb;
    };
    const Case cases[] = {
        {15, 0xFF, 0xFFFFFF},  // written as is, the low 6 bits used
        {1, 0x08, 0x000055},   // the dark shade of blue
        {6, 0x06, 0xAAAA00},   // dark yellow
        {10, 0x12, 0x00FF00}, {12, 0x24, 0xFF0000},
    };
    for (const Case& c : cases) {
        vga.set_palette_register(c.colour, c.palette_value);
        EXPECT_EQ(pixel_of_colour(vga, c.colour), c.rgb) << "palette " << int(c.palette_value);
    }
    // The DAC entry the palette value selects.
    vga.set_palette_register(3, 0x21);
    vga.set_dac(0x21, 0x3F, 0x20, 0x00);
    EXPECT_EQ(pixel_of_colour(vga, 3), 0xFF8200u);
}

TEST(VgaPicture, PlanarPixelsLeftmostInBitSevenInEveryMode) {
    struct Case {
        VideoMode mode;
        int width, height;
    };
    const Case cases[] = {{VideoMode::ega640x350, 640, 350},
                          {VideoMode::vga640x480, 640, 480},
                          {VideoMode::svga800x600, 800, 600}};
    for (const Case& c : cases) {
        Vga vga = planar_vga(c.mode);
        const uint32_t row = static_cast<uint32_t>(c.width / 8);
        // Last row, last byte: pixel 7 of it is colour 12 (planes 2 and 3).
        const uint32_t at = static_cast<uint32_t>(c.height - 1) * row + row - 1;
        put_planes(vga, at, {0x00, 0x00, 0x01, 0x01});
        put_planes(vga, 0, {0x80, 0x00, 0x00, 0x00});
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        vga.render(pixels, width, height, nullptr);
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        ASSERT_EQ(pixels.size(), size_t(width) * size_t(height));
        EXPECT_EQ(pixels[0], 0x0000AAu);
        EXPECT_EQ(pixels[1], 0x000000u);
        EXPECT_EQ(pixels.back(), 0xFF5555u);
        EXPECT_EQ(pixels[pixels.size() - 2], 0x000000u);
    }
}

TEST(VgaPicture, MonochromeModesShowGreyLevels) {
    // Written to all planes, as the runtime does in the monochrome types.
    for (VideoMode mode : {VideoMode::ega640x350mono, VideoMode::vga640x480mono}) {
        Vga vga = planar_vga(mode);
        vga.fill(0, 1, 0xF0);
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        vga.render(pixels, width, height, nullptr);
        EXPECT_EQ(pixels[0], 0xFFFFFFu);
        EXPECT_EQ(pixels[4], 0x000000u);
    }
    // A monochrome monitor on the colour card: colour 1 as its grey.
    Vga vga = planar_vga();
    vga.set_mono_display(true);
    const uint32_t grey = pixel_of_colour(vga, 1);
    EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
    EXPECT_EQ(grey & 0xFF, (grey >> 16) & 0xFF);
    EXPECT_GT(grey & 0xFF, 0u);
}

class VgaText : public ::testing::Test {
protected:
    void SetUp() override {
        vga.set_mode_state(VideoMode::text80x25);
        vga.set_cursor_shape(0x20, 0);  // off unless a test shows it
    }
    void put(int row, int col, uint8_t ch, uint8_t attr) {
        vga.text_memory()[(row * 80 + col) * 2] = ch;
        vga.text_memory()[(row * 80 + col) * 2 + 1] = attr;
    }
    // The pixels of one cell, 9 wide, 16 high.
    std::vector<uint32_t> cell(int row, int col) {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        vga.render(pixels, width, height, rom_fonts().font_8x16);
        EXPECT_EQ(width, 720);
        EXPECT_EQ(height, 400);
        std::vector<uint32_t> out;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 9; ++x)
                out.push_back(pixels[size_t((row * 16 + y) * 720 + col * 9 + x)]);
        return out;
    }
    Vga vga;
};

TEST_F(VgaText, CellsDrawTheRomGlyphInTheirColours) {
    put(3, 5, 0xDB, 0x1E);  // full block, yellow on blue
    const auto pixels = cell(3, 5);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) EXPECT_EQ(pixels[size_t(y * 9 + x)], 0xFFFF55u);
        // Line-graphics characters repeat their 8th dot in the 9th column.
        EXPECT_EQ(pixels[size_t(y * 9 + 8)], 0xFFFF55u);
    }
    put(3, 6, 0xB1, 0x1E);  // a shade outside C0h-DFh: the 9th column is background
    const auto shade = cell(3, 6);
    for (int y = 0; y < 16; ++y) EXPECT_EQ(shade[size_t(y * 9 + 8)], 0x0000AAu);

    put(0, 0, ' ', 0x4F);
    const auto blank = cell(0, 0);
    for (uint32_t p : blank) EXPECT_EQ(p, 0xAA0000u);
}

TEST_F(VgaText, BlinkOrIntensityForAttributeBitSeven) {
    put(1, 1, 0xDB, 0xF1);  // bit 7 set, background 7 (or 15), foreground 1
    vga.set_blink(false);
    auto pixels = cell(1, 1);
    EXPECT_EQ(pixels[0], 0x0000AAu);
    EXPECT_EQ(pixels[8 + 9 * 15], 0x0000AAu);
    put(1, 2, ' ', 0xF1);
    EXPECT_EQ(cell(1, 2)[0], 0xFFFFFFu);  // intensified background

    vga.set_blink(true);
    EXPECT_EQ(cell(1, 2)[0], 0xAAAAAAu);  // background 7, blinking
    vga.set_blink_phase(false);
    EXPECT_EQ(cell(1, 1)[0], 0xAAAAAAu);  // the foreground blinks off
    vga.set_blink_phase(true);
    EXPECT_EQ(cell(1, 1)[0], 0x0000AAu);
}

TEST_F(VgaText, HardwareCursorDrawsItsScanLines) {
    put(10, 20, ' ', 0x07);
    vga.set_cursor(10, 20);
    vga.set_cursor_shape(14, 15);
    auto pixels = cell(10, 20);
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(pixels[size_t(y * 9 + 4)], y >= 14 ? 0xAAAAAAu : 0u) << "scan line " << y;
    vga.set_cursor_shape(0x20 | 14, 15);  // hidden
    EXPECT_FALSE(vga.cursor_visible());
    pixels = cell(10, 20);
    EXPECT_EQ(pixels[size_t(15 * 9)], 0u);

    // The CRT controller's cursor location registers are the same place.
    vga.out(0x3D4, 0x0E);
    vga.out(0x3D5, 0x00);
    vga.out(0x3D4, 0x0F);
    vga.out(0x3D5, 81);
    EXPECT_EQ(vga.cursor_row(), 1);
    EXPECT_EQ(vga.cursor_col(), 1);
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

struct Band {
    bool any;
    int first, last;
};
Band take(Vga& vga) {
    Band b{false, -1, -1};
    b.any = vga.take_dirty_rows(b.first, b.last);
    return b;
}
void expect_band(Vga& vga, bool any, int first, int last, const char* what) {
    const Band b = take(vga);
    EXPECT_EQ(b.any, any) << what;
    if (any && b.any) {
        EXPECT_EQ(b.first, first) << what;
        EXPECT_EQ(b.last, last) << what;
    }
}

TEST(VgaDirtyRows, WritesAndFillsWidenTheBandOtherChangesTakeTheWholePicture) {
    Vga vga = planar_vga();  // 640x480: 80 bytes a row, 38400 shown
    expect_band(vga, true, 0, 479, "a mode set");
    expect_band(vga, false, 0, 0, "nothing since the last take");

    vga.write(10 * 80 + 79, 0xFF);
    expect_band(vga, true, 10, 10, "one write");
    vga.write(200 * 80, 0x0F);
    vga.write(12 * 80 + 3, 0x0F);
    expect_band(vga, true, 12, 200, "two writes far apart");
    vga.fill(20 * 80 + 40, 160, 0xAA);  // rows 20 to 22
    expect_band(vga, true, 20, 22, "a fill over three rows");
    vga.fill(38400 - 80, 200, 0x00);  // the last row and memory past the picture
    expect_band(vga, true, 479, 479, "a fill running past the picture");
    vga.write(40000, 0xFF);  // the mouse driver's saved background lives there
    vga.fill(39000, 100, 0xFF);
    expect_band(vga, false, 0, 0, "writes past the picture");
    vga.fill(Vga::plane_size - 10, 20, 0x55);  // wraps to offset 0
    expect_band(vga, true, 0, 479, "a fill that wraps round the segment");

    vga.set_cursor(3, 4);  // the hardware cursor shows in text modes only
    expect_band(vga, false, 0, 0, "a cursor move in a planar mode");

    vga.write(100 * 80, 1);
    vga.set_palette_register(1, 0x3F);
    expect_band(vga, true, 0, 479, "a palette register");
    vga.out(0x3C8, 7);
    vga.out(0x3C9, 0x3F);
    expect_band(vga, true, 0, 479, "a DAC colour through the ports");
    vga.set_dac(9, 1, 2, 3);
    expect_band(vga, true, 0, 479, "a DAC colour");
    vga.out(0x3C6, 0x0F);
    expect_band(vga, true, 0, 479, "the pel mask");
    vga.plane(2)[5] = 0xFF;
    expect_band(vga, true, 0, 479, "a byte written straight into a plane");

    Vga svga = planar_vga(VideoMode::svga800x600);  // 100 bytes a row
    take(svga);
    svga.write(599 * 100 + 99, 0xFF);
    expect_band(svga, true, 599, 599, "the last byte of 800x600");

    Vga text;
    take(text);
    text.set_cursor(1, 1);
    expect_band(text, true, 0, 399, "a cursor move in a text mode");
    text.text_memory()[0] = 'A';
    expect_band(text, true, 0, 399, "text memory");
    text.set_blink_phase(false);
    expect_band(text, true, 0, 399, "the blink phase in a text mode");
}

TEST(VgaDirtyRows, RenderingOnlyTheBandKeepsThePictureWhole) {
    // A picture kept up to date row band by row band is the one a full render
    // makes, in a planar and a text mode.
    for (VideoMode mode : {VideoMode::ega640x350, VideoMode::text80x25}) {
        Vga vga = planar_vga(mode);
        std::array<uint8_t, 256 * 16> font{};
        for (size_t i = 0; i < font.size(); ++i) font[i] = static_cast<uint8_t>(i * 37 + 11);
        std::vector<uint32_t> kept, whole;
        int w = 0, h = 0;
        take(vga);
        vga.render(kept, w, h, font.data());
        uint32_t seed = 12345;
        for (int step = 0; step < 40; ++step) {
            seed = seed * 1103515245 + 12345;
            const uint32_t at = (seed >> 8) % 28000;
            if (mode == VideoMode::text80x25) {
                vga.text_memory()[at % 4000] = static_cast<uint8_t>(seed >> 3);
            } else if (step % 3 == 0) {
                vga.fill(at, (seed >> 20) % 300, static_cast<uint8_t>(seed));
            } else {
                vga.set_map_mask(static_cast<uint8_t>(seed >> 4));
                vga.write(at, static_cast<uint8_t>(seed >> 12));
            }
            if (step == 20) vga.set_palette_register(2, 0x3C);
            int first = 0, last = -1;
            if (vga.take_dirty_rows(first, last))
                vga.render_rows(kept, w, h, font.data(), first, last);
            int fw = 0, fh = 0;
            vga.render(whole, fw, fh, font.data());
            ASSERT_EQ(kept, whole) << "step " << step;
        }
    }
}

}  // namespace
}  // namespace pc
