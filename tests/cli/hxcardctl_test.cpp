// hxcardctl as a user runs it: export, import and query on card directories.
#include <unistd.h>

#include <algorithm>

#include "cards/card_lock.h"
#include "cards/card_store.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "tests/cli/cardctl_run.h"

namespace cardctl {
namespace {

// Outside the test macros, whose texts are GB2312: characters GB2312 lacks stay out of them.
void expect_has(const std::string& output, const std::string& text) {
    EXPECT_NE(output.find(text), std::string::npos) << text << "\n---\n" << output;
}

// The names of the cards a query printed, each followed by "|".
std::string names_found(const std::string& out) {
    std::string found;
    for (size_t at = 0; (at = out.find(u8s(u8"姓名： "), at)) != std::string::npos;) {
        at += u8s(u8"姓名： ").size();
        found += out.substr(at, out.find('\n', at) - at) + "|";
    }
    return found;
}

TEST(Hxcardctl, HelpCommandsAndExitCodes) {
    const fs::path dir = fresh_dir();
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out, err;          // texts the output must hold
        std::string not_out = "\x01";  // a text it must not hold
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: hxcardctl", ""},
        {{"help"}, 0, "Commands:", ""},
        {{"help"}, 0, "sync [--dry-run]", ""},
        {{"query", "--help"}, 0, "query [--mutt]", "", "export ["},
        {{"help", "query"}, 0, "query [--mutt]", "", "export ["},
        {{"help", "sync"}, 0, "--vdirsyncer", "", "query ["},
        {{"help", "bogus"}, 2, "", "unknown command bogus"},
        {{"export", "-o", "x", "-h"}, 0, "export [-f FORMAT]", "", "import ["},
        // After "--" a "-h" is what to look for, not a call for help.
        {{"query", "--", "-h"}, 1, "", "", "Usage"},
        {{"--", "query", "--", "--help"}, 1, "", "", "Usage"},
        {{}, 2, "", "no command given"},
        {{"frobnicate"}, 2, "", "unknown command frobnicate"},
        {{"--bogus", "export"}, 2, "", "unknown option --bogus"},
        {{"export", "-f", "pdf"}, 2, "", "unknown format pdf"},
        {{"export", "--charset", "gb2312"}, 2, "", "vCard 2.1"},
        {{"export", "-o"}, 2, "", "needs a value"},
        {{"query"}, 2, "", "needs a text"},
        {{"import"}, 2, "", "needs a file"},
        {{"import", "missing.vcf"}, 2, "", "cannot open"},
        {{"import", "."}, 2, "", "not a regular file"},
        {{"-C", "/nonexistent", "export"}, 2, "", "cannot use the card directory"},
        {{"export"}, 1, "", ""},  // a book without cards: nothing to export
        {{"query", "zs"}, 1, "", ""},
    };
    for (const Case& c : cases) {
        const Outcome r = run(dir, c.args);
        std::string what;
        for (const std::string& a : c.args) what += a + " ";
        EXPECT_EQ(r.code, c.code) << what << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << what << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << what << r.err;
        EXPECT_EQ(r.out.find(c.not_out), std::string::npos) << what << r.out;
    }
    EXPECT_FALSE(fs::exists(dir / "HXCARD.DBS"));
}

// DBS -> each format -> DBS gives the same bytes, and the listing too.
TEST(Hxcardctl, RoundTripsGiveTheSameBytes) {
    const fs::path from = fresh_dir();
    write_file(from / "HXCARD.DBS", sorted_cards());
    {
        // The fixture is as a save writes it.
        pc::Keyboard keyboard(true);
        pc::Dos dos(keyboard, 640);
        book::CardStore store;  // holds the lock through the DOS above until it goes
        const fs::path old = fs::current_path();
        fs::current_path(from);
        store.load(dos);
        ASSERT_TRUE(store.save(dos));
        fs::current_path(old);
        ASSERT_EQ(read_file(from / "HXCARD.DBS"), sorted_cards());
    }
    for (const char* format : {"vcard", "vcard3", "vcard21", "thunderbird", "google"}) {
        const fs::path to = fresh_dir(format);
        const Outcome exported =
            run(from, {"export", "-f", format, "-o", (to / "cards.out").string()});
        ASSERT_EQ(exported.code, 0) << format << exported.err;
        EXPECT_EQ(exported.err, "") << format;
        const Outcome imported = run(to, {"import", "cards.out"});
        ASSERT_EQ(imported.code, 0) << format << imported.err;
        EXPECT_EQ(imported.out, "5 cards added to HXCARD.DBS, 0 skipped as already there\n")
            << format;
        EXPECT_EQ(read_file(to / "HXCARD.DBS"), sorted_cards()) << format;
        EXPECT_EQ(read_file(to / "HXCARD.GB"), read_file(from / "HXCARD.GB")) << format;
        EXPECT_FALSE(fs::exists(to / "HXCARD.BAK")) << format;
    }
}

TEST(Hxcardctl, ExportsTheListingInUtf8AndWritesWhereItIsTold) {
    const fs::path dir = fresh_dir();
    write_file(dir / "HXCARD.DBS", dbs_line({"张三", "天鹤"}));
    const Outcome listing = run(dir, {"export", "-f", "listing"});
    ASSERT_EQ(listing.code, 0);
    EXPECT_EQ(
        listing.out.find(u8s(u8"              『天 鹤』 通 讯 录\n\n姓名： 张三\n公司： 天鹤\n")),
        0u);
    EXPECT_EQ(listing.out.find('\r'), std::string::npos);

    // -C names the card directory; -o is taken from where the program started.
    const fs::path other = fresh_dir("other");
    const Outcome elsewhere = run(other, {"-C", dir.string(), "export", "-o", "out.vcf"});
    ASSERT_EQ(elsewhere.code, 0) << elsewhere.err;
    EXPECT_NE(read_file(other / "out.vcf").find(u8s(u8"FN:张三\r\n")), std::string::npos);
    // An export that cannot be written says so and leaves nothing behind.
    const Outcome failed = run(dir, {"export", "-o", "/nonexistent/out.vcf"});
    EXPECT_EQ(failed.code, 2);
    EXPECT_NE(failed.err.find("cannot write /nonexistent/out.vcf"), std::string::npos);
}

TEST(Hxcardctl, ImportsWhatKhardAPhoneAndThunderbirdWrite) {
    const fs::path dir = fresh_dir();
    const Outcome r = run(dir, {"import", std::string(HX_FIXTURES) + "/khard.vcf",
                                std::string(HX_FIXTURES) + "/phone.vcf",
                                std::string(HX_FIXTURES) + "/thunderbird.csv"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        read_file(dir / "HXCARD.DBS"),
        dbs_line({"John Smith", "", "12 Oak St, Apt 4", "Springfield IL 62701", "USA",
                  "john@example.com", "", "555-0100"}) +
            dbs_line({"钱七", "", "", "", "", "", "0755-87654321", "0755-12345678"}) +
            dbs_line({"王小明", "天鹤科技", "海淀路5号", "北京 100080", "中国", "wang@example.com",
                      "010-66669999", "13900001111", "老同学"}) +
            dbs_line({"张三", "天鹤公司 销售部", "北京路1号", "北京市 100000", "中国",
                      "zhangsan@example.com", "010-87654321", "010-12345678", "第一行", "第二行"}) +
            dbs_line({"张伟", "台北贸易公司", "", "", "", "chang@example.tw", "", "0912-345-678",
                      "喜欢喝茶 "}) +
            dbs_line({"赵六", "", "人民路1号", "上海 200000", "中国", "zhaoliu@example.com", "",
                      "13712345678", "大学同学"}));
    const std::string khard = std::string(HX_FIXTURES) + "/khard.vcf";
    const std::string phone = std::string(HX_FIXTURES) + "/phone.vcf";
    const std::string thunderbird = std::string(HX_FIXTURES) + "/thunderbird.csv";
    for (const std::string& line : {
             khard + u8s(u8":5: 王小明: not stored: BDAY\n"),
             khard +
                 u8s(u8":7: 王小明: another e-mail address, not stored: xiaoming@example.org\n"),
             khard + u8s(u8":14: 王小明: another telephone number, not stored: 010-66668888\n"),
             khard + u8s(u8":21: 张伟: name: traditional forms made simplified: 張→张, 偉→伟\n"),
             khard + u8s(u8":24: 张伟: company: traditional forms made simplified: 臺→台, 貿→贸\n"),
             khard + u8s(u8":23: 张伟: note 1: left out, GBK has no such character: ☕ U+2615\n"),
             phone + u8s(u8":11: 赵六: not stored: PHOTO, X-ANDROID-CUSTOM\n"),
             phone + u8s(u8":6: 赵六: another telephone number, not stored: 021-55556666\n"),
             thunderbird + u8s(u8":2: 张三: another telephone number, not stored: 13800000000\n"),
             thunderbird + u8s(u8":2: 张三: not stored: Nickname: 小张; Job Title: 经理\n"),
             std::string("6 cards added to HXCARD.DBS, 0 skipped as already there\n"),
         })
        expect_has(r.out, line);
}

TEST(Hxcardctl, ImportConvertsListsAndNeverAddsACardTwice) {
    const fs::path dir = fresh_dir();
    write_file(dir / "in.csv",
               u8s(u8"Display Name,Primary Email,Notes\n张三,zs@example.com,\n張三,,\n"
                   "😀 Smile,,一二三四五六七八九十一二三四五六七八九十一二三四五六\n"));
    // --dry-run tells and changes nothing.
    const Outcome dry = run(dir, {"import", "--dry-run", "in.csv"});
    ASSERT_EQ(dry.code, 0) << dry.err;
    EXPECT_FALSE(fs::exists(dir / "HXCARD.DBS"));
    EXPECT_NE(dry.out.find(u8s(u8"in.csv:2: 张三: would be added\n")), std::string::npos)
        << dry.out;
    expect_has(dry.out, u8s(u8"in.csv:3: 张三: name: traditional forms made simplified: 張→张\n"));
    expect_has(dry.out,
               u8s(u8"in.csv:4:  Smile: name: left out, GBK has no such character: 😀 U+1F600\n"));
    // The note's 26th character goes on in note 2: nothing is cut.
    EXPECT_EQ(dry.out.find("cut at"), std::string::npos) << dry.out;
    EXPECT_NE(
        dry.out.find(
            "3 cards would be added, 0 skipped as already there; HXCARD.DBS is not changed\n"),
        std::string::npos);

    const Outcome first = run(dir, {"import", "in.csv"});
    ASSERT_EQ(first.code, 0) << first.err;
    const std::string saved = read_file(dir / "HXCARD.DBS");
    EXPECT_EQ(saved, dbs_line({" Smile", "", "", "", "", "", "", "",
                               "一二三四五六七八九十一二三四五六七八九十一二三四五", "六"}) +
                         dbs_line({"张三", "", "", "", "", "zs@example.com"}) + dbs_line({"张三"}));
    // The same file again adds nothing; a second copy of a card in one file does.
    const Outcome second = run(dir, {"import", "in.csv"});
    EXPECT_EQ(second.code, 0);
    EXPECT_NE(second.out.find("0 cards added to HXCARD.DBS, 3 skipped as already there\n"),
              std::string::npos);
    EXPECT_EQ(read_file(dir / "HXCARD.DBS"), saved);
    const Outcome twice = run(dir, {"import", "-"}, u8s(u8"Display Name\n王五\n王五\n"));
    EXPECT_NE(twice.out.find("2 cards added"), std::string::npos) << twice.out;

    // A file without any card is nothing to do.
    const Outcome none = run(dir, {"import", "-", "-f", "csv"}, "Display Name\n");
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("no card found"), std::string::npos);
}

// Every GBK character of a name comes in as it is, goes out again the same,
// and the name is found by its PinYin; only characters beyond GBK are listed.
// HXPC_TEXT=gb2312 keeps the book to GB2312.
TEST(Hxcardctl, GbkNamesComeInAndGoOutAsTheyAreAndAreFound) {
    struct Case {
        std::string name;    // in the file, UTF-8
        std::string stored;  // what comes out again
        std::vector<std::string> found_by;
    };
    const Case cases[] = {
        {u8s(u8"朱镕基"), u8s(u8"朱镕基"), {"zhurongji", "zrj"}},
        {u8s(u8"陶喆"), u8s(u8"陶喆"), {"taozhe", "tz"}},
        {u8s(u8"王堃"), u8s(u8"王堃"), {"wangkun", "wk"}},
        {u8s(u8"李玥"), u8s(u8"李玥"), {"liyue", "ly"}},
        {u8s(u8"张昇"), u8s(u8"张昇"), {"zhangsheng", "zsh"}},
        {u8s(u8"張學友"), u8s(u8"张学友"), {"zhangxueyou", "zxy"}},
        {u8s(u8"萬俟卨"), u8s(u8"万俟卨"), {"moqixie", "mqx"}},
        {u8s(u8"劉德華"), u8s(u8"刘德华"), {"ldh"}},
        {u8s(u8"吉𠮷"), u8s(u8"吉"), {"ji"}},
    };
    const fs::path dir = fresh_dir();
    std::string csv = "Display Name\n";
    for (const Case& c : cases) csv += c.name + "\n";
    write_file(dir / "in.csv", csv);
    const Outcome in = run(dir, {"import", "in.csv"});
    ASSERT_EQ(in.code, 0) << in.err;
    // Only the character beyond GBK is listed, and 昇 is no 升.
    expect_has(in.out,
               u8s(u8"in.csv:10: 吉: name: left out, GBK has no such character: 𠮷 U+20BB7\n"));
    const std::string sheng_changed = u8s(u8"昇→"), xie_left_out = u8s(u8"such character: 卨");
    EXPECT_EQ(in.out.find(sheng_changed), std::string::npos) << in.out;
    EXPECT_EQ(in.out.find(xie_left_out), std::string::npos) << in.out;

    const Outcome out = run(dir, {"export", "-f", "google"});
    ASSERT_EQ(out.code, 0) << out.err;
    for (const Case& c : cases) {
        expect_has(out.out, "\r\n" + c.stored + ",");
        for (const std::string& pattern : c.found_by) {
            const Outcome q = run(dir, {"query", pattern});
            expect_has(q.out, u8s(u8"姓名： ") + c.stored + "\n");
        }
    }
    // The export comes in again as the same book, byte for byte.
    const std::string book = read_file(dir / "HXCARD.DBS");
    const fs::path again = fresh_dir("_again");
    write_file(again / "out.csv", out.out);
    ASSERT_EQ(run(again, {"import", "out.csv"}).code, 0);
    EXPECT_EQ(read_file(again / "HXCARD.DBS"), book);

    // GB2312 alone: what it lacks is simplified where it can be, else listed.
    const fs::path old = fresh_dir("_gb2312");
    write_file(old / "in.csv", csv);
    const Outcome gb = run(old, {"import", "in.csv"}, "",
                           std::string(HX_PROGRAM_DIR) + "/hxcardctl", {{"HXPC_TEXT", "gb2312"}});
    ASSERT_EQ(gb.code, 0) << gb.err;
    expect_has(gb.out,
               u8s(u8"in.csv:2: 朱基: name: left out, GB2312 has no such character: 镕 U+9555\n"));
    expect_has(gb.out, u8s(u8"in.csv:6: 张升: name: traditional forms made simplified: 昇→升\n"));
    const std::string stored = read_file(old / "HXCARD.DBS");
    EXPECT_TRUE(std::all_of(stored.begin(), stored.end(), [](char b) {
        return static_cast<uint8_t>(b) < 0x80 || static_cast<uint8_t>(b) >= 0xA1;
    }));
    EXPECT_EQ(run(old, {"export"}, "", std::string(HX_PROGRAM_DIR) + "/hxcardctl",
                  {{"HXPC_TEXT", "big5"}})
                  .code,
              2);
}

// A file that is no vCard or CSV text, or whose encoding cannot be told, is
// refused by name with exit 2 and the book stays as it was.
TEST(Hxcardctl, ImportRefusesWhatIsNoCardTextAndKeepsTheBook) {
    std::string random(200000, '\0');
    uint32_t seed = 12345;
    for (char& c : random) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    struct Case {
        const char* file;
        std::string bytes;
        std::string says;
    };
    const Case cases[] = {
        {"book.xlsx", std::string("PK\x03\x04\x14\x00\x06\x00", 8) + "[Content_Types].xml",
         "a ZIP archive"},
        {"photo.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01", 12), "a JPEG image"},
        {"random.bin", random, "binary data"},
        {"open.csv", "Display Name,Notes\nAnn,\"never closed\nBob,x\n",
         "line 2: a quoted cell the file ends inside"},
        // GBK's 丁不, which Big5 reads as 間祥: too little to tell.
        {"short.csv", "\xB6\xA1\xB2\xBB\n", "give it with -e"},
    };
    const fs::path dir = fresh_dir();
    const std::string book = dbs_line({"张三"});
    write_file(dir / "HXCARD.DBS", book);
    for (const Case& c : cases) {
        write_file(dir / c.file, c.bytes);
        const Outcome r = run(dir, {"import", c.file});
        EXPECT_EQ(r.code, 2) << c.file << "\n" << r.out;
        expect_has(r.err, std::string(c.file) + ": ");
        expect_has(r.err, c.says);
        EXPECT_EQ(read_file(dir / "HXCARD.DBS"), book) << c.file;
    }
    // The encoding given, the short file comes in; a vCard whose values name
    // their own needs none.
    const Outcome given = run(dir, {"import", "-e", "gbk", "short.csv"});
    EXPECT_EQ(given.code, 0) << given.err;
    expect_has(read_file(dir / "HXCARD.DBS"), "\xB6\xA1\xB2\xBB");
    write_file(dir / "labelled.vcf",
               "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=BIG5:\xA4\x42\r\nEND:VCARD\r\n");
    const Outcome labelled = run(dir, {"import", "labelled.vcf"});
    EXPECT_EQ(labelled.code, 0) << labelled.err;
    expect_has(read_file(dir / "HXCARD.DBS"), "\"\xB6\xA1\"");  // Big5 A442 is 丁
}

// The duplicate check compares cards as they are stored, and files given
// together come in as they would one after another.
TEST(Hxcardctl, ImportTwiceAddsNothingAndFilesTogetherCountOneAfterAnother) {
    const fs::path dir = fresh_dir();
    write_file(dir / "a.vcf",
               u8s(u8"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:张三\r\nORG:\"天鹤\" Ltd\r\nEND:VCARD\r\n"
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:李四\r\nEND:VCARD\r\n"));
    write_file(dir / "b.csv",
               u8s(u8"Display Name,Organization\n张三,\"\"\"天鹤\"\" Ltd\"\n王五,\n王五,\n"));
    const Outcome together = run(dir, {"import", "a.vcf", "b.csv"});
    ASSERT_EQ(together.code, 0) << together.err;
    expect_has(together.out,
               u8s(u8"a.vcf:4: 张三: company: \" stored as ＂ (the card file's quotation mark)\n"));
    expect_has(together.out, u8s(u8"b.csv:2: 张三: already in HXCARD.DBS, skipped\n"));
    expect_has(together.out, "4 cards added to HXCARD.DBS, 1 skipped as already there\n");
    const std::string book = read_file(dir / "HXCARD.DBS");
    const Outcome again = run(dir, {"import", "a.vcf", "b.csv"});
    expect_has(again.out, "0 cards added to HXCARD.DBS, 5 skipped as already there\n");
    EXPECT_EQ(read_file(dir / "HXCARD.DBS"), book);
}

// Searches that find what users type: surnames by their surname reading,
// telephone numbers however they are written, Latin names by initials.
TEST(Hxcardctl, QueryFindsSurnamesNumbersAndLatinInitials) {
    const fs::path dir = fresh_dir();
    write_file(dir / "HXCARD.DBS",
               dbs_line({"查良镛", "", "", "", "", "", "", "139 0000 1111"}) +
                   dbs_line({"单田芳", "", "", "", "", "", "+1 555 0100"}) +
                   dbs_line({"田单", "", "", "", "", "", "", "+86 10 6275-1234"}) +
                   dbs_line({"John Smith", "", "", "", "", "", "", "(021) 5555-8888"}) +
                   dbs_line({"万俟\x85\x6C", "", "", "", "", "", "", "1234"}));  // 万俟卨
    const auto names = [&](const std::string& pattern) {
        return names_found(run(dir, {"query", pattern}).out);
    };
    struct Case {
        std::string pattern;
        std::string found;
    };
    const Case cases[] = {
        {"zly", u8s(u8"查良镛|")},           {"zhaliangyong", u8s(u8"查良镛|")},
        {"shantianfang", u8s(u8"单田芳|")},  {"tians", ""},  // 单 is shan as a surname only
        {"moqi", u8s(u8"万俟卨|")},          {"13900001111", u8s(u8"查良镛|")},
        {"139-0000-1111", u8s(u8"查良镛|")}, {"+86 139 0000 1111", u8s(u8"查良镛|")},
        {"5550100", u8s(u8"单田芳|")},       {"010 6275 1234", u8s(u8"田单|")},
        {"021 55558888", "John Smith|"},     {"js", "John Smith|"},
        {"jsmith", "John Smith|"},
    };
    for (const Case& c : cases) EXPECT_EQ(names(c.pattern), c.found) << c.pattern;
}

// While an hxcard holds the card directory, an import writes nothing; reading
// goes on.
TEST(Hxcardctl, ImportIsRefusedWhileAnotherProgramHoldsTheCards) {
    const fs::path dir = fresh_dir();
    const std::string cards = dbs_line({"张三"});
    write_file(dir / "HXCARD.DBS", cards);
    write_file(dir / "in.csv", "Display Name\nBob\n");
    LockHolder hxcard(dir);
    ASSERT_TRUE(hxcard.held());

    const Outcome refused = run(dir, {"import", "in.csv"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("holds the cards of this directory"), std::string::npos)
        << refused.err;
    EXPECT_EQ(read_file(dir / "HXCARD.DBS"), cards);
    const Outcome dry = run(dir, {"import", "--dry-run", "in.csv"});
    EXPECT_EQ(dry.code, 0);
    EXPECT_NE(dry.out.find("an import now would be refused"), std::string::npos) << dry.out;
    EXPECT_EQ(run(dir, {"query", "zs"}).code, 0);
    EXPECT_EQ(run(dir, {"export"}).code, 0);

    hxcard.release();
    const Outcome done = run(dir, {"import", "in.csv"});
    EXPECT_EQ(done.code, 0) << done.err;
    EXPECT_EQ(read_file(dir / "HXCARD.DBS"), dbs_line({"Bob"}) + cards);
    EXPECT_EQ(read_file(dir / "HXCARD.BAK"), cards);
}

TEST(Hxcardctl, QueryFindsTextAndNamesByPinyinInHxcardsOrder) {
    const fs::path dir = fresh_dir();
    write_file(dir / "HXCARD.DBS", dbs_line({"张三", "天鹤", "", "", "", "zhang@example.com"}) +
                                       dbs_line({"Bob", "Zs Corp", "", "", "", "bob@example.com"}) +
                                       dbs_line({"张珊珊"}) +
                                       dbs_line({"李四", "", "", "", "", "", "", "010-1234"}));
    const auto names = [](const std::string& out) { return names_found(out); };
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string names;
    };
    const Case cases[] = {
        {{"query", "zs"}, 0, u8s(u8"Bob|张三|张珊珊|")},  // Bob by his company
        {{"query", "zhangsan"}, 0, u8s(u8"张三|")},
        {{"query", "zhang", "san"}, 0, u8s(u8"张三|")},
        {{"query", "ZHANG SAN"}, 0, u8s(u8"张三|")},
        {{"query", "zss"}, 0, u8s(u8"张珊珊|")},
        {{"query", u8s(u8"天鹤")}, 0, u8s(u8"张三|")},
        {{"query", "1234"}, 0, u8s(u8"李四|")},
        {{"query", "bob@"}, 0, "Bob|"},
        {{"query", "qq"}, 1, ""},
        {{"query", u8s(u8"😀")}, 1, ""},
    };
    for (const Case& c : cases) {
        const Outcome r = run(dir, c.args);
        EXPECT_EQ(r.code, c.code) << c.args[1];
        EXPECT_EQ(names(r.out), c.names) << c.args[1] << "\n" << r.out;
    }
    const Outcome full = run(dir, {"query", "lisi"});
    EXPECT_EQ(full.out, u8s(u8"姓名： 李四\n电话： 010-1234\n"));
    // A traditional form finds the simplified name.
    const std::string traditional = u8s(u8"張");
    EXPECT_EQ(names(run(dir, {"query", traditional}).out), u8s(u8"张三|张珊珊|"));

    const Outcome mutt = run(dir, {"query", "--mutt", "zs"});
    EXPECT_EQ(mutt.code, 0);
    EXPECT_EQ(mutt.out, u8s(u8"hxcardctl: 2 cards with an e-mail address\n"
                            "bob@example.com\tBob\tZs Corp\n"
                            "zhang@example.com\t张三\t天鹤\n"));
}

// A record that the program's reads of HXCARD.DBS (a mebibyte each) cut in
// two is found and printed whole, wherever the cut falls in it.
// A book read only in part would pass for the whole one: an export or a query
// of it would leave cards out unseen, an import would save it short. Each is
// refused, with the file as it was, whether the read fails at its start, in
// its middle, or the file is there and does not open.
TEST(Hxcardctl, ABookNotReadToItsEndIsNeitherExportedNorQueriedNorImportedInto) {
    const fs::path dir = fresh_dir();
    const std::string cards =
        dbs_line({"张三", "", "", "", "", "zs@example.com"}) + dbs_line({"李四"});
    // Blanks outside quotation marks are passed over: two and a half reads of 1 MiB.
    const std::string long_book = std::string(5 << 19, ' ') + cards;
    write_file(dir / "in.csv", "Display Name\nBob\n");
    struct Case {
        const char* what;
        std::string book;
        std::map<std::string, std::string> env;
    };
    const Case cases[] = {
        {"the first read fails", cards, {{"HXPC_FAULT", "HXCARD.DBS:read:fail"}}},
        {"a read in the middle fails", long_book, {{"HXPC_FAULT", "HXCARD.DBS:read:fail:2"}}},
        {"HXCARD.DBS is a directory", "", {}},
    };
    const std::string program = std::string(HX_PROGRAM_DIR) + "/hxcardctl";
    for (const Case& c : cases) {
        fs::remove_all(dir / "HXCARD.DBS");
        if (c.book.empty()) fs::create_directory(dir / "HXCARD.DBS");
        else write_file(dir / "HXCARD.DBS", c.book);
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"export"},
                                                   {"export", "-f", "google"},
                                                   {"query", "zs"},
                                                   {"query", "--mutt", "example"},
                                                   {"import", "in.csv"}}) {
            const Outcome r = run(dir, args, "", program, c.env);
            EXPECT_EQ(r.code, 2) << c.what << ": " << args[0];
            EXPECT_EQ(r.out, "") << c.what << ": " << args[0];
            EXPECT_NE(r.err.find("HXCARD.DBS could not be read to its end"), std::string::npos)
                << c.what << ": " << r.err;
        }
        if (!c.book.empty()) {
            EXPECT_EQ(read_file(dir / "HXCARD.DBS"), c.book) << c.what;
        }
    }
    // Without the fault the same long book is read whole.
    fs::remove_all(dir / "HXCARD.DBS");
    write_file(dir / "HXCARD.DBS", long_book);
    EXPECT_EQ(run(dir, {"query", "zs"}).code, 0);
}

TEST(Hxcardctl, QueryFindsARecordTheReadsCutInTwo) {
    const fs::path dir = fresh_dir();
    const std::string record =
        dbs_line({"张三", "天鹤", "", "", "", "zhang@example.com", "", "010-1234"});
    const std::string others = dbs_line({"李四", "", "", "", "", "", "", "010-1234"});
    write_file(dir / "HXCARD.DBS", record + others);
    const std::string by_name = run(dir, {"query", "zs"}).out;
    const std::string by_number = run(dir, {"query", "010-1234"}).out;
    expect_has(by_name, u8s(u8"姓名： 张三\n公司： 天鹤\n"));
    constexpr size_t read_bytes = 1 << 20;
    for (const size_t cut : {size_t{1}, size_t{8}, size_t{30}, size_t{45}, record.size() - 4}) {
        // Blanks outside quotation marks are passed over.
        write_file(dir / "HXCARD.DBS", std::string(read_bytes - cut, ' ') + record + others);
        EXPECT_EQ(run(dir, {"query", "zs"}).out, by_name) << cut;
        EXPECT_EQ(run(dir, {"query", "010-1234"}).out, by_number) << cut;
    }
}

TEST(Hxcardctl, QueryWithoutThePinyinDictionarySaysSoAndStillFindsText) {
    const fs::path dir = fresh_dir();
    const fs::path program = dir / "bin" / "hxcardctl";
    fs::create_directories(program.parent_path());
    fs::copy_file(fs::path(HX_PROGRAM_DIR) / "hxcardctl", program);
    write_file(dir / "HXCARD.DBS", dbs_line({"张三", "zs corp"}) + dbs_line({"李四"}));
    const Outcome r = run(dir, {"query", "zs"}, "", program.string());
    EXPECT_EQ(r.code, 0);
    expect_has(r.out, u8s(u8"张三"));
    EXPECT_NE(r.err.find("korinpy.dic was not found"), std::string::npos) << r.err;
    EXPECT_EQ(run(dir, {"query", "ls"}, "", program.string()).code, 1);
    // HXDIC names where the dictionary is, as for hxcard.
    const Outcome told =
        run(dir, {"query", "ls"}, "", program.string(), {{"HXDIC", HX_PROGRAM_DIR}});
    EXPECT_EQ(told.code, 0) << told.err;
    expect_has(told.out, u8s(u8"李四"));
}

TEST(Hxcardctl, AUtf8CardFileIsReadConvertedAndKeptAsTheBackup) {
    const fs::path dir = fresh_dir();
    const std::string original =
        u8s(u8"\"张三\",\"天鹤\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
    write_file(dir / "HXCARD.DBS", original);
    const Outcome exported = run(dir, {"export"});
    EXPECT_NE(exported.out.find(u8s(u8"FN:张三\r\nN:张;三;;;\r\nORG:天鹤\r\n")), std::string::npos)
        << exported.out;
    EXPECT_EQ(read_file(dir / "HXCARD.DBS"), original);  // reading changes nothing
    const Outcome imported = run(dir, {"import", "-"}, "Display Name\nBob\n");
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_NE(imported.out.find("HXCARD.DBS was UTF-8 text"), std::string::npos);
    EXPECT_EQ(read_file(dir / "HXCARD.DBS"), dbs_line({"Bob"}) + dbs_line({"张三", "天鹤"}));
    EXPECT_EQ(read_file(dir / "HXCARD.BAK"), original);
}

}  // namespace
}  // namespace cardctl
