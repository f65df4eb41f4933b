// "查找姓名" in hxcard: the byte-wise search first, then names by their PinYin
// and initials when the letters are found in no name.
#include "tests/e2e/hxcard_run.h"

namespace e2e {
namespace {

// List order: Alice, 李四, 张三, 张珊珊; the last record (Alice) is current.
const std::string cards =
    dbs_line({"张三"}) + dbs_line({"李四"}) + dbs_line({"张珊珊"}) + dbs_line({"Alice"});

// Clears the pattern the prompt offers again (at most 9 bytes here) and searches.
std::string search(const std::string& pattern) {
    return "click left 5 70\nkey Backspace Backspace Backspace Backspace Backspace Backspace "
           "Backspace Backspace "
           "Backspace\ntype " +
           pattern + "\nkey Enter\n";
}

TEST(PinyinSearch, FindsNamesByInitialsAndPinyinInTheWrapAroundOrder) {
    Options o;
    o.cards = cards;
    const Result r = run_hxcard(
        "expect 3 Alice\n" + search("zs") + u8s(u8"expect 3 张三\nexpect 2 3/4\n") +
            // The same pattern again goes on to the next name it fits, then round.
            "click left 5 70\nkey Enter\n" + u8s(u8"expect 3 张珊珊\n") +
            "click left 5 70\nkey Enter\n" + u8s(u8"expect 3 张三\n") + search("zhang san") +
            u8s(u8"expect 3 张三\n") + search("ZSS") + u8s(u8"expect 3 张珊珊\n") + search("lisi") +
            u8s(u8"expect 3 李四\n") +
            // Letters some name holds byte for byte: only that search counts.
            search("li") + "expect 3 Alice\n" + search("qq") +
            u8s(u8"expect 17 找不到此人［qq］\n") + "expect 3 Alice\nsnapshot end\nkey Esc Esc\n",
        o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
}

TEST(PinyinSearch, WithoutThePinyinDictionaryOnlyTheBytesCount) {
    Options o;
    o.cards = cards;
    o.own_program = true;
    o.data_files = {"CCLIB.16", "ascii.16", "korinlx.dic"};
    const Result r =
        run_hxcard("wait 100\n" + search("zs") + u8s(u8"expect 17 找不到此人［zs］\n") +
                       search("li") + "expect 3 Alice\nkey Esc Esc\n",
                   o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
}

// While a table method (Wubi) holds the shared dictionary buffer, the readings
// come from korinpy.dic itself.
TEST(PinyinSearch, WorksWhileATableMethodHoldsTheDictionaryBuffer) {
    Options o;
    o.cards = cards;
    o.settings.input_method = 4;
    o.settings.input_method_letter = 'B';
    const Result r = run_hxcard("click left 5 70\nkey Alt+F6\ntype zs\nkey Enter\n" +
                                    u8s(u8"expect 3 张三\n") + "key Esc Esc\n",
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
}

// The letters find GBK names (朱镕基, whose 镕 ends in the byte 'F'), surnames
// by their surname reading (查 zha) and Latin names by their initials.
TEST(PinyinSearch, FindsGbkNamesSurnamesAndLatinInitials) {
    Options o;
    o.cards = dbs_line({"\xD6\xEC\xE9\x46\xBB\xF9"}) + dbs_line({"查良镛"}) +
              dbs_line({"John Smith"}) + dbs_line({"Alice"});
    const Result r =
        run_hxcard("expect 3 Alice\n" + search("zrj") + u8s(u8"expect 3 朱镕基\n") + search("zly") +
                       u8s(u8"expect 3 查良镛\n") + search("js") + "expect 3 John Smith\n" +
                       search("zhurongji") + u8s(u8"expect 3 朱镕基\n") + "key Esc Esc\n",
                   o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
}

}  // namespace
}  // namespace e2e
