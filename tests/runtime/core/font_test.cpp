#include "runtime/core/font.h"

#include <cstring>

#include "../rig.h"
#include "runtime/core/font_layout.h"

namespace {

using hxtest::Rig;

// The file's glyph of an index, as the synthetic font holds it.
std::vector<uint8_t> file_glyph(uint32_t index, uint8_t salt = 0) {
    std::vector<uint8_t> g(32);
    for (uint32_t k = 0; k < 32; ++k) g[k] = hxtest::synthetic_glyph_byte(index, k, salt);
    return g;
}

std::vector<uint8_t> bytes_of(const uint8_t* p) { return std::vector<uint8_t>(p, p + 32); }

TEST(GlyphPlace, IndexAndCachePlaceOfCodes) {
    struct Case {
        uint16_t code;
        int32_t index;
        int block;
        uint32_t offset;  // in the block, or in the file when block is -1
    };
    const Case cases[] = {
        {0xA1A1, 0, 0, 0},
        {0xA1FE, 93, 0, 93 * 32},
        {0xA2A1, 94, -1, 94 * 32},         // zone A2h is not cached
        {0xA3B0, 203, 0, 3008 + 15 * 32},  // full-width "0"
        {0xA8C5, 694, 0, 6016},
        {0xA9FE, 845, 0, 6016 + 151 * 32},
        {0xAFA1, 846, -1, 27072},  // zone AFh follows zone A9h in the file
        {0xB0A1, 940, 0, 10880},   // file offset 30080
        {0xB0A2, 941, 0, 10912},
        {0xC5A1, 2914, 1, 2914 * 32 - 19200 - 65536},
        {0xD7FA, 4695, 1, 65504},
        {0xD7FB, 4696, -1, 150272},
        {0xF7FE, 7707, -1, 7707 * 32},
        {0xABC0, 84, 0, 84 * 32},  // zones AAh-AEh stand in as A1F5h
        {0xAEA1, 84, 0, 84 * 32},
        {0x3021, 940, 0, 10880},  // stored form: the top bits are set first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        int32_t index =
            hx::glyph_index(static_cast<uint8_t>(c.code >> 8), static_cast<uint8_t>(c.code & 0xFF));
        EXPECT_EQ(index, c.index);
        hx::GlyphPlace place = hx::cache_place(index);
        EXPECT_EQ(place.block, c.block);
        EXPECT_EQ(place.offset, c.offset);
    }
    EXPECT_EQ(hx::glyph_index(0x80, 0xA1), -1);
    EXPECT_EQ(hx::glyph_index(0xA0, 0xFE), -1);
    EXPECT_EQ(hx::glyph_index(0xB0, 0x20), -1);  // second byte A0h after the top bit
    EXPECT_EQ(hx::cache_place(-1).block, -1);
}

TEST(GlyphFetch, CacheAndFileGiveTheFileGlyphs) {
    for (bool cache : {true, false}) {
        SCOPED_TRACE(cache ? "cache on" : "cache off");
        Rig rig;
        rig.open_font(82 * 94, cache);
        EXPECT_EQ(rig.font.cache_on, cache);
        const uint16_t codes[] = {0xA1A1, 0xA1A2, 0xA3C1, 0xA9A4, 0xAFA1, 0xB0A1,
                                  0xC5A1, 0xD7FA, 0xD7FB, 0xF7FE, 0xA2B1};
        for (uint16_t code : codes) {
            SCOPED_TRACE(testing::Message() << std::hex << code);
            auto first = static_cast<uint8_t>(code >> 8);
            auto second = static_cast<uint8_t>(code & 0xFF);
            const uint8_t* g = hx::fetch_chinese_glyph(rig.font, first, second);
            EXPECT_EQ(bytes_of(g),
                      file_glyph(static_cast<uint32_t>(hx::glyph_index(first, second))));
        }
        // Any code of zone ABh is drawn with the hollow square's glyph.
        EXPECT_EQ(bytes_of(hx::fetch_chinese_glyph(rig.font, 0xAB, 0xC3)), file_glyph(84));
    }
}

TEST(GlyphFetch, CachedGlyphsComeFromTheBlocks) {
    Rig rig;
    rig.open_font();
    ASSERT_TRUE(rig.font.cache_on);
    EXPECT_EQ(rig.blocks.count, 2);
    EXPECT_EQ(hx::fetch_chinese_glyph(rig.font, 0xD7, 0xFA), rig.font.cache[1] + 65504);
    EXPECT_EQ(hx::fetch_chinese_glyph(rig.font, 0xB0, 0xA1), rig.font.cache[0] + 10880);
    EXPECT_EQ(hx::fetch_chinese_glyph(rig.font, 0xD7, 0xFB), rig.font.glyph_buffer.data());
}

TEST(GlyphFetch, NoMemoryForTheCacheSwitchesItOff) {
    // 96 KB of DOS memory: the first 64 KB block fits, the second does not.
    Rig rig({.dos_memory_kb = 96});
    hxtest::write_file(rig.dir / "CCLIB.16", hxtest::synthetic_font(82 * 94));
    rig.settings.font_memory = 2;
    ASSERT_GE(hx::font_open(rig.font, rig.machine->dos, rig.settings, rig.sources), 0);
    EXPECT_EQ(rig.settings.font_memory, 0);
    EXPECT_FALSE(rig.font.cache_on);
    EXPECT_EQ(rig.blocks.count, 0);  // the table was given back and emptied
    EXPECT_EQ(bytes_of(hx::fetch_chinese_glyph(rig.font, 0xB0, 0xA1)), file_glyph(940));
}

TEST(GlyphFetch, ShortOrHostileFontsGiveBlankGlyphs) {
    const std::vector<uint8_t> blank(32, 0);
    for (bool cache : {true, false}) {
        SCOPED_TRACE(cache ? "cache on" : "cache off");
        Rig rig;
        // 111 glyphs and half of the 112th (A2A1h-A2AAh are GBK's own, in the
        // extension).
        auto bytes = hxtest::synthetic_font(112);
        bytes.resize(111 * 32 + 16);
        hxtest::write_file(rig.dir / "CCLIB.16", bytes);
        rig.settings.font_memory = cache ? 1 : 0;
        ASSERT_GE(hx::font_open(rig.font, rig.machine->dos, rig.settings, rig.sources), 0);
        EXPECT_EQ(bytes_of(hx::fetch_chinese_glyph(rig.font, 0xA1, 0xA2)), file_glyph(1));
        // A glyph read from the file after a good one must not show the old bytes.
        EXPECT_EQ(bytes_of(hx::fetch_chinese_glyph(rig.font, 0xA2, 0xB1)), file_glyph(110));
        EXPECT_EQ(bytes_of(hx::fetch_chinese_glyph(rig.font, 0xA2, 0xB2)), blank);  // half a glyph
        EXPECT_EQ(bytes_of(hx::fetch_chinese_glyph(rig.font, 0xB0, 0xA1)), blank);  // past the end
        EXPECT_EQ(bytes_of(hx::fetch_chinese_glyph(rig.font, 0xF7, 0xFE)), blank);
        EXPECT_EQ(bytes_of(hx::fetch_chinese_glyph(rig.font, 0x80, 0x80)), blank);
        // A0A1h is a GBK character: without an extension it shows the hollow square.
        EXPECT_EQ(bytes_of(hx::fetch_chinese_glyph(rig.font, 0xA0, 0xA1)), file_glyph(84));
    }
}

// GBK codes beyond GB2312, by the extension's places: the five name characters
// 镕 喆 堃 玥 昇, both ends of the extension, and GBK's additions inside the
// GB2312 square.
constexpr uint16_t gbk_codes[] = {0xE946, 0x86B4, 0x88D2, 0xAB68, 0x954E,
                                  0x8140, 0xFEA0, 0xA2A1, 0xA8C0};

std::vector<uint8_t> fetched(hx::FontState& font, uint16_t code) {
    return bytes_of(
        hx::fetch_chinese_glyph(font, static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)));
}
uint32_t ext_place(uint16_t code) {
    return static_cast<uint32_t>(
        font::gbk_ext_number(static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)));
}

TEST(GlyphFetch, GbkCodesComeFromTheExtensionOfTheFace) {
    for (bool cache : {true, false}) {
        SCOPED_TRACE(cache ? "cache on" : "cache off");
        Rig rig;
        hxtest::write_file(rig.dir / "GBKEXT.16",
                           hxtest::synthetic_font(font::gbk_ext_glyphs, 0x33));
        hxtest::write_file(rig.dir / "GBKEXTF.16",
                           hxtest::synthetic_font(font::gbk_ext_glyphs, 0x66));
        hxtest::write_file(rig.dir / "CCLIBF.16", hxtest::synthetic_font(82 * 94, 0x55));
        rig.open_font(82 * 94, cache);
        auto check = [&](uint8_t ext_salt, uint8_t gb_salt) {
            for (uint16_t code : gbk_codes) {
                SCOPED_TRACE(testing::Message() << std::hex << code);
                EXPECT_EQ(fetched(rig.font, code), file_glyph(ext_place(code), ext_salt));
            }
            // GB2312 codes keep their glyphs, cached or read, after a GBK one.
            EXPECT_EQ(fetched(rig.font, 0xB0A1), file_glyph(940, gb_salt));
            EXPECT_EQ(fetched(rig.font, 0xE946), file_glyph(ext_place(0xE946), ext_salt));
            EXPECT_EQ(fetched(rig.font, 0xF7FE), file_glyph(7707, gb_salt));
        };
        check(0x33, 0);
        auto quiet = [](const char*) {};
        ASSERT_GE(
            hx::font_switch(rig.font, rig.machine->dos, rig.settings, rig.sources, quiet, [] {}),
            0);
        check(0x66, 0x55);
        ASSERT_GE(
            hx::font_switch(rig.font, rig.machine->dos, rig.settings, rig.sources, quiet, [] {}),
            0);
        check(0x33, 0);
        hx::font_close(rig.font);
        EXPECT_EQ(rig.font.ext_handle, -1);
    }
}

TEST(GlyphFetch, MissingOrShortExtensionShowsTheHollowSquare) {
    Rig rig;
    // 100 glyphs and half of the 101st.
    auto bytes = hxtest::synthetic_font(101, 0x33);
    bytes.resize(100 * 32 + 16);
    hxtest::write_file(rig.dir / "GBKEXT.16", bytes);
    rig.open_font(82 * 94, false);
    EXPECT_EQ(fetched(rig.font, font::gbk_ext_code(0)), file_glyph(0, 0x33));
    EXPECT_EQ(fetched(rig.font, font::gbk_ext_code(99)), file_glyph(99, 0x33));
    // The half glyph, and the glyphs past the end, after a good one.
    EXPECT_EQ(fetched(rig.font, font::gbk_ext_code(100)), file_glyph(84));
    for (uint16_t code : gbk_codes) {
        if (ext_place(code) < 100) continue;
        EXPECT_EQ(fetched(rig.font, code), file_glyph(84)) << std::hex << code;
    }

    // The traditional face without an extension of its own takes the simplified
    // one; past its end, the traditional font's hollow square.
    hxtest::write_file(rig.dir / "CCLIBF.16", hxtest::synthetic_font(82 * 94, 0x55));
    ASSERT_GE(hx::font_switch(
                  rig.font, rig.machine->dos, rig.settings, rig.sources, [](const char*) {}, [] {}),
              0);
    EXPECT_EQ(fetched(rig.font, font::gbk_ext_code(0)), file_glyph(0, 0x33));
    EXPECT_EQ(fetched(rig.font, 0xE946), file_glyph(84, 0x55));
    EXPECT_EQ(fetched(rig.font, 0xB0A1), file_glyph(940, 0x55));

    // No extension at all.
    std::filesystem::remove(rig.dir / "GBKEXT.16");
    ASSERT_GE(hx::font_switch(
                  rig.font, rig.machine->dos, rig.settings, rig.sources, [](const char*) {}, [] {}),
              0);
    EXPECT_EQ(rig.font.ext_handle, -1);
    EXPECT_EQ(fetched(rig.font, font::gbk_ext_code(0)), file_glyph(84));
    EXPECT_EQ(fetched(rig.font, 0xE946), file_glyph(84));
}

TEST(FontOpen, MissingFontKeepsThePreviousOne) {
    Rig rig;
    EXPECT_EQ(hx::font_open(rig.font, rig.machine->dos, rig.settings, rig.sources), -1);
    rig.open_font(200);
    const int handle = rig.font.handle;
    std::filesystem::remove(rig.dir / "CCLIB.16");
    EXPECT_EQ(hx::font_reopen(rig.font, rig.machine->dos, rig.settings, rig.sources), -1);
    EXPECT_EQ(rig.font.handle, handle);
    EXPECT_EQ(bytes_of(hx::fetch_chinese_glyph(rig.font, 0xA1, 0xA3)), file_glyph(2));
}

TEST(FontSwitch, ToAMissingOrPresentTraditionalFont) {
    Rig rig;
    rig.open_font();
    const int simplified = rig.font.handle;
    std::string shown;
    int redraws = 0;
    auto show = [&](const char* m) { shown = m; };
    auto redraw = [&] { ++redraws; };

    EXPECT_EQ(hx::font_switch(rig.font, rig.machine->dos, rig.settings, rig.sources, show, redraw),
              -1);
    EXPECT_EQ(shown, "字库 CCLIBF 不存在");
    EXPECT_EQ(rig.settings.fanti, 0);
    EXPECT_EQ(rig.font.handle, simplified);
    EXPECT_EQ(redraws, 0);
    EXPECT_EQ(bytes_of(hx::fetch_chinese_glyph(rig.font, 0xB0, 0xA1)), file_glyph(940));

    hxtest::write_file(rig.dir / "CCLIBF.16", hxtest::synthetic_font(82 * 94, 0x55));
    EXPECT_GE(hx::font_switch(rig.font, rig.machine->dos, rig.settings, rig.sources, show, redraw),
              0);
    EXPECT_EQ(rig.settings.fanti, 1);
    EXPECT_NE(rig.font.handle, simplified);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(rig.blocks.count, 2);  // the cache was refilled, not taken again
    for (uint16_t code : {0xB0A1, 0xD7FB}) {
        auto first = static_cast<uint8_t>(code >> 8);
        auto second = static_cast<uint8_t>(code & 0xFF);
        EXPECT_EQ(bytes_of(hx::fetch_chinese_glyph(rig.font, first, second)),
                  file_glyph(static_cast<uint32_t>(hx::glyph_index(first, second)), 0x55));
    }
}

TEST(AsciiGlyph, BiosTablesAndAscii16) {
    Rig rig;
    rig.start_video(3);  // 14-row BIOS glyphs
    ASSERT_EQ(rig.font.ascii_height, 14);
    const uint8_t* table = rig.machine->video.graphics_char_table();
    const uint8_t* cell = hx::fetch_ascii_glyph(rig.font, 'A');
    EXPECT_EQ(cell[0], 0);
    EXPECT_EQ(cell[1], 0);
    EXPECT_EQ(std::memcmp(cell + 2, table + 'A' * 14, 14), 0);
    // Three codes take the shapes of others.
    const std::pair<uint8_t, uint8_t> moved[] = {{0x9E, 0xE1}, {0x16, 0xF8}, {0x7F, 0x20}};
    for (auto [code, shape] : moved)
        EXPECT_EQ(std::memcmp(hx::fetch_ascii_glyph(rig.font, code) + 2, table + shape * 14, 14),
                  0);

    rig.start_video(6);  // 16-row BIOS glyphs, taken in place
    EXPECT_EQ(hx::fetch_ascii_glyph(rig.font, 'A'),
              rig.machine->video.graphics_char_table() + 'A' * 16);

    rig.start_video(7);  // ascii.16 from byte 64 on
    const uint8_t* g = hx::fetch_ascii_glyph(rig.font, 'A');
    for (int r = 0; r < 16; ++r) EXPECT_EQ(g[r], 'A' ^ r);
}

}  // namespace
