/*
 * Feeds contact data as raw bytes to the import code and checks what comes out. The first test
 * hands texts in several formats and encodings to read_cards and compares the detected format, the
 * encoding name and the card's name. The other two write a UTF-8 HXCARD.DBS into a test directory,
 * load it with load_card_store, save the store and load it again. The save has to come before the
 * second load, which checks that the file now on disk is no longer converted.
 */
#include "exchange/card_files_in.h"

#include <gtest/gtest.h>

#include "exchange/encoding.h"
#include "tests/cards/card_files.h"
#include "tests/support/utf8.h"

namespace exchange {
namespace {

using book::Field;
using hxtest::u8s;

const std::string& name_of(const IncomingCard& in) {
    return in.values[static_cast<size_t>(Field::name)];
}

TEST(ReadCards, TellsTheFormatAndEncodingOfWhatComesIn) {
    const std::string vcard = u8s(u8"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:张三\r\nEND:VCARD\r\n");
    const std::string csv = u8s(u8"Display Name,Primary Email\r\n张三,zs@example.com\r\n");
    struct Case {
        const char* what;
        std::string bytes;
        InputFormat format;
        std::string encoding;
    };
    const Case cases[] = {
        {"vCard in UTF-8", vcard, InputFormat::vcard, "UTF-8"},
        {"vCard in UTF-16 with a mark", "\xFF\xFE" + encode_text(vcard, "UTF-16LE"),
         InputFormat::vcard, "UTF-16LE"},
        {"vCard in GB18030", encode_text(vcard, "GB18030"), InputFormat::vcard, "GB18030"},
        {"CSV with a mark", "\xEF\xBB\xBF" + csv, InputFormat::csv, "UTF-8"},
        {"CSV as a Chinese spreadsheet saves it", encode_text(csv, "GB18030"), InputFormat::csv,
         "GB18030"},
        {"CSV in UTF-16 tabs",
         encode_text(u8s(u8"Display Name\tPrimary Email\r\n张三\tzs@example.com\r\n"), "UTF-16LE"),
         InputFormat::csv, "UTF-16LE"},
    };
    for (const Case& c : cases) {
        const ReadCards read = read_cards(c.bytes);
        EXPECT_TRUE(read.error.empty()) << c.what;
        EXPECT_EQ(read.format, c.format) << c.what;
        EXPECT_EQ(read.encoding, c.encoding) << c.what;
        // Stops the test before cards[0] is read from an empty list.
        ASSERT_EQ(read.cards.size(), 1u) << c.what;
        EXPECT_EQ(name_of(read.cards[0]), u8s(u8"张三")) << c.what;
    }
    // What the user says goes before what is detected.
    const ReadCards forced = read_cards(encode_text(csv, "BIG5"), InputFormat::detect, "big5");
    // The name given as "big5" comes back as BIG5-HKSCS, so callers should not expect their own
    // spelling in encoding. Only the e-mail address is compared below because it is plain ASCII,
    // while plain Big5 has no 张.
    EXPECT_EQ(forced.encoding, "BIG5-HKSCS");
    ASSERT_EQ(forced.cards.size(), 1u);
    EXPECT_EQ(forced.cards[0].values[static_cast<size_t>(Field::email)], "zs@example.com");
    // An unknown encoding name is an error; it does not fall back to detection.
    EXPECT_FALSE(read_cards(csv, InputFormat::detect, "NO-SUCH").error.empty());
    EXPECT_EQ(read_cards(vcard, InputFormat::csv).format, InputFormat::csv);
}

TEST(LoadCardStore, ConvertsAUtf8DatabaseAndKeepsItsOriginal) {
    book::testing::CardDirectory dir;
    const std::string original =
        u8s(u8"\"張三\",\"天鹤\",\"\",\"\",\"\",\"\",\"\",\"\",\"😀\",\"\",\"\"\r\n"
            "\"李四\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
    dir.write("HXCARD.DBS", original);
    book::CardStore store;
    const LoadedCards loaded = load_card_store(dir.dos, store);
    EXPECT_TRUE(loaded.converted);
    // 張 in the first record accounts for simplified, 😀 in its ninth field, note1, for lossy.
    EXPECT_EQ(loaded.simplified, 1u);
    EXPECT_EQ(loaded.lossy, 1u);
    ASSERT_EQ(store.count(), 2u);
    // The file's last record is the head and its first the tail.
    EXPECT_STREQ(store.head()->fields.field(Field::name), "李四");
    EXPECT_STREQ(store.tail()->fields.field(Field::name), "张三");
    EXPECT_STREQ(store.tail()->fields.field(Field::company), "天鹤");
    EXPECT_STREQ(store.tail()->fields.field(Field::note1), "");
    ASSERT_TRUE(store.save(dir.dos));
    // The backup must hold the bytes from before the conversion, since the saved file has lost the
    // 😀.
    EXPECT_EQ(dir.read(book::backup_file_name), original);

    // A GB2312 file is loaded as it is.
    book::CardStore again;
    EXPECT_FALSE(load_card_store(dir.dos, again).converted);
    EXPECT_STREQ(again.tail()->fields.field(Field::name), "张三");
}

// A UTF-8 file's GBK characters are kept as they are, and the saved GBK file
// is read as it is thereafter.
TEST(LoadCardStore, KeepsTheGbkCharactersOfAUtf8Database) {
    book::testing::CardDirectory dir;
    dir.write("HXCARD.DBS",
              u8s(u8"\"朱镕基\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"张昇 𠮷\",\"\",\"\"\r\n"));
    book::CardStore store;
    const LoadedCards loaded = load_card_store(dir.dos, store);
    EXPECT_TRUE(loaded.converted);
    // 镕 and 昇 are in GBK, so neither is replaced by another form.
    EXPECT_EQ(loaded.simplified, 0u);
    EXPECT_EQ(loaded.lossy, 1u);  // 𠮷 is no GBK
    ASSERT_EQ(store.count(), 1u);
    EXPECT_EQ(std::string(store.head()->fields.field(Field::name)), "\xD6\xEC\xE9\x46\xBB\xF9");
    // Only 𠮷 goes; the blank before it stays at the end of the field.
    EXPECT_EQ(std::string(store.head()->fields.field(Field::note1)), "\xD5\xC5\x95\x4E ");
    ASSERT_TRUE(store.save(dir.dos));
    book::CardStore again;
    // The saved name starts with D6 EC, which cannot be UTF-8: after D6 a byte from 80 to BF would
    // have to follow.
    EXPECT_FALSE(load_card_store(dir.dos, again).converted);
    EXPECT_EQ(std::string(again.head()->fields.field(Field::name)), "\xD6\xEC\xE9\x46\xBB\xF9");
}

}  // namespace
}  // namespace exchange
