// hxcardctl where the card directory is not as it should be: modes and
// directories open to others, links, pipes and devices, unwritable places,
// locks held by others.
#include <sys/stat.h>
#include <unistd.h>

#include "tests/cli/cardctl_run.h"

namespace cardctl {
namespace {

unsigned mode_of(const fs::path& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777u : 0u;
}

// The listing an import writes gets the mode of HXCARD.DBS; a card
// directory every user may write into is warned about, by the commands that
// write there.
TEST(HxcardctlEdges, FilesOfTheCardsTakeTheBooksModeAndOpenDirectoriesAreNamed) {
    const fs::path dir = fresh_dir();
    write_file(dir / "HXCARD.DBS", dbs_line({"Carol"}));
    write_file(dir / "HXCARD.GB", "old listing");
    ::chmod((dir / "HXCARD.DBS").c_str(), 0600);
    ::chmod((dir / "HXCARD.GB").c_str(), 0644);
    write_file(dir / "in.csv", "Display Name\nBob\n");
    const Outcome quiet = run(dir, {"import", "in.csv"});
    ASSERT_EQ(quiet.code, 0) << quiet.err;
    EXPECT_EQ(mode_of(dir / "HXCARD.GB"), 0600u);
    EXPECT_EQ(quiet.err.find("every user"), std::string::npos) << quiet.err;

    ::chmod(dir.c_str(), 0777);
    write_file(dir / "in.csv", "Display Name\nDave\n");
    const Outcome warned = run(dir, {"import", "in.csv"});
    EXPECT_EQ(warned.code, 0) << warned.err;
    EXPECT_NE(warned.err.find("every user of this machine can write into the card directory " +
                              fs::canonical(dir).string()),
              std::string::npos)
        << warned.err;
    // Reading commands say nothing (their output may be read by other programs).
    EXPECT_EQ(run(dir, {"query", "Bob"}).err, "");
}

// A UTF-8 HXCARD.DBS whose conversion leaves characters out: the import's
// save keeps the original under a name of its own and says so; later
// imports replace HXCARD.BAK, never that file.
TEST(HxcardctlEdges, TheOriginalOfALossyConversionOutlivesLaterImports) {
    const fs::path dir = fresh_dir();
    const std::string original = u8s(u8"\"张三😀\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
    write_file(dir / "HXCARD.DBS", original);
    for (const char* name : {"Bob", "Dave"}) {
        write_file(dir / "in.csv", std::string("Display Name\n") + name + "\n");
        const Outcome r = run(dir, {"import", "in.csv"});
        ASSERT_EQ(r.code, 0) << r.err;
        if (std::string(name) == "Bob")
            EXPECT_NE(r.out.find("the UTF-8 original of HXCARD.DBS is kept as HXCARD.001"), std::string::npos)
                << r.out;
    }
    EXPECT_EQ(read_file(dir / "HXCARD.001"), original);
    EXPECT_NE(read_file(dir / "HXCARD.BAK"), original);
    EXPECT_FALSE(fs::exists(dir / "HXCARD.002"));
}

}  // namespace
}  // namespace cardctl
