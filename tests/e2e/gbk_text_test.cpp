// Names with GBK characters beyond GB2312 (朱镕基 陶喆 王堃 李玥 张昇 張國榮)
// through hxcard end to end: a book another program wrote as GBK shown whole
// and saved byte for byte, such names typed by host text and by GuoBiao code,
// the name search, and a run kept to GB2312.
#include "tests/e2e/hxcard_run.h"

namespace e2e {
namespace {

constexpr const char8_t* save_exit = u8"wait 5\nclick left 15 70\n";

// GBK bytes of the names, several with trail bytes that look like ASCII:
// 镕 E946h ("F"), 玥 AB68h ("h"), 昇 954Eh ("N"), 乗 815Ch (a backslash).
const std::string li_yue = "\xC0\xEE\xAB\x68";                  // 李玥
const std::string tao_zhe = "\xCC\xD5\x86\xB4";                 // 陶喆
const std::string wang_kun = "\xCD\xF5\x88\xD2";                // 王堃
const std::string zhang_sheng = "\xD5\xC5\x95\x4E";             // 张昇
const std::string zhu_zhe_ji = "\xD6\xEC\x86\xB4\xBB\xF9";      // 朱喆基
const std::string zhu_rong_ji = "\xD6\xEC\xE9\x46\xBB\xF9";     // 朱镕基
const std::string zhang_guo_rong = "\x8F\x88\x87\xF8\x98\x73";  // 張國榮
const std::string cheng = "\x81\x5C";                           // 乗

TEST(GbkText, ABookWrittenAsGbkElsewhereIsShownWholeAndSavedByteForByte) {
    // In name order (bytes compared), as hxcard writes them back. The company
    // field holds a trail byte that is a backslash, and one just before the
    // quotation mark that ends the value; the note a value of 50 bytes whose
    // last character is a GBK one.
    std::string fifty = std::string(48, 'n') + "\xE9\x46";
    Options o;
    o.cards = dbs_line({zhang_guo_rong, "Tai" + cheng + "Co"}) + dbs_line({li_yue, "A" + cheng}) +
              dbs_line({tao_zhe, "", "", "", "", "", "", "", fifty}) + dbs_line({wang_kun}) +
              dbs_line({zhang_sheng}) + dbs_line({zhu_zhe_ji, "Zed"}) +
              dbs_line({zhu_rong_ji, "F"});
    const Result r = run_hxcard(u8s(u8R"(key Ctrl+Home
expect 3 張國榮
expect 4 Tai乗Co
key PgDn
expect 3 李玥
expect 4 A乗
key PgDn
expect 3 陶喆
key PgDn
expect 3 王堃
key PgDn
expect 3 张昇
key PgDn
expect 3 朱喆基
expect 4 Zed
key PgDn
expect 3 朱镕基
snapshot last
)") + u8s(save_exit),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    // Each character once, none eaten by the one before ("朱ΘF基" is the
    // GB2312 walk's picture of 朱镕基).
    const auto rows = r.snapshot_rows("last");
    const std::string shown_name = u8s(u8"：朱镕基"), shown_company = u8s(u8"：F");
    EXPECT_NE(rows[3].find(shown_name + "  "), std::string::npos) << rows[3];
    EXPECT_TRUE(rows[4].ends_with(shown_company)) << rows[4];
    // The save writes back what was read, and the listing holds the names.
    EXPECT_TRUE(r.has("HXCARD.BAK"));
    EXPECT_EQ(r.file("HXCARD.DBS"), o.cards);
    const std::string listing = r.file("HXCARD.GB");
    for (const std::string& name :
         {zhang_guo_rong, li_yue, tao_zhe, wang_kun, zhang_sheng, zhu_rong_ji})
        EXPECT_NE(listing.find("\xD0\xD5\xC3\xFB\xA3\xBA " + name + "\r\n"), std::string::npos);
}

TEST(GbkText, AGb2312BookIsSavedByteForByte) {
    Options o;
    o.cards = dbs_line({"Ann", "x\\y"}) + dbs_line({"李四", "天鹤公司", "北京", "", "", "a@b.c"}) +
              dbs_line({"张三",
                        "\xA3\xA2"
                        "引号"
                        "\xA3\xA2",
                        "", "", "", "", "", "", std::string(50, 'q')});
    const Result r = run_hxcard(
        u8s(u8"key Ctrl+Home\nexpect 3 Ann\nkey PgDn\nexpect 3 李四\n") + u8s(save_exit), o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_TRUE(r.has("HXCARD.BAK"));
    EXPECT_EQ(r.file("HXCARD.DBS"), o.cards);
}

TEST(GbkText, NamesTypedByHostTextAndByGuoBiaoCodeAreKept) {
    struct Case {
        const char* name;
        std::string text;  // HXPC_TEXT
        std::string name_field;
        std::string company;
        std::string shown_name;  // UTF-8
        int beeps;
    };
    const Case cases[] = {
        {"GBK", "", zhu_rong_ji, "\xD6\xEC\xE9\xA0\xBB\xF9" + cheng, u8s(u8"朱镕基"), 0},
        // Kept to GB2312: 镕 does not come in from the host, and the GuoBiao
        // code E9A0h, a GBK one, is refused with the beep.
        {"GB2312 alone", "gb2312", "\xD6\xEC\xBB\xF9", "\xD6\xEC\xBB\xF9", u8s(u8"朱基"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options o;
        o.settings.no_auto_lianxiang = 1;
        o.env["HXPC_SOUND"] = "tones.log";
        if (!c.text.empty()) o.env["HXPC_TEXT"] = c.text;
        // 乗 815Ch is typed only where GBK is on: its first digit begins a
        // QuWei code, which its "c" turns into a GuoBiao one.
        const std::string cheng_code = c.text.empty() ? "type 815c\n" : "";
        const Result r =
            run_hxcard(u8s(u8"text 朱镕基\nkey Tab\nkey Alt+F4\ntype d6ec\ntype e9a0\nwait 5\n"
                           u8"type bbf9\n") +
                           cheng_code + "wait 5\nsnapshot typed\n" + u8s(save_exit),
                       o);
        ASSERT_EQ(r.code, 0) << r.stderr_text;
        EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({c.name_field, c.company}));
        const auto rows = r.snapshot_rows("typed");
        EXPECT_NE(rows[3].find(u8s(u8"：") + c.shown_name + "  "), std::string::npos) << rows[3];
        int beeps = 0;
        const std::string log = r.file("tones.log");
        for (size_t at = log.find("400 "); at != std::string::npos; at = log.find("400 ", at + 1))
            if (at == 0 || log[at - 1] == '\n') ++beeps;
        EXPECT_EQ(beeps, c.beeps) << log;
    }
}

TEST(GbkText, HostTextBytesThatAreKeyCodesGoIntoTheField) {
    // Each character's bytes are the codes of keys the field editor knows:
    // 岪 8Dh (Enter), 侤 82h (keypad Enter), 婡 8Bh (Ctrl+Space), 闯 B4h B3h
    // (ALT+. and ALT+,), 又 D3h (Del), 壬 C8h (Up), 垐 88h (Backspace), 喆 B4h.
    const std::string utf8 = u8s(u8"岪侤婡闯又壬垐喆按");
    const std::string gbk =
        "\x8D\x40\x82\x40\x8B\x40\xB4\xB3\xD3\xD6\xC8\xC9\x88\x88\x86\xB4\xB0\xB4";
    Options o;
    o.settings.no_auto_lianxiang = 1;
    const std::string zhe = u8s(u8"喆");
    const Result r = run_hxcard("text " + utf8 + "\nsnapshot typed\nkey Tab\nkey F6\ntext " + zhe +
                                    "\nsnapshot found\nkey Esc\n" + u8s(save_exit),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({gbk}));
    EXPECT_NE(r.snapshot_rows("typed")[3].find(utf8), std::string::npos)
        << r.snapshot_rows("typed")[3];
    // Pasted into the quick find, the same bytes are the text looked for.
    // (Outside the test macros: their text of the code is GB2312, which 喆 is not.)
    const std::string looked_for = u8s(u8"快速查找：喆");
    EXPECT_NE(r.snapshot_rows("found")[3].find(looked_for), std::string::npos)
        << r.snapshot_rows("found")[3];
    EXPECT_NE(r.snapshot_rows("found")[5].find(utf8), std::string::npos)
        << r.snapshot_rows("found")[5];
}

TEST(GbkText, TheQuickFindTakesACharacterWholeOrNotAtAll) {
    // The quick find's text holds 40 bytes: with one byte left a pasted
    // character does not go in by half (a hidden lead byte that took the last
    // room), and a letter after it still does.
    const std::string q39(39, 'Q');
    Options o;
    o.cards = dbs_line({"Bob"});
    const Result r = run_hxcard("key F6\ntype " + q39 + "\ntext " + u8s(u8"镕") +
                                    "\ntype R\nsnapshot full\nkey Esc\nkey Esc Esc\n",
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    const std::string looked_for = u8s(u8"快速查找：") + q39 + "R ";
    EXPECT_NE(r.snapshot_rows("full")[3].find(looked_for), std::string::npos)
        << r.snapshot_rows("full")[3];
}

TEST(GbkText, TheNameSearchMatchesWholeCharactersOnly) {
    // 锳 is E941h: its trail byte is the letter A. A search for "A" must not
    // stop at that card, neither by its bytes nor by the PinYin of its
    // letters; a search for 镕 finds 朱镕基.
    Options o;
    o.cards = dbs_line({"Bob"}) + dbs_line({"\xD6\xEC\xE9\x41"}) + dbs_line({zhu_rong_ji});
    const Result r = run_hxcard(u8s(u8R"(key Ctrl+Home
expect 3 Bob
click left 5 70
type A
key Enter
wait 3
snapshot a
expect 3 Bob
click left 5 70
key Ctrl+Backspace
text 镕
key Enter
expect 3 朱镕基
key Esc Esc
)"),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    const auto rows = r.snapshot_rows("a");
    bool said = false;
    for (const std::string& row : rows)
        said = said || row.find(u8s(u8"找不到此人［A］")) != std::string::npos;
    EXPECT_TRUE(said);
}

}  // namespace
}  // namespace e2e
