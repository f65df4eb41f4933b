// The name field knows names: the lists of its PinYin lead with a surname at
// the name's start, with given-name characters after it, and with the whole
// name when one is typed at once; the other fields keep their lists. F4 (and
// 增加纪录) puts the cursor into the new card's name.
#include "tests/e2e/hxcard_run.h"
#include "tests/support/case_name.h"

namespace e2e {
namespace {

struct NameCase {
    const char* name;
    std::string keys;   // script lines after F4
    std::string first;  // the first candidate on the input bar
};
HXTEST_CASE_NAME(NameCase)

class NameFieldTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameFieldTest, TheFirstCandidateIsAName) {
    const NameCase& c = GetParam();
    Options o;
    o.settings.input_method = 1;
    o.cards = dbs_line({"Alice"});
    const Result r = run_hxcard("key F4\n" + c.keys + "\nsnapshot bar\nkey Esc\nkey Esc Esc\n", o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    const std::string bar = r.snapshot_rows("bar").back();
    EXPECT_NE(bar.find("_" + c.first), std::string::npos) << bar;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameFieldTest,
    ::testing::Values(NameCase{"zhang", "type zhang", u8s(u8"张")},
                      NameCase{"li", "type li", u8s(u8"李")},
                      NameCase{"wang", "type wang", u8s(u8"王")},
                      NameCase{"zhangsan", "type zhangsan", u8s(u8"张三")},
                      NameCase{"ouyangna", "type ouyangna", u8s(u8"欧阳娜")},
                      NameCase{"wangxiaoming", "type wangxiaoming", u8s(u8"王小明")},
                      NameCase{"given_name_after_the_surname",
                               "type zhang\nkey Space\nkey Esc\ntype ming", u8s(u8"明")},
                      // Elsewhere the lists stay as they are: the company field's zhang.
                      NameCase{"company_field", "key Tab\ntype zhang", u8s(u8"长")}));

TEST(NameField, AddCardPutsTheCursorIntoTheName) {
    Options o;
    o.cards = dbs_line({"Alice"});
    // The button pressed with a click and with F4: what is typed next is the name.
    const Result r = run_hxcard(u8s(u8R"(click left 7 70
type Bob
key F4
type Carol
key F10
)"),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    const std::string dbs = r.file("HXCARD.DBS");
    EXPECT_NE(dbs.find(dbs_line({"Bob"})), std::string::npos) << dbs;
    EXPECT_NE(dbs.find(dbs_line({"Carol"})), std::string::npos) << dbs;
}

}  // namespace
}  // namespace e2e
