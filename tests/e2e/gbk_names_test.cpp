// Names with characters beyond GB2312 through the whole system: imported by
// hxcardctl, shown by hxcard, typed there by PinYin, saved, and exported again
// as the same UTF-8; a traditional-only name comes in simplified, as before.
#include <cstdio>
#include <cstdlib>

#include "tests/e2e/hxcard_run.h"

namespace e2e {
namespace {

// hxcardctl in `dir` (trusted test paths only), its exit code.
int hxcardctl(const fs::path& dir, const std::string& args) {
    const std::string command = "cd '" + dir.string() + "' && '" + HX_PROGRAM_DIR + "/hxcardctl' " +
                                args + " >ctl.out 2>ctl.err";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Name {
    std::string given;   // as the phone has it (UTF-8)
    std::string stored;  // as the cards keep it, shown and exported
};

const std::vector<Name>& names() {
    static const std::vector<Name> table = {
        {u8s(u8"朱镕基"), u8s(u8"朱镕基")}, {u8s(u8"陶喆"), u8s(u8"陶喆")},
        {u8s(u8"王堃"), u8s(u8"王堃")},     {u8s(u8"李玥"), u8s(u8"李玥")},
        {u8s(u8"张昇"), u8s(u8"张昇")},     {u8s(u8"張國榮"), u8s(u8"张国荣")},
    };
    return table;
}

// The characters typed by PinYin, each with its syllable.
const std::vector<std::pair<std::string, std::string>>& typed() {
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"rong", u8s(u8"镕")}, {"zhe", u8s(u8"喆")},   {"kun", u8s(u8"堃")},
        {"yue", u8s(u8"玥")},  {"sheng", u8s(u8"昇")},
    };
    return table;
}

Options pinyin_options() {
    Options o;
    o.settings.input_method = 1;       // PinYin
    o.settings.no_auto_lianxiang = 1;  // no association list after a pick
    return o;
}

// The keys that pick `character` from its syllable's list: the pages turned
// (".") and the label before it, read from the bar of each page.
std::string keys_for(const Result& pages, const std::string& syllable,
                     const std::string& character) {
    for (int page = 0; page < 8; ++page) {
        const std::string bar = pages.snapshot_rows(syllable + std::to_string(page)).back();
        const size_t at = bar.find(character);
        if (at == std::string::npos || at == 0) continue;
        const char label = bar[at - 1];
        std::string keys = "type " + syllable + "\n";
        for (int p = 0; p < page; ++p) keys += "type .\n";
        keys += label == '_' ? std::string("key Space\n") : "type " + std::string(1, label) + "\n";
        return keys;
    }
    return "";
}

TEST(GbkNames, ImportedShownTypedSavedAndExportedWhole) {
    // The book's own directory: each hxcard run has one of its own (fresh_dir).
    const fs::path dir = fs::path(::testing::TempDir()) / "hxcard_e2e_gbk_names_book";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string vcf;
    for (const Name& n : names())
        vcf += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + n.given + "\r\nEND:VCARD\r\n";
    write_file(dir / "contacts.vcf", vcf);
    ASSERT_EQ(hxcardctl(dir, "import contacts.vcf"), 0) << read_file(dir / "ctl.err");

    // Where each character stands in its syllable's list, page by page.
    std::string look;
    for (const auto& [syllable, character] : typed()) {
        look += "type " + syllable + "\n";
        for (int page = 0; page < 8; ++page)
            look += "snapshot " + syllable + std::to_string(page) + "\ntype .\n";
        look += "key Esc\n";
    }
    Options o = pinyin_options();
    o.prepare = [&](const fs::path& run) { fs::copy_file(dir / "HXCARD.DBS", run / "HXCARD.DBS"); };
    const Result pages = run_hxcard("key F4\nkey Tab\n" + look + "key Esc\nkey Esc Esc\n", o);
    ASSERT_EQ(pages.code, 0) << pages.stderr_text;

    // Every imported name on the screen, then the characters typed into the
    // company field of a new card, and the book saved.
    std::string script = "key Ctrl+Home\n";
    for (size_t i = 0; i < names().size(); ++i)
        script += "snapshot card" + std::to_string(i) + "\nkey PgDn\n";
    script += "key F4\nkey Alt+F6\ntype Typed\nkey Tab\nkey Alt+F5\n";
    std::string word;
    for (const auto& [syllable, character] : typed()) {
        const std::string keys = keys_for(pages, syllable, character);
        ASSERT_FALSE(keys.empty()) << syllable << " never offers " << character;
        script += keys;
        word += character;
    }
    script += "snapshot typed\nkey F10\n";
    o.prepare = [&](const fs::path& run) { fs::copy_file(dir / "HXCARD.DBS", run / "HXCARD.DBS"); };
    const Result r = run_hxcard(script, o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    std::string shown;
    for (size_t i = 0; i < names().size(); ++i)
        shown += r.snapshot_rows("card" + std::to_string(i))[3] + "\n";
    for (const Name& n : names())
        EXPECT_NE(shown.find(u8s(u8"姓名：") + n.stored), std::string::npos) << shown;
    const std::string company = u8s(u8"公司：") + word;
    EXPECT_NE(r.snapshot_rows("typed")[4].find(company), std::string::npos)
        << r.snapshot_rows("typed")[4];

    // The saved book exported: every name as it came (simplified where it
    // was traditional only), and the typed characters.
    fs::copy_file(r.dir / "HXCARD.DBS", dir / "HXCARD.DBS", fs::copy_options::overwrite_existing);
    ASSERT_EQ(hxcardctl(dir, "export -o out.vcf"), 0) << read_file(dir / "ctl.err");
    const std::string out = read_file(dir / "out.vcf");
    for (const Name& n : names())
        EXPECT_NE(out.find("FN:" + n.stored + "\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ORG:" + word + "\r\n"), std::string::npos) << out;
    // Nothing of it was left out on the way.
    EXPECT_EQ(read_file(dir / "ctl.err").find("not stored"), std::string::npos)
        << read_file(dir / "ctl.err");
}

}  // namespace
}  // namespace e2e
