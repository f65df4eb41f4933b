// GB2312 <-> UTF-8 at the edges of the programs.
#include "platform/encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/utf8.h"

namespace pc {
namespace {

using hxtest::utf8;

TEST(Encoding, GbToUtf8) {
    struct Case {
        std::string gb;
        std::string want;
    };
    const Case cases[] = {
        {"", ""},
        {"Tel: 010", "Tel: 010"},
        {"姓名", utf8(U"\u59D3\u540D")},                   // literals compile to GB2312
        {"A\xB0\xA1z", utf8(U"A\u554Az")},  // A啊z
        {"\xA3\xC1", utf8(U"\uFF21")},                  // full-width letter
        {"\xB0", utf8(U"\uFFFD")},                   // cut-off lead byte
        {"\xB0" "A", utf8(U"\uFFFDA")},              // lead byte before ASCII
        {"\x80\xFF", utf8(U"\uFFFD\uFFFD")},         // bytes GB2312 never uses
        {"\xAA\xA1\xB0\xA1", utf8(U"\uFFFD\u554A")},  // an unassigned code counts as one
    };
    for (const Case& c : cases) EXPECT_EQ(gb_to_utf8(c.gb), c.want) << c.want;
}

TEST(Encoding, Utf8ToGbDropsAndCountsWhatGbLacks) {
    struct Case {
        std::string utf8;
        std::string want;
        int dropped;
    };
    const Case cases[] = {
        {"", "", 0},
        {"abc 123", "abc 123", 0},
        {utf8(U"\u5F20\u4E09"), "张三", 0},  // 张三
        {utf8(U"a\u20ACb"), "ab", 1},                    // no euro sign in GB2312
        {utf8(U"\u7B11\U0001F600\u54ED"), "笑哭", 1},  // 笑😀哭
        {utf8(U"\u81FA\u7063"), "", 2},                     // traditional forms
        {"x\xC3(\xFFy", "x(y", 2},                   // malformed UTF-8 bytes
        {"\xED\xA0\x80", "", 3},                      // an encoded surrogate
    };
    for (const Case& c : cases) {
        int dropped = -1;
        EXPECT_EQ(utf8_to_gb(c.utf8, &dropped), c.want) << c.utf8;
        EXPECT_EQ(dropped, c.dropped) << c.utf8;
    }
    EXPECT_EQ(utf8_to_gb(utf8(U"\u597D")), "好");  // the count is optional
}

TEST(Encoding, EveryLevelOneCharacterRoundTrips) {
    std::string gb;
    for (int lead = 0xB0; lead <= 0xD7; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            if (lead == 0xD7 && trail > 0xF9) break;
            gb += static_cast<char>(lead);
            gb += static_cast<char>(trail);
        }
    const std::string text = gb_to_utf8(gb);
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos);
    int dropped = -1;
    EXPECT_EQ(utf8_to_gb(text, &dropped), gb);
    EXPECT_EQ(dropped, 0);
}

}  // namespace
}  // namespace pc
