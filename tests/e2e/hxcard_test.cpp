// hxcard as a user drives it: headless scripts against the built program.
#include <csignal>

#include "tests/e2e/hxcard_run.h"
#include "tests/support/case_name.h"

namespace e2e {
namespace {

// Both the book most tests start from and, where nothing may change, the file they expect back, so
// its form must be byte for byte what a save writes: eleven quoted values a line, CRLF, cards in
// name order. The program opens on the last card, so a script that moves nowhere first works on
// Carol at 3/3.
const std::string three_cards =
    dbs_line({"Alice", "ACME"}) + dbs_line({"Bob", "Bits"}) + dbs_line({"Carol", "Cogs"});

// Buttons are clicked in the middle of their caption: (row, column 70). Two
// clicks of one button within 7 ticks are a double click, so scripts wait
// between clicks that come close together.
constexpr const char8_t* save_exit = u8"click left 15 70\n";

// Starts without a card file, so Alice goes into an empty book. The add button stores the form
// before it makes the next card, which is why the counter already says 2/2. The click at row 3,
// column 20 puts the cursor in the name field, and seven Tabs from there lead to the eighth value.
TEST(Hxcard, ThreeCardsTypedInAsciiAreSaved) {
    const Result r =
        run_hxcard(u8s(u8R"(type Alice
key Tab
type ACME
click left 7 70
expect 2 2/2
wait 10
click left 3 20
type Bob
key Tab Tab Tab Tab Tab Tab Tab
type 555-1234
wait 10
click left 7 70
wait 10
click left 3 20
type Carol
wait 10
click left 15 70
)"));
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({"Alice", "ACME"}) +
                                        dbs_line({"Bob", "", "", "", "", "", "", "555-1234"}) +
                                        dbs_line({"Carol"}));
    const std::string listing = r.file("HXCARD.GB");
    EXPECT_NE(listing.find("Alice"), std::string::npos);
    EXPECT_NE(listing.find("555-1234"), std::string::npos);
    // A save writes HXCARD.$DB on its way to HXCARD.DBS, and none may be left over once the save
    // is done.
    EXPECT_FALSE(r.has("HXCARD.$DB"));
}

// The expect lines in the script are the test, and the exit code is the only thing checked
// afterwards. At either end of the book a further step stays put: PgDn on 3/3 still shows Carol,
// PgUp on 1/3 still shows Alice.
TEST(Hxcard, BrowsingWithButtonsAndKeys) {
    Options o;
    o.cards = three_cards;
    const Result r = run_hxcard(u8s(u8R"(expect 3 Carol
expect 2 3/3
key Ctrl+Home
expect 3 Alice
expect 2 1/3
key PgDn
expect 3 Bob
click left 3 70
expect 3 Carol
key PgDn
expect 3 Carol
expect 2 3/3
key PgUp
expect 3 Bob
key Ctrl+End
expect 3 Carol
click left 1 70
expect 3 Bob
expect 4 Bits
key Ctrl+Home
key PgUp
expect 3 Alice
expect 2 1/3
key Esc Esc
)"),
                                o);
    EXPECT_EQ(r.code, 0) << r.stderr_text;
}

// The search box keeps its last text, so each new search first takes the old one back letter by
// letter: two Backspaces for "li", three for "Zed". Enter on an empty box opens the quick find
// instead of searching. "li" matches inside Alice and "ali" matches whatever the case, and a
// search begun on the last card goes round to the first.
TEST(Hxcard, SearchHitMissEmptyAndWrap) {
    Options o;
    o.cards = three_cards;
    const Result r = run_hxcard(u8s(u8R"(click left 5 70
type li
key Enter
expect 3 Alice
expect 2 1/3
click left 5 70
key Backspace Backspace
type Zed
key Enter
expect 17 找不到此人［Zed］
expect 3 Alice
click left 5 70
key Backspace Backspace Backspace
key Enter
expect 3 快速查找：
key Esc
expect 3 Alice
click left 5 70
type Bo
key Enter
expect 3 Bob
expect 2 2/3
snapshot wrapped
key Ctrl+End
click left 5 70
key Backspace Backspace
key Enter
expect 3 快速查找：
type ali
key Enter
expect 3 Alice
key Esc Esc
)"),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    // Finding the current card again after the round shows no message.
    EXPECT_EQ(r.snapshot_rows("wrapped")[17].find(u8s(u8"找不到")), std::string::npos);
}

// One delete: the book, the script lines that choose the card, and what must be seen and saved
// afterwards. The strings moves, shown and counter are pasted into the script as they are, so
// moves must be empty or end with a newline.
struct DeleteCase {
    const char* name;
    std::string cards;
    std::string moves;  // before the delete
    std::string shown;  // name on the screen after it
    std::string counter;
    std::string saved;
};
HXTEST_CASE_NAME(DeleteCase)

class DeleteTest : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteTest, DeletesTheCurrentCard) {
    const DeleteCase& c = GetParam();
    Options o;
    o.cards = c.cards;
    // The raw string ends in the middle of a line, after "expect 3 ", so that the case's name
    // completes it; the counter completes the line after in the same way. For the first case this
    // gives "expect 3 Bob" and "expect 2 1/2".
    const Result r = run_hxcard(c.moves + u8s(u8R"(click left 9 70
expect 17 删除当前纪录 -- 你肯定吗(Yes/No)?
type y
expect 3 )") + c.shown + "\nexpect 2 " +
                                    c.counter + "\n" + u8s(save_exit),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(r.file("HXCARD.DBS"), c.saved);
}

// After a delete the next card takes the place of the lost one (Alice gone: Bob, 1/2); with no
// next card the one before is shown (Carol gone: Bob, 2/2). The only card of a book stays, on the
// screen and in the saved file.
INSTANTIATE_TEST_SUITE_P(
    Hxcard, DeleteTest,
    ::testing::Values(DeleteCase{"first", three_cards, "key Ctrl+Home\n", "Bob", "1/2",
                                 dbs_line({"Bob", "Bits"}) + dbs_line({"Carol", "Cogs"})},
                      DeleteCase{"last", three_cards, "key Ctrl+End\n", "Bob", "2/2",
                                 dbs_line({"Alice", "ACME"}) + dbs_line({"Bob", "Bits"})},
                      DeleteCase{"only", dbs_line({"Solo"}), "", "Solo", "1/1",
                                 dbs_line({"Solo"})}),
    hxtest::case_name);

// The counter must still say 3/3 after the answer, so the question alone has taken nothing out of
// the book.
TEST(Hxcard, DeleteAnsweredOtherwiseKeepsTheCard) {
    Options o;
    o.cards = three_cards;
    const Result r = run_hxcard(u8s(u8R"(click left 9 70
type n
expect 3 Carol
expect 2 3/3
key Esc Esc
)"),
                                o);
    EXPECT_EQ(r.code, 0) << r.stderr_text;
}

// The cursor starts behind the name, so typing "ine" makes Carol into Caroline. The drop button
// must bring back both changed fields, not just the one with the cursor, and the save that follows
// must then write the book as it was read.
TEST(Hxcard, DropChangesRestoresTheCard) {
    Options o;
    o.cards = three_cards;
    const Result r = run_hxcard(u8s(u8R"(type ine
expect 3 Caroline
key Tab
type Widgets
click left 13 70
expect 3 Carol
expect 4 Cogs
)") + u8s(save_exit),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(r.file("HXCARD.DBS"), three_cards);
}

// The click at row 17, column 2 turns the hints off. The question, the not-found message and the
// Escape warning then stay unseen, but the program still waits for the same answers: Y deletes
// Carol without a visible question, and the second Escape leaves.
TEST(Hxcard, HintsOffShowsNothingButYStillDeletes) {
    Options o;
    o.cards = three_cards;
    const Result r = run_hxcard(u8s(u8R"(click left 17 2
click left 9 70
snapshot asked
type Y
expect 3 Bob
click left 5 70
type Zed
key Enter
snapshot missed
key Esc
snapshot escape
key Esc
)"),
                                o);
    // This has to be an ASSERT: a snapshot that was not taken reads as an empty file and gives no
    // rows, and indexing row 17 below would go past the end of the vector.
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    for (const char* shot : {"asked", "missed", "escape"}) {
        const std::string row = r.snapshot_rows(shot)[17];
        EXPECT_EQ(row.find(u8s(u8"删除")), std::string::npos) << shot;
        EXPECT_EQ(row.find(u8s(u8"找不到")), std::string::npos) << shot;
        EXPECT_EQ(row.find(u8s(u8"再按一下")), std::string::npos) << shot;
        // The hollow circle is the toggle in its off state; with hints on, the same place shows a
        // filled one. Finding it proves that the row was drawn and is not just blank.
        EXPECT_NE(row.find(u8s(u8"○")), std::string::npos) << shot;
    }
    // Escape twice: the deletion is not written.
    EXPECT_EQ(r.file("HXCARD.DBS"), three_cards);
}

// PgUp moves the edited card from the form into the book in memory, so this shows that leaving by
// Escape drops stored edits too, and not only what is still in the form. The listing HXCARD.GB is
// not written either.
TEST(Hxcard, EscapeTwiceLeavesWithoutSaving) {
    Options o;
    o.cards = three_cards;
    const Result r = run_hxcard(u8s(u8R"(type xyz
key PgUp
key Esc
expect 17 ► 再按一下 ESC 肯定退出 ◄
key Esc
)"),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(r.file("HXCARD.DBS"), three_cards);
    EXPECT_FALSE(r.has("HXCARD.GB"));
}

// The first Escape only arms the exit. The Z disarms it and brings the name field's own prompt
// back to row 17, after which leaving takes two Escapes again.
TEST(Hxcard, EscapeThenAnotherKeyStays) {
    Options o;
    o.cards = three_cards;
    const Result r = run_hxcard(u8s(u8R"(key Esc
type Z
expect 17 请输入姓名
key Esc Esc
)"),
                                o);
    EXPECT_EQ(r.code, 0) << r.stderr_text;
}

// The emergency exit saves the form too, as typed: after it nothing could.
TEST(Hxcard, EmergencyExitSavesAndEndsWith99) {
    // In the first script PgUp has already stored the edit in the book; in the second it is still
    // only in the form. Both must end with the same file.
    for (const char* script :
         {"type ine\nkey PgUp\nkey Ctrl+Alt+Esc\n", "type ine\nkey Ctrl+Alt+Esc\n"}) {
        Options o;
        o.cards = three_cards;
        const Result r = run_hxcard(script, o);
        ASSERT_EQ(r.code, 99) << script << r.stderr_text;
        EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({"Alice", "ACME"}) + dbs_line({"Bob", "Bits"}) +
                                            dbs_line({"Caroline", "Cogs"}))
            << script;
    }
}

// After the break Bob is changed as well, and the run leaves by Escape, which does not save.
// Caroline in the file therefore comes from the break's save, and the missing "Bobby" shows that
// nothing was saved later.
TEST(Hxcard, BreakSavesAndGoesOn) {
    Options o;
    o.cards = three_cards;
    const Result r = run_hxcard(u8s(u8R"(type ine
key PgUp
break
expect 3 Bob
type by
key Esc Esc
)"),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({"Alice", "ACME"}) + dbs_line({"Bob", "Bits"}) +
                                        dbs_line({"Caroline", "Cogs"}));
}

TEST(Hxcard, AutosaveAfterTheHookInterval) {
    Options o;
    // The tests that wait 10000 ticks or more for an autosave all set this to 0, so that the
    // built-in screen saver time plays no part in the wait.
    o.settings.screen_saver_minutes = 0;
    o.cards = three_cards;
    const Result r = run_hxcard(u8s(u8R"(type ine
key PgUp
wait 10800
snapshot before
wait 200
key Esc Esc
)"),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    // The run ends with two Escapes, which save nothing, so this edit can only have reached the
    // file by the autosave. The waits add up to 11000 ticks; NoAutosaveBeforeTheHookInterval waits
    // 10000 and expects no save, so the two tests together bracket the interval.
    EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({"Alice", "ACME"}) + dbs_line({"Bob", "Bits"}) +
                                        dbs_line({"Caroline", "Cogs"}));
}

// Ctrl+Backspace empties the quick find's query, as it empties a field: the
// list shows every card again, and what is typed next is a new query (the
// second byte of a character that came half is no part of it).
TEST(Hxcard, CtrlBackspaceEmptiesTheQuickFindsQuery) {
    Options o;
    o.cards = three_cards;
    // The "raw 86" sends just the first of the two bytes of 喆. If Ctrl+Backspace left it pending,
    // it would swallow the "c" of "car" and the query would not read 快速查找：car.
    const Result r = run_hxcard(u8s(u8R"(key F6
type bo
text 喆
expect 3 快速查找：bo喆
key Ctrl+Backspace
snapshot emptied
raw 86
key Ctrl+Backspace
type car
expect 3 快速查找：car
key Enter
expect 3 Carol
key Esc Esc
)"),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    const std::vector<std::string> rows = r.snapshot_rows("emptied");
    // The title with no query after it, then the count of every card.
    const std::string title = u8s(u8"快速查找：");
    ASSERT_NE(rows[3].find(title), std::string::npos) << rows[3];
    const size_t after = rows[3].find_first_not_of(' ', rows[3].find(title) + title.size());
    // The first thing after the title that is not a blank must be the count. Had the query stayed,
    // it would be the "b" of "bo" instead, so this one comparison checks both the empty query and
    // the three cards.
    EXPECT_EQ(rows[3].substr(after, 2), "3 ") << rows[3];
    for (const char* name : {"Alice", "Bob", "Carol"})
        EXPECT_NE(r.snapshot("emptied").find(name), std::string::npos) << name;
}

// The autosave comes while the quick find is open and puts its own message on row 17. Afterwards
// that row must show the quick find's keys again, not the form's prompt, and the query must still
// be "o".
TEST(Hxcard, TheQuickFindKeepsItsKeysOnTheMessageLineAcrossAnAutosave) {
    Options o;
    o.settings.screen_saver_minutes = 0;
    o.cards = three_cards;
    const Result r =
        run_hxcard("key F6\ntype o\nwait 11000\nsnapshot after\nkey Esc\nkey Esc Esc\n", o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    const std::string keys = u8s(u8"↑↓ PgUp PgDn 选择  Enter 显示  Esc 返回");
    EXPECT_NE(r.snapshot_rows("after")[17].find(keys), std::string::npos)
        << r.snapshot_rows("after")[17];
    EXPECT_NE(r.snapshot_rows("after")[3].find(u8s(u8"快速查找：o")), std::string::npos);
}

// PgUp has stored the edit in memory and the exit does not save, so an unchanged file means that
// no autosave ran during the wait.
TEST(Hxcard, NoAutosaveBeforeTheHookInterval) {
    Options o;
    o.settings.screen_saver_minutes = 0;
    o.cards = three_cards;
    const Result r = run_hxcard(u8s(u8R"(type ine
key PgUp
wait 10000
key Esc Esc
)"),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(r.file("HXCARD.DBS"), three_cards);
}

// The fault hits the create of HXCARD.$DB, before HXCARD.DBS is touched, so the old book stays
// whole. The form still holds Caroline after the failure, so the user could try again; here the
// two Escapes give the edit up.
TEST(Hxcard, SaveAndExitThatFailsStaysInTheProgram) {
    Options o;
    o.cards = three_cards;
    o.env["HXPC_FAULT"] = "HXCARD.$DB:create:fail";
    const Result r = run_hxcard(u8s(u8R"(type ine
click left 15 70
expect 17 存盘失败！
expect 3 Caroline
key Esc Esc
)"),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(r.file("HXCARD.DBS"), three_cards);
}

// "存盘退出" saves once: the end of the program does not save again (here the
// second save would fail).
TEST(Hxcard, SaveAndExitSavesOnce) {
    Options o;
    o.cards = three_cards;
    o.env["HXPC_FAULT"] = "HXCARD.$DB:create:fail:2";
    const Result r = run_hxcard(u8s(u8R"(type ine
click left 15 70
)"),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    // The file alone could not show a second save that failed, since the first one has already
    // written it; the report on standard error would.
    EXPECT_EQ(r.stderr_text.find("could not be saved"), std::string::npos) << r.stderr_text;
    EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({"Alice", "ACME"}) + dbs_line({"Bob", "Bits"}) +
                                        dbs_line({"Caroline", "Cogs"}));
}

// The autosave goes on in the background, where a disk error cannot be
// asked: it is done again in the foreground, with the question, and Retry saves.
TEST(Hxcard, AutosaveWithACriticalErrorAsksInTheForeground) {
    Options o;
    o.settings.screen_saver_minutes = 0;
    o.cards = three_cards;
    o.env["HXPC_FAULT"] = "HXCARD.$DB:create:2";
    const Result r = run_hxcard(u8s(u8R"(type ine
key PgUp
wait 11000
expect 24 DOS Critical Error: Drive is not ready, make sure door is closed (Retry/Abort)?
type r
wait 5
snapshot after
key Esc Esc
)"),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({"Alice", "ACME"}) + dbs_line({"Bob", "Bits"}) +
                                        dbs_line({"Caroline", "Cogs"}));
    // The message of the background attempt must not stay on the form once the foreground save has
    // gone through.
    EXPECT_EQ(r.snapshot_rows("after")[17].find("Autosaving"), std::string::npos)
        << r.snapshot("after");
}

// The break saves at once, so the failure message can be tested without the long wait for the
// autosave. The program goes on afterwards and can be left as usual.
TEST(Hxcard, AutosaveThatFailsIsShown) {
    Options o;
    o.cards = three_cards;
    o.env["HXPC_FAULT"] = "HXCARD.$DB:create:fail";
    const Result r = run_hxcard(u8s(u8R"(break
expect 17 自动存盘失败！
key Esc Esc
)"),
                                o);
    EXPECT_EQ(r.code, 0) << r.stderr_text;
}

TEST(Hxcard, CriticalErrorRetried) {
    Options o;
    o.cards = three_cards;
    o.env["HXPC_FAULT"] = "HXCARD.$DB:create:2";
    // Names a log in the run's directory that receives the tones. The test looks for 1000 in it to
    // see that the question was also heard.
    o.env["HXPC_SOUND"] = "tones.log";
    const Result r = run_hxcard(u8s(u8R"(type ine
click left 15 70
wait 10
expect 24 DOS Critical Error: Drive is not ready, make sure door is closed (Retry/Abort)?
type r
)"),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({"Alice", "ACME"}) + dbs_line({"Bob", "Bits"}) +
                                        dbs_line({"Caroline", "Cogs"}));
    EXPECT_NE(r.file("tones.log").find("1000"), std::string::npos) << r.file("tones.log");
}

TEST(Hxcard, CriticalErrorAbortedSavesShutsDownAndEnds) {
    Options o;
    o.cards = three_cards;
    // The number chooses the question: 2 in the retry tests asks about a drive that is not ready,
    // 10 here reports a write fault, and 0 in the next test a write-protected disk.
    o.env["HXPC_FAULT"] = "HXCARD.$DB:create:10";
    const Result r = run_hxcard(u8s(u8R"(type ine
key PgUp
click left 15 70
wait 10
expect 24 DOS Critical Error: Write fault (Retry/Abort)?
type a
wait 5
)"),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    // The failed create returned; the abort's own save then went through.
    EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({"Alice", "ACME"}) + dbs_line({"Bob", "Bits"}) +
                                        dbs_line({"Caroline", "Cogs"}));
    EXPECT_TRUE(r.has("HXSDK.CFG"));
}

TEST(Hxcard, CriticalErrorAbortedWhileTheMediumStaysBadEnds) {
    const std::string edited =
        dbs_line({"Alice", "ACME"}) + dbs_line({"Bob", "Bits"}) + dbs_line({"Caroline", "Cogs"});
    // Runs the same abort with and without an edit, because the outcome depends on whether the
    // book in memory differs from HXCARD.DBS. Here the error also meets the abort's own save, so
    // HXCARD.DBS stays as it was either way.
    for (const bool edit : {true, false}) {
        Options o;
        o.cards = three_cards;
        o.env["HXPC_FAULT"] = "HXCARD.$DB:create:0:1:0";
        const Result r =
            run_hxcard(std::string(edit ? "type ine\nkey PgUp\n" : "") + u8s(u8R"(click left 15 70
wait 10
expect 24 DOS Critical Error: Disk is write protected, please unprotect it (Retry/Abort)?
type A
wait 5
)"),
                       o);
        EXPECT_EQ(r.file("HXCARD.DBS"), three_cards) << edit;
        if (edit) {
            // Nothing could be saved: the status says so, and the cards are kept aside.
            EXPECT_EQ(r.code, 1) << r.stderr_text;
            EXPECT_EQ(r.file("HXCARD.001"), edited);
        } else {
            // Cards that are what HXCARD.DBS holds lose nothing: a book on a
            // write-protected disk is only looked at.
            EXPECT_EQ(r.code, 0) << r.stderr_text;
            EXPECT_FALSE(r.has("HXCARD.001"));
            EXPECT_NE(r.stderr_text.find("the cards were not changed"), std::string::npos)
                << r.stderr_text;
        }
    }
}

// There is no PgUp before the close, so "ine" is still only in the form: the close has to store
// the form first and save after that.
TEST(Hxcard, ClosingTheWindowStoresAndSaves) {
    Options o;
    o.cards = three_cards;
    const Result r = run_hxcard(u8s(u8R"(type ine
close
)"),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({"Alice", "ACME"}) + dbs_line({"Bob", "Bits"}) +
                                        dbs_line({"Caroline", "Cogs"}));
}

class SignalTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalTest, StoresAndSaves) {
    Options o;
    o.cards = three_cards;
    o.signal = GetParam();
    // The script's snapshot "typed" makes this file, and run_hxcard sends the signal only once it
    // exists. So "ine" is sure to be in the form by then, however slowly the program starts; a
    // fixed delay could not promise that.
    o.signal_once = "typed.txt";
    // The wait keeps the program polling until the signal comes.
    const Result r = run_hxcard("type ine\nsnapshot typed\nwait 100000000\n", o);
    // A program killed by the signal would give 128 plus its number, 143 for SIGTERM and 129 for
    // SIGHUP. Zero means that it caught the signal and ended by itself.
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({"Alice", "ACME"}) + dbs_line({"Bob", "Bits"}) +
                                        dbs_line({"Caroline", "Cogs"}));
}

INSTANTIATE_TEST_SUITE_P(Hxcard, SignalTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& p) {
                             // Whatever is not SIGTERM is called SIGHUP. A third signal in the
                             // list needs a name of its own here, as GoogleTest does not accept
                             // two cases with the same name.
                             return std::string(p.param == SIGTERM ? "SIGTERM" : "SIGHUP");
                         });

// Column 76 is the last that still presses the next-card button, and 77 does nothing. A click far
// right of the text in the company field puts the cursor behind its last letter, so "!" gives
// "Bits!". The click at row 20 meets neither a field nor a button and changes nothing.
TEST(Hxcard, MouseHitsButtonsWithinWidthPlusTwoAndFields) {
    Options o;
    o.cards = three_cards;
    const Result r = run_hxcard(u8s(u8R"(key Ctrl+Home
click left 3 77
expect 3 Alice
click left 3 76
expect 3 Bob
click left 4 60
expect 17 请输入公司名称
type !
expect 4 Bits!
click left 20 5
expect 4 Bits!
)") + u8s(save_exit),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({"Alice", "ACME"}) + dbs_line({"Bob", "Bits!"}) +
                                        dbs_line({"Carol", "Cogs"}));
}

// The memo is the last three of the eleven values. Ten Enters lead from the name to its third line
// and the other three stay there. From that line two Ups remain in the memo and a third reaches
// the telephone number, the eighth value; four Downs then pass the three memo lines to the hints
// toggle. Left and Right move between the toggle and the label button and stop at either end.
TEST(Hxcard, TabWrapsAndEnterStopsBeforeTheToggle) {
    Options o;
    o.cards = dbs_line({"Solo"});
    const Result r = run_hxcard(u8s(u8R"(key Shift+Tab
expect 17 打印当前或所有记录的邮寄标签
key Tab
expect 17 请输入姓名（先中文后英文）
key Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter
expect 17 请输入备忘录
type N3
key Up Up
expect 17 请输入备忘录
key Up
expect 17 请输入电话号码
key Down Down Down Down
expect 17 提示或不提示
key Right
expect 17 打印当前或所有记录的邮寄标签
key Right
expect 17 打印当前或所有记录的邮寄标签
key Left
expect 17 提示或不提示
key Left
expect 17 提示或不提示
)") + u8s(save_exit),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    // "N3" in the eleventh value proves that the surplus Enters stopped on the memo's last line.
    EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({"Solo", "", "", "", "", "", "", "", "", "", "N3"}));
}

// Eight Shift+Tabs go back from the name field, round the end, to the next-card button. The focus
// stays on it while the cards change, so each key is tried on the same button: the keypad's Enter
// leaves Alice shown, Enter goes on to Bob and Space to Carol.
TEST(Hxcard, EnterPressesAButtonAndKeypadEnterDoesNot) {
    Options o;
    o.cards = three_cards;
    const Result r = run_hxcard(
        u8s(u8R"(key Shift+Tab Shift+Tab Shift+Tab Shift+Tab Shift+Tab Shift+Tab Shift+Tab Shift+Tab
expect 17 查看下一纪录
key Ctrl+Home
key KpEnter
expect 3 Alice
key Enter
expect 3 Bob
key Space
expect 3 Carol
key Esc Esc
)"),
        o);
    EXPECT_EQ(r.code, 0) << r.stderr_text;
}

TEST(Hxcard, RecordCounterLeavesNoStaleDigits) {
    // From 1000 cards on, the counter's length changes as the user moves.
    const auto cards = [](int n) {
        std::string file;
        char name[16];
        for (int i = 0; i < n; ++i) {
            // Five digits with leading zeros make the byte order of the names the same as their
            // number order, so card i + 1 of the book is the one made in round i.
            std::snprintf(name, sizeof name, "N%05d", i);
            file += dbs_line({name});
        }
        return file;
    };
    struct Case {
        int cards;
        std::string script;  // snapshots a, b, c
        std::string a, b, c;
    };
    // The counter shrinks between the snapshots. Deleting card 999 of 1000 moves the last card
    // into its place, so "999/1000" becomes "999/999". The position is padded to three places,
    // which makes "10000/10000" with 11 characters into "  1/10000" with 9.
    const Case cases[] = {
        {1000,
         "key Ctrl+End PgUp\nsnapshot a\nclick left 9 70\ntype y\nsnapshot b\n"
         "key Ctrl+Home\nsnapshot c\n",
         "999/1000", "999/999", "  1/999"},
        {10000, "snapshot a\nkey Ctrl+Home\nsnapshot b\nkey PgDn\nsnapshot c\n", "10000/10000",
         "  1/10000", "  2/10000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cards);
        Options o;
        o.cards = cards(c.cards);
        const Result r = run_hxcard(c.script + "key Esc Esc\n", o);
        ASSERT_EQ(r.code, 0) << r.stderr_text;
        const std::string place(53, ' ');
        // The whole row is compared, not searched, because a leftover stands behind the right
        // text: "999/999" drawn over "999/1000" without clearing would read "999/9990".
        EXPECT_EQ(r.snapshot_rows("a")[2], place + c.a);
        EXPECT_EQ(r.snapshot_rows("b")[2], place + c.b);
        EXPECT_EQ(r.snapshot_rows("c")[2], place + c.c);
    }
}

TEST(Hxcard, EveryCommandHasAKeyThatWorksFromAField) {
    // Each command key, pressed in the name field just after typing into it
    // (Carol becomes Carolx): it does what its button does, over the form as
    // typed, and leaves nothing of the typing behind in the wrong place.
    struct Case {
        const char* name;
        std::string script;  // after the typing; the run then leaves by Esc Esc or F10
        std::string saved;   // HXCARD.DBS at the end; empty: as it was
    };
    // The number 555 is there for the F9 case, which needs a card with something to dial.
    const std::string carol_x = dbs_line({"Carolx", "Cogs", "", "", "", "", "", "555"});
    const std::string cards = dbs_line({"Alice", "ACME"}) + dbs_line({"Bob", "Bits"}) +
                              dbs_line({"Carol", "Cogs", "", "", "", "", "", "555"});
    const std::string alice_bob = dbs_line({"Alice", "ACME"}) + dbs_line({"Bob", "Bits"});
    // The F2 case goes round the book: from Carolx the next name with an "o" is Bob, F3 finds
    // Carolx, and F3 again wraps to Bob. The F5 case has an empty expected file, which stands for
    // the unchanged book, since its "x" is dropped before F10 saves.
    const Case cases[] = {
        {"F1 shows the keys, Esc goes back",
         u8s(u8"key F1\nexpect 1 按键一览\nkey Esc\nexpect 3 Carolx\nkey F10\n"),
         alice_bob + carol_x},
        {"F2 searches, F3 finds the next",
         u8s(u8"key F2\ntype o\nkey Enter\nexpect 3 Bob\nexpect 2 2/3\n"
             "key F3\nexpect 3 Carolx\nkey F3\nexpect 3 Bob\nkey F10\n"),
         alice_bob + carol_x},
        {"F4 adds a card and types its name", "key F4\nexpect 2 4/4\ntype Dan\nkey F10\n",
         alice_bob + carol_x + dbs_line({"Dan"})},
        {"F5 drops the typing", "key F5\nexpect 3 Carol\nkey F10\n", ""},
        {"F6 opens the quick find",
         u8s(u8"key F6\nexpect 3 快速查找：\ntype bo\nkey Enter\nexpect 3 Bob\nkey F10\n"),
         alice_bob + carol_x},
        {"F8 deletes after asking",
         u8s(u8"key F8\nexpect 17 删除当前纪录\ntype y\nexpect 2 2/2\nkey F10\n"), alice_bob},
        {"F9 dials the number", "key F9\nexpect 12 Prefix:\nkey Esc\nexpect 3 Carolx\nkey F10\n",
         alice_bob + carol_x},
        {"F10 saves and leaves", "key F10\n", alice_bob + carol_x},
        {"Ctrl+P prints labels",
         u8s(u8"key Ctrl+P\nexpect 24 打印范围\ntype x\nexpect 3 Carolx\nkey F10\n"),
         alice_bob + carol_x},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options o;
        o.cards = cards;
        const Result r = run_hxcard("expect 3 Carol\nkey End\ntype x\n" + c.script, o);
        ASSERT_EQ(r.code, 0) << r.stderr_text;
        EXPECT_EQ(r.file("HXCARD.DBS"), c.saved.empty() ? cards : c.saved);
    }
}

TEST(Hxcard, LongMessagesLeaveTheHintsToggleWhole) {
    // A message is centred left of the buttons; one too long for that to
    // clear the toggle 提示 (columns 2 to 10) starts after it and is cut at
    // the panel's edge, and the toggle stays whole when the message is gone.
    const std::string long_name = "QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ";
    struct Case {
        const char* name;
        std::string cards;
        std::string script;   // snapshot "shown" with the message on, then "after"
        std::string message;  // what row 17 shows from column 11
    };
    const Case cases[] = {
        {"a lossy UTF-8 conversion",
         u8s(u8"\"张三😀\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"),
         "snapshot shown\nkey Tab\nsnapshot after\n",
         u8s(u8"UTF-8 文件已转换，有缺字，存盘时原件另存，不被覆盖")},
        {"a long name not found", dbs_line({"Alice"}),
         "click left 5 70\nkey Alt+F6\ntype " + long_name +
             "\nkey Enter\nsnapshot shown\nkey Tab\nsnapshot after\n",
         u8s(u8"找不到此人［") + long_name.substr(0, 38)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options o;
        o.cards = c.cards;
        const Result r = run_hxcard(c.script + "key Esc Esc\n", o);
        ASSERT_EQ(r.code, 0) << r.stderr_text;
        const std::string shown = r.snapshot_rows("shown")[17];
        // Both messages fill exactly 50 columns, 11 to 60: the first is just that long, the second
        // is cut there, with 12 columns of Chinese text and 38 letters of the name. Six blanks
        // then lead to the label button at column 67.
        EXPECT_EQ(shown, u8s(u8"  ● 提示  ") + c.message + std::string(6, ' ') + u8s(u8"打印标签"));
        EXPECT_EQ(r.snapshot_rows("after")[17].rfind(u8s(u8"  ● 提示 "), 0), 0u)
            << r.snapshot_rows("after")[17];
    }
}

// The second line's literal is split after \xFE because a hex escape takes in all the hex digits
// that follow, and the "c" and "e" of "ce" would be read as two more.
TEST(Hxcard, ScriptLinesThatCannotBeTypedAreRefused) {
    // A script line whose text the keyboard cannot give stops the run before
    // the program starts, naming the line, and leaves the cards alone.
    const std::string lines[] = {std::string("type Al\0ce\n", 10),
                                 "text Al\xFF\xFE"
                                 "ce\n"};
    for (const std::string& line : lines) {
        Options o;
        o.cards = three_cards;
        // The key line in front makes the bad line the second one, which is the number the error
        // must name. It also shows that the script is checked as a whole before its first good
        // line is played.
        const Result r = run_hxcard("key Ctrl+Home\n" + line + u8s(save_exit), o);
        EXPECT_EQ(r.code, 2) << line;
        EXPECT_NE(r.stderr_text.find("line 2: "), std::string::npos) << r.stderr_text;
        EXPECT_EQ(r.file("HXCARD.DBS"), three_cards);
    }
}

}  // namespace
}  // namespace e2e
