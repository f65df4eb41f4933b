// The lock file of the card directory after a writing command that did not
// succeed: a refused or failed run leaves the directory as it found it, and
// the lock still excludes the next programs.
#include "tests/cli/cardctl_run.h"

namespace cardctl {
namespace {

TEST(HxcardctlLockFile, ARefusedOrFailedWritingCommandLeavesNoLockFileOfItsOwn) {
    const std::string book = dbs_line({"Carol", "", "", "", "", "carol@example.com"});
    const std::string jpeg =
        std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + std::string(300, '\x01');
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int code;
        std::map<std::string, std::string> env = {};
    };
    const Case cases[] = {
        {{"import", "-"}, jpeg, 2},
        {{"import", "-"}, "\xB6\xA1\xB2\xBB\n", 2},  // GBK or Big5: cannot be told
        {{"import", "--update", "-"}, jpeg, 2},
        {{"import", "--update", "-"}, "", 1},
        {{"import", "-"}, "Display Name\nDan\n", 2, {{"HXPC_FAULT", "HXCARD.$DB:create:fail:1:0"}}},
        {{"add", "--name", "Carol", "--email", "carol@example.com"}, "", 1},
        {{"add", "--name", "Dan"}, "", 2, {{"HXPC_FAULT", "HXCARD.$DB:create:fail:1:0"}}},
        {{"add-email"}, "From: Carol <CAROL@example.com>\n\nhi\n", 1},
        {{"edit", "nobody"}, "", 1},
        {{"edit", "Carol"}, "", 2, {{"VISUAL", "false"}}},
        {{"delete", "nobody"}, "", 1},
        {{"delete", "Carol"}, "n\n", 1},
        {{"delete", "--yes", "Carol"}, "", 2, {{"HXPC_FAULT", "HXCARD.$DB:create:fail:1:0"}}},
        {{"sync", "vdir"}, "", 2},  // HXCARD.UID is no state file
    };
    for (const Case& c : cases) {
        const fs::path dir = fresh_dir();
        write_file(dir / "HXCARD.DBS", book);
        fs::create_directory(dir / "vdir");
        write_file(dir / "HXCARD.UID", "not a state file\n");
        const Outcome r =
            run(dir, c.args, c.input, std::string(HX_PROGRAM_DIR) + "/hxcardctl", c.env);
        const std::string what = c.args[0] + " " + c.args.back() + " " + r.err;
        EXPECT_EQ(r.code, c.code) << what;
        EXPECT_FALSE(fs::exists(dir / "HXCARD.LCK")) << what;
        EXPECT_EQ(read_file(dir / "HXCARD.DBS"), book) << what;
    }

    // A lock file that was there before stays, and a lock file removed
    // still excludes: the next writer makes it again and holds it.
    const fs::path dir = fresh_dir();
    write_file(dir / "HXCARD.DBS", book);
    write_file(dir / "HXCARD.LCK", "");
    EXPECT_EQ(run(dir, {"edit", "nobody"}).code, 1);
    EXPECT_TRUE(fs::exists(dir / "HXCARD.LCK"));
    fs::remove(dir / "HXCARD.LCK");
    EXPECT_EQ(run(dir, {"delete", "nobody"}).code, 1);
    LockHolder holder(dir);
    ASSERT_TRUE(holder.held());
    const Outcome refused = run(dir, {"add", "--name", "Dan"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("holds the cards of this directory"), std::string::npos)
        << refused.err;
    EXPECT_TRUE(fs::exists(dir / "HXCARD.LCK"));  // the holder's, left alone
    holder.release();
    EXPECT_EQ(run(dir, {"add", "--name", "Dan"}).code, 0);
    EXPECT_EQ(read_file(dir / "HXCARD.DBS"), book + dbs_line({"Dan"}));
}

}  // namespace
}  // namespace cardctl
