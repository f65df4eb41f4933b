/*
 * Checks the step between UTF-8 card values and the GBK or GB2312 bytes a card holds. to_gb
 * converts one text and reports each change as a note; to_card does it for a whole card, keeps
 * fields within 50 bytes and ties each note to its field; card_values leads back to UTF-8. The
 * expected bytes are partly written as narrow literals, so these tests depend on the compiler
 * storing such literals as GB2312.
 */
#include "exchange/card_text.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/support/utf8.h"

namespace exchange {
namespace {

using book::Field;
using hxtest::u8s;

// Ends every note with a bar, so the notes "x" and "y" give "x|y|" and no notes give an empty
// string. One comparison then covers the number, order and wording of the notes.
std::string joined(const std::vector<std::string>& notes) {
    std::string out;
    for (const std::string& n : notes) out += n + "|";
    return out;
}

TEST(CardTextConverter, StoresWhatTheRepertoireHasAndNamesEveryChange) {
    using gbk::Repertoire;
    struct Case {
        const char* what;
        Repertoire repertoire;
        std::string utf8;
        std::string gb;     // narrow literals are GB2312; GBK beyond it as bytes
        std::string notes;  // joined with "|"
    };
    // The cases pick their repertoire by index: both[0] is GBK, both[1] is GB2312.
    const Repertoire both[] = {Repertoire::gbk, Repertoire::gb2312};
    // Some literals are split after a hex escape because a following b or c would be read as
    // another hex digit of it. The text with the NUL needs its length, 8, given, or it would end
    // at the NUL; its \r and \n each become a blank, hence the two blanks after a. The cut-off
    // sequence E5 BC is the first two of the three bytes of 张, and both are counted as lost.
    const Case cases[] = {
        {"simplified as it is", both[0], u8s(u8"张三 Zhang"), "张三 Zhang", ""},
        {"traditional made simplified", both[0], u8s(u8"張三"), "张三",
         u8s(u8"traditional forms made simplified: 張→张|")},
        {"a word decides: 乾隆 stays, GB2312 has 乾", both[0], u8s(u8"乾隆"), "乾隆", ""},
        {"a Hong Kong form t2s leaves", both[0], u8s(u8"衞生"), "卫生",
         u8s(u8"traditional forms made simplified: 衞→卫|")},
        {"a character GBK lacks is left out", both[0], u8s(u8"张😀三"), "张三",
         u8s(u8"left out, GBK has no such character: 😀 U+1F600|")},
        {"both", both[0], u8s(u8"張😀"), "张",
         u8s(u8"traditional forms made simplified: 張→张|left out, GBK has no such character: 😀 "
             u8"U+1F600|")},
        {"bytes that were no text", both[0], u8s(u8"a\uFFFD"), "a",
         "left out: 1 bytes that were no text in the file's encoding|"},
        // OpenCC must never see the cut-off sequence: it would read past the end.
        {"a traditional form before a sequence the end cuts off", both[0], u8s(u8"張") + "\xE5\xBC",
         "张",
         u8s(u8"traditional forms made simplified: 張→张|left out: 2 bytes that were no text in "
             u8"the file's encoding|")},
        {"line ends and tabs become blanks, NUL goes", both[0], std::string("a\r\nb\tc\0d", 8),
         "a  b cd", "left out: 1 NUL byte|"},
        {"the modern dashes and dots", both[0], u8s(u8"a—b·c"),
         "a\xA1\xAA"
         "b\xA1\xA4"
         "c",
         ""},
        {"full-width forms", both[0], u8s(u8"（１）"), "（１）", ""},
        {"a quotation mark as the card file keeps it", both[0], "say \"hi\"", "say ＂hi＂",
         u8s(u8"\" stored as ＂ (the card file's quotation mark)|")},
        // GBK: name characters of the standard list stay as they are, other
        // traditional forms become simplified, other GBK characters stay.
        {"GBK name characters", both[0], u8s(u8"朱镕基 陶喆 王堃 李玥"),
         "\xD6\xEC\xE9\x46\xBB\xF9 \xCC\xD5\x86\xB4 \xCD\xF5\x88\xD2 \xC0\xEE\xAB\x68", ""},
        {"the standard list's sheng is not made sheng of GB2312", both[0], u8s(u8"张昇"),
         "\xD5\xC5\x95\x4E", ""},
        {"traditional beside a standard character", both[0], u8s(u8"張昇"), "\xD5\xC5\x95\x4E",
         u8s(u8"traditional forms made simplified: 張→张|")},
        {"a GBK character without a simplified form stays", both[0], u8s(u8"万俟卨"),
         "万俟\x85\x6C", ""},
        {"extensions A and B are no GBK", both[0], u8s(u8"㛃𠮷"), "",
         u8s(u8"left out, GBK has no such character: 㛃 U+36C3, 𠮷 U+20BB7|")},
        {"a letter GBK lacks keeps its plain form", both[0], u8s(u8"Émile Œuvre straße"),
         "Emile OEuvre strasse", u8s(u8"letters GBK lacks stored plain: É→E, Œ→OE, ß→ss|")},
        {"a letter GBK has stays", both[0], u8s(u8"é"), "\xA8\xA6", ""},
        // GB2312 alone: what it lacks is simplified or left out, as an old
        // install needs it.
        {"GB2312: rong left out", both[1], u8s(u8"朱镕基"), "朱基",
         u8s(u8"left out, GB2312 has no such character: 镕 U+9555|")},
        {"GB2312: sheng made simplified", both[1], u8s(u8"张昇"), "张升",
         u8s(u8"traditional forms made simplified: 昇→升|")},
        {"GB2312: a horizontal bar by GB2312's mapping", both[1], u8s(u8"a―b"),
         "a\xA1\xAA"
         "b",
         ""},
        {"GBK: the horizontal bar its own", both[0], u8s(u8"a―b"),
         "a\xA8\x44"
         "b",
         ""},
    };
    for (const Repertoire repertoire : both) {
        // One converter serves all cases of its repertoire, so a result that depended on an
        // earlier text would show up here.
        CardTextConverter converter(repertoire);
        for (const Case& c : cases) {
            if (c.repertoire != repertoire) continue;
            // A new list for each case keeps the notes of one text out of the next comparison.
            std::vector<std::string> notes;
            EXPECT_EQ(converter.to_gb(c.utf8, notes), c.gb) << c.what;
            EXPECT_EQ(joined(notes), c.notes) << c.what;
        }
    }
}

TEST(CardTextConverter, CutsFieldsAtFiftyBytesAndSaysWhatWasLost) {
    CardValues values;
    values[static_cast<size_t>(Field::name)] = u8s(u8"張三");
    // 49 bytes and a two-byte character make 51. Cutting at exactly 50 would leave half of 张, so
    // the whole character goes and 49 bytes remain.
    values[static_cast<size_t>(Field::email)] = std::string(49, 'x') + u8s(u8"张");
    // 48 bytes of GBK whose trail bytes look like ASCII, then "ab", then more.
    values[static_cast<size_t>(Field::company)] =
        u8s(u8"镕镕镕镕镕镕镕镕镕镕镕镕镕镕镕镕镕镕镕镕镕镕镕镕ab镕");
    // Without an argument the converter works with GBK: 镕, which GB2312 lacks, is kept in the
    // company below.
    CardTextConverter converter;
    std::vector<FieldNote> notes;
    const book::CardFields card = converter.to_card(values, notes);
    EXPECT_STREQ(card.field(Field::name), "张三");
    EXPECT_EQ(std::string(card.field(Field::email)), std::string(49, 'x'));
    std::string company;
    // 镕 is E9 46, and 46 alone is the letter F. A cut that took bytes below 80 for single
    // characters would lose its place in such text. Here 24 pairs and "ab" fill the 50 bytes
    // exactly.
    for (int i = 0; i < 24; ++i) company += "\xE9\x46";
    EXPECT_EQ(std::string(card.field(Field::company)), company + "ab");
    // One note for the simplified name and one for each of the two cut fields, in the order of the
    // fields rather than the order in which the values were set above.
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].field, Field::name);
    EXPECT_EQ(notes[1].field, Field::company);
    EXPECT_EQ(notes[1].text, u8s(u8"cut at 50 bytes, left out: \"\u9555\""));
    EXPECT_EQ(notes[2].field, Field::email);
    EXPECT_EQ(notes[2].text, u8s(u8"cut at 50 bytes, left out: \"张\""));
}

// A long note goes on into the next note lines before anything is cut.
TEST(CardTextConverter, FillsTheThreeNoteLinesBeforeCutting) {
    const std::string ten = u8s(u8"一二三四五六七八九十");  // 20 bytes as card text
    // 20 + 20 + 8 + 2 bytes, exactly one full line.
    const std::string fifty = ten + ten + u8s(u8"一二三四") + "ab";
    struct Case {
        const char* what;
        std::array<std::string, 3> in;
        std::array<std::string, 3> stored;  // UTF-8
        std::string cut;                    // the note on note 3, empty for none
    };
    const Case cases[] = {
        {"fits", {"a", "b", "c"}, {"a", "b", "c"}, ""},
        {"one long line over three", {fifty + fifty + "xy", "", ""}, {fifty, fifty, "xy"}, ""},
        {"a long line moves the next down",
         {fifty + "z", "second", ""},
         {fifty, "z", "second"},
         ""},
        {"too much: what is cut is named",
         {fifty + fifty, "second", "third"},
         {fifty, fifty, "second"},
         "more than the three note lines hold, left out: \"third\""},
        {"no character split at a line's end",
         {ten + ten + u8s(u8"一二三四") + "a" + u8s(u8"十末"), "", ""},
         {ten + ten + u8s(u8"一二三四") + "a", u8s(u8"十末"), ""},
         ""},
        {"a third line too long",
         {"a", "b", fifty + "xyz"},
         {"a", "b", fifty},
         "more than the three note lines hold, left out: \"xyz\""},
    };
    CardTextConverter converter;
    for (const Case& c : cases) {
        CardValues values;
        // Counting up from note1 relies on the three note fields being neighbours in Field.
        for (int k = 0; k < 3; ++k)
            values[static_cast<size_t>(Field::note1) + static_cast<size_t>(k)] =
                c.in[static_cast<size_t>(k)];
        std::vector<FieldNote> notes;
        const book::CardFields card = converter.to_card(values, notes);
        // Read back as UTF-8, so that the stored lines can be compared with the literals above.
        const CardValues back = card_values(card);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(back[static_cast<size_t>(Field::note1) + static_cast<size_t>(k)],
                      c.stored[static_cast<size_t>(k)])
                << c.what << " line " << k + 1;
        std::string cut;
        // The notes are expected on note3, whichever line was too long. One on another field is
        // put in angle brackets and so fails the comparison instead of passing unseen.
        for (const FieldNote& n : notes)
            cut += (n.field == Field::note3 ? n.text : "<" + n.text + ">");
        EXPECT_EQ(cut, c.cut) << c.what;
    }
}

TEST(CardValues, AreTheFieldsInUtf8) {
    book::CardFields card = book::blank_card();
    book::set_field(card, Field::name, "张三");
    // A lone GBK lead byte without its second byte is not a character: it must come back as U+FFFD
    // and be counted once, while the valid name adds nothing to the count.
    book::set_field(card, Field::fax, "\xB0");
    size_t bad = 0;
    const CardValues values = card_values(card, &bad);
    EXPECT_EQ(values[static_cast<size_t>(Field::name)], u8s(u8"张三"));
    EXPECT_EQ(values[static_cast<size_t>(Field::fax)], u8s(u8"\uFFFD"));
    EXPECT_EQ(bad, 1u);
    EXPECT_STREQ(field_label(Field::address2), "address 2");
}

}  // namespace
}  // namespace exchange
