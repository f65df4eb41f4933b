/*
 * Checks the conversion of UTF-8 card values into the GB2312 fields of a card, and the way back.
 * to_gb converts a single text and to_card a whole set of values, with the limit of 50 bytes for a
 * field. Whatever is changed or lost has to appear in the notes that the caller passes in, and
 * card_values counts the bytes it could not read.
 */
#include "exchange/card_text.h"

#include <gtest/gtest.h>

#include "tests/support/utf8.h"

namespace exchange {
namespace {

using book::Field;
using hxtest::u8s;

// Ends every note with a bar, the last one too, so two notes cannot pass for one and no notes give
// an empty text.
std::string joined(const std::vector<std::string>& notes) {
    std::string out;
    for (const std::string& n : notes) out += n + "|";
    return out;
}

TEST(CardTextConverter, StoresWhatGb2312HasAndNamesEveryChange) {
    struct Case {
        const char* what;
        std::string utf8;
        std::string gb;     // narrow literals are GB2312
        std::string notes;  // joined with "|"
    };
    // U+FFFD counts as 1 byte, though it takes three in UTF-8; E5 BC is the start of a three-byte
    // sequence and counts as 2. CR and LF each become a blank, hence two blanks after "a", and the
    // length 8 is given because the text holds a NUL. The dash literal is split after \xAA and
    // \xA4, since the b or c that follows would be read as another hex digit.
    const Case cases[] = {
        {"simplified as it is", u8s(u8"张三 Zhang"), "张三 Zhang", ""},
        {"traditional made simplified", u8s(u8"張三"), "张三", u8s(u8"traditional forms made simplified: 張→张|")},
        {"a word decides: 乾隆 stays, GB2312 has 乾", u8s(u8"乾隆"), "乾隆", ""},
        {"a Hong Kong form t2s leaves", u8s(u8"衞生"), "卫生", u8s(u8"traditional forms made simplified: 衞→卫|")},
        {"a character GB2312 lacks is left out", u8s(u8"张😀三"), "张三",
         u8s(u8"left out, GB2312 has no such character: 😀 U+1F600|")},
        {"both", u8s(u8"張😀"), "张",
         u8s(u8"traditional forms made simplified: 張→张|left out, GB2312 has no such character: 😀 U+1F600|")},
        {"bytes that were no text", u8s(u8"a\uFFFD"), "a",
         "left out: 1 bytes that were no text in the file's encoding|"},
        // OpenCC must never see the cut-off sequence: it would read past the end.
        {"a traditional form before a sequence the end cuts off", u8s(u8"張") + "\xE5\xBC", "张",
         u8s(u8"traditional forms made simplified: 張→张|left out: 2 bytes that were no text in the file's encoding|")},
        {"line ends and tabs become blanks, NUL goes", std::string("a\r\nb\tc\0d", 8), "a  b cd", ""},
        {"the modern dashes and dots", u8s(u8"a—b·c"), "a\xA1\xAA" "b\xA1\xA4" "c", ""},
        {"full-width forms", u8s(u8"（１）"), "（１）", ""},
    };
    // One converter serves all cases, so a case also fails if something is left over from the one
    // before.
    CardTextConverter converter;
    for (const Case& c : cases) {
        std::vector<std::string> notes;
        EXPECT_EQ(converter.to_gb(c.utf8, notes), c.gb) << c.what;
        EXPECT_EQ(joined(notes), c.notes) << c.what;
    }
}

TEST(CardTextConverter, CutsFieldsAtFiftyBytesAndSaysWhatWasLost) {
    CardValues values;
    values[static_cast<size_t>(Field::name)] = u8s(u8"張三");
    // 24 Chinese characters and one more than fits: 48 bytes, then "ab", then the rest.
    values[static_cast<size_t>(Field::note1)] = u8s(u8"一二三四五六七八九十一二三四五六七八九十一二三四") + "ab" + u8s(u8"末尾");
    // The 49 letters and the two bytes of 张 make 51. The cut must not halve the character, so the
    // field ends at 49 bytes and the whole 张 is reported as left out.
    values[static_cast<size_t>(Field::email)] = std::string(49, 'x') + u8s(u8"张");
    CardTextConverter converter;
    std::vector<FieldNote> notes;
    const book::CardFields card = converter.to_card(values, notes);
    EXPECT_STREQ(card.field(Field::name), "张三");
    EXPECT_EQ(std::string(card.field(Field::note1)), "一二三四五六七八九十一二三四五六七八九十一二三四ab");
    EXPECT_EQ(std::string(card.field(Field::email)), std::string(49, 'x'));
    // The notes come in the order of the fields in the card: name, email, note1, although note1
    // was set before email above. The first is about the simplified name, the other two about the
    // cuts.
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].field, Field::name);
    EXPECT_EQ(notes[1].field, Field::email);
    EXPECT_EQ(notes[1].text, u8s(u8"cut at 50 bytes, left out: \"张\""));
    EXPECT_EQ(notes[2].field, Field::note1);
    EXPECT_EQ(notes[2].text, u8s(u8"cut at 50 bytes, left out: \"末尾\""));
}

TEST(CardValues, AreTheFieldsInUtf8) {
    book::CardFields card = book::blank_card();
    book::set_field(card, Field::name, "张三");
    // B0 is the first byte of a two-byte character whose second byte is missing. It becomes one
    // U+FFFD and adds one to the count.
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
