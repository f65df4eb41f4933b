// The two programs share one settings file: what hxsdkcfg stores, hxcard starts
// with, and what hxcard changes while it runs it writes back.
#include <png.h>

#include <cstdio>

#include "tests/e2e/hxcard_run.h"

namespace e2e {
namespace {

// Runs hxsdkcfg from `prog` in `work` with a script; returns its exit code.
int run_hxsdkcfg(const fs::path& prog, const fs::path& work, const std::string& script) {
    write_file(work / "cfg-script.txt", script);
    return run_headless_in(work, (prog / "hxsdkcfg").string(), (work / "cfg-script.txt").string(),
                           {}, "cfg-stdout.txt");
}

// The pixel at (x, y) of a snapshot PNG, as 0xRRGGBB.
uint32_t pixel(const fs::path& png_path, int x, int y) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png_path.c_str())) return 0xFFFFFFFF;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return 0xFFFFFFFF;
    const size_t at = (static_cast<size_t>(y) * image.width + static_cast<size_t>(x)) * 3;
    return (uint32_t{rgb[at]} << 16) | (uint32_t{rgb[at + 1]} << 8) | rgb[at + 2];
}

constexpr size_t record_at = 64;
constexpr size_t screen_background_at = record_at + 63;
constexpr size_t input_method_at = record_at + 80;
constexpr size_t pure_chinese_at = record_at + 79;

TEST(SettingsRoundTrip, HxsdkcfgChangesReachHxcardAndComeBack) {
    const fs::path root = fresh_dir();
    const fs::path prog = root / "cfgprog";
    const fs::path work = root / "cfgwork";
    fs::create_directories(prog);
    fs::create_directories(work);
    fs::copy_file(fs::path(HX_PROGRAM_DIR) / "hxsdkcfg", prog / "hxsdkcfg");
    fs::copy_file(fs::path(HX_PROGRAM_DIR) / "hxcard", prog / "hxcard");

    // No settings file yet: the record comes from the hxcard executable. The
    // colour dialog takes background 2 (green) and keeps the rest; the general
    // options take the ASCII method and keep the rest; S saves.
    std::string script = "type hxcard\nkey Enter\ntype C\ntype 2\nkey Enter\n";
    for (int i = 0; i < 7; ++i) script += "key Enter\n";
    script += "type G\ntype 0\nkey Enter\n";
    for (int i = 0; i < 20; ++i) script += "key Enter\n";
    script += "type S\n";
    ASSERT_EQ(run_hxsdkcfg(prog, work, script), 1) << read_file(work / "cfg-stdout.txt");
    const std::string cfg = read_file(prog / "HXSDK.CFG");
    ASSERT_EQ(cfg.size(), 1008u);
    EXPECT_EQ(cfg[screen_background_at], 2);
    EXPECT_EQ(cfg[input_method_at], 0);

    // hxcard starts with that file: the method on the bar is ASCII, and the
    // background between the main panel and the footer panel is green. ALT+F9
    // turns pure-Chinese mode on; it is saved at the end of the run.
    Options o;
    o.own_program = true;
    o.write_settings = false;
    o.data_files = {"CCLIB.16", "korinpy.dic", "korinlx.dic", "tolerate.dic"};
    o.program_dir_files = {{"HXSDK.CFG", cfg}};
    o.cards = dbs_line({"Solo"});
    const Result r = run_hxcard("snapshot main\nkey Alt+F9\nsnapshot pure\nkey Esc Esc\n", o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    const std::vector<std::string> rows = r.snapshot_rows("main");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().rfind("ASCII", 0), 0u) << rows.back();
    EXPECT_EQ(pixel(r.dir / "main.png", 320, 365), 0x00AA00u);  // colour 2 of the EGA palette
    EXPECT_NE(r.snapshot_rows("pure").back().find(u8s(u8"纯中文")), std::string::npos);

    const std::string after = read_file(r.dir / "prog" / "HXSDK.CFG");
    ASSERT_EQ(after.size(), 1008u);
    EXPECT_EQ(after[pure_chinese_at], 1);
    EXPECT_EQ(after[screen_background_at], 2);
    EXPECT_EQ(after.substr(0, 64), cfg.substr(0, 64));
}

}  // namespace
}  // namespace e2e
