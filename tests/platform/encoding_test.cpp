// GBK <-> UTF-8 at the edges of the programs.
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
        {"姓名", utf8(U"\u59D3\u540D")},              // literals compile to GB2312
        {"A\xB0\xA1z", utf8(U"A\u554Az")},            // A啊z
        {"\xA3\xC1", utf8(U"\uFF21")},                // full-width letter
        {"\xB0", utf8(U"\uFFFD")},                    // cut-off lead byte
        {"\xB0 A", utf8(U"\uFFFD A")},                // lead byte before a byte that cannot trail
        {"\x80\xFF", utf8(U"\uFFFD\uFFFD")},          // bytes that start no character
        {"\xAA\xA1\xB0\xA1", utf8(U"\uFFFD\u554A")},  // an unassigned code counts as one
        // GBK beyond GB2312, trail bytes that look like ASCII among them:
        // 朱镕基 (镕 E946h), 陶喆 (喆 86B4h), 张昇 (昇 954Eh), 王堃 (堃 88D2h).
        {"\xD6\xEC\xE9\x46\xBB\xF9", utf8(U"\u6731\u9555\u57FA")},
        {"\xCC\xD5\x86\xB4", utf8(U"\u9676\u5586")},
        {"\xD5\xC5\x95\x4E", utf8(U"\u5F20\u6607")},
        {"\x88\xD2"
         "A",
         utf8(U"\u5803A")},
        {"\x81\x5C\x5C", utf8(U"\u4E57\\")},  // a trail byte 5Ch, then a backslash
        // The two codes where GBK and EUC-CN name different characters keep
        // GB2312's meaning, as a GB2312-only system shows them.
        {"\xA1\xA4\xA1\xAA", utf8(U"\u30FB\u2015")},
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
        {utf8(U"\u5F20\u4E09"), "张三", 0},              // 张三
        {utf8(U"a\u20ACb"), "ab", 1},                    // no euro sign in GB2312
        {utf8(U"\u7B11\U0001F600\u54ED"), "笑哭", 1},    // 笑😀哭
        {utf8(U"\u81FA\u7063"), "\xC5\x5F\x9E\xB3", 0},  // traditional forms are GBK's
        {utf8(U"\u6731\u9555\u57FA"), "\xD6\xEC\xE9\x46\xBB\xF9", 0},  // 朱镕基
        {utf8(U"\u30FB\u2015\u00B7"), "\xA1\xA4\xA1\xAA\xA1\xA4", 0},  // GB2312's codes first
        {utf8(U"\u3403\U00020BB7"), "", 2},  // CJK extensions A and B: no GBK code
        {"x\xC3(\xFFy", "x(y", 2},           // malformed UTF-8 bytes
        {"\xED\xA0\x80", "", 3},             // an encoded surrogate
    };
    for (const Case& c : cases) {
        int dropped = -1;
        EXPECT_EQ(utf8_to_gb(c.utf8, &dropped), c.want) << c.utf8;
        EXPECT_EQ(dropped, c.dropped) << c.utf8;
    }
    // Kept to GB2312 (HXPC_TEXT=gb2312), what GB2312 lacks is dropped as
    // before, GBK's characters and its euro sign among them.
    const Case gb2312_only[] = {
        {utf8(U"\u5F20\u4E09"), "张三", 0},
        {utf8(U"\u81FA\u7063"), "", 2},
        {utf8(U"\u6731\u9555\u57FA"), "\xD6\xEC\xBB\xF9", 1},
        {utf8(U"a\u20ACb"), "ab", 1},
    };
    for (const Case& c : gb2312_only) {
        int dropped = -1;
        EXPECT_EQ(utf8_to_gb(c.utf8, &dropped, gbk::Repertoire::gb2312), c.want) << c.utf8;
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
