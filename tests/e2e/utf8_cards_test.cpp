// A HXCARD.DBS that a Linux editor or a spreadsheet wrote in UTF-8 opens
// readable in hxcard, and its original is kept.
#include "tests/e2e/hxcard_run.h"

namespace e2e {
namespace {

// Each record has eleven quoted fields and ends in CR LF. 张三 is first here, 李四 second.
const std::string utf8_cards = u8s(u8"\"张三\",\"天鹤公司\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
                                   "\"李四\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");

// Follows one run of the program from the start to the saved files. The screen shows 李四 first
// although the file begins with 张三, so the script needs PgDn to reach 张三 and his company.
TEST(Utf8Cards, AreConvertedOnLoadSaidOnTheMessageLineAndKeptAsTheBackup) {
    Options o;
    o.cards = utf8_cards;
    const Result r = run_hxcard(u8s(u8"snapshot start\nexpect 3 李四\nkey PgDn\nexpect 3 张三\nexpect 4 天鹤公司\n") +
                                    "click left 15 70\n",
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    // The message must say both that the file was converted and where the original will go when
    // the cards are saved.
    EXPECT_NE(r.snapshot_rows("start")[17].find(u8s(u8"UTF-8 文件已转换，原件存盘时留作 HXCARD.BAK")),
              std::string::npos)
        << r.snapshot_rows("start")[17];
    // The saved file has the cards in the order the screen showed, not in that of the UTF-8 file,
    // while the backup must equal the input byte for byte.
    EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({"李四"}) + dbs_line({"张三", "天鹤公司"}));
    EXPECT_EQ(r.file("HXCARD.BAK"), utf8_cards);
}

TEST(Utf8Cards, ALossyConversionSaysSoAndLeavingWithoutSavingKeepsTheFile) {
    Options o;
    // 😀 has no place in GB2312, so this card loses a character; the rest of the name must still be
    // shown.
    o.cards = u8s(u8"\"张三😀\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
    const Result r = run_hxcard(u8s(u8"snapshot start\nexpect 3 张三\nkey Esc Esc\n"), o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_NE(r.snapshot_rows("start")[17].find(u8s(u8"UTF-8 文件已转换，有缺字，原件留作 HXCARD.BAK")),
              std::string::npos);
    // The backup belongs to the save and not to the load: leaving with Esc must not touch the
    // directory.
    EXPECT_EQ(r.file("HXCARD.DBS"), o.cards);
    EXPECT_FALSE(r.has("HXCARD.BAK"));
}

}  // namespace
}  // namespace e2e
