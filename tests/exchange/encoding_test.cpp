#include "exchange/encoding.h"

#include <gtest/gtest.h>

#include "tests/support/utf8.h"

namespace exchange {
namespace {

using hxtest::u8s;

std::string in(const std::string& utf8, const char* encoding) {
    return encode_text(utf8, encoding);
}

TEST(DetectEncoding, NamesWhatPhonesMailProgramsAndSpreadsheetsWrite) {
    const std::string vcard = u8s(u8"BEGIN:VCARD\r\nFN:张三\r\nEND:VCARD\r\n");
    const std::string csv = u8s(u8"\"张三\",\"北京\"\r\n");
    const std::string traditional =
        u8s(u8"BEGIN:VCARD\r\nFN:張三豐\r\nORG:台北市政府\r\nEND:VCARD\r\n");
    struct Case {
        const char* what;
        std::string bytes;
        std::string encoding;
    };
    const Case cases[] = {
        {"plain ASCII", "BEGIN:VCARD\r\nFN:Zhang\r\nEND:VCARD\r\n", "UTF-8"},
        {"UTF-8", vcard, "UTF-8"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + csv, "UTF-8"},
        {"UTF-16LE with a mark", "\xFF\xFE" + in(csv, "UTF-16LE"), "UTF-16LE"},
        {"UTF-16BE with a mark", "\xFE\xFF" + in(csv, "UTF-16BE"), "UTF-16BE"},
        {"UTF-16LE without a mark", in(vcard, "UTF-16LE"), "UTF-16LE"},
        // A writer that folds its lines at 75 bytes, through a character:
        // UTF-8 once the lines are unfolded, as the vCard reader does.
        {"UTF-8 folded inside characters",
         "BEGIN:VCARD\r\nFN:\xE6\x9C\xB1\xE9\r\n "
         "\x95\x95\xE5\x9F\xBA\r\nNOTE:\xE4\xB8\r\n\t\xAD\r\nEND:VCARD\r\n",
         "UTF-8"},
        // Too short for uchardet to be sure: the double-byte pairs decide.
        {"a short GB18030 vCard", in(vcard, "GB18030"), "GB18030"},
        {"a short GB18030 CSV line", in(csv, "GB18030"), "GB18030"},
        {"a short Big5 line", in(u8s(u8"FN:張三\r\n"), "BIG5"), "BIG5-HKSCS"},
        {"a Big5 vCard", in(traditional, "BIG5"), "BIG5-HKSCS"},
    };
    for (const Case& c : cases) EXPECT_EQ(detect_encoding(c.bytes), c.encoding) << c.what;

    // Text in no Chinese encoding is left to uchardet, whose answer reads it back.
    const std::string western =
        u8s(u8"Name;Müller;Straße;Köln;Ärger;Übel;Öl;Mädchen;Grüße aus Köln\r\n");
    const std::string bytes = in(western, "WINDOWS-1252");
    const auto decoded = decode_text(bytes, detect_encoding(bytes));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->utf8, western);
}

// Short files are where detectors guess: a GBK line read as UTF-8, Big5 names
// read as GBK (馬雲 as 皑冻). The reading that makes common characters of its
// script wins clearly, or the file is too short to tell.
TEST(DetectFileEncoding, TellsShortGbkFromBig5OrSaysItCannot) {
    struct Case {
        const char* what;
        std::string text;     // UTF-8
        const char* written;  // the file's encoding
        bool certain;         // false: too little to tell
    };
    std::string many;
    for (int i = 0; i < 40; ++i) many += u8s(u8"丁不临,张三\n");
    const Case cases[] = {
        {"two GBK lines uchardet takes for UTF-8", u8s(u8"谢霆锋,1\n张三,2\n"), "GBK", true},
        {"one GBK name", u8s(u8"张三\n"), "GBK", true},
        {"GBK beyond GB2312", u8s(u8"朱镕基,陶喆\n"), "GBK", true},
        {"a Big5 name GBK reads as common characters", u8s(u8"馬雲\n"), "BIG5", true},
        {"another", u8s(u8"梁朝偉\n"), "BIG5", true},
        {"Big5 with telephone numbers", u8s(u8"馬雲,13900001111\n梁朝偉,5550100\n"), "BIG5", true},
        // 丁不 is GBK's B6A1 B2BB, which Big5 reads as 間祥: both ordinary.
        {"two characters both readings make ordinary", u8s(u8"丁不\n"), "GBK", false},
        {"the same many times over goes by the better reading", many, "GBK", true},
        {"Latin-1 letters, no Chinese", u8s(u8"Émile Zola,Café\n"), "ISO-8859-1", true},
    };
    for (const Case& c : cases) {
        const std::string bytes = in(c.text, c.written);
        const Detection d = detect_file_encoding(bytes);
        EXPECT_EQ(d.certain, c.certain) << c.what << ": " << d.encoding;
        if (!c.certain) continue;
        const auto decoded = decode_text(bytes, d.encoding);
        ASSERT_TRUE(decoded) << c.what;
        EXPECT_EQ(decoded->utf8, c.text) << c.what << ": " << d.encoding;
    }
}

TEST(DecodeText, ConvertsDropsTheMarkAndCountsWhatIsNoText) {
    const auto gb = decode_text(in(u8s(u8"张三"), "GB18030"), "GB18030");
    ASSERT_TRUE(gb);
    EXPECT_EQ(gb->utf8, u8s(u8"张三"));
    EXPECT_EQ(gb->replaced, 0u);

    const auto marked = decode_text("\xFF\xFE" + in("ab", "UTF-16LE"), "UTF-16LE");
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->utf8, "ab");

    // A lone high byte, then an odd last byte of UTF-16: one replacement each.
    const auto broken = decode_text(
        "a\x80"
        "b",
        "UTF-8");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->utf8, u8s(u8"a\uFFFDb"));
    EXPECT_EQ(broken->replaced, 1u);
    const auto odd = decode_text(in("ab", "UTF-16LE") + "c", "UTF-16LE");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->utf8, u8s(u8"ab\uFFFD"));

    EXPECT_FALSE(decode_text("x", "NO-SUCH-ENCODING"));
}

TEST(IconvName, ReadsTheNamesFilesGive) {
    // GB2312 and GBK are both contained in GB18030, so the wider name also reads a file that says
    // gb2312 but uses characters beyond it. Names with no wider form here are only put in
    // capitals.
    EXPECT_EQ(iconv_name("gb2312"), "GB18030");
    EXPECT_EQ(iconv_name("GBK"), "GB18030");
    EXPECT_EQ(iconv_name("big5"), "BIG5-HKSCS");
    EXPECT_EQ(iconv_name("utf-8"), "UTF-8");
    EXPECT_EQ(iconv_name("iso-8859-1"), "ISO-8859-1");
}

}  // namespace
}  // namespace exchange
