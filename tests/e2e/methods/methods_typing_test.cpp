// A name typed in hxcard by GuoBiao code, in Wubi and in ZhuYin reaches the
// card file; a word added with ALT+F11 is in the association list of the
// next run.
#include <string>

#include "runtime/dict/assoc_dict.h"
#include "tests/e2e/hxcard_run.h"

namespace e2e {
namespace {

const std::string zhong = "\xD6\xD0";  // 中
const std::string a = "\xB0\xA1";      // 啊

hx::SettingsRecord method_settings(uint8_t method, uint8_t letter) {
    hx::SettingsRecord r = test_settings();
    r.input_method = method;
    r.input_method_letter = letter;
    r.no_auto_lianxiang = 1;
    r.pinyin_no_tone = 0;
    return r;
}

TEST(MethodsTyping, NamesByCodeByWubiAndByZhuyin) {
    struct Case {
        const char* what;
        uint8_t method, letter;
        const char* keys;
        std::string name;
    } cases[] = {
        {"GuoBiao", 2, 0, "type b0a1d6d0\n", a + zhong},
        {"QuWei in GuoBiao", 2, 0, "type 1601\n", a},
        {"Wubi", 4, 'B', "type khk \n", zhong},
        {"ZhuYin Eten", 5, 'E', "type ,x-1 \n", zhong},
    };
    for (const Case& c : cases) {
        Options o;
        o.settings = method_settings(c.method, c.letter);
        const Result r = run_hxcard(std::string(c.keys) + "wait 5\nclick left 15 70\n", o);
        ASSERT_EQ(r.code, 0) << c.what << "\n" << r.stderr_text;
        EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({c.name})) << c.what;
    }
}

TEST(MethodsTyping, AWordAddedWithAltF11IsOfferedAfterARestart) {
    Options o;
    o.settings = method_settings(2, 0);
    const Result first = run_hxcard(u8s(u8R"(type d6d0b0a1
key Alt+F11
wait 40
key Esc Esc
)"),
                                    o);
    ASSERT_EQ(first.code, 0) << first.stderr_text;
    const std::string saved = first.file("korinlx.dic");
    ASSERT_FALSE(saved.empty());

    // The next run reads the saved dictionary from its program directory.
    Options next;
    next.settings = method_settings(2, 0);
    next.settings.no_auto_lianxiang = 0;
    next.own_program = true;
    next.data_files = {"CCLIB.16", "ascii.16", "korinpy.dic", "tolerate.dic"};
    next.program_dir_files = {{"korinlx.dic", saved}};
    const Result r = run_hxcard(u8s(u8R"(type d6d0
snapshot offered
key Esc Esc
wait 5
key Esc Esc
)"),
                                next);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    const std::vector<std::string> rows = r.snapshot_rows("offered");
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows.back().find(u8s(u8"+ 联想")), std::string::npos) << rows.back();
    EXPECT_NE(rows.back().find(u8s(u8"啊")), std::string::npos) << rows.back();
}

}  // namespace
}  // namespace e2e
