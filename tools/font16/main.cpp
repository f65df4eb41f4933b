// Builds the 16-dot screen fonts and the 8x16 ASCII font:
//   CCLIB.16   simplified: the Unifont glyph of every GB2312 code
//   CCLIBF.16  traditional: a simplified character shows its traditional form
//   ascii.16   64-byte header, then the 256 CP437 glyphs of the console font
//   GBKEXT.16  simplified: the Unifont glyph of every GBK code beyond GB2312
//   GBKEXTF.16 traditional: the same with the traditional forms, as CCLIBF.16
// Usage: hx_font16 OUT_DIR unifont.hex Unihan_Variants.txt.bz2 Uni2-VGA16.psf.gz
#include <cstdio>
#include <cstring>
#include <functional>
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

using tools::HexFont;

std::vector<std::uint8_t> build_cclib(const tools::GbTable& gb, const HexFont& font,
                                      const tools::UnihanFields* variants,
                                      const std::string& variants_path) {
    std::vector<std::uint8_t> out(font::font16_glyphs * font::glyph16_bytes, 0);
    for (std::uint32_t i = 0; i < font::font16_glyphs; ++i) {
        char32_t c = gb.unicode_of(font::glyph16_code(i));
        if (c == 0) continue;
        if (variants && tools::is_hanzi(font::glyph16_code(i)))
            c = tools::traditional_of(c, *variants, variants_path,
                                      [&](char32_t f) { return font.count(f) != 0; });
        auto g = font.find(c);
        if (g == font.end()) continue;
        auto rows = tools::glyph16_of(g->second);
        std::memcpy(out.data() + i * font::glyph16_bytes, rows.data(), rows.size());
    }
    return out;
}

// The GBK characters the GB2312 fonts do not hold, in the places of the
// extension fonts; a place without a character, or whose character Unifont
// cannot draw, takes the hollow square.
std::vector<std::uint8_t> build_gbk_ext(const tools::GbkTable& gbk, char32_t square,
                                        const HexFont& font, const tools::UnihanFields* variants,
                                        const std::string& variants_path,
                                        const std::string& font_path) {
    auto box = font.find(square);
    if (box == font.end())
        tools::fail_at(font_path, 0, "Unifont has no glyph for the hollow square");
    std::vector<std::uint8_t> out(font::gbk_ext_glyphs * font::glyph16_bytes, 0);
    for (std::uint32_t n = 0; n < font::gbk_ext_glyphs; ++n) {
        char32_t c = gbk.unicode_of(font::gbk_ext_code(n));
        if (c != 0 && variants && tools::is_ideograph(c)) {
            c = tools::traditional_of(c, *variants, variants_path,
                                      [&](char32_t f) { return font.count(f) != 0; });
        }
        auto g = c == 0 ? font.end() : font.find(c);
        if (g == font.end()) g = box;
        auto rows = tools::glyph16_of(g->second);
        std::memcpy(out.data() + n * font::glyph16_bytes, rows.data(), rows.size());
    }
    return out;
}

// The 16 rows of a Unifont glyph in 8 columns: a 16-pixel glyph is narrowed by
// joining each pair of columns.
std::array<std::uint8_t, 16> narrow_of(const tools::HexGlyph& g) {
    std::array<std::uint8_t, 16> rows{};
    for (std::size_t r = 0; r < 16; ++r) {
        if (!g.wide) {
            rows[r] = g.rows[r];
            continue;
        }
        unsigned v = static_cast<unsigned>(g.rows[2 * r]) << 8 | g.rows[2 * r + 1];
        unsigned out = 0;
        for (unsigned x = 0; x < 8; ++x) {
            if (v & (0xC000u >> (2 * x))) out |= 0x80u >> x;
        }
        rows[r] = static_cast<std::uint8_t>(out);
    }
    return rows;
}

// CP437 glyphs from the console font; the few it lacks (card suits, arrows,
// half blocks) come from Unifont.
std::vector<std::uint8_t> build_ascii16(const tools::PsfFont& psf, const HexFont& unifont,
                                        const std::string& path) {
    if (psf.height != 16) tools::fail_at(path, 0, "the console font must be 16 rows high");
    std::vector<std::uint8_t> out(font::ascii16_file_bytes, 0);
    const char header[] = "hxcard ASCII font, 8x16, CP437 order\r\n\x1a";
    std::memcpy(out.data(), header, sizeof header - 1);
    for (unsigned code = 0; code < 256; ++code) {
        if (code == 0 || code == 0xFF) continue;  // blank cells
        char32_t u = tools::cp437_unicode(code);
        std::uint8_t* glyph = out.data() + font::ascii16_header_bytes + code * 16;
        auto it = psf.index.find(u);
        if (it != psf.index.end()) {
            std::memcpy(glyph, psf.glyphs.data() + it->second * 16, 16);
            continue;
        }
        auto g = unifont.find(u);
        if (g == unifont.end()) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(u));
            tools::fail_at(path, 0, std::string("neither the console font nor Unifont has ") + hex);
        }
        auto rows = narrow_of(g->second);
        std::memcpy(glyph, rows.data(), 16);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    tools::set_program_name(argv[0]);
    if (argc != 5)
        tools::fail("usage: hx_font16 OUT_DIR unifont.hex Unihan_Variants.txt.bz2 FONT.psf.gz");
    std::string out_dir = argv[1];
    HexFont font = tools::read_unifont_hex(argv[2]);
    tools::UnihanFields variants;
    tools::read_unihan(argv[3], {"kTraditionalVariant"}, variants);
    tools::PsfFont psf = tools::read_psf1(argv[4]);
    tools::GbTable gb;
    tools::GbkTable gbk;

    auto simplified = build_cclib(gb, font, nullptr, argv[3]);
    auto traditional = build_cclib(gb, font, &variants, argv[3]);
    auto ascii = build_ascii16(psf, font, argv[4]);
    const char32_t square = gb.unicode_of(font::hollow_square);
    auto ext_simplified = build_gbk_ext(gbk, square, font, nullptr, argv[3], argv[2]);
    auto ext_traditional = build_gbk_ext(gbk, square, font, &variants, argv[3], argv[2]);
    tools::write_file_atomic(out_dir + "/CCLIB.16", simplified);
    tools::write_file_atomic(out_dir + "/CCLIBF.16", traditional);
    tools::write_file_atomic(out_dir + "/ascii.16", ascii);
    tools::write_file_atomic(out_dir + "/GBKEXT.16", ext_simplified);
    tools::write_file_atomic(out_dir + "/GBKEXTF.16", ext_traditional);
    return 0;
}
