#include "runtime/core/font_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(FontLayout, Glyph16IndexOfKnownCodes) {
  struct Case {
    std::uint16_t code;
    std::int32_t index;
  } cases[] = {
      {0xA1A1, 0},                     // offset 0
      {0xB0A1, 940},                   // first hanzi, offset 30080
      {0xAFA1, 27072 / 32},            // zone AFh right after A9h
      {0xABC3, 0xF5 - 0xA1},           // zones AAh-AEh: the hollow square
      {0xAAA1, 0xF5 - 0xA1},
      {0xF7FE, (0xF2 - 0xA1) * 94 + 93},
      {0x3021, 940},                   // stored form, bit 7 cleared
  };
  for (const Case& c : cases) {
    EXPECT_EQ(font::glyph16_index(static_cast<std::uint8_t>(c.code >> 8), static_cast<std::uint8_t>(c.code)), c.index)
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
    EXPECT_EQ(font::glyph24_number(static_cast<std::uint8_t>(c.code >> 8), static_cast<std::uint8_t>(c.code)), c.number)
        << std::hex << c.code;
  }
  EXPECT_EQ(static_cast<std::uint32_t>(font::glyph24_number(0xF7, 0xFE)) + 1, font::font24_glyphs);
}

// Every glyph place of both files belongs to exactly one code, and back.
TEST(FontLayout, CodesAndPlacesRoundTrip) {
  for (std::uint32_t i = 0; i < font::font16_glyphs; ++i) {
    std::uint16_t code = font::glyph16_code(i);
    ASSERT_NE(code, 0);
    ASSERT_EQ(font::glyph16_index(static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)),
              static_cast<std::int32_t>(i));
  }
  for (std::uint32_t n = 0; n < font::font24_glyphs; ++n) {
    std::uint16_t code = font::glyph24_code(n);
    ASSERT_NE(code, 0);
    ASSERT_TRUE((code >> 8) <= 0xAA || (code >> 8) >= 0xB0);
    ASSERT_EQ(font::glyph24_number(static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)),
              static_cast<std::int32_t>(n));
  }
  EXPECT_EQ(font::glyph16_code(font::font16_glyphs), 0);
  EXPECT_EQ(font::glyph24_code(font::font24_glyphs), 0);
}

}  // namespace
