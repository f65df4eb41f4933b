/*
 * Turns the text of a drawing into shapes, and the shapes into either ARGB pixels or an SVG
 * document. parse_drawing cuts the text into lines and words and checks each shape before storing
 * it, so the two output functions take ranges and counts as given. render asks inside() about each
 * sample point, while to_svg writes the shapes out as elements. Both walk the shapes in their
 * stored order, which is what puts later shapes over earlier ones. No state is kept between calls.
 */
#include "tools/icon/drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace icon {
namespace {

// The words are views into the caller's text, not copies, so they last only as long as that text
// does.
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // Trailing blanks leave start equal to i; skipping that case means no returned word is
        // ever empty.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A decimal number with an optional sign and fraction, nothing else.
bool parse_value(std::string_view word, double& out) {
    if (word.empty() || word.size() > 16) return false;
    // Only a minus is skipped here; a leading plus fails in the loop as a non-digit.
    size_t i = word[0] == '-' ? 1 : 0;
    bool digits = false, point = false;
    for (size_t j = i; j < word.size(); ++j) {
        if (word[j] >= '0' && word[j] <= '9') digits = true;
        else if (word[j] == '.' && !point) point = true;
        else return false;
    }
    // Refuses "-", "." and "-.", while "5." and ".5" pass.
    if (!digits) return false;
    // A view need not end in a zero byte, which strtod requires, hence the copy.
    out = std::strtod(std::string(word).c_str(), nullptr);
    return true;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool parse_colour(std::string_view word, Colour& out) {
    // The exact length guarantees that every digit at i has a partner at i + 1 below.
    if ((word.size() != 7 && word.size() != 9) || word[0] != '#') return false;
    // Alpha starts opaque, so #RRGGBB leaves it at 255 and only the nine-character form overwrites
    // it.
    uint8_t bytes[4] = {0, 0, 0, 255};
    for (size_t i = 1, n = 0; i < word.size(); i += 2, ++n) {
        const int hi = hex_digit(word[i]), lo = hex_digit(word[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[n] = static_cast<uint8_t>(hi * 16 + lo);
    }
    out = {bytes[0], bytes[1], bytes[2], bytes[3]};
    return true;
}

// The point is in canvas units, like the shape's own numbers.
bool inside(const Shape& s, double px, double py) {
    switch (s.kind) {
    case ShapeKind::rect: {
        if (px < s.x || py < s.y || px >= s.x + s.width || py >= s.y + s.height) return false;
        // Within a corner square, the point must lie in the corner's circle.
        const double r = std::min(s.radius, std::min(s.width, s.height) / 2);
        // Clamping finds the nearest point of the rectangle shrunk by r. For a 10 x 10 rectangle
        // at 0,0 with radius 2, the point 1,1 clamps to 2,2 at squared distance 2, within 4, so it
        // is inside; 0,0 has squared distance 8 and is outside.
        const double cx = std::clamp(px, s.x + r, s.x + s.width - r);
        const double cy = std::clamp(py, s.y + r, s.y + s.height - r);
        return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
    }
    case ShapeKind::circle:
        return (px - s.x) * (px - s.x) + (py - s.y) * (py - s.y) <= s.radius * s.radius;
    case ShapeKind::polygon: {
        // Even-odd rule: count the edges a ray to the right crosses.
        bool in = false;
        // j trails i and starts at the last corner, so the closing edge is tested too. With no
        // points the subtraction wraps, but the loop body never runs.
        for (size_t i = 0, j = s.points.size() - 1; i < s.points.size(); j = i++) {
            const Point& a = s.points[i];
            const Point& b = s.points[j];
            // The first test holds only when the two heights differ, so the division after it
            // cannot be by zero. For an edge from 0,0 to 4,4 and py = 1 the crossing is at x = 1,
            // and a point at px = 0.5 toggles.
            if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)
                in = !in;
        }
        return in;
    }
    }
    return false;
}

// %g keeps six significant digits and drops trailing zeros: 16.0 becomes 16, and 128 / 255 becomes
// 0.501961.
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string svg_colour(const Colour& c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "fill=\"#%02x%02x%02x\"", c.r, c.g, c.b);
    std::string text = buf;
    if (c.a != 255) text += " fill-opacity=\"" + number(c.a / 255.0) + "\"";
    return text;
}

}  // namespace

// Stops at the first bad line and returns nothing of what was read before it; error is written
// only on failure.
std::optional<Drawing> parse_drawing(std::string_view text, ParseError& error) {
    Drawing d;
    size_t line_number = 0;
    auto fail = [&](const std::string& message) {
        error = {line_number, message};
        return std::nullopt;
    };
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Counted before any line is skipped, so blank and comment lines count and the first line
        // is 1.
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string_view> w = words_of(line);
        if (w.empty() || w[0][0] == '#') continue;

        // Every coordinate and length lies within a canvas' width around it.
        const double limit = d.canvas * 2;
        // With a canvas of 48 this accepts -96 to 96, ends included. It does not check i, so
        // callers must test the word count first in the same condition.
        auto value_at = [&](size_t i, double& out) {
            return parse_value(w[i], out) && out >= -limit && out <= limit;
        };
        if (w[0] == "canvas") {
            // Zero stands for "no canvas yet", which works because an accepted size is at least 1.
            if (d.canvas != 0) return fail("a second canvas line");
            if (w.size() != 2 || !parse_value(w[1], d.canvas) || d.canvas < 1 ||
                d.canvas > max_canvas)
                return fail("canvas takes one size from 1 to " + number(max_canvas));
            continue;
        }
        if (d.canvas == 0) return fail("the drawing must begin with its canvas line");
        if (d.shapes.size() == max_shapes)
            return fail("more than " + std::to_string(max_shapes) + " shapes");
        Shape s;
        if (w[0] == "rect") {
            s.kind = ShapeKind::rect;
            if (w.size() != 7 || !value_at(1, s.x) || !value_at(2, s.y) || !value_at(3, s.width) ||
                !value_at(4, s.height) || !value_at(5, s.radius) || !parse_colour(w[6], s.colour) ||
                s.width <= 0 || s.height <= 0 || s.radius < 0)
                return fail("rect takes X Y WIDTH HEIGHT RADIUS COLOUR (sizes above 0)");
        } else if (w[0] == "circle") {
            s.kind = ShapeKind::circle;
            if (w.size() != 5 || !value_at(1, s.x) || !value_at(2, s.y) || !value_at(3, s.radius) ||
                !parse_colour(w[4], s.colour) || s.radius <= 0)
                return fail("circle takes X Y RADIUS COLOUR (a radius above 0)");
        } else if (w[0] == "polygon") {
            s.kind = ShapeKind::polygon;
            // Eight words, the name, a colour and six numbers, give (8 - 2) / 2 = 3 corners. The
            // guard keeps the unsigned subtraction from wrapping; an odd word count, meaning half
            // a corner, is refused below.
            const size_t corners = w.size() > 2 ? (w.size() - 2) / 2 : 0;
            if (w.size() < 2 || !parse_colour(w[1], s.colour) || w.size() % 2 != 0 || corners < 3 ||
                corners > max_corners)
                return fail("polygon takes COLOUR and 3 to " + std::to_string(max_corners) +
                            " corners X Y");
            // i / 2 in the message numbers the corners from 1, since the first pair starts at word
            // 2.
            for (size_t i = 2; i < w.size(); i += 2) {
                Point p;
                if (!value_at(i, p.x) || !value_at(i + 1, p.y))
                    return fail("polygon corner " + std::to_string(i / 2) +
                                " is not two numbers in range");
                s.points.push_back(p);
            }
        } else {
            return fail("unknown shape \"" + std::string(w[0]) + "\"");
        }
        d.shapes.push_back(std::move(s));
    }
    // Reached when the text holds nothing but blank and comment lines; the error then names the
    // last line, or 0 for empty text.
    if (d.canvas == 0) return fail("no canvas line");
    return d;
}

std::vector<uint32_t> render(const Drawing& drawing, int size) {
    constexpr int grid = 8;
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size));
    // Canvas units per pixel: a canvas of 64 drawn at size 16 gives 4.
    const double scale = drawing.canvas / size;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // Mean of the samples, each composited front over back, in
            // premultiplied colour.
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < grid; ++sy) {
                for (int sx = 0; sx < grid; ++sx) {
                    // The 0.5 puts samples at the centres of the grid cells; at scale 4 the first
                    // lies at 0.0625 * 4 = 0.25.
                    const double x = (px + (sx + 0.5) / grid) * scale;
                    const double y = (py + (sy + 0.5) / grid) * scale;
                    double cr = 0, cg = 0, cb = 0, ca = 0;
                    for (const Shape& s : drawing.shapes) {
                        if (!inside(s, x, y)) continue;
                        const double sa = s.colour.a / 255.0;
                        // Each shape covers what is beneath it by its own alpha, so an opaque one
                        // replaces the colour so far entirely.
                        cr = s.colour.r / 255.0 * sa + cr * (1 - sa);
                        cg = s.colour.g / 255.0 * sa + cg * (1 - sa);
                        cb = s.colour.b / 255.0 * sa + cb * (1 - sa);
                        ca = sa + ca * (1 - sa);
                    }
                    r += cr, g += cg, b += cb, a += ca;
                }
            }
            const double n = grid * grid;
            r /= n, g /= n, b /= n, a /= n;
            auto byte = [](double v) {
                return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
            };
            const uint32_t alpha = byte(a);
            uint32_t rgb = 0;
            // Divides the alpha back out, as the stored colour is not premultiplied. If opaque red
            // covers half the samples, r and a are both 0.5, so red is 255 and the pixel
            // 0x80FF0000. An uncovered pixel skips the division by zero and stays 0.
            if (a > 0) rgb = byte(r / a) << 16 | byte(g / a) << 8 | byte(b / a);
            pixels[static_cast<size_t>(py) * static_cast<size_t>(size) + static_cast<size_t>(px)] =
                alpha << 24 | rgb;
        }
    }
    return pixels;
}

std::string to_svg(const Drawing& drawing) {
    const std::string c = number(drawing.canvas);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + c + "\" height=\"" +
                      c + "\" viewBox=\"0 0 " + c + " " + c + "\">\n";
    for (const Shape& s : drawing.shapes) {
        switch (s.kind) {
        case ShapeKind::rect:
            svg += "  <rect x=\"" + number(s.x) + "\" y=\"" + number(s.y) + "\" width=\"" +
                   number(s.width) + "\" height=\"" + number(s.height) + "\" rx=\"" +
                   number(s.radius) + "\" " + svg_colour(s.colour) + "/>\n";
            break;
        case ShapeKind::circle:
            svg += "  <circle cx=\"" + number(s.x) + "\" cy=\"" + number(s.y) + "\" r=\"" +
                   number(s.radius) + "\" " + svg_colour(s.colour) + "/>\n";
            break;
        case ShapeKind::polygon: {
            std::string points;
            for (const Point& p : s.points) {
                if (!points.empty()) points += ' ';
                points += number(p.x) + "," + number(p.y);
            }
            // The even-odd rule must match inside(), or self-crossing polygons would be filled
            // differently in the SVG and the pixels.
            svg += "  <polygon points=\"" + points + "\" fill-rule=\"evenodd\" " +
                   svg_colour(s.colour) + "/>\n";
            break;
        }
        }
    }
    return svg + "</svg>\n";
}

}  // namespace icon
