// Typing into hxcard's fields end to end: what every way of putting text in
// leaves on the screen and in HXCARD.DBS.
#include "tests/e2e/hxcard_run.h"

namespace e2e {
namespace {

constexpr const char8_t* save_exit = u8"wait 5\nclick left 15 70\n";

std::string repeat(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// Error beeps (400 Hz, the shipped record's) in a tone log.
int beeps(const std::string& log) {
    int n = 0;
    for (size_t at = log.find("400 "); at != std::string::npos; at = log.find("400 ", at + 1))
        if (at == 0 || log[at - 1] == '\n') ++n;
    return n;
}

TEST(Editing, EveryWayInStopsAtTheFiftyBytesACardHolds) {
    struct Case {
        const char* name;
        std::string script;  // into the name field, from the start
        std::string saved;   // GB2312
        std::string shown;   // UTF-8
    };
    const std::string ten = "abcdefghij";
    const Case cases[] = {
        {"ASCII", "key Alt+F6\ntype " + repeat("a", 51) + "\n", repeat("a", 50), repeat("a", 50)},
        {"pure Chinese", "key Alt+F6\ntype a\nkey Alt+F9\ntype " + repeat("b", 25) + "\n",
         "a" + repeat("ｂ", 24), "a" + repeat(u8s(u8"ｂ"), 24)},
        {"a PinYin candidate",
         "key Alt+F6\ntype " + repeat("q", 49) + "\nkey Alt+F5\ntype wen\nkey Space\n",
         repeat("q", 49), repeat("q", 49)},
        {"host input-method text",
         "key Alt+F6\ntype " + repeat("q", 49) + "\n" + u8s(u8"text 文x\n"), repeat("q", 49) + "x",
         repeat("q", 49) + "x"},
        {"a paste", "key Alt+F6\ntype " + repeat(ten, 3) + "\nkey Ctrl+Ins Shift+Ins\n",
         repeat(ten, 5), repeat(ten, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options o;
        o.settings.input_method = 1;
        o.env["HXPC_SOUND"] = "tones.log";
        const Result r = run_hxcard(c.script + "wait 5\nsnapshot typed\n" + u8s(save_exit), o);
        ASSERT_EQ(r.code, 0) << r.stderr_text;
        EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({c.saved}));
        // The field shows what the card keeps, and nothing after it.
        EXPECT_NE(r.snapshot_rows("typed")[3].find(u8s(u8"：") + c.shown + "  "), std::string::npos)
            << r.snapshot_rows("typed")[3];
        EXPECT_GE(beeps(r.file("tones.log")), 1) << r.file("tones.log");
    }
}

TEST(Editing, AQuotationMarkIsKeptAsTheFullWidthOneAndNothingTypedIsLost) {
    // The company field: 48 letters, then '"' takes the last two bytes and the R
    // after it is refused with the beep, instead of going in and being cut off
    // on save. The name shows and keeps a quoted word the same way.
    Options o;
    o.env["HXPC_SOUND"] = "tones.log";
    const Result r = run_hxcard("type say \"hi\"\nkey Tab\ntype " + repeat("Q", 48) +
                                    "\"R\nwait 5\nsnapshot typed\n" + u8s(save_exit),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(r.file("HXCARD.DBS"),
              dbs_line({"say \xA3\xA2hi\xA3\xA2", repeat("Q", 48) + "\xA3\xA2"}));
    const auto rows = r.snapshot_rows("typed");
    EXPECT_NE(rows[3].find(u8s(u8"say ＂hi＂")), std::string::npos) << rows[3];
    EXPECT_TRUE(rows[4].ends_with(u8s(u8"：") + repeat("Q", 48) + u8s(u8"＂"))) << rows[4];
    EXPECT_EQ(beeps(r.file("tones.log")), 1) << r.file("tones.log");

    // The name search takes '"' the same way, so a quoted name is found by it.
    Options found;
    found.cards = dbs_line({"Zed \xA3\xA2Z\xA3\xA2"}) + dbs_line({"Alice"});
    const Result s = run_hxcard(u8s(u8R"(expect 3 Alice
click left 5 70
type "Z"
key Enter
expect 3 Zed ＂Z＂
key Esc Esc
)"),
                                found);
    EXPECT_EQ(s.code, 0) << s.stderr_text;
}

TEST(Editing, AnOpenEntryStaysBehindWhenTheFieldIsLeft) {
    // "wen" shows a list in the name field; after every way out (and back, for
    // the ways that leave the fields) the list is gone, and a digit no longer
    // picks 文 into wherever the cursor went.
    const char* ways[] = {
        "key Down",
        "key Tab",
        "key Enter",
        "key Shift+Tab\nkey Tab",
        "key PgUp",
        "key PgDn",
        "key Ctrl+Home",
        "key F7",
        "key Ctrl+Left",
        "click left 4 20",
        "click left 3 70\nclick left 3 20",
    };
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        Options o;
        o.settings.input_method = 1;
        o.cards = dbs_line({"Alice"}) + dbs_line({"Bob"});
        const Result r = run_hxcard(std::string("key Ctrl+Home\ntype wen\n") + way +
                                        "\nwait 5\nsnapshot left\ntype 1\n" + u8s(save_exit),
                                    o);
        ASSERT_EQ(r.code, 0) << r.stderr_text;
        const std::string bar = r.snapshot_rows("left").back();
        EXPECT_EQ(bar.find(u8s(u8"问")), std::string::npos) << bar;
        EXPECT_EQ(bar.find("wen"), std::string::npos) << bar;
        EXPECT_EQ(r.file("HXCARD.DBS").find("文"), std::string::npos) << r.file("HXCARD.DBS");
    }
}

TEST(Editing, EscapeClearsKeysThatFoundNothing) {
    // Neither "eng" nor "biang" has a GB2312 character: no list, the keys stay
    // on the bar. Escape clears them (no confirmation to leave), and the next
    // entry starts afresh.
    for (const char* keys : {"eng", "biang"}) {
        SCOPED_TRACE(keys);
        Options o;
        o.settings.input_method = 1;
        const Result r = run_hxcard(std::string("type ") + keys +
                                        "\nsnapshot typed\nkey Esc\nsnapshot cleared\ntype wen\n" +
                                        "key 1\nwait 5\n" + u8s(save_exit),
                                    o);
        ASSERT_EQ(r.code, 0) << r.stderr_text;
        EXPECT_NE(r.snapshot_rows("typed").back().find(keys), std::string::npos);
        const auto cleared = r.snapshot_rows("cleared");
        EXPECT_EQ(cleared.back().find(keys), std::string::npos) << cleared.back();
        EXPECT_EQ(cleared[17].find(u8s(u8"再按一下")), std::string::npos) << cleared[17];
        EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({"文"}));
    }
}

TEST(Editing, TheGbCodePromptEndsOnlyOnEscapeWithoutAnAnswer) {
    // ALT+F11 with no hanzi before or at the cursor asks for a GB code, then
    // for the reading. Tab, Up and ALT+F11 keep each prompt open; the answers
    // add 啊 under zhong1, which ALT+Z then shows among its readings.
    Options o;
    o.settings.input_method = 1;
    const Result r = run_hxcard(u8s(u8R"(key Alt+F11
key Tab Up Alt+F11
expect 24 输入国标：
type b0a1
key Enter
key Tab Up Alt+F11
expect 24 增加［啊］ - 输入拼音：
type zhong1
key Enter
wait 5
text 啊
key Left Alt+Z
expect 24 zhong1  --> 啊
key Ctrl+Backspace Alt+F11
key Tab
expect 24 输入国标：
key Esc
expect 24 拼音
)") + u8s(save_exit),
                                o);
    EXPECT_EQ(r.code, 0) << r.stderr_text;
}

// ALT+Z on a GBK character outside GB2312 shows its readings from
// hxpygbk.dic as it shows a GB2312 character's (without the tone that file
// does not keep), in every method that shows readings; a character no list
// holds, and the GuoBiao method, show its code.
TEST(Editing, TheReadingOfAGbkCharacterIsShown) {
    struct Case {
        uint8_t method;
        std::string shown;  // row 24 after ALT+Z on 镕, on 喆, on ˊ
        std::string second;
        std::string third;
    };
    const Case cases[] = {
        {1, u8s(u8"rong  --> 镕"), u8s(u8"zhe  --> 喆"), u8s(u8"a840 --> ˊ")},
        {3, u8s(u8"rong  --> 镕"), u8s(u8"zhe  --> 喆"), u8s(u8"a840 --> ˊ")},
        {5, u8s(u8"ㄖㄨㄥ  --> 镕"), u8s(u8"ㄓㄜ  --> 喆"), u8s(u8"a840 --> ˊ")},
        {2, u8s(u8"e946 --> 镕"), u8s(u8"86b4 --> 喆"), u8s(u8"a840 --> ˊ")},
    };
    for (const Case& c : cases) {
        Options o;
        o.settings.input_method = c.method;
        const Result r = run_hxcard(u8s(u8"text 镕喆ˊ\nkey Home Alt+Z\nsnapshot first\n"
                                        u8"key Right Alt+Z\nsnapshot second\n"
                                        u8"key Right Alt+Z\nsnapshot third\nkey Esc Esc\n"),
                                    o);
        ASSERT_EQ(r.code, 0) << r.stderr_text;
        const std::pair<const char*, const std::string*> shots[] = {
            {"first", &c.shown}, {"second", &c.second}, {"third", &c.third}};
        for (const auto& [shot, text] : shots)
            EXPECT_NE(r.snapshot_rows(shot).back().find(*text), std::string::npos)
                << int{c.method} << " " << shot << "\n"
                << r.snapshot(shot);
    }
}

}  // namespace
}  // namespace e2e
