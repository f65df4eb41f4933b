// GuoBiao and QuWei codes: whole codes into the field, GBK codes, the QuWei
// switch on a first decimal digit, row lists and their tenths, refusals,
// association.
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
        {2, "1601", gb("啊"), 0, true},  // a first digit makes it a QuWei code
        {2, "d6d0", gb("中"), 0, false},
        {2, "b03", "3", 0, false},  // a third key below 4 starts no trail byte: text
        {2, "A", "A", 0, false},    // upper case is text
        {2, "a07f", "", 1, false},  // 7Fh is no trail byte
        {2, "ff40", "", 1, false},  // FFh is no lead byte
        // GBK codes: a trail byte from 40h (镕 E946h, 玥 AB68h), and a lead
        // byte below A1h, whose first digit would begin a QuWei code: a hex
        // letter after it makes it GuoBiao (喆 86B4h, 堃 88D2h, 昇 954Eh).
        {2, "e946", "\xE9\x46", 0, false},
        {2, "ab68", "\xAB\x68", 0, false},
        {2, "86b4", "\x86\xB4", 0, false},
        {2, "88d2", "\x88\xD2", 0, false},
        {2, "954e", "\x95\x4E", 0, false},
        {2, "9a40", "\x9A\x40", 0, false},
        // Four digits from 8 on that name no QuWei code of a GB2312 row.
        {2, "9540", "\x95\x40", 0, true},
        {2, "8840", "\x88\x40", 0, true},
        {2, "8199", "\x81\x99", 0, true},      // column 99: no QuWei code
        {2, "8101", gb("\xF1\xA1"), 0, true},  // row 81 of GB2312 stays QuWei
        {2, "1601", gb("啊"), 0, true},
        {3, "86b4", "b", 0, true},  // the QuWei method itself takes digits only
        {3, "1601", gb("啊"), 0, true},
        {3, "5448", gb("中"), 0, true},
        {3, "9501", "", 1, true},  // no row 95
        {3, "1600", "", 1, true},  // no column 0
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
