/*
 * Turns the emulated screen into terminal escape sequences. Text memory or the text-cell record
 * first becomes a TermGrid of UTF-8 glyphs with palette indexes, and the painter then compares
 * that grid with the one it painted last and returns just the bytes that bring the terminal up to
 * date. Colours stay indexes until the painter looks them up in the caller's palette and reduces
 * them to what the terminal can show. A glyph with empty text marks the right half of a wide
 * character; the grid builder and the painter both depend on that convention.
 */
#include "platform/term_screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text_cells.h"

namespace pc {

namespace {

// Decodes the first UTF-8 character by the range of its lead byte. E4 B8 AD gives 4 << 12 | 38h <<
// 6 | 2Dh = 4E2Dh. An empty string gives 0, and continuation bytes past the end count as 0, so a
// cut-off string is never read beyond its size.
uint32_t first_codepoint(const std::string& s) {
    if (s.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(s[0]);
    auto cont = [&](size_t i) {
        return i < s.size() ? static_cast<uint32_t>(static_cast<unsigned char>(s[i]) & 0x3F) : 0u;
    };
    if (b0 < 0x80) return b0;
    if (b0 < 0xE0) return (b0 & 0x1Fu) << 6 | cont(1);
    if (b0 < 0xF0) return (b0 & 0x0Fu) << 12 | cont(1) << 6 | cont(2);
    return (b0 & 0x07u) << 18 | cont(1) << 12 | cont(2) << 6 | cont(3);
}

int channel(uint32_t rgb, int shift) { return static_cast<int>(rgb >> shift & 0xFF); }

// Squared distance with green weighted most and blue least, as the eye is most sensitive to green.
// The largest result, 9 * 255 * 255 = 585225, fits an int easily. Only comparisons between results
// mean anything.
int distance2(uint32_t a, uint32_t b) {
    const int dr = channel(a, 16) - channel(b, 16);
    const int dg = channel(a, 8) - channel(b, 8);
    const int db = channel(a, 0) - channel(b, 0);
    return dr * dr * 3 + dg * dg * 4 + db * db * 2;
}

// The colours the ANSI codes 30-37 / 90-97 stand for (xterm's defaults).
constexpr Palette16 ansi_rgb{0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD,
                             0x00CDCD, 0xE5E5E5, 0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00,
                             0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
// The PC colour index each ANSI colour is closest to in meaning, so the
// standard set maps one to one whatever the terminal's theme makes of it.
constexpr std::array<int, 16> pc_to_ansi{0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// An exact standard colour is mapped by meaning before any distance is measured. Brown AA5500h
// shows why: by distance it would land on red (32575 against 61275 for yellow), but the table
// sends index 6 to ANSI 3. Other colours take the nearest entry, the lower index on a tie.
int nearest_ansi(uint32_t rgb) {
    for (size_t i = 0; i < 16; ++i) {
        if (standard_palette()[i] == rgb) return pc_to_ansi[i];
    }
    int best = 0;
    for (int i = 1; i < 16; ++i) {
        if (distance2(rgb, ansi_rgb[static_cast<size_t>(i)]) <
            distance2(rgb, ansi_rgb[static_cast<size_t>(best)]))
            best = i;
    }
    return best;
}

// The nearest of xterm's 6x6x6 cube and 24 greys (16-255; 0-15 follow the theme).
int nearest_256(uint32_t rgb) {
    static constexpr std::array<int, 6> levels{0, 95, 135, 175, 215, 255};
    auto level = [](int v) {
        int best = 0;
        for (int i = 1; i < 6; ++i) {
            if (std::abs(v - levels[static_cast<size_t>(i)]) <
                std::abs(v - levels[static_cast<size_t>(best)]))
                best = i;
        }
        return best;
    };
    // Each channel is rounded to its own nearest cube level, which works because the levels are
    // the same on all three axes.
    const int r = level(channel(rgb, 16)), g = level(channel(rgb, 8)), b = level(channel(rgb, 0));
    const int cube = 16 + 36 * r + 6 * g + b;
    const auto cube_rgb =
        static_cast<uint32_t>(levels[static_cast<size_t>(r)] << 16 |
                              levels[static_cast<size_t>(g)] << 8 | levels[static_cast<size_t>(b)]);
    const int avg = (channel(rgb, 16) + channel(rgb, 8) + channel(rgb, 0)) / 3;
    // Greys run 8, 18, ... 238, so adding 5 before dividing rounds to the nearest step. White
    // gives 25 and has to be held to 23, the last grey.
    int grey = (avg - 8 + 5) / 10;
    if (grey < 0) grey = 0;
    if (grey > 23) grey = 23;
    const auto gv = static_cast<uint32_t>(8 + 10 * grey);
    const uint32_t grey_rgb = gv << 16 | gv << 8 | gv;
    // The closer candidate wins, the cube on a tie. For AAAAAAh the cube offers 175 (index 145)
    // and the grey ramp 168 (index 248), so 248 is returned.
    return distance2(rgb, grey_rgb) < distance2(rgb, cube_rgb) ? 232 + grey : cube;
}

// Takes a zero-based row and column; the terminal counts both from 1.
void append_move(std::string& out, int row, int col) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row + 1, col + 1);
    out += buf;
}

}  // namespace

// COLORTERM is asked first and must match exactly, while TERM only has to contain "256", as in
// xterm-256color. Either may be null when the variable is unset; with no match the 16 ANSI colours
// are used.
ColorDepth color_depth_from_env(const char* colorterm, const char* term) {
    if (colorterm != nullptr &&
        (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
        return ColorDepth::truecolor;
    if (term != nullptr && std::strstr(term, "256") != nullptr) return ColorDepth::xterm256;
    return ColorDepth::ansi16;
}

const Palette16& standard_palette() {
    static constexpr Palette16 pc{0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                  0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                  0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    return pc;
}

// Every glyph is reset to its default, so nothing of the earlier content survives a resize.
void TermGrid::resize(int r, int c) {
    rows = r;
    cols = c;
    glyphs.assign(static_cast<size_t>(r * c), TermGlyph{});
}

// Columns the terminal is expected to advance for a character. This must agree with the terminal's
// own widths: a wrong answer shifts the rest of the run that paint writes.
int wide_columns(uint32_t cp) {
    const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
                      (cp >= 0x3041 && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
                      (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
                      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                      (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
    return wide ? 2 : 1;
}

// Returns only the SGR parameters; paint adds the escape prefix and the final m, and joins
// foreground and background into one sequence.
std::string sgr_color(uint32_t rgb, bool background, ColorDepth depth) {
    char buf[32];
    switch (depth) {
    case ColorDepth::truecolor:
        std::snprintf(buf, sizeof buf, "%d;2;%d;%d;%d", background ? 48 : 38, channel(rgb, 16),
                      channel(rgb, 8), channel(rgb, 0));
        break;
    case ColorDepth::xterm256:
        std::snprintf(buf, sizeof buf, "%d;5;%d", background ? 48 : 38, nearest_256(rgb));
        break;
    case ColorDepth::ansi16: {
        const int a = nearest_ansi(rgb);
        // Codes 30-37 are the dark colours and 90-97 the bright ones, with 10 more for a
        // background. ANSI colour 12 as a background gives 100 + 4 = 104.
        const int base = (a < 8 ? 30 : 90) + (background ? 10 : 0);
        std::snprintf(buf, sizeof buf, "%d", base + (a & 7));
        break;
    }
    }
    return buf;
}

TermGrid grid_from_cells(const TextCells& cells) {
    TermGrid grid;
    grid.resize(cells.rows(), cells.cols());
    for (int r = 0; r < cells.rows(); ++r) {
        for (int c = 0; c < cells.cols(); ++c) {
            const TextCell& cell = cells.at(r, c);
            TermGlyph& g = grid.at(r, c);
            g.fg = cell.fg & 15;
            g.bg = cell.bg & 15;
            switch (cell.kind) {
            case TextCell::Kind::blank:
                g.text.assign(1, ' ');
                // The cell's own foreground cannot be seen on a blank, so a fixed one makes blanks
                // on the same background identical glyphs.
                g.fg = 7;
                break;
            case TextCell::Kind::ascii:
                g.text = cell.ch == 0 ? std::string(" ") : cp437_to_utf8(cell.ch);
                break;
            case TextCell::Kind::gb_lead: {
                const bool paired =
                    c + 1 < cells.cols() && cells.at(r, c + 1).kind == TextCell::Kind::gb_trail;
                if (!paired) {
                    g.text.assign(1, ' ');  // half a character: the other half was drawn over
                    break;
                }
                const TextCell& trail = cells.at(r, c + 1);
                std::string text = gb_char_to_utf8(cell.ch, trail.ch);
                TermGlyph& right = grid.at(r, c + 1);
                // A wide character covers both columns, so the right glyph is left empty. A narrow
                // one fills only its own column, and a space must fill the second or the rest of
                // the row would move left.
                if (wide_columns(first_codepoint(text)) == 2) {
                    g.text = std::move(text);
                    right.text.clear();
                } else {
                    g.text = std::move(text);
                    right.text.assign(1, ' ');
                }
                // The increment below skips the trail cell's own turn in the loop, so its colours
                // have to be set here. It keeps its own background in the grid, though paint
                // writes nothing for an empty glyph.
                right.fg = g.fg;
                right.bg = trail.bg & 15;
                ++c;
                break;
            }
            // Reached only by a trail without a lead before it, since a paired one has been
            // skipped.
            case TextCell::Kind::gb_trail: g.text.assign(1, ' '); break;
            }
        }
    }
    grid.cursor_row = cells.cursor_row();
    grid.cursor_col = cells.cursor_col();
    // A cursor outside the grid is treated as hidden, so paint never moves to a position that is
    // not there.
    grid.cursor_visible = cells.cursor_visible() && cells.cursor_row() >= 0 &&
                          cells.cursor_row() < cells.rows() && cells.cursor_col() >= 0 &&
                          cells.cursor_col() < cells.cols();
    return grid;
}

// Reads 25 * 80 character and attribute pairs, so memory must hold at least 4000 bytes; row 1,
// column 2 is at offset 164. The cursor is not set here: the caller fills it in afterwards.
TermGrid grid_from_text_memory(const uint8_t* memory, bool blink, bool mono) {
    TermGrid grid;
    grid.resize(25, 80);
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            const size_t at = static_cast<size_t>(r * 80 + c) * 2;
            const uint8_t ch = memory[at];
            const uint8_t attr = memory[at + 1];
            TermGlyph& g = grid.at(r, c);
            g.text = ch == 0 ? std::string(" ") : cp437_to_utf8(ch);
            if (mono) {
                // Monochrome: reverse video (x111 0000), nothing shown (x000 x000),
                // otherwise normal or, with bit 3, bright.
                if ((attr & 0x77) == 0x70) {
                    g.fg = 0;
                    g.bg = 7;
                } else if ((attr & 0x77) == 0) {
                    g.fg = 0;
                    g.bg = 0;
                } else {
                    g.fg = (attr & 0x08) != 0 ? 15 : 7;
                    g.bg = 0;
                }
            } else {
                g.fg = attr & 0x0F;
                // With blink on, attribute bit 7 is not part of the colour. Attribute 9Fh gives
                // background 1 with blink on and 9 with it off.
                g.bg = blink ? (attr >> 4 & 0x07) : (attr >> 4 & 0x0F);
            }
        }
    }
    return grid;
}

// Returns an empty string when neither cells nor cursor changed. The result must reach the
// terminal, because the grid is recorded as shown; when something else has been drawn over the
// screen, the painter has to be invalidated first.
std::string TermPainter::paint(const TermGrid& grid, const Palette16& palette, ColorDepth depth) {
    std::string out;
    const bool full =
        !valid_ || grid.rows != last_.rows || grid.cols != last_.cols || palette != last_palette_;
    if (full) out += "\x1b[0m\x1b[2J";
    // No real index is -1, so the first glyph written in each call sets its colours and nothing is
    // assumed about the terminal's current ones.
    int fg = -1, bg = -1;
    for (int r = 0; r < grid.rows; ++r) {
        // Which columns differ, widened to whole wide characters of the old and
        // the new picture (half a wide character cannot be rewritten alone).
        std::vector<bool> dirty(static_cast<size_t>(grid.cols), full);
        if (!full) {
            for (int c = 0; c < grid.cols; ++c) {
                if (!(grid.at(r, c) == last_.at(r, c))) dirty[static_cast<size_t>(c)] = true;
            }
            // An empty glyph at c + 1 means that c and c + 1 form one wide character, so a change
            // to either half marks both. The old grid counts too: replacing a wide character with
            // two letters must rewrite both columns.
            for (int c = 0; c + 1 < grid.cols; ++c) {
                const bool pair_new = grid.at(r, c + 1).text.empty();
                const bool pair_old = last_.at(r, c + 1).text.empty();
                if ((pair_new || pair_old) &&
                    (dirty[static_cast<size_t>(c)] || dirty[static_cast<size_t>(c + 1)])) {
                    dirty[static_cast<size_t>(c)] = dirty[static_cast<size_t>(c + 1)] = true;
                }
            }
        }
        int c = 0;
        // Starting at -1 forces an absolute move for the first run of each row, so nothing depends
        // on how the terminal wraps after the last column.
        int printed_to = -1;  // the column the terminal cursor is at after the last write
        while (c < grid.cols) {
            if (!dirty[static_cast<size_t>(c)]) {
                ++c;
                continue;
            }
            if (printed_to != c) append_move(out, r, c);
            // Write the dirty run; short clean gaps are rewritten rather than jumped.
            int end = c;
            while (end < grid.cols) {
                if (dirty[static_cast<size_t>(end)]) {
                    ++end;
                    continue;
                }
                // Looks over at most four clean columns. With end at 10, a dirty column 14 joins
                // the run and 10-13 are rewritten; a dirty column 15 starts a new run. A cursor
                // move takes at least six bytes.
                int gap = end;
                while (gap < grid.cols && !dirty[static_cast<size_t>(gap)] && gap - end < 4) ++gap;
                if (gap < grid.cols && dirty[static_cast<size_t>(gap)]) {
                    end = gap;
                    continue;
                }
                break;
            }
            for (int k = c; k < end; ++k) {
                const TermGlyph& g = grid.at(r, k);
                if (g.text.empty()) continue;  // covered by the wide character before it
                if (g.fg != fg || g.bg != bg) {
                    out += "\x1b[0;";
                    out += sgr_color(palette[g.fg & 15], false, depth);
                    out += ';';
                    out += sgr_color(palette[g.bg & 15], true, depth);
                    out += 'm';
                    fg = g.fg;
                    bg = g.bg;
                }
                out += g.text;
            }
            printed_to = end;
            c = end;
        }
    }
    // A cursor that only moved or changed visibility still needs output, even with no cell to
    // write.
    const bool cursor_changed = full || grid.cursor_visible != last_.cursor_visible ||
                                grid.cursor_row != last_.cursor_row ||
                                grid.cursor_col != last_.cursor_col;
    if (!out.empty() || cursor_changed) {
        // The cursor is hidden while cells are written, so it does not flicker
        // across the screen, and shown again where the program has it.
        std::string framed = "\x1b[?25l";
        framed += out;
        if (grid.cursor_visible) {
            append_move(framed, grid.cursor_row, grid.cursor_col);
            framed += "\x1b[?25h";
        }
        out = std::move(framed);
    }
    last_ = grid;
    last_palette_ = palette;
    valid_ = true;
    return out;
}

}  // namespace pc
