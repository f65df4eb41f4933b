// The icon's drawing: what the reader refuses, where shapes land at each size,
// how they cover and blend, and the SVG of the same shapes.
#include "tools/icon/drawing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Drawing text is parsed into shapes, which are then rendered to pixels or written as SVG and
// checked at chosen points. Tests with valid text share one helper: if the text is refused, it
// records a failure with the reader's line and message, then hands back an empty drawing so the
// caller carries on. The refusal test calls the reader directly, because there the error is the
// result. Rendered pixels come row by row, size times size of them.
icon::Drawing parse(const std::string& text) {
    icon::ParseError error;
    std::optional<icon::Drawing> d = icon::parse_drawing(text, error);
    EXPECT_TRUE(d) << error.line << ": " << error.message;
    return d ? *d : icon::Drawing{};
}

// Alpha is the top byte, then red, green and blue: 0xFF0000FF is opaque blue.
uint32_t alpha(uint32_t pixel) { return pixel >> 24; }
uint32_t rgb(uint32_t pixel) { return pixel & 0xFFFFFF; }

TEST(IconDrawing, RefusesWhatItCannotDraw) {
    struct Case {
        const char* text;
        size_t line;
        const char* message;
    };
    const Case cases[] = {
        {"rect 0 0 1 1 0 #000000\n", 1, "must begin with its canvas"},
        {"# only a comment\n", 1, "no canvas line"},
        {"canvas 0\n", 1, "canvas takes one size"},
        {"canvas 9000\n", 1, "canvas takes one size"},
        {"canvas 8\ncanvas 8\n", 2, "a second canvas"},
        {"canvas 8\nrect 0 0 1 1 0 #00000\n", 2, "rect takes"},
        {"canvas 8\nrect 0 0 1 1 0 #00000g\n", 2, "rect takes"},
        {"canvas 8\nrect 0 0 0 1 0 #000000\n", 2, "sizes above 0"},
        {"canvas 8\nrect 0 0 1e3 1 0 #000000\n", 2, "rect takes"},
        {"canvas 8\n\ncircle 4 4 17 #000000\n", 3, "circle takes"},  // beyond twice the canvas
        {"canvas 8\ncircle 4 4 #000000\n", 2, "circle takes"},
        {"canvas 8\npolygon #000000 0 0 1 1\n", 2, "polygon takes"},
        {"canvas 8\npolygon #000000 0 0 1 1 2\n", 2, "polygon takes"},
        {"canvas 8\npolygon #000000 0 0 1 1 x 2\n", 2, "corner 3"},
        {"canvas 8\nstar 1 2 3\n", 2, "unknown shape \"star\""},
    };
    for (const Case& c : cases) {
        icon::ParseError error;
        EXPECT_FALSE(icon::parse_drawing(c.text, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_NE(error.message.find(c.message), std::string::npos)
            << c.text << ": " << error.message;
    }
    std::string many = "canvas 8\n";
    for (size_t i = 0; i <= icon::max_shapes; ++i) many += "circle 4 4 1 #000000\n";
    icon::ParseError error;
    EXPECT_FALSE(icon::parse_drawing(many, error));
    EXPECT_EQ(error.line, icon::max_shapes + 2);
}

TEST(IconDrawing, ShapesScaleWithTheSize) {
    // The left half red, a triangle's corner blue over it in the top left.
    const icon::Drawing d =
        parse("canvas 4\r\nrect 0 0 2 4 0 #ff0000\npolygon #0000ff 0 0 1 0 0 1\n");
    for (int size : {4, 8, 32}) {
        const std::vector<uint32_t> p = icon::render(d, size);
        ASSERT_EQ(p.size(), static_cast<size_t>(size * size));
        // Scales a canvas point to a pixel and truncates: at size 8, (1.5, 3.5) falls in column 3,
        // row 7, index 59. Both coordinates must stay below 4.
        auto at = [&](double x, double y) {  // a canvas point
            return p[static_cast<size_t>(y * size / 4) * static_cast<size_t>(size) +
                     static_cast<size_t>(x * size / 4)];
        };
        EXPECT_EQ(at(1.5, 3.5), 0xFFFF0000u) << size;
        EXPECT_EQ(alpha(at(2.5, 1.5)), 0u) << size;
        // At size 4 the triangle's long side cuts the first pixel in half, so its colour is a
        // blend. From size 8 the sampled pixel lies wholly inside the triangle.
        if (size >= 8) {
            EXPECT_EQ(at(0.2, 0.2), 0xFF0000FFu) << size;
        }
    }
}

TEST(IconDrawing, EdgesAndCornersAreSmoothAndColoursBlend) {
    const icon::Drawing d = parse(
        "canvas 4\n"
        "rect 0 0 1.5 4 0 #ffffff\n"  // covers half of the second column
        "rect 2 2 2 2 0 #ff0000\n"
        "rect 2 2 2 2 0 #0000ff80\n");  // half blue over red
    const std::vector<uint32_t> p = icon::render(d, 4);
    EXPECT_EQ(p[0], 0xFFFFFFFFu);
    // Half coverage is 127.5 of 255, rounded up to 128.
    EXPECT_EQ(alpha(p[1]), 128u);
    EXPECT_EQ(rgb(p[1]), 0xFFFFFFu);  // straight colour: still white
    // A square rounded into a circle: its corner pixel partly covered, the
    // pixels by its middle fully.
    const std::vector<uint32_t> round =
        icon::render(parse("canvas 4\nrect 0 0 4 4 2 #00ff00\n"), 4);
    // The circle has radius 2 about (2, 2) and covers about 0.32 of the corner pixel, so alpha is
    // above zero but under half.
    EXPECT_GT(alpha(round[0]), 0u);
    EXPECT_LT(alpha(round[0]), 128u);
    // The far corner of this pixel is about 1.41 from the centre, inside the radius of 2.
    EXPECT_EQ(round[4 + 1], 0xFF00FF00u);
    // Half blue over red.
    const uint32_t mix = p[3 * 4 + 3];
    EXPECT_EQ(alpha(mix), 255u);
    // Alpha 0x80 is 128/255, which leaves about 127 of the red and adds 128 of blue; the tolerance
    // of 1 allows for rounding.
    EXPECT_NEAR(static_cast<int>((mix >> 16) & 0xFF), 127, 1);
    EXPECT_EQ((mix >> 8) & 0xFF, 0u);
    EXPECT_NEAR(static_cast<int>(mix & 0xFF), 128, 1);
}

TEST(IconDrawing, SvgHoldsTheSameShapes) {
    const std::string svg =
        icon::to_svg(parse("canvas 16\nrect 1 2 3 4 1.5 #102030\ncircle 8 8 2 #ffffff80\npolygon "
                           "#000000 0 0 4 0 0 4\n"));
    EXPECT_NE(svg.find("viewBox=\"0 0 16 16\""), std::string::npos) << svg;
    EXPECT_NE(
        svg.find("<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" rx=\"1.5\" fill=\"#102030\"/>"),
        std::string::npos)
        << svg;
    // 0x80 becomes 0.50196..., so the search stops after two decimals and leaves the number of
    // digits open.
    EXPECT_NE(svg.find("<circle cx=\"8\" cy=\"8\" r=\"2\" fill=\"#ffffff\" fill-opacity=\"0.50"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("points=\"0,0 4,0 0,4\""), std::string::npos) << svg;
}

TEST(IconDrawing, TheShippedDrawingHasAGroundAndAFigure) {
    std::ifstream in(std::string(HX_SOURCE_DIR) + "/data/icon/hxcard.draw");
    std::stringstream text;
    text << in.rdbuf();
    const icon::Drawing d = parse(text.str());
    // Stops before the pixel checks if the text was refused, since the helper then returned a
    // drawing without shapes.
    ASSERT_FALSE(d.shapes.empty());
    const std::vector<uint32_t> p = icon::render(d, 16);
    EXPECT_EQ(alpha(p[0]), 0u);             // a transparent corner
    EXPECT_EQ(alpha(p[8 * 16 + 8]), 255u);  // an opaque middle
}

}  // namespace
