// The built fonts against their sources: every 16-dot glyph is the Unifont
// glyph of the same character at the place the index rule gives; the 24-dot
// glyphs stand in columns of 3 bytes at the place their rule gives; the GBK
// extensions hold every GBK character beyond GB2312, and the GB2312 fonts stay
// byte for byte what they were before the extensions came.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/core/font_layout.h"
#include "tools/common/gb_table.h"

namespace {

std::vector<std::uint8_t> read_file(const std::string& name) {
    std::ifstream in(std::string(HX_PROGRAM_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Unifont glyphs as 32 bytes (narrow ones centred, as the builder places them).
std::unordered_map<char32_t, std::array<std::uint8_t, 32>> read_unifont() {
    std::unordered_map<char32_t, std::array<std::uint8_t, 32>> out;
    std::ifstream in(HX_UNIFONT);
    std::string line;
    while (std::getline(in, line)) {
        auto colon = line.find(':');
        auto cp = static_cast<char32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
        std::string hex = line.substr(colon + 1);
        std::array<std::uint8_t, 32> g{};
        if (hex.size() == 64) {
            for (std::size_t i = 0; i < 32; ++i)
                g[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
        } else {
            for (std::size_t r = 0; r < 16; ++r) {
                unsigned v = static_cast<unsigned>(std::stoul(hex.substr(2 * r, 2), nullptr, 16))
                             << 4;
                g[2 * r] = static_cast<std::uint8_t>(v >> 8);
                g[2 * r + 1] = static_cast<std::uint8_t>(v);
            }
        }
        out[cp] = g;
    }
    return out;
}

std::uint16_t gb_of(const tools::GbTable& gb, char32_t c) { return gb.gb_of(c); }

TEST(Fonts, Cclib16HoldsTheUnifontGlyphOfEveryCode) {
    auto file = read_file("CCLIB.16");
    ASSERT_EQ(file.size(), font::font16_glyphs * font::glyph16_bytes);
    auto unifont = read_unifont();
    tools::GbTable gb;
    int compared = 0;
    for (int h = 0xA1; h <= 0xF7; ++h) {
        if (h >= 0xAA && h <= 0xAF) continue;
        for (int l = 0xA1; l <= 0xFE; ++l) {
            auto code = static_cast<std::uint16_t>(h << 8 | l);
            char32_t c = gb.unicode_of(code);
            auto it = unifont.find(c);
            if (c == 0 || it == unifont.end()) continue;
            auto offset = static_cast<std::size_t>(font::glyph16_index(
                              static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(l))) *
                          32;
            ASSERT_TRUE(std::equal(it->second.begin(), it->second.end(),
                                   file.begin() + static_cast<std::ptrdiff_t>(offset)))
                << std::hex << code;
            ++compared;
        }
    }
    EXPECT_GE(compared, 6763 + 600);  // every hanzi and the symbols
}

TEST(Fonts, CclibfShowsTraditionalForms) {
    auto simp = read_file("CCLIB.16");
    auto trad = read_file("CCLIBF.16");
    ASSERT_EQ(trad.size(), simp.size());
    auto unifont = read_unifont();
    tools::GbTable gb;
    struct Case {
        char32_t simplified, shown;
    } cases[] = {{U'国', U'國'}, {U'发', U'發'}, {U'门', U'門'}, {U'的', U'的'}, {U'人', U'人'}};
    for (const Case& c : cases) {
        std::uint16_t code = gb_of(gb, c.simplified);
        auto offset = static_cast<std::size_t>(font::glyph16_index(
                          static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code))) *
                      32;
        const auto& want = unifont.at(c.shown);
        EXPECT_TRUE(std::equal(want.begin(), want.end(),
                               trad.begin() + static_cast<std::ptrdiff_t>(offset)))
            << static_cast<unsigned>(c.simplified);
    }
}

TEST(Fonts, Ascii16HasHeaderAndCp437Glyphs) {
    auto f = read_file("ascii.16");
    ASSERT_EQ(f.size(), font::ascii16_file_bytes);
    auto glyph = [&](unsigned code) {
        return f.begin() + static_cast<std::ptrdiff_t>(64 + code * 16);
    };
    auto ink = [&](unsigned code) {
        int n = 0;
        for (int r = 0; r < 16; ++r) n += __builtin_popcount(glyph(code)[r]);
        return n;
    };
    EXPECT_EQ(ink(' '), 0);
    for (unsigned code : {1u, 3u, 16u, 17u, 24u, 26u, 27u, 65u, 103u, 0xB0u, 0xC4u, 0xDBu, 0xE1u}) {
        EXPECT_GT(ink(code), 4) << code;
    }
    EXPECT_EQ(ink(0xDB), 8 * 16);  // the full block
}

// 一 is one horizontal stroke: in column-major glyphs every inked column has
// the same few dots. 丨 is one vertical stroke: few columns, many dots each.
TEST(Fonts, Cclib24StandsInColumns) {
    for (const char* name : {"cclib.24", "cclibf.24"}) {
        auto f = read_file(name);
        ASSERT_EQ(f.size(), font::font24_glyphs * font::glyph24_bytes) << name;
        tools::GbTable gb;
        auto glyph_of = [&](char32_t c) {
            std::uint16_t code = gb.gb_of(c);
            auto n = static_cast<std::size_t>(font::glyph24_number(
                static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)));
            return std::vector<std::uint8_t>(f.begin() + static_cast<std::ptrdiff_t>(n * 72),
                                             f.begin() + static_cast<std::ptrdiff_t>(n * 72 + 72));
        };
        auto columns_and_rows = [](const std::vector<std::uint8_t>& g, int& columns,
                                   int& most_rows) {
            columns = 0;
            most_rows = 0;
            for (int x = 0; x < 24; ++x) {
                int rows = __builtin_popcount(g[static_cast<std::size_t>(3 * x)]) +
                           __builtin_popcount(g[static_cast<std::size_t>(3 * x + 1)]) +
                           __builtin_popcount(g[static_cast<std::size_t>(3 * x + 2)]);
                if (rows) ++columns;
                most_rows = std::max(most_rows, rows);
            }
        };
        int columns = 0, rows = 0;
        columns_and_rows(glyph_of(U'一'), columns, rows);
        EXPECT_GE(columns, 16) << name;
        EXPECT_LE(rows, 4) << name;
        columns_and_rows(glyph_of(U'丨'), columns, rows);
        EXPECT_LE(columns, 4) << name;
        EXPECT_GE(rows, 16) << name;
    }
    auto a = read_file("ascii.24");
    ASSERT_EQ(a.size(), font::ascii24_glyphs * font::ascii24_glyph_bytes);
    int ink_l = 0;
    for (int i = 0; i < 36; ++i)
        ink_l += __builtin_popcount(a[static_cast<std::size_t>('l' * 36 + i)]);
    EXPECT_GT(ink_l, 8);
}

// The GBK extensions: each GBK character beyond GB2312 at its place, in the
// 16-dot files the Unifont glyph (of its traditional form in GBKEXTF.16 where
// Unihan gives one); every place without a character holds the hollow square,
// and no place of any of the four files is blank.
TEST(Fonts, GbkExtensionsHoldEveryGbkCharacterBeyondGb2312) {
    auto unifont = read_unifont();
    tools::GbTable gb;
    tools::GbkTable gbk;
    auto ext16 = read_file("GBKEXT.16");
    auto extf16 = read_file("GBKEXTF.16");
    ASSERT_EQ(ext16.size(), font::gbk_ext_glyphs * font::glyph16_bytes);
    ASSERT_EQ(extf16.size(), ext16.size());
    const auto& square = unifont.at(gb.unicode_of(font::hollow_square));
    auto at16 = [](const std::vector<std::uint8_t>& f, std::uint32_t n) {
        return std::vector<std::uint8_t>(f.begin() + static_cast<std::ptrdiff_t>(n * 32),
                                         f.begin() + static_cast<std::ptrdiff_t>(n * 32 + 32));
    };
    int characters = 0;
    for (std::uint32_t n = 0; n < font::gbk_ext_glyphs; ++n) {
        char32_t c = gbk.unicode_of(font::gbk_ext_code(n));
        auto g = at16(ext16, n);
        if (c == 0) {
            ASSERT_TRUE(std::equal(square.begin(), square.end(), g.begin())) << n;
            ASSERT_EQ(at16(extf16, n), g) << n;
            continue;
        }
        ++characters;
        const auto& want = unifont.at(c);
        ASSERT_TRUE(std::equal(want.begin(), want.end(), g.begin()))
            << std::hex << font::gbk_ext_code(n);
    }
    // The 21791 double-byte characters of the C library's GBK less GB2312's 7445.
    EXPECT_EQ(characters, 14346);
    struct Case {
        char32_t c, shown;
    } traditional[] = {{U'镕', U'鎔'}, {U'喆', U'喆'}, {U'張', U'張'}, {U'邨', U'邨'}};
    for (const Case& t : traditional) {
        auto code = gbk.gbk_of(t.c);
        ASSERT_NE(code, 0) << static_cast<unsigned>(t.c);
        auto n = static_cast<std::uint32_t>(font::gbk_ext_number(
            static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)));
        const auto& want = unifont.at(t.shown);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), at16(extf16, n).begin()))
            << static_cast<unsigned>(t.c);
    }

    for (const char* name : {"gbkext.24", "gbkextf.24"}) {
        auto f = read_file(name);
        ASSERT_EQ(f.size(), font::gbk_ext_glyphs * font::glyph24_bytes) << name;
        for (std::uint32_t n = 0; n < font::gbk_ext_glyphs; ++n) {
            auto first = f.begin() + static_cast<std::ptrdiff_t>(n * 72);
            ASSERT_TRUE(std::any_of(first, first + 72, [](std::uint8_t b) { return b != 0; }))
                << name << " " << n;
        }
    }
}

// 64-bit FNV-1a of a file's bytes.
std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 0xcbf29ce484222325u;
    for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3u;
    return h;
}

// The GB2312 fonts as they were built before the GBK extensions came beside
// them, from Debian 12's unifont 15.0.01, fonts-arphic-uming 0.2.20080216.2,
// unicode-data 15.0.0 and FreeType 2.12.1: installs may share them with
// programs that read no other. A new version of one of those packages changes
// them on purpose (then the figures here are renewed); a builder change must
// not.
TEST(Fonts, Gb2312FontsStayByteForByte) {
    struct Case {
        const char* name;
        std::size_t size;
        std::uint64_t hash;
    } cases[] = {
        {"CCLIB.16", 246656, 0x41d98d65e745c198u},
        {"CCLIBF.16", 246656, 0x957f687139c014beu},
        {"cclib.24", 554976, 0x12df003bbabe773au},
        {"cclibf.24", 554976, 0xabe57053ca39e1f7u},
    };
    for (const Case& c : cases) {
        auto f = read_file(c.name);
        EXPECT_EQ(f.size(), c.size) << c.name;
        EXPECT_EQ(fnv1a(f), c.hash) << c.name;
    }
}

}  // namespace
