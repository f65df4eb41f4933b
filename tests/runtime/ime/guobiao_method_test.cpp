// GuoBiao and QuWei codes: whole codes into the field, the QuWei switch on a
// first decimal digit, row lists and their tenths, refusals, association.
#include <gtest/gtest.h>

#include "methods_fixture.h"

namespace hxtest {
namespace {

TEST(CodeMethods, WholeCodesAndWhatIsRefused) {
    struct Case {
        int method;
        const char* keys;
        std::string field;
        int beeps;
        bool quwei_label;
    } cases[] = {
        {2, "b0a1", gb("啊"), 0, false},
        {2, "1601", gb("啊"), 0, true},    // a first digit makes it a QuWei code
        {2, "d6d0", gb("中"), 0, false},
        {2, "b05", "5", 0, false},         // a digit as third key is text
        {2, "A", "A", 0, false},           // upper case is text
        {2, "a0a0", "", 1, false},         // second byte below A1h
        {3, "1601", gb("啊"), 0, true},
        {3, "5448", gb("中"), 0, true},
        {3, "9501", "", 1, true},          // no row 95
        {3, "1600", "", 1, true},          // no column 0
        {3, "x", "x", 0, true},
    };
    for (const Case& c : cases) {
        MethodsRig r;
        r.settings.no_auto_lianxiang = 1;
        r.switch_to(c.method);
        r.take_tones();
        r.keys(c.keys);
        EXPECT_EQ(r.field(), c.field) << c.keys;
        EXPECT_EQ(r.take_tones(), c.beeps) << c.keys;
        if (c.method == 2) {
            EXPECT_EQ(r.ime.quwei_code, c.quwei_label) << c.keys;
        }
        if (c.beeps) {
            EXPECT_EQ(r.state(), 0) << c.keys;
        }
    }
}

TEST(CodeMethods, QuWeiRowsAndTenths) {
    MethodsRig r;
    r.switch_to(3);
    r.keys("16");
    ASSERT_EQ(r.state(), 3);
    const Words row = r.shown();
    ASSERT_EQ(row.size(), 94u);
    EXPECT_EQ(row.front(), gb("啊"));
    EXPECT_EQ(row.back(), bytes({0xB0, 0xFE}));
    EXPECT_EQ(r.ime.label_count, 11);

    r.keys("9");
    EXPECT_EQ(r.shown(), (Words{bytes({0xB0, 0xFB}), bytes({0xB0, 0xFC}), bytes({0xB0, 0xFD}),
                                bytes({0xB0, 0xFE})}));
    r.keys("\b0");
    EXPECT_EQ(r.shown().size(), 10u);
    EXPECT_EQ(r.shown().front(), gb("啊"));
    r.keys("\b\b");
    EXPECT_EQ(r.state(), 0);
    EXPECT_EQ(r.ime.candidate_length, 0);

    // Rows from 90 on have no list; the code can still be finished.
    MethodsRig high;
    high.settings.no_auto_lianxiang = 1;
    high.switch_to(3);
    high.keys("90");
    EXPECT_EQ(high.ime.candidate_length, 0);
    high.keys("01");
    EXPECT_EQ(high.field(), bytes({0xFA, 0xA1}));

    // A character of the row is picked with Space or ALT+digit.
    MethodsRig pick;
    pick.settings.no_auto_lianxiang = 1;
    pick.switch_to(2);
    pick.keys("16");
    pick.alt_digit('2');
    EXPECT_EQ(pick.field(), bytes({0xB0, 0xA3}));
}

TEST(CodeMethods, AssociationFollowsACodeCharacter) {
    MethodsRig r;
    r.settings.no_auto_lianxiang = 0;
    r.switch_to(2);
    r.keys("d6d0");
    EXPECT_EQ(r.field(), gb("中"));
    ASSERT_EQ(r.state(), 2);
    EXPECT_EQ(r.bar_at(5).substr(0, 8), utf8(u8"+ 联想"));
    EXPECT_EQ(r.shown().front(), gb("国"));
    r.keys(" ");
    EXPECT_EQ(r.field(), gb("中国"));
    // With a list on show a plain digit starts a new QuWei code.
    r.keys("d6d0");
    r.keys("16");
    EXPECT_TRUE(r.ime.quwei_code);
    EXPECT_EQ(r.shown().size(), 94u);
}

}  // namespace
}  // namespace hxtest
