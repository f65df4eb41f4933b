// What the user keeps survives whatever happens around a save: links planted
// beside the files, private modes, damaged reads, other programs on the same
// card directory.
#include <sys/stat.h>

#include "tests/e2e/hxcard_run.h"

namespace e2e {
namespace {

const std::string three_cards =
    dbs_line({"Alice", "ACME"}) + dbs_line({"Bob", "Bits"}) + dbs_line({"Carol", "Cogs"});
const std::string three_cards_edited =
    dbs_line({"Alice", "ACME"}) + dbs_line({"Bob", "Bits"}) + dbs_line({"Caroline", "Cogs"});

mode_t mode_of(const fs::path& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Every file hxcard replaces (cards, listing, dictionaries, settings) is
// private, and a link to another file of the user's stands at every name its
// temporary files went by: the save keeps the modes and writes no other file.
TEST(DataSafety, SavesKeepModesAndNeverWriteThroughPlantedLinks) {
    const std::vector<std::string> replaced = {"HXCARD.DBS", "HXCARD.GB", "HXSDK.CFG", "korinpy.dic",
                                               "korinlx.dic"};
    const std::vector<std::string> temporaries = {"HXCARD.$DB", "HXCARD.$GB", "HXSDK.$$$",
                                                  "korinpy.dic.$$$", "korinlx.dic.$$$"};
    Options o;
    o.cards = three_cards;
    o.prepare = [&](const fs::path& dir) {
        write_file(dir / "victim", "must stay");
        write_file(dir / "HXCARD.GB", "old listing");
        for (const char* dic : {"korinpy.dic", "korinlx.dic"})
            fs::copy_file(fs::path(HX_PROGRAM_DIR) / dic, dir / dic);
        for (const std::string& name : replaced) ::chmod((dir / name).c_str(), 0600);
        for (const std::string& name : temporaries) fs::create_symlink(dir / "victim", dir / name);
    };
    const Result r = run_hxcard("type ine\nclick left 15 70\n", o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(r.file("HXCARD.DBS"), three_cards_edited);
    EXPECT_NE(r.file("HXCARD.GB").find("Caroline"), std::string::npos);
    EXPECT_EQ(r.file("victim"), "must stay");
    for (const std::string& name : replaced) EXPECT_EQ(mode_of(r.dir / name), 0600u) << name;
    for (const std::string& name : temporaries) EXPECT_TRUE(fs::is_symlink(r.dir / name)) << name;
    for (const auto& e : fs::directory_iterator(r.dir)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name.find(".$") == std::string::npos || fs::is_symlink(e.path())) << name;
    }
}

}  // namespace
}  // namespace e2e
