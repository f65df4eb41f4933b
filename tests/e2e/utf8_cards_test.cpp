// A HXCARD.DBS that a Linux editor or a spreadsheet wrote in UTF-8 opens
// readable in hxcard, and its original is kept.
#include "tests/e2e/hxcard_run.h"

namespace e2e {
namespace {

const std::string utf8_cards =
    u8s(u8"\"张三\",\"天鹤公司\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
        "\"李四\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");

TEST(Utf8Cards, AreConvertedOnLoadSaidOnTheMessageLineAndKeptAsTheBackup) {
    Options o;
    o.cards = utf8_cards;
    const Result r = run_hxcard(
        u8s(u8"snapshot start\nexpect 3 李四\nkey PgDn\nexpect 3 张三\nexpect 4 天鹤公司\n") +
            "click left 15 70\n",
        o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_NE(
        r.snapshot_rows("start")[17].find(u8s(u8"UTF-8 文件已转换，原件存盘时留作 HXCARD.BAK")),
        std::string::npos)
        << r.snapshot_rows("start")[17];
    EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({"李四"}) + dbs_line({"张三", "天鹤公司"}));
    EXPECT_EQ(r.file("HXCARD.BAK"), utf8_cards);
}

TEST(Utf8Cards, ALossyConversionSaysSoAndLeavingWithoutSavingKeepsTheFile) {
    Options o;
    o.cards = u8s(u8"\"张三😀\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
    const Result r = run_hxcard(u8s(u8"snapshot start\nexpect 3 张三\nkey Esc Esc\n"), o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_NE(r.snapshot_rows("start")[17].find(
                  u8s(u8"UTF-8 文件已转换，有缺字，存盘时原件另存，不被覆盖")),
              std::string::npos);
    EXPECT_EQ(r.file("HXCARD.DBS"), o.cards);
    EXPECT_FALSE(r.has("HXCARD.BAK"));
}

// What a lossy conversion left out stays in the original, kept at the first
// save under a name of its own (said on the message line and on standard
// error), which no later run replaces, though HXCARD.BAK is replaced.
TEST(Utf8Cards, TheOriginalOfALossyConversionOutlivesEveryLaterRun) {
    Options o;
    o.cards = u8s(u8"\"张三😀\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
    const Result r = run_hxcard("click left 15 70\nsnapshot saved\nwait 10\nclick left 15 70\n", o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_NE(r.snapshot_rows("saved")[17].find(u8s(u8"UTF-8 原件已另存为HXCARD.001，不会被覆盖")),
              std::string::npos)
        << r.snapshot("saved");
    EXPECT_NE(r.stderr_text.find("the UTF-8 original of HXCARD.DBS is kept as HXCARD.001"),
              std::string::npos)
        << r.stderr_text;
    EXPECT_EQ(r.file("HXCARD.001"), o.cards);
    const std::string converted = r.file("HXCARD.DBS");
    // Two more runs that change nothing but save.
    for (const char* run : {"second", "third"}) {
        write_file(r.dir / "again.txt", "close\n");
        ASSERT_EQ(run_headless_in(r.dir, std::string(HX_PROGRAM_DIR) + "/hxcard", "again.txt",
                                  {"HXNET=" + r.dir.string(), "HXPC_OUT=" + r.dir.string()}),
                  0)
            << run;
    }
    EXPECT_EQ(r.file("HXCARD.001"), o.cards);
    EXPECT_EQ(r.file("HXCARD.BAK"), converted);
    EXPECT_FALSE(r.has("HXCARD.002"));
}

}  // namespace
}  // namespace e2e
