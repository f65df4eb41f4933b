// Builds the 24-dot print fonts from an outline font, rendered monochrome:
//   ascii.24   256 glyphs of 12 columns x 24 dots
//   cclib.24   GB2312 glyphs of 24 x 24 dots (simplified faces)
//   cclibf.24  the same with each simplified character in its traditional form
//   gbkext.24  every GBK code beyond GB2312 (simplified faces)
//   gbkextf.24 the same in traditional forms
// Glyphs are stored column after column, 3 bytes a column, bit 7 the top dot:
// the order in which a 24-pin head takes graphics.
// A GBK character that neither UMing face has is drawn from its Unifont glyph,
// enlarged to the 22 dots of the others.
// Usage: hx_font24 OUT_DIR uming.ttc Unihan_Variants.txt.bz2 LatinMono.ttf unifont.hex
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/font_layout.h"
#include "tools/common/gb_table.h"
#include "tools/common/output.h"
#include "tools/common/psf.h"
#include "tools/common/source.h"
#include "tools/common/unifont.h"
#include "tools/common/unihan.h"

namespace {

constexpr int cell_rows = 24;

// One outline face at one size; glyphs are drawn into a cell of width x 24.
class Face {
public:
    Face(FT_Library lib, const std::string& path, const char* family, int em_px, int width_px,
         char32_t reference)
        : path_(path) {
        FT_Long count = 1;
        for (FT_Long i = 0; i < count; ++i) {
            FT_Face f = nullptr;
            if (FT_New_Face(lib, path.c_str(), i, &f) != 0)
                tools::fail_at(path, 0, "FreeType cannot open the font");
            count = f->num_faces;
            if (f->family_name && std::strcmp(f->family_name, family) == 0) {
                face_ = f;
                break;
            }
            FT_Done_Face(f);
        }
        if (!face_)
            tools::fail_at(path, 0, std::string("the font file has no face \"") + family + "\"");
        if (FT_Set_Pixel_Sizes(face_, static_cast<FT_UInt>(width_px),
                               static_cast<FT_UInt>(em_px)) != 0) {
            tools::fail_at(path, 0, "FreeType cannot scale the face");
        }
        // The baseline that puts the ink of the reference character (a full
        // ideograph, or the bar that spans a Latin face) in the middle of the 24
        // rows; every glyph of the face shares it.
        FT_UInt ref = FT_Get_Char_Index(face_, reference);
        if (ref == 0 || FT_Load_Glyph(face_, ref, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
            tools::fail_at(path, 0, "the face cannot draw its reference character");
        }
        baseline_ = (cell_rows - static_cast<int>(face_->glyph->bitmap.rows)) / 2 +
                    face_->glyph->bitmap_top;
    }
    ~Face() {
        if (face_) FT_Done_Face(face_);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    bool has(char32_t c) const { return FT_Get_Char_Index(face_, c) != 0; }

    // Column-major glyph of cell_width columns; false when the face lacks c.
    bool render(char32_t c, int cell_width, std::uint8_t* out) const {
        FT_UInt gi = FT_Get_Char_Index(face_, c);
        if (gi == 0) return false;
        if (FT_Load_Glyph(face_, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
            tools::fail_at(path_, 0, "FreeType cannot render U+" + std::to_string(c));
        }
        const FT_Bitmap& bm = face_->glyph->bitmap;
        if (bm.pixel_mode != FT_PIXEL_MODE_MONO)
            tools::fail_at(path_, 0, "FreeType gave no monochrome bitmap");
        int w = static_cast<int>(bm.width);
        int h = static_cast<int>(bm.rows);
        // Centre the inked box across the cell; rows from the baseline.
        int x0 = (cell_width - w) / 2;
        int y0 = baseline_ - face_->glyph->bitmap_top;
        if (y0 < 0) y0 = 0;
        if (y0 + h > cell_rows) y0 = std::max(0, cell_rows - h);
        for (int y = 0; y < h; ++y) {
            const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
            for (int x = 0; x < w; ++x) {
                if (!(row[x / 8] & (0x80 >> (x % 8)))) continue;
                int cx = x0 + x;
                int cy = y0 + y;
                if (cx < 0 || cx >= cell_width || cy < 0 || cy >= cell_rows) continue;
                out[cx * 3 + cy / 8] =
                    static_cast<std::uint8_t>(out[cx * 3 + cy / 8] | (0x80 >> (cy % 8)));
            }
        }
        return true;
    }

private:
    std::string path_;
    FT_Face face_ = nullptr;
    int baseline_ = 0;
};

std::vector<std::uint8_t> build_chinese(const tools::GbTable& gb, const Face& face,
                                        const Face* trad_face, const tools::UnihanFields& variants,
                                        const std::string& variants_path) {
    std::vector<std::uint8_t> out(font::font24_glyphs * font::glyph24_bytes, 0);
    for (std::uint32_t n = 0; n < font::font24_glyphs; ++n) {
        std::uint16_t code = font::glyph24_code(n);
        char32_t c = gb.unicode_of(code);
        if (c == 0) continue;
        std::uint8_t* glyph = out.data() + n * font::glyph24_bytes;
        if (trad_face && tools::is_hanzi(code)) {
            char32_t t = tools::traditional_of(c, variants, variants_path,
                                               [&](char32_t f) { return trad_face->has(f); });
            if (trad_face->render(t, 24, glyph)) continue;
        }
        face.render(c, 24, glyph);
    }
    return out;
}

// A 16-dot Unifont glyph enlarged to 22 x 22 dots in the middle of the 24-dot
// cell (each dot takes the source dot under its centre), column-major.
void enlarge_unifont(const tools::HexGlyph& g, std::uint8_t* out) {
    constexpr int size = 22;
    constexpr int margin = (cell_rows - size) / 2;
    auto rows = tools::glyph16_of(g);
    for (int y = 0; y < size; ++y) {
        int sy = (2 * y + 1) * 16 / (2 * size);
        for (int x = 0; x < size; ++x) {
            int sx = (2 * x + 1) * 16 / (2 * size);
            if (!(rows[static_cast<std::size_t>(2 * sy + sx / 8)] & (0x80 >> (sx % 8)))) continue;
            int cx = x + margin;
            int cy = y + margin;
            out[cx * 3 + cy / 8] =
                static_cast<std::uint8_t>(out[cx * 3 + cy / 8] | (0x80 >> (cy % 8)));
        }
    }
}

// The GBK characters the GB2312 fonts do not hold, in the places of the
// extension fonts. A character the simplified face lacks is taken from the
// traditional one (and the other way round for the traditional font), then
// from Unifont; a place without a character, or whose character no source
// draws, takes the hollow square.
std::vector<std::uint8_t> build_gbk_ext(const tools::GbkTable& gbk, char32_t square, const Face& cn,
                                        const Face& tw, const tools::HexFont& unifont,
                                        bool traditional, const tools::UnihanFields& variants,
                                        const std::string& variants_path) {
    std::vector<std::uint8_t> out(font::gbk_ext_glyphs * font::glyph24_bytes, 0);
    const Face& first = traditional ? tw : cn;
    const Face& second = traditional ? cn : tw;
    for (std::uint32_t n = 0; n < font::gbk_ext_glyphs; ++n) {
        std::uint8_t* glyph = out.data() + n * font::glyph24_bytes;
        char32_t c = gbk.unicode_of(font::gbk_ext_code(n));
        if (c != 0) {
            const bool variant = traditional && tools::is_ideograph(c);
            if (variant) {
                char32_t t = tools::traditional_of(c, variants, variants_path,
                                                   [&](char32_t f) { return tw.has(f); });
                if (tw.render(t, 24, glyph)) continue;
            }
            if (first.render(c, 24, glyph) || second.render(c, 24, glyph)) continue;
            char32_t u =
                variant ? tools::traditional_of(c, variants, variants_path,
                                                [&](char32_t f) { return unifont.count(f) != 0; })
                        : c;
            auto g = unifont.find(u);
            if (g != unifont.end()) {
                enlarge_unifont(g->second, glyph);
                continue;
            }
        }
        if (!cn.render(square, 24, glyph))
            tools::fail("the simplified face cannot draw the hollow square");
    }
    return out;
}

std::vector<std::uint8_t> build_ascii(const Face& face) {
    std::vector<std::uint8_t> out(font::ascii24_glyphs * font::ascii24_glyph_bytes, 0);
    for (unsigned code = 0x21; code < 0x100; ++code) {
        if (code == 0x7F) continue;
        face.render(tools::cp437_unicode(code), 12, out.data() + code * font::ascii24_glyph_bytes);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    tools::set_program_name(argv[0]);
    if (argc != 6)
        tools::fail(
            "usage: hx_font24 OUT_DIR uming.ttc Unihan_Variants.txt.bz2 LatinMono.ttf unifont.hex");
    std::string out_dir = argv[1];
    tools::UnihanFields variants;
    tools::read_unihan(argv[3], {"kTraditionalVariant"}, variants);
    tools::GbTable gb;
    tools::GbkTable gbk;
    tools::HexFont unifont = tools::read_unifont_hex(argv[5]);
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) tools::fail("FreeType cannot start");
    std::vector<std::uint8_t> ascii, simplified, traditional, ext_simplified, ext_traditional;
    {
        // 22-dot characters leave a dot of space on every side of the 24-dot cell.
        Face cn(lib, argv[2], "AR PL UMing CN", 22, 22, 0x56FD);
        Face tw(lib, argv[2], "AR PL UMing TW", 22, 22, 0x56FD);
        // Half-width letters from a monospaced face whose 1, l and I differ
        // (UMing's own Latin letters draw 1 and l alike at this size): an advance
        // of 0.6 em makes 20 dots an em fill the 12 columns.
        Face latin(lib, argv[4], "DejaVu Sans Mono", 20, 20, U'|');
        ascii = build_ascii(latin);
        simplified = build_chinese(gb, cn, nullptr, variants, argv[3]);
        traditional = build_chinese(gb, cn, &tw, variants, argv[3]);
        const char32_t square = gb.unicode_of(font::hollow_square);
        ext_simplified = build_gbk_ext(gbk, square, cn, tw, unifont, false, variants, argv[3]);
        ext_traditional = build_gbk_ext(gbk, square, cn, tw, unifont, true, variants, argv[3]);
    }
    FT_Done_FreeType(lib);
    tools::write_file_atomic(out_dir + "/ascii.24", ascii);
    tools::write_file_atomic(out_dir + "/cclib.24", simplified);
    tools::write_file_atomic(out_dir + "/cclibf.24", traditional);
    tools::write_file_atomic(out_dir + "/gbkext.24", ext_simplified);
    tools::write_file_atomic(out_dir + "/gbkextf.24", ext_traditional);
    return 0;
}
