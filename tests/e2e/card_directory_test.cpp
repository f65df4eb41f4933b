// Which card directory hxcard opens: the current one, the one --cards names,
// or the desktop's; and where the cards are when the current one has none.
#include "tests/e2e/hxcard_run.h"
#include "tests/support/case_name.h"

namespace e2e {
namespace {

struct DirCase {
    const char* name;
    std::vector<std::string> args;  // "@book" stands for the run's folder "book"
    bool cards_here, cards_in_book, cards_on_desktop;
    // 0 for a normal run, 1 when the named card directory cannot be used, 2 for an option the
    // program does not know.
    int code;
    std::string row3;        // on the first snapshot's name row ("" for no check)
    std::string stderr_has;  // "" for nothing on standard error
    std::string message;     // on the message line ("" for no check)
};
HXTEST_CASE_NAME(DirCase)

class CardDirectoryTest : public ::testing::TestWithParam<DirCase> {};

// Each place that holds cards gets a card with a name of its own, Here, Booked or Desktop, so the
// name row of the snapshot tells which directory was opened.
TEST_P(CardDirectoryTest, OpensTheBookAskedFor) {
    const DirCase& c = GetParam();
    Options o;
    if (c.cards_here) o.cards = dbs_line({"Here"});
    // Only an argument that is exactly "@book" is replaced. The case with "--cards=book" therefore
    // spells the folder out.
    for (const std::string& a : c.args) o.args.push_back(a == "@book" ? "book" : a);
    o.prepare = [&](const fs::path& dir) {
        // The folder is made even when it gets no cards. "nowhere" is not made, which is what the
        // missing directory case relies on.
        fs::create_directories(dir / "book");
        if (c.cards_in_book) write_file(dir / "book/HXCARD.DBS", dbs_line({"Booked"}));
        if (c.cards_on_desktop) {
            // Made only when it is to hold cards, so none_anywhere_says_nothing runs without a
            // desktop directory and must leave standard error empty.
            fs::create_directories(dir / "xdg/hxcard/cards");
            write_file(dir / "xdg/hxcard/cards/HXCARD.DBS", dbs_line({"Desktop"}));
        }
    };
    // The snapshot is taken before any key is pressed, so it shows the first screen; the two Esc
    // presses then leave the program.
    const Result r = run_hxcard("snapshot first\nkey Esc Esc\n", o);
    ASSERT_EQ(r.code, c.code) << r.stderr_text;
    if (c.stderr_has.empty()) {
        EXPECT_EQ(r.stderr_text, "");
    } else {
        EXPECT_NE(r.stderr_text.find(c.stderr_has), std::string::npos) << r.stderr_text;
    }
    // A refused command line is judged by its exit code and error text alone; the screen checks
    // below are for runs that end with 0.
    if (c.code != 0) return;
    const auto rows = r.snapshot_rows("first");
    // Rows are counted from 0 and the message line is row 17, so at least 18 are needed before
    // indexing.
    ASSERT_GT(rows.size(), 17u);
    if (!c.row3.empty()) {
        EXPECT_NE(rows[3].find(c.row3), std::string::npos) << rows[3];
    }
    if (!c.message.empty()) {
        EXPECT_NE(rows[17].find(c.message), std::string::npos) << rows[17];
    }
}

// The message says that there are no cards here and that hxcard --cards opens the desktop's cards.
const std::string elsewhere = u8s(u8"这里没有卡片。桌面的卡片用 hxcard --cards 打开");

// The first two cases put cards in all three places, so only the arguments decide between them. A
// bare --cards picks the desktop's directory even when the current one has cards. Without
// arguments the program stays in an empty current directory and just says where the desktop's
// cards are.
INSTANTIATE_TEST_SUITE_P(
    Cases, CardDirectoryTest,
    ::testing::Values(
        DirCase{"current_directory", {}, true, true, true, 0, "Here", "", ""},
        DirCase{"named_directory", {"--cards", "@book"}, true, true, true, 0, "Booked", "", ""},
        DirCase{"named_with_equals", {"--cards=book"}, false, true, false, 0, "Booked", "", ""},
        DirCase{"desktop_directory", {"--cards"}, true, false, true, 0, "Desktop", "", ""},
        DirCase{"none_here_says_where",
                {},
                false,
                false,
                true,
                0,
                "",
                "the desktop's cards are in ",
                elsewhere},
        DirCase{"none_anywhere_says_nothing", {}, false, false, false, 0, "", "", ""},
        DirCase{"missing_directory",
                {"--cards", "nowhere"},
                false,
                false,
                false,
                1,
                "",
                "no directory nowhere",
                ""},
        DirCase{"a_file",
                {"--cards", "book/HXCARD.DBS"},
                false,
                true,
                false,
                1,
                "",
                "book/HXCARD.DBS is not a directory",
                ""},
        DirCase{"unknown_option",
                {"--card"},
                false,
                false,
                false,
                2,
                "",
                "unknown option --card",
                ""}));

}  // namespace
}  // namespace e2e
