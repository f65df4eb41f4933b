// The quick find: what each query finds, and the list narrowed key by key
// (and widened again by Backspace) equal to the list found at once. The
// texts are the programs' own (GB2312 literals).
#include "addressbook/quick_find.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cards/card.h"
#include "exchange/name_readings.h"
#include "platform/dos.h"
#include "platform/keyboard.h"

namespace book {
namespace {

struct Book {
    CardStore store;
    Book() {
        const std::vector<std::vector<std::string>> cards = {
            {"张三", "Harbor", "139 0000 1111"},  {"李四", "天鹤", "+1 555 0100"},
            {"John Smith", "", "(503) 555-0142"}, {"王小明", "Mingo", ""},
            {"欧阳娜", "", "010-6255-0123"},
        };
        std::vector<CardFields> images;
        for (const auto& c : cards) {
            CardFields f = blank_card();
            set_field(f, Field::name, c[0]);
            set_field(f, Field::company, c[1]);
            set_field(f, Field::telephone, c[2]);
            images.push_back(f);
        }
        store.merge(images);
    }
};

std::string names(const std::vector<const Card*>& found) {
    std::string out;
    for (const Card* c : found) out += std::string(c->fields.field(Field::name)) + "|";
    return out;
}

std::optional<exchange::NameReadings> readings() {
    pc::Keyboard keyboard(true);
    pc::Dos dos(keyboard, 640);
    return exchange::load_name_readings(dos, std::string(HX_PROGRAM_DIR) + "/hxcard");
}

TEST(QuickFind, FindsByTextPinyinAndDigits) {
    Book b;
    const auto r = readings();
    ASSERT_TRUE(r);
    struct Case {
        std::string query;
        std::string found;
    };
    const Case cases[] = {
        {"", "John Smith|李四|欧阳娜|王小明|张三|"},
        {"zs", "张三|"},        // initials
        {"zhangsan", "张三|"},  // whole syllables
        {"zhang s", "张三|"},
        {"li", "李四|"},
        {"oyn", "欧阳娜|"},
        {"min", "王小明|"},        // 明 ming, and Mingo
        {"mingo", "王小明|"},      // the company's text
        {"SMITH", "John Smith|"},  // letters in any case
        {"js", "John Smith|"},     // a Latin name's initials
        {"天鹤", "李四|"},
        {"13900001111", "张三|"},  // digits without the blanks
        {"5550100", "李四|"},
        {"555", "John Smith|李四|"},
        {"6255-0123", "欧阳娜|"},
        {"+86 10 6255 0123", "欧阳娜|"},  // the same number with its country code
        {"xyz", ""},
    };
    for (const Case& c : cases) {
        QuickFind find(b.store, &*r);
        find.set_query(c.query);
        EXPECT_EQ(names(find.found()), c.found) << c.query;
    }
}

TEST(QuickFind, KeyByKeyEqualsAtOnce) {
    Book b;
    const auto r = readings();
    ASSERT_TRUE(r);
    QuickFind typed(b.store, &*r);
    const std::vector<std::string> steps = {"w", "wa", "wan", "wa",    "w",      "",
                                            "5", "55", "555", "55",    "x",      "",
                                            "+", "+8", "+86", "+86 1", "+86 10", "+86 10 6255"};
    for (const std::string& q : steps) {
        typed.set_query(q);
        QuickFind once(b.store, &*r);
        once.set_query(q);
        EXPECT_EQ(names(typed.found()), names(once.found())) << q;
    }
}

TEST(QuickFind, AMatchStartsOnACharacter) {
    CardStore store;
    CardFields f = blank_card();
    // 81h 'A' is one character whose second byte is an 'A'.
    set_field(f, Field::name,
              std::string("\x81"
                          "A"
                          "b"));
    store.insert(f);
    QuickFind find(store, nullptr);
    find.set_query("a");
    EXPECT_EQ(find.found().size(), 0u);
    find.set_query("b");
    EXPECT_EQ(find.found().size(), 1u);
}

}  // namespace
}  // namespace book
