/*
 * Covers the vCard text layer under the card mapping: parse_vcards, which turns text into cards,
 * properties and problems; value_utf8, which decodes a property's value; the escaping helpers; and
 * VcardWriter. A parsed property keeps both its unfolded value and its raw bytes, and the tests
 * check the two side by side. VERSION counts as a property, so the first one after it has index 1.
 * Writer output is a bare run of properties and needs BEGIN and END put around it before it can be
 * parsed again.
 */
#include "exchange/vcard.h"

#include <gtest/gtest.h>

#include "cards/text_check.h"
#include "exchange/encoding.h"
#include "tests/support/utf8.h"

namespace exchange {
namespace {

using hxtest::u8s;

TEST(ParseVcards, UnfoldsAndKeepsEveryPropertyWithItsLines) {
    const std::string text =
        "BEGIN:VCARD\r\n"
        "VERSION:3.0\r\n"
        "item1.TEL;TYPE=\"work,voice\";PREF=1:+86 10\r\n"
        " 1234\r\n"
        "NOTE:line\r\n"
        "\t two\r\n"
        "X-CUSTOM;X-A=1:kept\n"
        // A quoted parameter may hold a colon and the word QUOTED-PRINTABLE:
        // the value, which ends with "=", is no soft line break.
        "ADR;LABEL=\"ENCODING=QUOTED-PRINTABLE:a\":;;x=\r\n"
        " y\r\n"
        "end:vcard\r\n"
        "stray\r\n"
        "BEGIN:VCARD\r\n"
        "FN:cut off\r\n";
    const VcardFile file = parse_vcards(text);
    // The stray line between the cards makes no card, and the second card counts although its END
    // never comes.
    ASSERT_EQ(file.cards.size(), 2u);
    const Vcard& card = file.cards[0];
    EXPECT_EQ(card.version(), "3.0");
    EXPECT_EQ(card.begin_line, 1u);
    // The END line is matched whatever its case. Lines are counted as they stand in the text,
    // folded ones included, which makes this the tenth.
    EXPECT_EQ(card.end_line, 10u);
    ASSERT_EQ(card.properties.size(), 5u);
    const VcardProperty& tel = card.properties[1];
    EXPECT_EQ(tel.group, "item1");
    EXPECT_EQ(tel.name, "TEL");
    // Unfolding takes off the line break and exactly one blank or tab: "+86 10" and " 1234" join
    // without a gap, while the NOTE below keeps the blank that follows its tab.
    EXPECT_EQ(tel.value, "+86 101234");
    EXPECT_EQ(tel.line, 3u);
    EXPECT_EQ(tel.raw, "item1.TEL;TYPE=\"work,voice\";PREF=1:+86 10\r\n 1234\r\n");
    EXPECT_TRUE(tel.has_type("WORK"));
    EXPECT_TRUE(tel.has_type("voice"));
    // PREF=1 is a parameter of its own, yet it answers as the type pref, as the older TYPE=PREF
    // does.
    EXPECT_TRUE(tel.has_type("pref"));
    EXPECT_FALSE(tel.has_type("fax"));
    EXPECT_EQ(card.properties[2].value, "line two");
    EXPECT_EQ(card.properties[3].param("X-A"), "1");
    EXPECT_EQ(card.properties[3].raw, "X-CUSTOM;X-A=1:kept\n");
    EXPECT_EQ(card.properties[4].value, ";;x=y");
    EXPECT_EQ(card.properties[4].param("LABEL"), "ENCODING=QUOTED-PRINTABLE:a");
    // Only the stray line is a problem; the card that was cut off is told by its end_line of 0.
    ASSERT_EQ(file.problems.size(), 1u);
    EXPECT_EQ(file.problems[0].line, 11u);
    EXPECT_EQ(file.cards[1].end_line, 0u);  // the file ended first
}

TEST(ParseVcards, ReadsWhatOldPhonesWrite) {
    // 2.1: parameters without names, QUOTED-PRINTABLE with soft line breaks,
    // CHARSET, a BASE64 photo whose lines are not indented, a card inside a card.
    const std::string gb_name = encode_text(u8s(u8"张三"), "GB18030");
    // For these two characters GB18030 has the same bytes as GB2312, so the FN line is true to its
    // CHARSET.
    const std::string text =
        "BEGIN:VCARD\r\n"
        "VERSION:2.1\r\n"
        "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0;=E4=B8=\r\n"
        "=89;;;\r\n"
        "FN;CHARSET=GB2312:" +
        gb_name +
        "\r\n"
        "TEL;WORK;FAX:123\r\n"
        "NOTE;QUOTED-PRINTABLE:a=0D=0Ab=3D\r\n"
        "PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ\r\n"
        "SkZJRgABAQ\r\n"
        "\r\n"
        "AGENT:\r\n"
        "BEGIN:VCARD\r\n"
        "FN:Agent\r\n"
        "END:VCARD\r\n"
        "EMAIL;INTERNET:z@example.com\r\n"
        "END:VCARD\r\n";
    const VcardFile file = parse_vcards(text);
    ASSERT_EQ(file.cards.size(), 1u);
    const std::vector<VcardProperty>& p = file.cards[0].properties;
    ASSERT_EQ(p.size(), 8u);
    // The soft line break falls inside a character: E4 B8 ends one line and 89 starts the next.
    // The lines must be joined before the bytes are decoded, or 三 is lost.
    EXPECT_EQ(value_utf8(p[1], "UTF-8"), u8s(u8"张;三;;;"));
    EXPECT_EQ(value_utf8(p[2], "UTF-8"), u8s(u8"张三"));
    EXPECT_TRUE(p[3].has_type("fax"));
    EXPECT_TRUE(p[3].has_type("work"));
    // The bare word in the NOTE line is filed under ENCODING, so later code finds it just as if it
    // had been written with its name.
    EXPECT_EQ(p[4].param("ENCODING"), "QUOTED-PRINTABLE");
    EXPECT_EQ(value_utf8(p[4], "UTF-8"), "a\r\nb=");
    EXPECT_EQ(p[5].name, "PHOTO");
    // The photo's second line has no indent; the BASE64 value runs on until the empty line.
    EXPECT_EQ(p[5].value, "/9j/4AAQSkZJRgABAQ");
    EXPECT_EQ(p[6].name, "AGENT");
    EXPECT_NE(p[6].raw.find("FN:Agent"), std::string::npos);
    // EMAIL still belongs to the outer card: the inner END closes only the card within AGENT.
    EXPECT_EQ(p[7].name, "EMAIL");
    // The card inside is kept with its property, and said not to be a card.
    ASSERT_EQ(file.problems.size(), 1u);
    EXPECT_EQ(file.problems[0].line, 12u);
    EXPECT_NE(file.problems[0].text.find("a vCard inside a card"), std::string::npos);
}

TEST(ValueUtf8, ReadsValuesWithoutCharsetInTheFileEncoding) {
    // GB2312 lacks these characters, so they stay out of the test's macros.
    const std::string traditional = u8s(u8"張三");
    VcardProperty p;
    // Without a CHARSET the second argument decides, and these bytes are not valid UTF-8.
    p.value = encode_text(traditional, "BIG5");
    EXPECT_EQ(value_utf8(p, "BIG5-HKSCS"), traditional);
    p.value = u8s(u8"张三");
    EXPECT_EQ(value_utf8(p, "BIG5-HKSCS"), u8s(u8"张三"));  // UTF-8 is taken as it is
    p.params = {{"CHARSET", "NO-SUCH"}};
    p.value = encode_text(u8s(u8"张三丰是一位道士"), "GB18030");
    EXPECT_EQ(value_utf8(p, "UTF-8"), u8s(u8"张三丰是一位道士"));  // an unknown CHARSET is detected
}

TEST(VcardText, EscapesAndSplitsStructuredValues) {
    EXPECT_EQ(escape_text("a,b;c\\d\ne"), "a\\,b\\;c\\\\d\\ne");
    // \N is read as \n is, and an escaped colon loses its backslash, though the writer makes
    // neither. An unknown escape such as \x stays whole.
    EXPECT_EQ(unescape_text("a\\,b\\;c\\\\d\\ne\\Nf\\:g\\x"), "a,b;c\\d\ne\nf:g\\x");
    // The split comes at unescaped semicolons only, and an empty part keeps its place, which
    // structured values such as N and ADR depend on.
    EXPECT_EQ(split_structured("a\\;b;c\\,d;;e"),
              (std::vector<std::string>{"a;b", "c,d", "", "e"}));
    // A backslash with nothing after it is kept as text.
    EXPECT_EQ(split_structured("a;b\\"), (std::vector<std::string>{"a", "b\\"}));
    // 2.1 knows only the escaped semicolon and backslash.
    EXPECT_EQ(unescape_text("a\\nb\\;c\\\\", true), "a\\nb;c\\");
    // Escapes are read from left to right: in z\\;w the two backslashes make one, so the semicolon
    // after them is free and separates.
    EXPECT_EQ(split_structured("C:\\dir;x\\;y;z\\\\;w", true),
              (std::vector<std::string>{"C:\\dir", "x;y", "z\\", "w"}));
}

TEST(VcardWriter, FoldsLongLinesWithoutSplittingCharacters) {
    VcardWriter writer(VcardVersion::v40);
    std::string value;
    // 40 characters of 3 bytes and "NOTE:" make 125 bytes, so the line must fold. At most 23
    // characters fit on the first line: 5 + 69 = 74, and one more would pass 75.
    for (int i = 0; i < 40; ++i) value += u8s(u8"张");
    writer.property("NOTE", value);
    const std::string& text = writer.text();
    size_t start = 0;
    std::string unfolded;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        const std::string line = text.substr(start, end - start);
        EXPECT_LE(line.size(), 75u);
        // Each line after the first gives up the blank that the fold put in; the limit above
        // counts that blank too.
        unfolded += start == 0 ? line : line.substr(1);
        EXPECT_TRUE(start == 0 || line[0] == ' ');
        start = end + 2;
    }
    EXPECT_EQ(unfolded, "NOTE:" + value);
    EXPECT_TRUE(book::is_utf8(unfolded));
}

TEST(VcardWriter, WritesVersion21TextAsQuotedPrintableInItsCharset) {
    VcardWriter utf8(VcardVersion::v21);
    // The encoded line comes to 125 characters, beyond the 76 that quoted-printable allows, so it
    // needs a soft line break.
    utf8.property("NOTE", u8s(u8"第一行\n=end ") + std::string(40, 'x'));
    utf8.property("TEL;VOICE", "123");
    const std::string& text = utf8.text();
    EXPECT_EQ(text.find("NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E7=AC=AC"), 0u);
    EXPECT_NE(text.find("=0D=0A=3Dend"), std::string::npos);
    // Plain ASCII goes out as it is, without CHARSET or ENCODING, and the parameters given with
    // the name are kept.
    EXPECT_NE(text.find("\r\nTEL;VOICE:123\r\n"), std::string::npos);
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find("\r\n", start);
        EXPECT_LE(end - start, 76u);
        start = end + 2;
    }
    const VcardFile back = parse_vcards("BEGIN:VCARD\r\nVERSION:2.1\r\n" + text + "END:VCARD\r\n");
    ASSERT_EQ(back.cards.size(), 1u);
    // The newline went in as LF and comes back as CR LF, the form in which it is encoded.
    EXPECT_EQ(value_utf8(back.cards[0].properties[1], "UTF-8"),
              u8s(u8"第一行\r\n=end ") + std::string(40, 'x'));

    VcardWriter gb(VcardVersion::v21, "GB2312");
    gb.property("FN", u8s(u8"张"));
    EXPECT_EQ(gb.text(), "FN;CHARSET=GB2312;ENCODING=QUOTED-PRINTABLE:=D5=C5\r\n");
    // Text beyond GB2312 is named GBK: a GB2312 reader is not told it can read it.
    VcardWriter gbk(VcardVersion::v21, "GB2312");
    gbk.property("FN", u8s(u8"\u9555"));  // 镕, E946h
    // The trail byte 46h is the letter F, which quoted-printable leaves as it is: E9 46 becomes
    // "=E9F".
    EXPECT_EQ(gbk.text(), "FN;CHARSET=GBK;ENCODING=QUOTED-PRINTABLE:=E9F\r\n");
}

}  // namespace
}  // namespace exchange
