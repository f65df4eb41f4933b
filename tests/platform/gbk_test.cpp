// The character walk over GBK text: a trail byte that looks like ASCII belongs
// to the character before it, and a byte that cannot start or end a pair is a
// character of its own.
#include "platform/gbk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<size_t> starts(const std::string& s) {
    std::vector<size_t> out;
    for (size_t i = 0; i < s.size(); i += gbk::char_length(s, i)) out.push_back(i);
    return out;
}

TEST(Gbk, CharactersAreWalkedFromTheStart) {
    struct Case {
        std::string text;
        std::vector<size_t> starts;
    };
    const std::vector<Case> cases = {
        {"ab", {0, 1}},
        {"\xD6\xEC\xE9\x46\xBB\xF9", {0, 2, 4}},  // 朱镕基: 镕 is E946h, its trail an 'F'
        {"\x81\x41\x41", {0, 2}},                 // a pair whose trail is 'A', then 'A'
        {"\x81\x5C\x5C", {0, 2}},                 // a trail byte that is a backslash
        {"\xB0\xA1\x81", {0, 2}},                 // a lone lead byte at the end
        {"\x81\x20\x41", {0, 1, 2}},              // a lead byte before a blank is a byte
        {"\xFF\x41", {0, 1}},                     // FFh leads nothing
        {"\x80\x80", {0, 1}},                     // neither is a lead byte
    };
    for (const Case& c : cases) EXPECT_EQ(starts(c.text), c.starts) << c.text;
}

TEST(Gbk, StartsCutsAndGb2312) {
    const std::string t = "A\x81\x41\x42";  // 'A', a pair (81h 'A'), 'B'
    const auto* b = reinterpret_cast<const uint8_t*>(t.data());
    EXPECT_EQ(gbk::char_start(t, 2), 1u);  // the trail 'A' belongs to the pair at 1
    EXPECT_EQ(gbk::char_start(t, 3), 3u);
    EXPECT_EQ(gbk::previous_start(b, 3, t.size()), 1u);
    EXPECT_EQ(gbk::fit(t, 2), 1u);  // the pair would be split
    EXPECT_EQ(gbk::fit(t, 3), 3u);
    EXPECT_EQ(gbk::fit(t, 9), 4u);
    EXPECT_TRUE(gbk::all_gb2312(reinterpret_cast<const uint8_t*>("a\xB0\xA1"), 3));
    EXPECT_FALSE(gbk::all_gb2312(b, t.size()));
}

}  // namespace
