// The glyphs of GBK codes beyond GB2312: the 24-dot fetch of the print engine
// over the extension files, and both fetches over the fonts the build makes.
#include <algorithm>
#include <filesystem>

#include "print_rig.h"
#include "runtime/core/font.h"
#include "runtime/core/font_layout.h"

namespace {

using hxtest::PrintRig;

using Glyph24 = std::array<uint8_t, font::glyph24_bytes>;

// Glyph g of a synthetic 24-dot font (as print_rig.h makes them).
Glyph24 synthetic24(uint32_t g, uint8_t salt) {
    Glyph24 out{};
    for (uint32_t k = 0; k < out.size(); ++k) out[k] = static_cast<uint8_t>(g + 3 * k + salt);
    return out;
}
uint32_t ext_place(uint16_t code) {
    return static_cast<uint32_t>(
        font::gbk_ext_number(static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)));
}
Glyph24 glyph24(PrintRig& rig, uint16_t code) {
    return hx::print_glyph24(rig.printer, static_cast<uint8_t>(code >> 8),
                             static_cast<uint8_t>(code));
}

// 镕 喆 堃 玥 昇, and the last place of the extension.
constexpr uint16_t names[] = {0xE946, 0x86B4, 0x88D2, 0xAB68, 0x954E, 0xA8C0};
// The hollow square A1F5h is glyph 84 of cclib.24 and cclibf.24.
constexpr uint32_t square24 = 84;
constexpr uint32_t zhong24 = 48 * 94 + (0xD0 - 0xA1);  // 中 D6D0h

TEST(PrintGlyph24, GbkCodesComeFromTheExtensionOfTheFace) {
    struct Case {
        bool simplified, traditional;  // which extension files there are
        bool fanti;
        int salt;  // the extension the glyphs come from (-1: none, the square)
    } cases[] = {
        {true, true, false, 5},
        {true, true, true, 9},
        // Only one of the two: it serves both faces.
        {true, false, true, 5},
        {false, true, false, 9},
        {false, false, false, -1},
        {false, false, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.simplified << c.traditional << c.fanti);
        PrintRig rig;
        rig.use_shipped_driver("epsonlq");
        rig.write_fonts24();
        std::vector<uint8_t> ext(font::gbk_ext_glyphs * font::glyph24_bytes);
        for (uint8_t salt : {5, 9}) {
            if ((salt == 5 && !c.simplified) || (salt == 9 && !c.traditional)) continue;
            for (uint32_t g = 0; g < font::gbk_ext_glyphs; ++g) {
                const Glyph24 glyph = synthetic24(g, salt);
                std::copy(glyph.begin(), glyph.end(), ext.begin() + g * font::glyph24_bytes);
            }
            hxtest::write_file(rig.dir / (salt == 5 ? "gbkext.24" : "gbkextf.24"), ext);
        }
        rig.settings.fanti = c.fanti;
        // The extensions are not needed to print: GB2312 text prints without them.
        ASSERT_EQ(hx::print_begin(rig.printer), 0);
        const uint8_t gb_salt = c.fanti ? 1 : 0;
        for (uint16_t code : names) {
            SCOPED_TRACE(testing::Message() << std::hex << code);
            EXPECT_EQ(glyph24(rig, code),
                      c.salt < 0 ? synthetic24(square24, gb_salt)
                                 : synthetic24(ext_place(code), static_cast<uint8_t>(c.salt)));
        }
        EXPECT_EQ(glyph24(rig, 0xD6D0), synthetic24(zhong24, gb_salt));
        // 镕 printed through the text: its glyph is in the stream.
        ASSERT_EQ(hx::print_text(rig.printer, "\xE9\x46"), 0);
        EXPECT_EQ(hx::print_end(rig.printer), 0);
        const auto out = rig.printed();
        const Glyph24 want = c.salt < 0
                                 ? synthetic24(square24, gb_salt)
                                 : synthetic24(ext_place(0xE946), static_cast<uint8_t>(c.salt));
        EXPECT_NE(std::search(out.begin(), out.end(), want.begin(), want.end()), out.end());
    }
}

TEST(PrintGlyph24, ShortExtensionGivesTheHollowSquarePastItsEnd) {
    PrintRig rig;
    rig.use_shipped_driver("epsonlq");
    rig.write_fonts24();
    // 100 glyphs and half of the 101st.
    std::vector<uint8_t> ext(100 * font::glyph24_bytes + 36);
    for (uint32_t g = 0; g <= 100; ++g) {
        const Glyph24 glyph = synthetic24(g, 5);
        for (uint32_t k = 0; k < glyph.size() && g * 72 + k < ext.size(); ++k)
            ext[g * 72 + k] = glyph[k];
    }
    hxtest::write_file(rig.dir / "gbkext.24", ext);
    ASSERT_EQ(hx::print_begin(rig.printer), 0);
    EXPECT_EQ(glyph24(rig, font::gbk_ext_code(99)), synthetic24(99, 5));
    EXPECT_EQ(glyph24(rig, font::gbk_ext_code(100)), synthetic24(square24, 0));  // half a glyph
    for (uint16_t code : names)
        EXPECT_EQ(glyph24(rig, code), synthetic24(square24, 0)) << std::hex << code;
    EXPECT_EQ(glyph24(rig, font::gbk_ext_code(0)), synthetic24(0, 5));
    EXPECT_EQ(hx::print_end(rig.printer), 0);
}

// The fonts of the build, through the fetches the screen and the printer use.
int ink(const uint8_t* glyph, size_t bytes) {
    int n = 0;
    for (size_t i = 0; i < bytes; ++i) n += __builtin_popcount(glyph[i]);
    return n;
}
std::vector<uint8_t> glyph16(hx::FontState& font, uint16_t code) {
    const uint8_t* g =
        hx::fetch_chinese_glyph(font, static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code));
    return std::vector<uint8_t>(g, g + 32);
}

TEST(BuiltFonts, EveryGbkCodeHasAGlyphAtBothSizesInBothFaces) {
    PrintRig rig;
    rig.use_shipped_driver("epsonlq");
    for (const char* f : {"CCLIB.16", "CCLIBF.16", "GBKEXT.16", "GBKEXTF.16", "ascii.24",
                          "cclib.24", "cclibf.24", "gbkext.24", "gbkextf.24"})
        std::filesystem::copy_file(std::filesystem::path(HX_PROGRAM_DIR) / f, rig.dir / f,
                                   std::filesystem::copy_options::overwrite_existing);
    // The built fonts in place of the rig's synthetic one, opened afresh.
    hx::font_close(rig.font);
    rig.font = hx::FontState{};
    ASSERT_GE(hx::font_open(rig.font, rig.machine->dos, rig.settings, rig.sources), 0);
    ASSERT_TRUE(rig.font.cache_on);

    enum Kind { name, gb2312, unassigned };
    struct Case {
        uint16_t code;
        Kind kind;
        bool traditional_differs;  // the traditional face shows another form
    } cases[] = {
        {0xE946, name, true},     // 镕, traditional 鎔
        {0x86B4, name, false},    // 喆
        {0x88D2, name, false},    // 堃
        {0xAB68, name, false},    // 玥
        {0x954E, name, false},    // 昇
        {0x845A, name, false},    // 刏 (UMing lacks it: the 24-dot glyph is Unifont's, enlarged)
        {0xA2A1, name, false},    // ⅰ, GBK's inside the GB2312 square
        {0xD6D0, gb2312, false},  // 中
        {0xB9FA, gb2312, true},   // 国, traditional 國
        {0xA140, unassigned, false},  // a user-defined code
        {0xA8BC, unassigned, false},  // a place GBK leaves empty
    };
    for (bool fanti : {false, true}) {
        SCOPED_TRACE(fanti ? "traditional" : "simplified");
        if (fanti) {
            ASSERT_GE(hx::font_switch(
                          rig.font, rig.machine->dos, rig.settings, rig.sources, [](const char*) {},
                          [] {}),
                      0);
        }
        const std::vector<uint8_t> square16 = glyph16(rig.font, 0xA1F5);
        ASSERT_EQ(hx::print_begin(rig.printer), 0);
        const Glyph24 square24_glyph = glyph24(rig, 0xA1F5);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << c.code);
            const std::vector<uint8_t> g16 = glyph16(rig.font, c.code);
            const Glyph24 g24 = glyph24(rig, c.code);
            EXPECT_GT(ink(g16.data(), g16.size()), 8);
            EXPECT_GT(ink(g24.data(), g24.size()), 16);
            // A character has a glyph of its own; a code without one, the square.
            EXPECT_EQ(g16 == square16, c.kind == unassigned);
            EXPECT_EQ(g24 == square24_glyph, c.kind == unassigned);
        }
        EXPECT_EQ(hx::print_end(rig.printer), 0);
    }
    // The traditional face draws 镕 and 国 in their traditional forms, 喆 as it is.
    for (const Case& c : cases) {
        if (c.kind == unassigned) continue;
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        const std::vector<uint8_t> traditional = glyph16(rig.font, c.code);
        ASSERT_GE(
            hx::font_switch(
                rig.font, rig.machine->dos, rig.settings, rig.sources, [](const char*) {}, [] {}),
            0);
        const std::vector<uint8_t> simplified = glyph16(rig.font, c.code);
        ASSERT_GE(
            hx::font_switch(
                rig.font, rig.machine->dos, rig.settings, rig.sources, [](const char*) {}, [] {}),
            0);
        EXPECT_EQ(traditional != simplified, c.traditional_differs);
    }
}

}  // namespace
