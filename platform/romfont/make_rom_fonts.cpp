// Build-time tool: makes the 8x14 and 8x16 ROM character tables from two PSF
// console fonts (gzip-compressed or plain, PSF 1 or 2, with a Unicode table).
// Every CP437 position takes the glyph whose Unicode list holds the character
// CP437 shows there; a character the font lacks stops the build.
//
//   make_rom_fonts OUTPUT.cpp --14 FONT.psf.gz... --16 FONT.psf.gz...
//
// Fonts of one height are searched in the order given: the first is the main
// font, the others fill the CP437 positions it lacks.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/romfont/cp437.h"

namespace {

constexpr size_t max_font_bytes = 4u << 20;  // console fonts are a few KB

struct Failure {
    std::string message;
};

// Reads a whole file through zlib, which also passes plain files through.
std::vector<uint8_t> read_font_file(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) throw Failure{"cannot open " + path};
    std::vector<uint8_t> bytes;
    uint8_t buffer[16384];
    for (;;) {
        const int got = gzread(file, buffer, sizeof buffer);
        if (got < 0) {
            gzclose(file);
            throw Failure{path + ": not a readable gzip stream"};
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (bytes.size() > max_font_bytes) {
            gzclose(file);
            throw Failure{path + ": too large for a console font"};
        }
    }
    gzclose(file);
    return bytes;
}

// Bounds-checked little-endian reader over the decompressed font.
class Reader {
public:
    Reader(const std::vector<uint8_t>& bytes, std::string name)
        : bytes_(bytes), name_(std::move(name)) {}
    size_t size() const { return bytes_.size(); }
    size_t pos() const { return pos_; }
    bool at_end() const { return pos_ >= bytes_.size(); }
    void seek(size_t pos) {
        if (pos > bytes_.size()) fail("offset past the end of the file");
        pos_ = pos;
    }
    uint8_t u8() {
        if (pos_ >= bytes_.size()) fail("truncated");
        return bytes_[pos_++];
    }
    uint16_t u16() {
        const uint8_t lo = u8();
        return static_cast<uint16_t>(lo | (u8() << 8));
    }
    uint32_t u32() {
        const uint32_t lo = u16();
        return lo | (static_cast<uint32_t>(u16()) << 16);
    }
    const uint8_t* take(size_t count) {
        if (count > bytes_.size() - pos_) fail("truncated glyph data");
        const uint8_t* p = bytes_.data() + pos_;
        pos_ += count;
        return p;
    }
    [[noreturn]] void fail(const std::string& what) const { throw Failure{name_ + ": " + what}; }

private:
    const std::vector<uint8_t>& bytes_;
    std::string name_;
    size_t pos_ = 0;
};

struct PsfFont {
    int height = 0;
    std::vector<const uint8_t*> glyphs;          // one pointer per glyph, height bytes each
    std::vector<std::vector<char32_t>> unicode;  // single characters of each glyph
};

// One UTF-8 character of a PSF 2 Unicode table.
char32_t read_utf8(Reader& in, uint8_t first) {
    int extra = 0;
    char32_t cp = 0;
    if (first < 0x80) return first;
    if ((first & 0xE0) == 0xC0) {
        extra = 1;
        cp = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        extra = 2;
        cp = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        extra = 3;
        cp = first & 0x07;
    } else in.fail("bad UTF-8 in the Unicode table");
    for (int i = 0; i < extra; ++i) {
        const uint8_t b = in.u8();
        if ((b & 0xC0) != 0x80) in.fail("bad UTF-8 in the Unicode table");
        cp = (cp << 6) | (b & 0x3F);
    }
    return cp;
}

PsfFont parse_psf(const std::vector<uint8_t>& bytes, const std::string& name) {
    Reader in(bytes, name);
    PsfFont font;
    if (bytes.size() >= 2 && bytes[0] == 0x36 && bytes[1] == 0x04) {
        in.seek(2);
        const uint8_t mode = in.u8();
        const uint8_t charsize = in.u8();
        const size_t count = (mode & 0x01) ? 512 : 256;
        if (!(mode & 0x02)) in.fail("the font has no Unicode table");
        if (charsize == 0) in.fail("glyph height 0");
        font.height = charsize;
        for (size_t i = 0; i < count; ++i) font.glyphs.push_back(in.take(charsize));
        font.unicode.resize(count);
        for (size_t g = 0; g < count; ++g) {
            bool in_sequence = false;
            for (;;) {
                const uint16_t v = in.u16();
                if (v == 0xFFFF) break;
                if (v == 0xFFFE) {
                    in_sequence = true;
                    continue;
                }
                if (!in_sequence) font.unicode[g].push_back(v);
            }
        }
        return font;
    }
    if (bytes.size() >= 4 && bytes[0] == 0x72 && bytes[1] == 0xB5 && bytes[2] == 0x4A &&
        bytes[3] == 0x86) {
        in.seek(4);
        in.u32();  // version
        const uint32_t header_size = in.u32();
        const uint32_t flags = in.u32();
        const uint32_t count = in.u32();
        const uint32_t charsize = in.u32();
        const uint32_t height = in.u32();
        const uint32_t width = in.u32();
        if (!(flags & 0x01)) in.fail("the font has no Unicode table");
        if (width != 8) in.fail("glyphs are not 8 pixels wide");
        if (height == 0 || height > 64 || charsize != height) in.fail("unexpected glyph size");
        if (count == 0 || count > 65536) in.fail("unexpected glyph count");
        in.seek(header_size);
        font.height = static_cast<int>(height);
        for (uint32_t i = 0; i < count; ++i) font.glyphs.push_back(in.take(charsize));
        font.unicode.resize(count);
        for (uint32_t g = 0; g < count; ++g) {
            bool in_sequence = false;
            for (;;) {
                const uint8_t b = in.u8();
                if (b == 0xFF) break;
                if (b == 0xFE) {
                    in_sequence = true;
                    continue;
                }
                const char32_t cp = read_utf8(in, b);
                if (!in_sequence) font.unicode[g].push_back(cp);
            }
        }
        return font;
    }
    in.fail("not a PSF font");
}

std::string hex(char32_t cp) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
    return text;
}

// Characters no console font draws under their own code point, and the
// character whose shape they have: the pointers 10h and 11h are the filled
// triangles.
struct StandIn {
    char32_t wanted;
    char32_t shape;
};
constexpr StandIn stand_ins[] = {{0x25BA, 0x25B6}, {0x25C4, 0x25C0}};

const uint8_t* find_glyph(const std::vector<PsfFont>& fonts, char32_t want) {
    for (const PsfFont& font : fonts)
        for (size_t g = 0; g < font.glyphs.size(); ++g)
            for (char32_t cp : font.unicode[g])
                if (cp == want) return font.glyphs[g];
    return nullptr;
}

// A stand-in counts only where it is the glyph's first character, the font's
// own shape for it (fonts also list it as an approximation on other glyphs,
// such as an arrow for a triangle).
const uint8_t* find_stand_in(const std::vector<PsfFont>& fonts, char32_t want) {
    for (const StandIn& s : stand_ins) {
        if (s.wanted != want) continue;
        for (const PsfFont& font : fonts)
            for (size_t g = 0; g < font.glyphs.size(); ++g)
                if (!font.unicode[g].empty() && font.unicode[g].front() == s.shape)
                    return font.glyphs[g];
    }
    return nullptr;
}

std::string position_name(int code) {
    char pos[8];
    std::snprintf(pos, sizeof pos, "%02Xh", code);
    return pos;
}

// The 256 CP437 glyphs of one height in position order, from the fonts in the
// order given. A 14-row glyph no font has may come from the 16-row table when
// its last two rows are blank (the 14-row VGA shapes are the 16-row ones
// without the bottom rows).
std::vector<uint8_t> cp437_table(const std::vector<PsfFont>& fonts, int height,
                                 const std::vector<uint8_t>* taller) {
    std::vector<uint8_t> table(static_cast<size_t>(256 * height), 0);
    for (int code = 1; code < 256; ++code) {  // position 00h stays blank
        const char32_t want = pc::cp437_unicode[static_cast<size_t>(code)];
        const uint8_t* glyph = find_glyph(fonts, want);
        if (!glyph) glyph = find_stand_in(fonts, want);
        if (!glyph && taller && height == 14) {
            const uint8_t* tall = taller->data() + code * 16;
            if (tall[14] == 0 && tall[15] == 0) glyph = tall;
        }
        if (!glyph)
            throw Failure{"no " + std::to_string(height) + "-row glyph for " + hex(want) +
                          " (CP437 position " + position_name(code) + ")"};
        for (int row = 0; row < height; ++row)
            table[static_cast<size_t>(code * height + row)] = glyph[row];
    }
    return table;
}

void emit_table(std::ostringstream& out, const char* symbol, const std::vector<uint8_t>& table,
                int height) {
    out << "const uint8_t " << symbol << "[256 * " << height << "] = {\n";
    for (size_t code = 0; code < 256; ++code) {
        out << "   ";
        for (int row = 0; row < height; ++row) {
            char byte[8];
            std::snprintf(byte, sizeof byte, " 0x%02X,",
                          table[code * static_cast<size_t>(height) + static_cast<size_t>(row)]);
            out << byte;
        }
        out << "  // " << std::hex << code << std::dec << "h\n";
    }
    out << "};\n\n";
}

std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    std::string output;
    std::vector<std::string> paths14, paths16;
    std::vector<std::string>* current = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--14") current = &paths14;
        else if (arg == "--16") current = &paths16;
        else if (current) current->push_back(arg);
        else if (output.empty()) output = arg;
        else current = nullptr, output.clear(), i = argc;
    }
    if (output.empty() || paths14.empty() || paths16.empty()) {
        std::fprintf(stderr,
                     "usage: make_rom_fonts OUTPUT.cpp --14 FONT.psf.gz... --16 FONT.psf.gz...\n");
        return 2;
    }
    try {
        // The font bytes must outlive the parsed fonts that point into them.
        std::vector<std::vector<uint8_t>> bytes;
        bytes.reserve(paths14.size() + paths16.size());
        const auto load = [&bytes](const std::vector<std::string>& paths, int height) {
            std::vector<PsfFont> fonts;
            for (const std::string& path : paths) {
                bytes.push_back(read_font_file(path));
                fonts.push_back(parse_psf(bytes.back(), path));
                if (fonts.back().height != height)
                    throw Failure{path + ": glyphs are " + std::to_string(fonts.back().height) +
                                  " rows, expected " + std::to_string(height)};
            }
            return fonts;
        };
        const auto fonts16 = load(paths16, 16);
        const auto fonts14 = load(paths14, 14);
        const auto table16 = cp437_table(fonts16, 16, nullptr);
        const auto table14 = cp437_table(fonts14, 14, &table16);

        std::ostringstream out;
        out << "// Generated by make_rom_fonts from";
        for (const auto& path : paths14) out << ' ' << base_name(path);
        for (const auto& path : paths16) out << ' ' << base_name(path);
        out << ". Do not edit.\n"
            << "#include \"platform/romfont/rom_font_data.h\"\n\nnamespace pc {\n\n";
        emit_table(out, "rom_font_8x14_data", table14, 14);
        emit_table(out, "rom_font_8x16_data", table16, 16);
        out << "}  // namespace pc\n";

        const std::string temp = output + ".tmp";
        {
            std::ofstream file(temp, std::ios::binary | std::ios::trunc);
            file << out.str();
            if (!file.flush()) throw Failure{"cannot write " + temp};
        }
        if (std::rename(temp.c_str(), output.c_str()) != 0) throw Failure{"cannot write " + output};
    } catch (const Failure& failure) {
        std::fprintf(stderr, "make_rom_fonts: %s\n", failure.message.c_str());
        return 1;
    }
    return 0;
}
