/*
 * Feeds byte strings that are valid or broken as UTF-8 and GB2312 to TextCheck and compares its
 * answers with a table. Each row goes in twice, once whole and once cut into single bytes behind
 * an ASCII run. The second pass shows that state carried from one feed() to the next gives the
 * same result.
 */
#include "cards/text_check.h"

#include <gtest/gtest.h>

#include <string>

namespace book {
namespace {

TEST(TextCheck, TellsUtf8AndGb2312Apart) {
    struct Case {
        const char* what;
        std::string bytes;
        bool utf8, gb2312, non_ascii;
    };
    // "张三" stands for its GB2312 bytes, so the literal must not reach the test as UTF-8.
    const Case cases[] = {
        {"empty", "", true, true, false},
        {"ASCII", "Zhang San, 010-1234", true, true, false},
        {"UTF-8 Chinese", "\xE5\xBC\xA0\xE4\xB8\x89", true, false, true},
        {"GB2312 Chinese", "张三", false, true, true},
        {"four-byte UTF-8", "\xF0\x9F\x98\x80", true, false, true},
        {"overlong slash", "\xC0\xAF", false, false, true},
        {"overlong three bytes", "\xE0\x80\xAF", false, false, true},
        {"surrogate", "\xED\xA0\x80", false, false, true},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false, false, true},
        {"ends inside a sequence", "ab\xE5\xBC", false, false, true},
        {"lone continuation", "a\x80", false, false, true},
        {"both: two-byte UTF-8 whose bytes are a GB2312 pair", "\xC3\xA1", true, true, true},
        {"GB2312 lead byte left alone", "ab\xB0", false, false, true},
    };
    for (const Case& c : cases) {
        TextCheck whole;
        whole.feed(c.bytes);
        EXPECT_EQ(whole.valid_utf8(), c.utf8) << c.what;
        EXPECT_EQ(is_utf8(c.bytes), c.utf8) << c.what;
        // The other columns are compared only where the bytes are UTF-8; elsewhere they are not
        // looked at.
        if (c.utf8) {
            EXPECT_EQ(whole.valid_gb2312(), c.gb2312) << c.what;
            EXPECT_EQ(whole.non_ascii(), c.non_ascii) << c.what;
            EXPECT_EQ(whole.utf8_not_gb2312(), c.utf8 && c.non_ascii && !c.gb2312) << c.what;
        }
        // Byte by byte, and after a long ASCII run, the answers are the same.
        TextCheck bytewise;
        // ASCII is valid in both encodings, so the run must not change an answer.
        bytewise.feed(std::string(37, 'a'));
        for (char b : c.bytes) bytewise.feed(&b, 1);
        EXPECT_EQ(bytewise.valid_utf8(), c.utf8) << c.what;
        EXPECT_EQ(bytewise.utf8_not_gb2312(), whole.utf8_not_gb2312()) << c.what;
    }
}

}  // namespace
}  // namespace book
