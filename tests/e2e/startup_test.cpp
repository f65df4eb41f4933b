// hxcard's start-up as a user meets it: video types, missing and damaged data
// files, the built-in settings record in the executable.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tests/e2e/hxcard_run.h"
#include "tests/support/case_name.h"

namespace e2e {
namespace {

const std::vector<std::string> fonts = {"CCLIB.16", "CCLIBF.16", "ascii.16"};
const std::vector<std::string> all_data = {"CCLIB.16",    "CCLIBF.16",   "ascii.16",
                                           "korinpy.dic", "korinlx.dic", "tolerate.dic"};

const std::string pinyin_missing =
    u8s(u8"找不到拼音字典或内存不够，不能使用拼音输入 -- 按任意键继续");
const std::string assoc_missing =
    u8s(u8"联想内存不够，不能使用联想，拼词和连续拼音 -- 按任意键继续");

std::string row(const Result& r, const std::string& shot, size_t n) {
    const auto rows = r.snapshot_rows(shot);
    return n < rows.size() ? rows[n] : std::string();
}

TEST(Startup, NoFontEndsWithTheMessageInTextMode) {
    Options o;
    o.own_program = true;
    const Result r = run_hxcard("key Esc Esc\n", o);
    EXPECT_EQ(r.code, 1);
    // The bell rings on the console; the text reaches standard output.
    EXPECT_NE(r.stdout_text.find("CCLIB file not found! please check HXSDK.INI.\n"),
              std::string::npos)
        << r.stdout_text;
    EXPECT_FALSE(r.has("HXCARD.DBS"));
}

struct DictCase {
    const char* name;
    std::vector<std::string> files;
    std::map<std::string, std::string> damaged;  // written beside the program
    std::string message;                         // at row 3, or "" for none
};
HXTEST_CASE_NAME(DictCase)

class DictionaryTest : public ::testing::TestWithParam<DictCase> {};

TEST_P(DictionaryTest, MessageAtRowThreeAndTheProgramGoesOn) {
    const DictCase& c = GetParam();
    Options o;
    o.own_program = true;
    o.data_files = c.files;
    o.program_dir_files = c.damaged;
    o.cards = dbs_line({"Solo"});
    // The first event comes while the message waits; the key after the wait
    // reaches the screen.
    const Result r =
        run_hxcard("snapshot wait\nwait 100\nsnapshot main\ntype !\nclick left 15 70\n", o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    if (c.message.empty()) {
        EXPECT_NE(row(r, "wait", 3).find("Solo"), std::string::npos);
    } else {
        EXPECT_NE(row(r, "wait", 3).find(c.message), std::string::npos) << row(r, "wait", 3);
        // One message only: the other one is not shown over it afterwards.
        EXPECT_NE(row(r, "main", 3).find("Solo"), std::string::npos);
    }
    EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({"Solo!"}));
}

INSTANTIATE_TEST_SUITE_P(
    Startup, DictionaryTest,
    ::testing::Values(
        DictCase{"all_present", all_data, {}, ""},
        DictCase{"no_pinyin", {"CCLIB.16", "ascii.16", "korinlx.dic"}, {}, pinyin_missing},
        DictCase{"damaged_pinyin",
                 {"CCLIB.16", "ascii.16", "korinlx.dic"},
                 {{"korinpy.dic", std::string(100, 'x')}},
                 pinyin_missing},
        DictCase{"no_association", {"CCLIB.16", "ascii.16", "korinpy.dic"}, {}, assoc_missing},
        DictCase{"short_association",
                 {"CCLIB.16", "ascii.16", "korinpy.dic"},
                 {{"korinlx.dic", std::string(500, '\0')}},
                 assoc_missing}),
    hxtest::case_name);

TEST(Startup, ShortSettingsFilesAreReadAsFarAsTheyGo) {
    const std::string full = settings_file(test_settings());
    for (const size_t size : {size_t{5}, size_t{64}, size_t{84}}) {
        Options o;
        o.settings_bytes = full.substr(0, size);
        o.cards = dbs_line({"Solo"});
        const Result r = run_hxcard("snapshot main\nkey Esc Esc\n", o);
        EXPECT_EQ(r.code, 0) << size << r.stderr_text;
        EXPECT_NE(row(r, "main", 3).find("Solo"), std::string::npos) << size;
        // Written back at offset 64 without truncating; nothing before it changes.
        const std::string after = r.file("HXSDK.CFG");
        EXPECT_EQ(after.substr(0, std::min<size_t>(size, 64)),
                  full.substr(0, std::min<size_t>(size, 64)));
    }
}

// A settings file from elsewhere or damaged: fields out of their range start
// with the built-in values, and the run goes on as with a good file.
TEST(Startup, OutOfRangeSettingsFieldsTakeTheBuiltInValues) {
    for (const uint8_t junk : {uint8_t{6}, uint8_t{255}}) {
        hx::SettingsRecord s = test_settings();
        s.input_method = junk;
        s.screen_background = static_cast<uint8_t>(junk | 0x10);
        s.message_color = static_cast<uint8_t>(junk | 0x10);
        s.printer_port = junk;
        s.fanti = junk;
        Options o;
        o.settings = s;
        o.cards = dbs_line({"Solo"});
        const Result r = run_hxcard("snapshot main\nkey Alt+F6\ntype !\nclick left 15 70\n", o);
        ASSERT_EQ(r.code, 0) << int(junk) << r.stderr_text;
        const auto rows = r.snapshot_rows("main");
        ASSERT_EQ(rows.size(), 25u);
        EXPECT_EQ(rows[24].rfind(u8s(u8"拼音"), 0), 0u) << rows[24];
        EXPECT_NE(rows[3].find("Solo"), std::string::npos);
        EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({"Solo!"}));
        const std::string saved = r.file("HXSDK.CFG");
        ASSERT_EQ(saved.size(), 64 + hx::settings_record_size);
        hx::SettingsRecord back;
        std::memcpy(&back, saved.data() + 64, sizeof back);
        EXPECT_EQ(back.screen_background, hx::builtin_settings.screen_background);
        EXPECT_EQ(back.printer_port, hx::builtin_settings.printer_port);
        EXPECT_EQ(back.fanti, hx::builtin_settings.fanti);
    }
}

// A directory of data files outside the program's own, at the given path.
fs::path data_dir_at(const fs::path& dir, const std::vector<std::string>& files = all_data) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const std::string& f : files) fs::copy_file(fs::path(HX_PROGRAM_DIR) / f, dir / f);
    return dir;
}

// The data directories named by a path-file line keep their whole length: fonts
// and dictionaries in a folder of 260 characters and more are found.
TEST(Startup, DataFilesInDirectoriesAsLongAsHostPaths) {
    const fs::path dir = data_dir_at(fs::path(::testing::TempDir()) / "hxcard_e2e_long_data" /
                                     std::string(120, 'f') / std::string(120, 'g'));
    Options o;
    o.own_program = true;
    o.program_dir_files = {
        {"VELDOR.INI", "HXZK=" + dir.string() + "\r\nHXDIC=" + dir.string() + "\r\n"}};
    o.cards = dbs_line({"Solo"});
    const Result r = run_hxcard("snapshot main\nkey Esc Esc\n", o);
    ASSERT_EQ(r.code, 0) << r.stdout_text << r.stderr_text;
    EXPECT_NE(row(r, "main", 3).find("Solo"), std::string::npos) << r.snapshot("main");
    fs::remove_all(dir.parent_path().parent_path());
}

// An old install's paths: a drive letter, backslashes and upper case, in the
// path file or the environment, name the host directories they stand for.
TEST(Startup, AnOldInstallsDosPathsFindTheDataFiles) {
    const fs::path drive = fs::path(::testing::TempDir()) / "hxcard_e2e_drive_c";
    data_dir_at(drive / "hx" / "fonts", fonts);
    data_dir_at(drive / "hx" / "dict", {"korinpy.dic", "korinlx.dic", "tolerate.dic"});
    // The same from the host root: "C:\TMP\...\HX\FONTS\".
    const auto from_root = [&drive](const char* dir) {
        std::string text = "C:" + (drive / "HX" / dir).string() + "/";
        std::replace(text.begin(), text.end(), '/', '\\');
        return text;
    };
    struct Case {
        const char* what;
        std::string path_file;  // VELDOR.INI; empty: none
        std::map<std::string, std::string> env;
    };
    const Case cases[] = {
        {"path file",
         "HXZK=C:\\HX\\FONTS\\\r\nHXDIC=c:\\hx\\Dict\\\r\n",
         {{"HXPC_DRIVE_C", drive.string()}}},
        {"environment",
         "",
         {{"HXPC_DRIVE_C", drive.string()},
          {"HXZK", "C:\\HX\\FONTS\\"},
          {"HXDIC", "C:\\HX\\DICT"}}},
        {"drive C is the host root by default",
         "",
         {{"HXZK", from_root("FONTS")}, {"HXDIC", from_root("DICT")}}},
    };
    for (const Case& c : cases) {
        Options o;
        o.own_program = true;
        if (!c.path_file.empty()) o.program_dir_files = {{"VELDOR.INI", c.path_file}};
        o.env = c.env;
        o.cards = dbs_line({"Solo"});
        const Result r = run_hxcard("snapshot main\nkey Esc Esc\n", o);
        ASSERT_EQ(r.code, 0) << c.what << ": " << r.stdout_text << r.stderr_text;
        EXPECT_NE(row(r, "main", 3).find("Solo"), std::string::npos)
            << c.what << r.snapshot("main");
    }
    fs::remove_all(drive);
}

struct VideoCase {
    const char* name;
    const char* adapter;
    uint8_t vga_25_lines, mono_monitor, super_vga;
    size_t bar_row;
};
HXTEST_CASE_NAME(VideoCase)

class VideoTypeTest : public ::testing::TestWithParam<VideoCase> {};

TEST_P(VideoTypeTest, MainScreenMatchesItsPicture) {
    const VideoCase& c = GetParam();
    Options o;
    o.settings.vga_25_lines = c.vga_25_lines;
    o.settings.mono_monitor = c.mono_monitor;
    o.settings.super_vga = c.super_vga;
    o.env["HXPC_ADAPTER"] = c.adapter;
    o.cards = dbs_line({"张三", "ACME"});  // GB2312, as the file holds it
    const Result r = run_hxcard("snapshot main\nkey Esc Esc\n", o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_NE(row(r, "main", 1).find(u8s(u8"『天 鹤』 通 讯 录")), std::string::npos);
    EXPECT_NE(row(r, "main", 2).find("  1/1"), std::string::npos);
    EXPECT_NE(row(r, "main", 3).find(u8s(u8"姓名：张三")), std::string::npos);
    EXPECT_NE(row(r, "main", 9).find("EMAIL:"), std::string::npos);
    EXPECT_NE(row(r, "main", 13).find(u8s(u8"备注：")), std::string::npos);
    EXPECT_NE(row(r, "main", c.bar_row).find("ASCII"), std::string::npos) << r.snapshot("main");

    const fs::path golden =
        fs::path(HX_SOURCE_DIR) / "tests/e2e/golden" / (std::string("main_") + c.name + ".png");
    const std::string picture = r.file("main.png");
    if (std::getenv("HX_UPDATE_GOLDEN") != nullptr) {
        fs::create_directories(golden.parent_path());
        write_file(golden, picture);
    }
    EXPECT_EQ(picture, read_file(golden))
        << "differs from " << golden << "; see " << r.dir / "main.png";
}

// The footer panel shows only in the pictures of the 480- and 600-line types.
INSTANTIATE_TEST_SUITE_P(Startup, VideoTypeTest,
                         ::testing::Values(VideoCase{"type3", "vga", 0, 0, 0, 18},
                                           VideoCase{"type3_ega_svga", "ega", 1, 0, 1, 18},
                                           VideoCase{"type5", "vga", 1, 1, 0, 24},
                                           VideoCase{"type6", "vga", 1, 0, 0, 24},
                                           VideoCase{"type7", "vga", 0, 1, 1, 30}),
                         hxtest::case_name);

// hxsdkcfg finds the built-in record by its three letters: they must stand in
// hxcard exactly once, at the record, followed by a zero byte and the version.
TEST(Startup, BuiltInRecordStandsOnceInTheExecutable) {
    const std::string exe = read_file(fs::path(HX_PROGRAM_DIR) / "hxcard");
    ASSERT_FALSE(exe.empty());
    size_t count = 0, at = 0;
    for (size_t i = exe.find("OP"); i != std::string::npos; i = exe.find("OP", i + 1)) {
        if (i + 2 < exe.size() && exe[i + 2] == 'T') {
            ++count;
            at = i;
        }
    }
    ASSERT_EQ(count, 1u);
    ASSERT_LE(at + 6, exe.size());
    EXPECT_EQ(exe[at + 3], '\0');
    EXPECT_EQ(static_cast<uint8_t>(exe[at + 4]) | (static_cast<uint8_t>(exe[at + 5]) << 8), 301);
    const auto* raw = reinterpret_cast<const char*>(hx::record_bytes(hx::builtin_settings));
    EXPECT_EQ(exe.compare(at, hx::settings_record_size, raw, hx::settings_record_size), 0);
}

}  // namespace
}  // namespace e2e
