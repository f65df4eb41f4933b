#include "exchange/card_mapping.h"

#include <gtest/gtest.h>

#include "tests/support/utf8.h"

namespace exchange {
namespace {

using hxtest::u8s;

TEST(CardMapping, SplitsNamesIntoFamilyAndGivenAndJoinsThemBack) {
    struct Case {
        std::string name, family, given, joined;  // joined: the name N alone gives back
    };
    const Case cases[] = {
        {u8s(u8"张三"), u8s(u8"张"), u8s(u8"三"), u8s(u8"张三")},
        {u8s(u8"欧阳修"), u8s(u8"欧阳"), u8s(u8"修"), u8s(u8"欧阳修")},
        {u8s(u8"欧阳"), u8s(u8"欧"), u8s(u8"阳"),
         u8s(u8"欧阳")},  // a compound surname alone is no surname
        {u8s(u8"张三 Zhang San"), u8s(u8"张"), u8s(u8"三"), u8s(u8"张三")},
        // A blank between the characters (as many type 张 三 to line names
        // up) keeps the given name.
        {u8s(u8"张 三"), u8s(u8"张"), u8s(u8"三"), u8s(u8"张三")},
        {u8s(u8"司马 光"), u8s(u8"司马"), u8s(u8"光"), u8s(u8"司马光")},
        {u8s(u8"田 李玥 张昇"), u8s(u8"田"), u8s(u8"李玥 张昇"), u8s(u8"田李玥 张昇")},
        {u8s(u8"张三 "), u8s(u8"张"), u8s(u8"三"), u8s(u8"张三")},
        {"John Ronald Tolkien", "Tolkien", "John Ronald", "John Ronald Tolkien"},
        {"  Plato ", "Plato", "", "Plato"},
        // Family name first, a comma after it (as mail programs write names).
        {"Wong, Alice", "Wong", "Alice", "Alice Wong"},
        {"van der Berg, Jan Piet", "van der Berg", "Jan Piet", "Jan Piet van der Berg"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const NameParts n = split_name(c.name);
        EXPECT_EQ(n.family, c.family) << c.name;
        EXPECT_EQ(n.given, c.given) << c.name;
        EXPECT_EQ(join_name(n.family, n.given), c.joined) << c.name;
    }
}

TEST(CardMapping, NoteAndAddressLinesMakeOneTextAndComeBack) {
    struct Case {
        std::string text;
        std::array<std::string, 3> lines;
    };
    const Case cases[] = {
        {"a", {"a", "", ""}},
        {"\nb", {"", "b", ""}},
        {"a\n\nc", {"a", "", "c"}},
        {"a\r\nb", {"a", "b", ""}},
        {"a\nb\nc\nd\n\ne", {"a", "b", "c d e"}},  // lines after the third join it
        {"", {"", "", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split_lines(c.text), c.lines) << c.text;
        if (c.text.find('\r') != std::string::npos || c.text.find("d") != std::string::npos)
            continue;
        CardValues values;
        set_note_lines(values, c.lines);
        EXPECT_EQ(joined_notes(values), c.text);
    }
    AddressParts parts;
    parts.po_box = "PO 7";
    parts.street = "1 Main St";
    parts.locality = "Springfield";
    parts.region = "IL";
    parts.postal_code = "62701";
    parts.country = "USA";
    EXPECT_EQ(address_lines(parts),
              (std::array<std::string, 3>{"PO 7 1 Main St", "Springfield IL 62701", "USA"}));
}

}  // namespace
}  // namespace exchange
