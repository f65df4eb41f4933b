#include "runtime/dict/gbk_pinyin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/dict/syllable_text.h"

namespace {

// rong: 镕 E946h, 傛 82B1h; zhe: 喆 86B4h.
std::vector<uint8_t> image() {
    std::vector<dict::GbkSyllable> syllables = {
        {dict::key_byte(25), 5, "\x86\xB4"},
        {dict::key_byte(19), 20, "\xE9\x46\x82\xB1"},
    };
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(dict::build_gbk_pinyin(syllables, out, error)) << error;
    return out;
}

std::string text_of(std::span<const uint8_t> codes) { return {codes.begin(), codes.end()}; }

TEST(GbkPinyin, CharactersBySyllable) {
    dict::GbkPinyin g;
    ASSERT_EQ(dict::gbk_pinyin_load(g, image()), 0);
    EXPECT_EQ(text_of(dict::gbk_characters(g, dict::key_byte(19), 20)), "\xE9\x46\x82\xB1");
    EXPECT_EQ(text_of(dict::gbk_characters(g, dict::key_byte(25), 5)), "\x86\xB4");
    EXPECT_TRUE(dict::gbk_characters(g, dict::key_byte(19), 21).empty());
    EXPECT_TRUE(dict::gbk_characters(g, dict::key_byte(19), -1).empty());  // an initial alone
}

TEST(GbkPinyin, APickMovesTheCharacterForward) {
    dict::GbkPinyin g;
    ASSERT_EQ(dict::gbk_pinyin_load(g, image()), 0);
    EXPECT_TRUE(dict::gbk_move_forward(g, 0x82, 0xB1));
    EXPECT_TRUE(g.changed);
    EXPECT_EQ(text_of(dict::gbk_characters(g, dict::key_byte(19), 20)), "\x82\xB1\xE9\x46");
    EXPECT_EQ(text_of(dict::gbk_characters(g, dict::key_byte(25), 5)), "\x86\xB4");
    EXPECT_FALSE(dict::gbk_move_forward(g, 0x81, 0x40));
    // The moved image is still a well-formed file.
    dict::GbkPinyin again;
    EXPECT_EQ(dict::gbk_pinyin_load(again, g.image), 0);
}

TEST(GbkPinyin, DamagedFilesAreRefused) {
    const std::vector<uint8_t> good = image();
    dict::GbkPinyin g;
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(dict::gbk_pinyin_load(g, std::span<const uint8_t>(good.data(), n)), -1) << n;
    std::vector<uint8_t> longer = good;
    longer.push_back(0x81);
    longer.push_back(0x40);
    EXPECT_EQ(dict::gbk_pinyin_load(g, longer), -1);  // characters no syllable counts
    struct Damage {
        size_t offset;
        uint8_t value;
    } damages[] = {
        {0, 'x'},    // magic
        {8, 3},      // more syllables than listed
        {10, 0x10},  // a key byte below 80h
        {11, 38},    // a final past the last
        {14, 0x93},  // out of order: the second syllable's key before the first's
        {19, 0xB4},  // a GB2312 code (E9B4h)
        {19, 0x7F},  // a trail byte GBK has not
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> bad = good;
        bad[d.offset] = d.value;
        EXPECT_EQ(dict::gbk_pinyin_load(g, bad), -1) << d.offset;
        EXPECT_FALSE(g.available);
    }
    std::string error;
    std::vector<uint8_t> out;
    EXPECT_FALSE(
        dict::build_gbk_pinyin({{dict::key_byte(19), 20, "\xD3\xD0"}}, out, error));  // GB2312
}

}  // namespace
