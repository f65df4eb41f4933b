/*
 * Reads pixels and text cells back from a simulated machine to check text, panel and button
 * drawing, and compares four whole buttons with PNG pictures. Each Rig gets its screen background
 * before start_video(6), then a test draws through rig.io and looks at the result. Positions are
 * counted in 8-pixel columns and, for text and buttons, rows of 19 pixels. The redrawn panel is
 * compared through colours(), which gives colour numbers, while the golden pictures go through
 * crop() and read_png(), which must pack a pixel the same way to be comparable.
 */
#include "runtime/ui/boxes.h"

#include <png.h>

#include "../rig.h"
#include "platform/snapshot.h"

namespace {

using hxtest::Rig;

// The background must cover columns 10 to 13 and leave 9, 14 and 15 alone: one column for each
// letter and two for the Chinese character.
TEST(PlaceText, FillsOneColumnPerByte) {
    Rig rig;
    rig.settings.screen_background = 0;
    rig.start_video(6);
    rig.open_font();
    hx::place_text(*rig.io, "a中b", 3, 10, 15, 4);
    const int y = 3 * 19;
    for (int c = 9; c <= 15; ++c) {
        const int want = c >= 10 && c < 14 ? 4 : 0;
        // Glyph-free pixels: the row above the glyph and the last row of the pitch.
        EXPECT_EQ(rig.pixel(c * 8 + 7, y), want) << c;
        EXPECT_EQ(rig.pixel(c * 8 + 7, y + 18), want) << c;
    }
    EXPECT_EQ(rig.pixel(14 * 8, y + 19), 0);  // one pitch only
    // The ten blanks are columns 0 to 9. The whole line is compared, so nothing may follow the b.
    EXPECT_EQ(pc::screen_text(rig.machine->cells)[3], "          a" + hxtest::utf8(u8"中") + "b");
    // A negative background is the screen background.
    hx::place_text(*rig.io, "x", 5, 0, 15, -1);
    EXPECT_EQ(rig.machine->cells.at(5, 0).bg, 0);
    // Filled rows blank the cells they cover.
    hx::fill_text_row(*rig.io, 3, 11, 2, -1);
    // Column 11 held the left half of the Chinese character, so its cell must stop being text and
    // its pixels must go back from 4 to the background.
    EXPECT_EQ(rig.machine->cells.at(3, 11).kind, pc::TextCell::Kind::blank);
    EXPECT_EQ(rig.pixel(11 * 8, y + 10), 0);
}

TEST(FramedPanel, WhiteOrBlackFrameOnePixelInside) {
    // The sign picks the frame and the absolute value the face: 1 gives face 1 with a white frame,
    // -1 the same face with a black one.
    for (int colour : {1, -1, 7}) {
        SCOPED_TRACE(colour);
        Rig rig;
        rig.settings.screen_background = 0;
        rig.start_video(6);
        const int y = 40, col = 4, h = 30, w = 6;
        hx::framed_panel(*rig.io, y, col, h, w, colour);
        const int face = std::abs(colour);
        const int frame = colour >= 0 ? 15 : 0;
        // The panel covers x 32 to 79. right is the last pixel inside it, not the first one past
        // it.
        const int left = col * 8, right = (col + w) * 8 - 1;
        // Edges stay face; the frame lies one pixel inside top and bottom.
        EXPECT_EQ(rig.pixel(left + 10, y), face);
        EXPECT_EQ(rig.pixel(left + 10, y + 1), frame);
        EXPECT_EQ(rig.pixel(left + 10, y + 2), face);
        EXPECT_EQ(rig.pixel(left + 10, y + h - 2), frame);
        EXPECT_EQ(rig.pixel(left + 10, y + h - 1), face);
        EXPECT_EQ(rig.pixel(left + 10, y + h), 0);
        // The side frames differ in place as well as in colour. White takes the two outermost
        // pixels, 78 and 79 on the right, while black leaves 79 in the face colour and takes 77
        // and 78.
        if (colour >= 0) {
            // Two white columns at each side.
            for (int x : {left, left + 1, right - 1, right})
                EXPECT_EQ(rig.pixel(x, y + 10), 15) << x;
            for (int x : {left + 2, right - 2}) EXPECT_EQ(rig.pixel(x, y + 10), face) << x;
        } else {
            // Black pixels 1 and 2 of the first column, 5 and 6 of the last.
            for (int x : {left + 1, left + 2, right - 2, right - 1})
                EXPECT_EQ(rig.pixel(x, y + 10), 0) << x;
            for (int x : {left, left + 3, right - 3, right})
                EXPECT_EQ(rig.pixel(x, y + 10), face) << x;
        }
    }
}

// The colour of every pixel of a rectangle, from the planes.
std::vector<int> colours(const Rig& rig, int x0, int y0, int w, int h) {
    // Pixels are stored row after row, so in a 96-wide area taken from the corner, pixel (x, y) is
    // at y * 96 + x. The panel part test indexes by that rule.
    std::vector<int> out;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) out.push_back(rig.pixel(x, y));
    return out;
}

TEST(FramedPanel, APartDrawnAgainIsThePanelAsItWas) {
    // Something drawn over a panel, across its frame, then the panel's part
    // under it drawn again: the panel as first drawn, and nothing outside the part.
    struct Part {
        const char* name;
        // y and height are in pixels, col and width in text columns.
        int y, height, col, width;
    };
    const int y = 40, col = 4, h = 30, w = 6;
    const Part parts[] = {
        {"left frame", y + 8, 16, col - 2, 3},
        {"right frame and beyond", y + 8, 16, col + w - 1, 4},
        {"top frame", y - 4, 8, col + 1, 2},
        {"bottom frame", y + h - 6, 10, col, w},
    };
    for (int colour : {7, -1}) {
        for (const Part& part : parts) {
            SCOPED_TRACE(std::string(part.name) + " " + std::to_string(colour));
            Rig rig;
            rig.settings.screen_background = 0;
            rig.start_video(6);
            hx::framed_panel(*rig.io, y, col, h, w, colour);
            // The 96 by 96 area holds the whole panel. Column 12 of the second part starts at x 96
            // and falls outside it, hence the x < 96 limit below.
            const auto fresh = colours(rig, 0, 0, 96, 96);
            hx::screen_fill_rect(*rig.io, part.y, part.col, part.height, part.width, 4);
            hx::framed_panel_part(*rig.io, y, col, h, w, colour, part.y, part.height, part.col,
                                  part.width);
            // Starts from the untouched panel, then puts colour 4 wherever the scribble lay
            // outside it. A part that drew too little or too much shows up as a difference.
            auto expected = fresh;
            // Outside the panel the scribble stays: the part puts back only the panel.
            for (int py = part.y; py < part.y + part.height; ++py)
                for (int c = part.col; c < part.col + part.width; ++c)
                    if (py < y || py >= y + h || c < col || c >= col + w)
                        for (int x = c * 8; x < c * 8 + 8 && x < 96; ++x)
                            expected[static_cast<size_t>(py * 96 + x)] = 4;
            const auto now = colours(rig, 0, 0, 96, 96);
            for (size_t i = 0; i < now.size(); ++i)
                if (now[i] != expected[i]) {
                    ADD_FAILURE() << "pixel " << i % 96 << "," << i / 96 << " is " << now[i]
                                  << ", expected " << expected[i];
                    // One wrong pixel is enough to report; the remaining parts still run.
                    break;
                }
        }
    }
}

// The picture of a rectangle of the screen, as the monitor shows it.
std::vector<uint32_t> crop(const pc::Machine& m, int x0, int y0, int w, int h) {
    // render fills in the full screen and its size. The crop needs that width as the length of a
    // row.
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    m.vga.render(pixels, width, height, pc::rom_fonts().font_8x16);
    std::vector<uint32_t> out;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) out.push_back(pixels[static_cast<size_t>(y * width + x)]);
    return out;
}

// Gives false when the file can't be opened or decoded, and then leaves the caller's pixels and
// sizes as they were.
bool read_png(const std::string& path, std::vector<uint32_t>& pixels, int& w, int& h) {
    png_image image{};
    // libpng's simplified reader wants a zeroed structure with the version set before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format has to be set before PNG_IMAGE_SIZE, which works out the buffer size from it:
    // three bytes for a pixel here.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    pixels.clear();
    // Packs red, green and blue into one number: 0x12, 0x34, 0x56 become 0x123456.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        pixels.push_back(static_cast<uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]));
    return true;
}

// Buttons against small golden pictures kept beside this test. They change only
// on purpose: HX_UPDATE_GOLDEN=1 writes them anew.
TEST(PushButton, EveryStateMatchesItsGoldenPicture) {
    struct Case {
        const char* name;
        bool raised, highlighted;
    };
    const Case cases[] = {{"button_raised_focus", true, true},
                          {"button_raised", true, false},
                          {"button_sunk_focus", false, true},
                          {"button_sunk", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.settings.screen_background = 1;
        rig.start_video(6);
        rig.open_font();
        const int row = 4, col = 3, width = 8;
        hx::push_button(*rig.io, "确定", row, col, width, c.raised, c.highlighted);
        // The crop covers x 20 to 92 and y 68 to 101. The button's outline runs from 24 to 88 and
        // from 70 to 99, so a small margin of background is compared too.
        const int x0 = col * 8 - 4, y0 = row * 19 - 8, w = width * 8 + 9, h = 34;
        std::vector<uint32_t> got = crop(*rig.machine, x0, y0, w, h);
        const std::string path =
            std::string(HX_SOURCE_DIR) + "/tests/runtime/ui/golden/" + c.name + ".png";
        // Being set is what counts, whatever the value. The pictures are then written and not
        // compared.
        if (std::getenv("HX_UPDATE_GOLDEN")) {
            ASSERT_TRUE(pc::write_png(path, got, w, h));
            continue;
        }
        std::vector<uint32_t> want;
        int gw = 0, gh = 0;
        ASSERT_TRUE(read_png(path, want, gw, gh)) << path;
        // The sizes must agree before the pixel loop, which uses one index for both pictures.
        ASSERT_EQ(gw, w);
        ASSERT_EQ(gh, h);
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], want[i])
                << "pixel " << i % static_cast<size_t>(w) << "," << i / static_cast<size_t>(w);
    }
}

TEST(PushButton, GeometryOfThePlainRaisedButton) {
    Rig rig;
    rig.settings.screen_background = 1;
    rig.start_video(6);
    const int row = 4, col = 3, width = 8;
    hx::push_button(*rig.io, nullptr, row, col, width, true, false);
    // f is 76, x0 is 24 and x1 is 88. The right outline lies on x1 itself, one pixel past the
    // button's last column.
    const int f = row * 19, x0 = col * 8, x1 = (col + width) * 8;
    struct Pixel {
        int x, y, colour;
    };
    // The outline is black with open corners, so its corner pixel still shows background 1. Inside
    // it come two pixels of edge, white (15) at the top and left and grey (8) at the bottom and
    // right, around a face of colour 7.
    const Pixel pixels[] = {
        {x0 + 1, f - 6, 0},  {x1 - 1, f - 6, 0},  {x0, f - 6, 1},   // outer top line
        {x0, f - 5, 0},      {x0, f + 22, 0},     {x1, f + 10, 0},  // outer sides
        {x0 + 5, f + 23, 0},                                        // outer bottom line
        {x0 + 2, f - 4, 15}, {x1 - 3, f - 4, 15}, {x1 - 2, f - 4, 8},  {x0 + 2, f + 20, 15},
        {x0 + 2, f + 21, 8}, {x1 - 2, f + 21, 8}, {x0 + 1, f - 5, 15}, {x0 + 1, f + 21, 15},
        {x1 - 1, f + 22, 8}, {x0 + 1, f + 22, 8}, {x0 + 3, f - 3, 7},  {x1 - 3, f + 19, 7},
        {x0 + 3, f + 20, 7},
    };
    for (const Pixel& p : pixels) EXPECT_EQ(rig.pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

}  // namespace
