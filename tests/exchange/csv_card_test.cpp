/*
 * Checks cards read from CSV and written to it. A text passes through parse_csv, which splits it
 * into records, and then cards_from_csv, which assigns cells to fields by the header or, where
 * there is none, by the position and look of the cells. What a card has no room for comes back as
 * notes beside its values. The writing side is tested by a round trip through append_csv_header
 * and append_csv_card, and the last test looks at parse_csv alone.
 */
#include "exchange/csv_card.h"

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

TEST(CsvCard, BothColumnSetsGiveTheCardBack) {
    // A card with nothing but a fax number, not even a name, must still be written and read back
    // as a card.
    CardValues phone_only;
    at(phone_only, Field::fax) = "555";
    for (const CsvColumns columns : {CsvColumns::thunderbird, CsvColumns::google}) {
        std::string text;
        // The header goes in first and once, as the reader finds the columns by it.
        append_csv_header(text, columns);
        for (const CardValues& card : {awkward_card(), phone_only})
            append_csv_card(text, card, columns);
        const std::vector<IncomingCard> back = cards_from_csv(parse_csv(text));
        ASSERT_EQ(back.size(), 2u) << text;
        EXPECT_EQ(back[0].values, awkward_card()) << text;
        EXPECT_EQ(back[1].values, phone_only) << text;
        // No notes means that nothing was reported as left out on the way back.
        EXPECT_EQ(notes_of(back[0]) + notes_of(back[1]), "") << text;
    }
}

TEST(CsvCard, ReadsTheColumnsOfThunderbirdGoogleAndOutlook) {
    struct Case {
        const char* what;
        std::string text;
        CardValues values;
        // Each note starts with the line its record begins on: 2 below a header, 1 in a text
        // without one.
        std::string notes;
    };
    CardValues thunderbird;
    // The Display Name cell is empty, so the name is put together from First Name and Last Name.
    at(thunderbird, Field::name) = "Jane Doe";
    // Organization and Department share the one company field, in that order.
    at(thunderbird, Field::company) = "ACME Sales";
    // The work address cells are all empty, so the home address is used, its two street cells
    // joined by a blank.
    at(thunderbird, Field::address1) = "1 Home St Flat 2";
    at(thunderbird, Field::address2) = "Springfield IL 62701";
    at(thunderbird, Field::address3) = "USA";
    at(thunderbird, Field::email) = "jane@example.com";
    // The work number is stored before the home number, 555-0111, which ends up in the notes.
    at(thunderbird, Field::telephone) = "555-0100";
    at(thunderbird, Field::fax) = "555-0199";
    at(thunderbird, Field::note1) = "met at the fair";
    CardValues google;
    // First Name 四 and Last Name 李 give 李四: a Chinese name is joined with the family name first
    // and no blank.
    at(google, Field::name) = u8s(u8"李四");
    at(google, Field::email) = "li@example.com";
    // Google puts two numbers into one cell with " ::: " between them. The first is stored and the
    // second becomes a note.
    at(google, Field::telephone) = "+86 138 0000 0000";
    // The label "Work Fax" of Phone 2 is what sends its value here and not to the telephone.
    at(google, Field::fax) = "+86 10 1111";
    // The text gives this address twice, as a formatted cell and as street and city, but it may be
    // stored only once.
    at(google, Field::address1) = u8s(u8"人民路8号");
    at(google, Field::address2) = u8s(u8"上海");
    at(google, Field::company) = u8s(u8"天鹤");
    CardValues outlook;
    at(outlook, Field::name) = "John Smith";
    at(outlook, Field::email) = "john@example.com";
    at(outlook, Field::telephone) = "555-0123 ::: 7";  // only Google's own cells hold several
    at(outlook, Field::company) = "Contoso";
    // abook's csv: no header, five cells (name, e-mail addresses, telephone,
    // notes, nickname).
    CardValues abook;
    at(abook, Field::name) = "Full Person";
    at(abook, Field::email) = "a@example.com";
    at(abook, Field::telephone) = "111";
    // The line end inside the quoted notes cell divides it into two note lines.
    at(abook, Field::note1) = "note here";
    at(abook, Field::note2) = "second";
    CardValues five_in_dbs_order;
    at(five_in_dbs_order, Field::name) = "Bob";
    at(five_in_dbs_order, Field::company) = "Acme";
    // "Acme" has no look of an e-mail address, so the five cells are taken in HXCARD.DBS order and
    // the third is address 1. Read as abook's, 555 would have been the telephone.
    at(five_in_dbs_order, Field::address1) = "555";
    CardValues five_without_company;
    // An empty second cell does not point to abook either; it is an empty company here.
    at(five_without_company, Field::name) = "Bob";
    at(five_without_company, Field::address1) = "1 Road";
    at(five_without_company, Field::address2) = "Haidian";
    at(five_without_company, Field::address3) = "100080";
    // Copied after outlook is filled in; a later change to outlook would not reach it.
    CardValues plain_english = outlook;
    at(plain_english, Field::company) = "";
    CardValues plain;
    at(plain, Field::name) = u8s(u8"王五");
    // In HXCARD.DBS order the fax is the seventh cell and the telephone the eighth, so 456,123
    // reads as fax, then telephone. The record has a twelfth cell, one more than the card has
    // fields, and that one is noted.
    at(plain, Field::telephone) = "123";
    at(plain, Field::fax) = "456";
    // Empty cells bring no note, even in columns a card has no field for, such as Custom 1 or
    // Pager Number. With the columns Mobile and Tel, the number under Mobile is stored as the
    // telephone because Tel is empty.
    const Case cases[] = {
        {"Thunderbird, as its export writes it (no display name, home address only)",
         "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen "
         "Name,Work Phone,"
         "Home Phone,Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,Home "
         "City,Home State,"
         "Home ZipCode,Home Country,Work Address,Work Address 2,Work City,Work State,Work "
         "ZipCode,Work Country,"
         "Job Title,Department,Organization,Web Page 1,Web Page 2,Birth Year,Birth Month,Birth "
         "Day,Custom 1,"
         "Custom 2,Custom 3,Custom 4,Notes,\r\n"
         "Jane,Doe,,Janie,jane@example.com,j2@example.com,,555-0100,555-0111,555-0199,,,1 Home "
         "St,Flat 2,"
         "Springfield,IL,62701,USA,,,,,,,Boss,Sales,ACME,http://example.com,,1980,1,2,,,,,met at "
         "the fair,\r\n",
         thunderbird,
         "2 another e-mail address, not stored: j2@example.com|2 another telephone number, not "
         "stored: 555-0111|"
         "2 not stored: Nickname: Janie; Job Title: Boss; Web Page 1: http://example.com; Birth "
         "Year: 1980; "
         "Birth Month: 1; Birth Day: 2|"},
        {"Google Contacts, as it exports now",
         u8s(u8"First Name,Middle Name,Last Name,Organization Name,E-mail 1 - Label,E-mail 1 - "
             u8"Value,"
             "Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,Phone 2 - Value,Address 1 - Label,"
             "Address 1 - Formatted,Address 1 - Street,Address 1 - City,Labels\n"
             "四,,李,天鹤,* Home,li@example.com,Mobile,+86 138 0000 0000 ::: +86 139 1111 "
             "1111,Work Fax,"
             "+86 10 1111,Home,\"人民路8号\n上海\",人民路8号,上海,* myContacts\n"),
         google,
         "2 another telephone number, not stored: +86 139 1111 1111|2 not stored: Labels: * "
         "myContacts|"},
        {"Outlook",
         "First Name,Last Name,Company,E-mail Address,Business "
         "Phone\r\nJohn,Smith,Contoso,john@example.com,555-0123 ::: 7\r\n",
         outlook, ""},
        // A spreadsheet's plain headers, as people type them.
        {"a hand-made header",
         "Name;E-mail;Telephone;Fax\nJohn Smith;john@example.com;555-0123 ::: 7;\n", plain_english,
         ""},
        {"a hand-made header, other words",
         "Name,Email Address,Mobile,Tel\nJohn Smith,john@example.com,555-0123 ::: 7,\n",
         plain_english, ""},
        {"no header: the fields in HXCARD.DBS order", u8s(u8"王五,,,,,,456,123,,,,extra\n"), plain,
         "1 not stored: column 12: extra|"},
        {"abook's csv",
         "\"Full Person\",\"a@example.com,b@example.com\",\"111\",\"note here\nsecond\",\"fp\"\n",
         abook, "1 another e-mail address, not stored: b@example.com|1 not stored: Nickname: fp|"},
        {"five cells whose second is no e-mail address", "Bob,Acme,555,,\n", five_in_dbs_order, ""},
        {"five cells whose second is empty in every record", "Bob,,1 Road,Haidian,100080\n",
         five_without_company, ""},
    };
    for (const Case& c : cases) {
        const std::vector<IncomingCard> cards = cards_from_csv(parse_csv(c.text));
        // Each text has one record of data, so a header taken for a card would make two.
        ASSERT_EQ(cards.size(), 1u) << c.what;
        EXPECT_EQ(cards[0].values, c.values) << c.what;
        EXPECT_EQ(notes_of(cards[0]), c.notes) << c.what;
    }
}

// Chinese headers: hxcard's own labels (地址 and 备注 three times for the
// three lines, or numbered, with or without the colon hxcard shows) and the
// Chinese Thunderbird's and Outlook's; the header row is never a card.
TEST(CsvCard, ReadsChineseHeaders) {
    CardValues own;
    at(own, Field::name) = u8s(u8"张三");
    at(own, Field::company) = u8s(u8"天鹤");
    at(own, Field::address1) = u8s(u8"中关村1号");
    at(own, Field::address2) = u8s(u8"北京");
    at(own, Field::address3) = u8s(u8"中国");
    at(own, Field::email) = "zs@example.com";
    at(own, Field::telephone) = "010-1";
    at(own, Field::fax) = "010-2";
    at(own, Field::note1) = "n1";
    // Note 2 is left empty on purpose: the cells n1,,n3 must land in notes 1 and 3, so an empty
    // cell still uses up its line.
    at(own, Field::note3) = "n3";
    // These values build on one another: client starts from own, and outlook starts from client
    // once client has lost its country and third note.
    CardValues client = own;
    at(client, Field::address3) = "";
    at(client, Field::note1) = "hi";
    at(client, Field::note3) = "";
    CardValues outlook = client;
    // 公司 and 部门 are joined with a blank, like Organization and Department in the English header.
    at(outlook, Field::company) = u8s(u8"天鹤 研发部");
    struct Case {
        const char* what;
        std::string text;
        CardValues values;
    };
    // The rows below traditional headers keep simplified cells, so the same expected values serve
    // again and only the recognition of the headers differs.
    const Case cases[] = {
        {"hxcard's labels, the lines repeated",
         u8s(u8"姓名,公司,地址,地址,地址,EMAIL,电话,传真,备注,备注,备注\n"
             "张三,天鹤,中关村1号,北京,中国,zs@example.com,010-1,010-2,n1,,n3\n"),
         own},
        {"hxcard's labels with colons, the lines numbered",
         u8s(u8"姓名：,公司：,地址1,地址2,地址3,EMAIL:,电话：,传真：,备注1,备注2,备注3\n"
             "张三,天鹤,中关村1号,北京,中国,zs@example.com,010-1,010-2,n1,,n3\n"),
         own},
        {"the Chinese Thunderbird",
         u8s(u8"名,姓,显示名称,昵称,主要电子邮件,次要电子邮件,工作电话,家庭电话,传真号码,工作地址,"
             u8"工作地址 2,"
             "工作所在城市,工作所在州/省,工作邮政编码,工作所在国家/地区,单位,备注\n"
             "三,张,张三,,zs@example.com,,010-1,,010-2,中关村1号,,北京,,,,天鹤,hi\n"),
         client},
        {"the Chinese Outlook",
         u8s(u8"名,中间名,姓,公司,部门,职务,商务地址 街道,商务地址 市/县,商务地址 "
             u8"省/市/自治区,商务电话,商务传真,"
             "电子邮件地址,备注\n"
             "三,,张,天鹤,研发部,,中关村1号,北京,,010-1,010-2,zs@example.com,hi\n"),
         outlook},
        // Files from Taiwan and Hong Kong (Big5) head the same columns in
        // traditional characters.
        {"hxcard's labels in traditional characters",
         u8s(u8"姓名,公司,地址,地址,地址,EMAIL,電話,傳真,備註,備註,備註\n"
             "张三,天鹤,中关村1号,北京,中国,zs@example.com,010-1,010-2,n1,,n3\n"),
         own},
        {"the traditional Chinese Outlook",
         u8s(u8"名字,中間名,姓氏,公司,部門,職稱,商務地址 街道,商務地址 市/縣,商務地址 "
             u8"省/市/自治區,商務電話,商務傳真,"
             "電子郵件地址,附註\n"
             "三,,张,天鹤,研发部,,中关村1号,北京,,010-1,010-2,zs@example.com,hi\n"),
         outlook},
    };
    for (const Case& c : cases) {
        const std::vector<IncomingCard> cards = cards_from_csv(parse_csv(c.text));
        ASSERT_EQ(cards.size(), 1u) << c.what;
        // Only values are compared here; notes are left to the test above.
        EXPECT_EQ(cards[0].values, c.values) << c.what;
    }
}

TEST(Csv, NamesTheLineOfAQuotedCellTheTextEndsInside) {
    // The line reported is the one where the quotation mark opens, here the second, not the one
    // where the text ends.
    EXPECT_EQ(parse_csv("a,b\nc,\"d\n").unterminated_line, 2u);
    // A closed cell may span lines. Lines count from 1, so 0 is free to mean that no cell was left
    // open.
    EXPECT_EQ(parse_csv("a,\"b\nc\"\nd\n").unterminated_line, 0u);
    EXPECT_EQ(parse_csv("a,\"b\"\"\n").unterminated_line, 1u);  // "" is a quotation mark inside
}

}  // namespace
}  // namespace exchange
