// hxcard's icon as a drawing of simple shapes, and its pictures: PNG pixels at
// any size (the hicolor sizes) and an SVG of the same shapes.
//
// The drawing is a text file, one shape a line, later shapes over earlier ones
// ("#" starts a comment line):
//   canvas SIZE                     the square the coordinates refer to (first)
//   rect X Y WIDTH HEIGHT RADIUS COLOUR   a rectangle with rounded corners
//   circle X Y RADIUS COLOUR
//   polygon COLOUR X Y X Y X Y ...  three to 64 corners
// COLOUR is #RRGGBB or #RRGGBBAA; numbers are decimal, with an optional
// fraction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace icon {

struct Colour {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

enum class ShapeKind { rect, circle, polygon };

struct Point {
    double x = 0, y = 0;
};

struct Shape {
    ShapeKind kind = ShapeKind::rect;
    Colour colour;
    double x = 0, y = 0, width = 0, height = 0, radius = 0;  // rect; circle: x, y, radius
    std::vector<Point> points;                               // polygon
};

struct Drawing {
    double canvas = 0;
    std::vector<Shape> shapes;
};

struct ParseError {
    size_t line = 0;
    std::string message;
};

// The largest canvas, the most shapes and polygon corners a drawing may have.
inline constexpr double max_canvas = 4096;
inline constexpr size_t max_shapes = 256;
inline constexpr size_t max_corners = 64;

// The drawing, or nothing and the first line it cannot use.
std::optional<Drawing> parse_drawing(std::string_view text, ParseError& error);

// size x size pixels, 0xAARRGGBB, rows from the top; each pixel is the mean of
// 8 x 8 samples, so edges are smooth at every size.
std::vector<uint32_t> render(const Drawing& drawing, int size);

// The same shapes as an SVG document.
std::string to_svg(const Drawing& drawing);

}  // namespace icon
