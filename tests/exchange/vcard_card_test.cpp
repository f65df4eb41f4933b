/*
 * Takes cards through vCard text and back. CardValues go through write_card and a VcardWriter into
 * text; parse_vcards splits text into properties, and card_from_vcard picks from them each field's
 * value, the line it came from and notes on what was left out. The update tests need three things
 * in step: the parsed card, the IncomingCard read from it and an edited copy of its values, so
 * they parse and read first and edit afterwards. Parsed properties refer to the text they came
 * from, which therefore has to outlive them.
 */
#include "exchange/vcard_card.h"

#include <gtest/gtest.h>

#include "tests/exchange/incoming.h"
#include "tests/support/utf8.h"

namespace exchange {
namespace {

using book::Field;
using hxtest::u8s;
using testing::at;
using testing::awkward_card;
using testing::notes_of;

// A wrong count is only an EXPECT, so it is reported and the test goes on; the empty IncomingCard
// then keeps cards[0] from being taken of an empty list.
IncomingCard read_one(const std::string& text) {
    const VcardFile file = parse_vcards(text);
    EXPECT_EQ(file.cards.size(), 1u);
    // UTF-8 is the encoding assumed for a value that carries no CHARSET of its own.
    return file.cards.empty() ? IncomingCard{} : card_from_vcard(file.cards[0], "UTF-8");
}

TEST(VcardCard, EveryVersionGivesTheCardBack) {
    CardValues sparse;
    at(sparse, Field::name) = u8s(u8"李四");
    // The first address line stays empty, so its place has to survive the trip, or this text would
    // come back as address1.
    at(sparse, Field::address2) = u8s(u8"上海");
    // Blanks where a 2.1 line of QUOTED-PRINTABLE breaks must not be taken
    // for folding.
    CardValues blanks;
    at(blanks, Field::note1) = u8s(u8"备注");
    at(blanks, Field::note2) = std::string(48, ' ') + "x";
    // A backslash before a separator is no escape of it, in 2.1 too.
    at(blanks, Field::address1) = "C:\\dir\\";
    // CardValues{} has no text at all; it too must come back equal, and without a note, in each
    // version.
    for (const CardValues& card : {awkward_card(), sparse, blanks, CardValues{}}) {
        for (const VcardVersion version :
             {VcardVersion::v40, VcardVersion::v30, VcardVersion::v21}) {
            VcardWriter writer(version);
            write_card(writer, card);
            const IncomingCard in = read_one(writer.text());
            EXPECT_EQ(in.values, card) << writer.text();
            EXPECT_EQ(notes_of(in), "") << writer.text();
        }
    }
}

TEST(VcardCard, WritesTheDocumentedProperties) {
    VcardWriter writer(VcardVersion::v40);
    write_card(writer, awkward_card());
    std::string text = writer.text();
    // Undoes the folding, so that a search finds a property wherever the writer broke its line.
    // The three bytes are CR, LF and the one blank that belongs to the fold; a line break before a
    // new property has no blank after it and stays.
    for (size_t fold; (fold = text.find("\r\n ")) != std::string::npos;) text.erase(fold, 3);
    for (const char* line :
         {"BEGIN:VCARD\r\nVERSION:4.0\r\n", "\r\nEMAIL:ouyang@example.com\r\n",
          "\r\nTEL;TYPE=work,voice:+86 10 6275-1234\r\n", "\r\nTEL;TYPE=fax:+86 10 6275-9999\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // The comma of the name is escaped in FN. N below holds the Chinese name alone, split after a
    // family name of two characters: 欧阳 and 修.
    EXPECT_NE(text.find(u8s(u8"\r\nFN:欧阳修 Ouyang\\, Xiu\r\n")), std::string::npos);
    EXPECT_NE(text.find(u8s(u8"\r\nN:欧阳;修;;;\r\n")), std::string::npos);
    // An unescaped semicolon would start a second ORG component, and a single backslash at the end
    // could be taken for the start of an escape, so both are written with a backslash before them.
    EXPECT_NE(text.find(u8s(u8"\r\nORG:天鹤\\;研发部 \"R&D\"\\\\\r\n")), std::string::npos);
    // In 4.0 the address lines travel as a quoted LABEL parameter of ADR: the quotes protect the
    // comma, which needs no backslash here, and \n parts the lines.
    EXPECT_NE(text.find(u8s(u8"ADR;LABEL=\"中关村大街1号, 3层\\n北京市 海淀区 100080\\n中国\":;;")),
              std::string::npos);
    // The note lines share one NOTE. The empty second line still gets its \n, which is why two
    // stand together and the third line does not move up when read.
    EXPECT_NE(text.find(u8s(u8"\r\nNOTE:第一行: a=b\\n\\n 第三行；全角\r\n")), std::string::npos);

    VcardWriter v30(VcardVersion::v30);
    write_card(v30, awkward_card());
    text = v30.text();
    for (size_t fold; (fold = text.find("\r\n ")) != std::string::npos;) text.erase(fold, 3);
    // 3.0 has the address lines in a LABEL property of its own, where the comma does need its
    // backslash.
    EXPECT_NE(text.find(u8s(u8"\r\nLABEL:中关村大街1号\\, 3层\\n")), std::string::npos);
    EXPECT_NE(text.find("\r\nEMAIL;TYPE=INTERNET:ouyang@example.com\r\n"), std::string::npos);
}

TEST(VcardCard, ChoosesAmongSeveralAndNamesTheRest) {
    // Two rules of choice meet here: a preferred property wins over an earlier one (222 over 111,
    // b@ over a@, the address with PREF=1 over the one before it), and without a preference the
    // first wins (fax 333 over 444). The quoted list "work,fax" counts as two types, so 444 is a
    // fax number as well.
    const IncomingCard in = read_one(
        "BEGIN:VCARD\r\n"
        "VERSION:3.0\r\n"
        "N:Smith;John;Q.;;\r\n"
        "TEL;TYPE=CELL:111\r\n"
        "TEL;TYPE=WORK,VOICE,PREF:222\r\n"
        "TEL;TYPE=HOME,FAX:333\r\n"
        "TEL;TYPE=\"work,fax\":444\r\n"
        "EMAIL;TYPE=INTERNET:a@example.com\r\n"
        "EMAIL;TYPE=INTERNET;TYPE=PREF:b@example.com\r\n"
        "ADR;TYPE=HOME:;;1 Home St;Hometown;;;\r\n"
        "ADR;TYPE=WORK;PREF=1:PO 9;;2 Work Rd;Worktown;WT;12345;Utopia\r\n"
        "ORG:ACME;Research;Lab 3\r\n"
        "NOTE:first\r\n"
        "NOTE:second\\nthird\\nfourth\r\n"
        "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\n"
        "BDAY:1970-01-01\r\n"
        "UID:1234\r\n"
        "REV:2024-01-01T00:00:00Z\r\n"
        "END:VCARD\r\n");
    CardValues expected;
    // N comes as family, given and middle name; a Western name is put together as given, middle,
    // family.
    at(expected, Field::name) = "John Q. Smith";
    at(expected, Field::company) = "ACME Research Lab 3";
    // The seven ADR parts go onto three lines: box, extension and street; city, region and code;
    // country. Empty parts leave no extra blank, so "PO 9", nothing and "2 Work Rd" give "PO 9 2
    // Work Rd".
    at(expected, Field::address1) = "PO 9 2 Work Rd";
    at(expected, Field::address2) = "Worktown WT 12345";
    at(expected, Field::address3) = "Utopia";
    at(expected, Field::email) = "b@example.com";
    at(expected, Field::telephone) = "222";
    at(expected, Field::fax) = "333";
    at(expected, Field::note1) = "first";
    at(expected, Field::note2) = "second";
    // The two NOTE properties hold four lines for three fields, so the last field takes the third
    // and fourth joined by a blank.
    at(expected, Field::note3) = "third fourth";
    EXPECT_EQ(in.values, expected);
    // Each note starts with the line of the property left out. PHOTO and BDAY share one note under
    // the line of the first, 15; UID and REV are passed over without one.
    EXPECT_EQ(notes_of(in),
              "4 another telephone number, not stored: 111|"
              "7 another fax number, not stored: 444|"
              "8 another e-mail address, not stored: a@example.com|"
              "10 a second address, not stored: 1 Home St Hometown|"
              "15 not stored: PHOTO, BDAY|");
    // Each field names the line of the property it came from; the note
    // lines the NOTE their text starts in.
    const std::array<size_t, book::card_field_count> lines = {3, 12, 11, 11, 11, 9,
                                                              5, 6,  13, 14, 14};
    EXPECT_EQ(in.field_lines, lines);
}

// A note line that a long note line before it went on into names that
// line's NOTE, not the card's BEGIN line.
TEST(VcardCard, ANoteLineGoneOnIntoNamesItsNote) {
    const std::string long_text(120, 'a');
    struct Case {
        const char* what;
        std::string notes;  // the NOTE properties, from line 4
        size_t note2, note3;
    };
    const Case cases[] = {
        {"one folded NOTE",
         "NOTE:" + long_text.substr(0, 60) + "\r\n " + long_text.substr(60) + "\r\n", 4, 4},
        {"a long NOTE, then a short one", "NOTE:" + long_text + "\r\nNOTE:b\r\n", 5, 5},
        {"no NOTE", "", 1, 1},
    };
    for (const Case& c : cases) {
        const IncomingCard in =
            read_one("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\n" + c.notes + "END:VCARD\r\n");
        EXPECT_EQ(in.line_of(Field::note2), c.note2) << c.what;
        EXPECT_EQ(in.line_of(Field::note3), c.note3) << c.what;
        // No case has an EMAIL, so this field shows the fallback to the BEGIN line whatever the
        // notes do.
        EXPECT_EQ(in.line_of(Field::email), 1u) << c.what;
    }
}

TEST(VcardCard, ReadsNamesAndNumbersAsOtherProgramsWriteThem) {
    struct Case {
        const char* what;
        std::string properties;
        Field field;
        std::string value;
    };
    // A Chinese N is joined family name first without a blank, a Western one given name first with
    // a blank. The tel: prefix is taken off only where VALUE=uri says that the value is a URI. A
    // LABEL without ADR fills the address fields line by line, so its second line lands in
    // address2.
    const Case cases[] = {
        {"N alone, Chinese", u8s(u8"N:张;三;;;\r\n"), Field::name, u8s(u8"张三")},
        {"N alone, Western", "N:Smith;Jane;;;\r\n", Field::name, "Jane Smith"},
        {"an empty FN leaves N", u8s(u8"FN:\r\nN:王;五;;;\r\n"), Field::name, u8s(u8"王五")},
        {"a tel: URI", "TEL;VALUE=uri;TYPE=voice:tel:+86-10-1234\r\n", Field::telephone,
         "+86-10-1234"},
        {"a 2.1 fax", "TEL;FAX:555\r\n", Field::fax, "555"},
        {"tel: in a text value stays", "TEL:tel:5\r\n", Field::telephone, "tel:5"},
        {"LABEL without ADR", "LABEL:1 Main St\\nSpringfield\\nUSA\r\n", Field::address2,
         "Springfield"},
        {"a grouped property",
         "item1.EMAIL;type=INTERNET:g@example.com\r\nitem1.X-ABLabel:_$!<Work>!$_\r\n",
         Field::email, "g@example.com"},
    };
    for (const Case& c : cases) {
        const IncomingCard in =
            read_one("BEGIN:VCARD\r\nVERSION:3.0\r\n" + c.properties + "END:VCARD\r\n");
        EXPECT_EQ(in.values[static_cast<size_t>(c.field)], c.value) << c.what;
    }
}

// The properties the card does not own come out of an update exactly as they
// went in; those it owns are written from the card.
TEST(VcardCard, UpdateReplacesOnlyWhatTheCardOwns) {
    // PHOTO is folded and X-CUSTOM ends in a bare LF, so an update that wrote these lines anew
    // instead of copying their bytes would show in the comparison.
    const std::string original =
        "BEGIN:VCARD\r\n"
        "VERSION:3.0\r\n"
        "UID:abc-123\r\n"
        "FN:Old Name\r\n"
        "N:Name;Old;;;\r\n"
        "TEL;TYPE=CELL:111\r\n"
        "TEL;TYPE=WORK:222\r\n"
        "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/"
        "2wBDAAgGBgcGBQgHBwcJCQgKDAwLDQwM\r\n"
        " DAwMDAwMDAwM\r\n"
        "BDAY:1970-01-01\r\n"
        "X-CUSTOM:keep me\n"
        "END:VCARD\r\n";
    const VcardFile file = parse_vcards(original);
    ASSERT_EQ(file.cards.size(), 1u);
    const IncomingCard read = card_from_vcard(file.cards[0], "UTF-8");
    CardValues edited = read.values;
    at(edited, Field::name) = u8s(u8"新名字");
    at(edited, Field::email) = "new@example.com";
    // FN and N are rewritten where they stand, with the first character of 新名字 as family name and
    // the rest as given name. The card had no EMAIL to rewrite, so the new one goes in just before
    // END. Both TEL lines stay, including the number that the card has no field for.
    const std::string updated = update_vcard(file.cards[0], read, edited, VcardVersion::v30);
    EXPECT_EQ(updated,
              "BEGIN:VCARD\r\n"
              "VERSION:3.0\r\n"
              "UID:abc-123\r\n" +
                  u8s(u8"FN:新名字\r\nN:新;名字;;;\r\n") +
                  "TEL;TYPE=CELL:111\r\n"
                  "TEL;TYPE=WORK:222\r\n"
                  "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/"
                  "2wBDAAgGBgcGBQgHBwcJCQgKDAwLDQwM\r\n"
                  " DAwMDAwMDAwM\r\n"
                  "BDAY:1970-01-01\r\n"
                  "X-CUSTOM:keep me\n"
                  "EMAIL;TYPE=INTERNET:new@example.com\r\n"
                  "END:VCARD\r\n");
}

}  // namespace
}  // namespace exchange

namespace exchange {
namespace {

// An edit rewrites only the values that changed: each property keeps its
// group and parameters (a phone's labels: mobile, work, home), and an ADR keeps
// the parts of every address line whose field did not change.
TEST(VcardCard, AnEditKeepsEachPropertysParametersAndTheAddressPartsItDidNotTouch) {
    struct Case {
        const char* name;
        const char* version;
        std::vector<std::string> properties;  // between VERSION and END
        std::vector<std::pair<Field, std::string>> edits;
        std::vector<std::string> expected;  // the properties after the edit
    };
    // Reads as address1 中山路1号, address2 "北京 100000" and address3 中国, so an edit of one field
    // touches one, three or none of the other parts.
    const std::string adr = u8s(u8"ADR;TYPE=HOME:;;中山路1号;北京;;100000;中国");
    // An edited city line is not split again: "上海 200000" goes whole into the city part, and
    // region and code are emptied, which reads back as the same line. A field edited to nothing
    // removes its property, and one that had none is added at the end.
    const Case cases[] = {
        {"street only",
         "3.0",
         {u8s(u8"FN:王五"), adr},
         {{Field::address1, u8s(u8"中山路2号")}},
         {u8s(u8"FN:王五"), u8s(u8"ADR;TYPE=HOME:;;中山路2号;北京;;100000;中国")}},
        {"city line",
         "3.0",
         {u8s(u8"FN:王五"), adr},
         {{Field::address2, u8s(u8"上海 200000")}},
         {u8s(u8"FN:王五"), u8s(u8"ADR;TYPE=HOME:;;中山路1号;上海 200000;;;中国")}},
        {"country",
         "3.0",
         {u8s(u8"FN:王五"), adr},
         {{Field::address3, ""}},
         {u8s(u8"FN:王五"), u8s(u8"ADR;TYPE=HOME:;;中山路1号;北京;;100000;")}},
        {"labels of numbers and mail",
         "3.0",
         {u8s(u8"FN:王五"), "TEL;TYPE=CELL:138", "TEL;TYPE=HOME:021",
          "item1.EMAIL;TYPE=INTERNET,WORK:a@x.cn", "item1.X-ABLABEL:Work"},
         {{Field::telephone, "139"}, {Field::email, "b@x.cn"}},
         {u8s(u8"FN:王五"), "TEL;TYPE=CELL:139", "TEL;TYPE=HOME:021",
          "item1.EMAIL;TYPE=INTERNET,WORK:b@x.cn", "item1.X-ABLABEL:Work"}},
        {"a number removed, one added",
         "3.0",
         {u8s(u8"FN:王五"), "TEL;TYPE=CELL:138"},
         {{Field::telephone, ""}, {Field::fax, "010"}},
         {u8s(u8"FN:王五"), "TEL;TYPE=fax:010"}},
        {"2.1 labels and encodings",
         "2.1",
         {u8s(u8"N;CHARSET=UTF-8:王;五;;;"), "TEL;CELL;PREF:138",
          "ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;=E4=B8=AD;=E5=8C=97;;10;"},
         {{Field::telephone, "139"}, {Field::address1, u8s(u8"东")}},
         {u8s(u8"N;CHARSET=UTF-8:王;五;;;"), "TEL;CELL;PREF:139",
          "ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;=E4=B8=9C;=E5=8C=97;;10;"}},
        {"4.0 number as a URI and the address's label",
         "4.0",
         {u8s(u8"FN:王五"), "TEL;VALUE=uri;TYPE=cell:tel:+86-138",
          u8s(u8"ADR;TYPE=home;LABEL=\"路1号\\n北京 10\":;;路1号;北京;;10;")},
         {{Field::telephone, "+86-139"}, {Field::address1, u8s(u8"路2号")}},
         {u8s(u8"FN:王五"), "TEL;VALUE=uri;TYPE=cell:tel:+86-139",
          u8s(u8"ADR;TYPE=home;LABEL=\"路2号\\n北京 10\":;;路2号;北京;;10;")}},
        {"a name edited keeps the parameters of FN and N",
         "3.0",
         {u8s(u8"FN;LANGUAGE=zh:王五"), u8s(u8"N;LANGUAGE=zh:王;五;;;")},
         {{Field::name, u8s(u8"王六")}},
         {u8s(u8"FN;LANGUAGE=zh:王六"), u8s(u8"N;LANGUAGE=zh:王;六;;;")}},
    };
    // Builds the input and the expected text alike, so the comparison covers the whole card byte
    // for byte, line ends included.
    const auto card_text = [](const char* version, const std::vector<std::string>& properties) {
        std::string text = std::string("BEGIN:VCARD\r\nVERSION:") + version + "\r\n";
        for (const std::string& p : properties) text += p + "\r\n";
        return text + "END:VCARD\r\n";
    };
    for (const Case& c : cases) {
        const std::string original =
            card_text(c.version, c.properties);  // the properties point into it
        const VcardFile file = parse_vcards(original);
        // An ASSERT leaves the whole test, not just this case, because cards[0] below must exist.
        ASSERT_EQ(file.cards.size(), 1u) << c.name;
        const IncomingCard read = card_from_vcard(file.cards[0], "UTF-8");
        CardValues edited = read.values;
        FieldMask changed{};
        for (const auto& [field, text] : c.edits) {
            at(edited, field) = text;
            // The mask names the edited fields, and it has to agree with the values changed above:
            // unmarked fields are the ones whose text must come through as it was.
            changed[static_cast<size_t>(field)] = true;
        }
        // The card's own version is passed, so that rewritten and added properties follow the
        // syntax of the lines around them.
        const std::string updated =
            update_vcard(file.cards[0], read, edited, version_of(file.cards[0]), changed);
        EXPECT_EQ(updated, card_text(c.version, c.expected)) << c.name;
        // And it reads back as the card edited.
        const VcardFile again = parse_vcards(updated);
        ASSERT_EQ(again.cards.size(), 1u) << c.name;
        EXPECT_EQ(card_from_vcard(again.cards[0], "UTF-8").values, edited) << c.name;
    }
}

}  // namespace
}  // namespace exchange
