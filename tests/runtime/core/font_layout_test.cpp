#include "runtime/core/font_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FontLayout, Glyph16IndexOfKnownCodes) {
    struct Case {
        std::uint16_t code;
        std::int32_t index;
    } cases[] = {
        {0xA1A1, 0},            // offset 0
        {0xB0A1, 940},          // first hanzi, offset 30080
        {0xAFA1, 27072 / 32},   // zone AFh right after A9h
        {0xABC3, 0xF5 - 0xA1},  // zones AAh-AEh: the hollow square
        {0xAAA1, 0xF5 - 0xA1}, {0xF7FE, (0xF2 - 0xA1) * 94 + 93},
        {0x3021, 940},  // stored form, bit 7 cleared
    };
    for (const Case& c : cases) {
        EXPECT_EQ(font::glyph16_index(static_cast<std::uint8_t>(c.code >> 8),
                                      static_cast<std::uint8_t>(c.code)),
                  c.index)
            << std::hex << c.code;
    }
    EXPECT_EQ(font::glyph16_index(0xB0, 0xA1) * font::glyph16_bytes, 30080);
    EXPECT_LT(font::glyph16_index(0x80, 0xA1), 0);
}

TEST(FontLayout, Glyph24NumberOfKnownCodes) {
    struct Case {
        std::uint16_t code;
        std::int32_t number;
    } cases[] = {
        {0xA1A1, 0},
        {0xAAFE, 9 * 94 + 93},   // last symbol row kept
        {0xAFA1, 9 * 94},        // row AFh reads row AAh
        {0xB0A1, 10 * 94},       // hanzi follow the ten symbol rows
        {0xF7FE, 81 * 94 + 93},  // the last glyph of the file
    };
    for (const Case& c : cases) {
        EXPECT_EQ(font::glyph24_number(static_cast<std::uint8_t>(c.code >> 8),
                                       static_cast<std::uint8_t>(c.code)),
                  c.number)
            << std::hex << c.code;
    }
    EXPECT_EQ(static_cast<std::uint32_t>(font::glyph24_number(0xF7, 0xFE)) + 1,
              font::font24_glyphs);
}

// Every glyph place of both files belongs to exactly one code, and back.
TEST(FontLayout, CodesAndPlacesRoundTrip) {
    for (std::uint32_t i = 0; i < font::font16_glyphs; ++i) {
        std::uint16_t code = font::glyph16_code(i);
        ASSERT_NE(code, 0);
        ASSERT_EQ(font::glyph16_index(static_cast<std::uint8_t>(code >> 8),
                                      static_cast<std::uint8_t>(code)),
                  static_cast<std::int32_t>(i));
    }
    for (std::uint32_t n = 0; n < font::font24_glyphs; ++n) {
        std::uint16_t code = font::glyph24_code(n);
        ASSERT_NE(code, 0);
        ASSERT_TRUE((code >> 8) <= 0xAA || (code >> 8) >= 0xB0);
        ASSERT_EQ(font::glyph24_number(static_cast<std::uint8_t>(code >> 8),
                                       static_cast<std::uint8_t>(code)),
                  static_cast<std::int32_t>(n));
    }
    EXPECT_EQ(font::glyph16_code(font::font16_glyphs), 0);
    EXPECT_EQ(font::glyph24_code(font::font24_glyphs), 0);
}

}  // namespace

namespace {

std::int32_t ext_number(std::uint16_t code) {
    return font::gbk_ext_number(static_cast<std::uint8_t>(code >> 8),
                                static_cast<std::uint8_t>(code));
}

TEST(FontLayout, GbkExtensionPlacesOfKnownCodes) {
    constexpr std::int32_t low = 32 * 190;  // the places of lead bytes 81h-A0h
    constexpr std::int32_t square = low + 94 * 96;
    struct Case {
        std::uint16_t code;
        std::int32_t number;
    } cases[] = {
        {0x8140, 0},   // the first GBK code
        {0x817E, 62},  // the last trail byte below 7Fh
        {0x8180, 63},  // and the next one after it
        {0x81FE, 189},
        {0x86B4, 5 * 190 + 0xB4 - 0x41},   // 喆
        {0x88D2, 7 * 190 + 0xD2 - 0x41},   // 堃
        {0x954E, 20 * 190 + 0x4E - 0x40},  // 昇
        {0xA0FE, low - 1},
        {0xA140, low},  // lead A1h: only the trail bytes below A1h
        {0xA1A0, low + 95},
        {0xAB68, low + 10 * 96 + 0x68 - 0x40},  // 玥
        {0xE946, low + 72 * 96 + 0x46 - 0x40},  // 镕
        {0xFEA0, square - 1},
        {0xA2A1, square},  // the GBK additions inside the GB2312 square
        {0xA2AA, square + 9},
        {0xA6E0, square + 10},
        {0xA6F5, square + 31},
        {0xA8BB, square + 32},
        {0xA8C0, static_cast<std::int32_t>(font::gbk_ext_glyphs) - 1},
        // GB2312 codes stay in the GB2312 fonts, and byte pairs that are no GBK code
        // have no place.
        {0xB0A1, -1},
        {0xD6D0, -1},
        {0xA1F5, -1},
        {0xA2AB, -1},
        {0xA8C1, -1},
        {0xFEFE, -1},
        {0x817F, -1},
        {0x81FF, -1},
        {0x813F, -1},
        {0x8040, -1},
        {0xFF40, -1},
        {0x3021, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ext_number(c.code), c.number) << std::hex << c.code;
}

// Every GBK code has exactly one home: a place of the extension, or the GB2312
// square; and every place of the extension belongs to one code.
TEST(FontLayout, GbkCodesAndExtensionPlacesRoundTrip) {
    std::vector<int> taken(font::gbk_ext_glyphs, 0);
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const std::int32_t n = font::gbk_ext_number(static_cast<std::uint8_t>(lead),
                                                        static_cast<std::uint8_t>(trail));
            if (n < 0) {
                ASSERT_TRUE(lead >= 0xA1 && trail >= 0xA1) << std::hex << lead << trail;
                continue;
            }
            ASSERT_LT(static_cast<std::uint32_t>(n), font::gbk_ext_glyphs);
            ++taken[static_cast<std::size_t>(n)];
            ASSERT_EQ(font::gbk_ext_code(static_cast<std::uint32_t>(n)), lead << 8 | trail);
        }
    }
    for (std::uint32_t n = 0; n < font::gbk_ext_glyphs; ++n) ASSERT_EQ(taken[n], 1) << n;
    EXPECT_EQ(font::gbk_ext_code(font::gbk_ext_glyphs), 0);
}

}  // namespace
