// hxcardctl add, add-email, edit and delete: the mail sender's header read
// as mail programs write it, the editor setting split as a shell would for
// the simple cases, and the commands run on card directories.
#include <sys/stat.h>

#include "cli/editor_words.h"
#include "cli/mail_sender.h"
#include "tests/cli/cardctl_run.h"

namespace cardctl {
namespace {

TEST(MailSender, FromHeadersAsMailProgramsWriteThem) {
    struct Case {
        std::string message;
        std::string name, address;  // address empty: no sender
    };
    // Names are expected in UTF-8 whatever charset the header gives. The first row has a second
    // From line after the blank line: headers end there, so body text does not count as a sender.
    // In a Q-encoded word an underscore stands for a blank, hence the one between 梁 and Chao. A
    // language after the charset, as in utf-8*zh, is skipped.
    const Case cases[] = {
        {"From: =?GB2312?B?zfXO5Q==?= <wangwu@example.com>\nSubject: x\n\nFrom: body@example.com\n",
         u8s(u8"王五"), "wangwu@example.com"},
        {"From: =?GBK?B?1uzpRrv5?= <zhu@example.com>\n\n", u8s(u8"朱镕基"), "zhu@example.com"},
        {"From: =?GB18030?B?gTnuOcDW?= <a@example.com>\n\n", u8s(u8"㐀乐"), "a@example.com"},
        {"From: \"=?big5?B?sKi2sw==?=\" <ma@example.tw>\r\n\r\n", u8s(u8"馬雲"), "ma@example.tw"},
        // Blanks between encoded words go; those beside plain text stay.
        {"From: =?UTF-8?B?5byg?= =?UTF-8?B?5LiJ?= <zs@example.com>\n\n", u8s(u8"张三"),
         "zs@example.com"},
        {"From: =?UTF-8?Q?=E6=A2=81_Chao?= Wei <l@example.com>\n\n", u8s(u8"梁 Chao Wei"),
         "l@example.com"},
        {"From: =?utf-8*zh?b?5byg?= <z@example.com>\n\n", u8s(u8"张"), "z@example.com"},
        // A header on two lines, an mbox line before it, another header's case.
        {"From someone Mon Jan  1 00:00:00 2027\nfrom: \"Wong, Alice\"\n <alice@example.com>\n\n",
         "Wong, Alice", "alice@example.com"},
        {"From: alice@example.com (Alice Wong)\n\n", "Alice Wong", "alice@example.com"},
        {"From: bob@example.com\n\n", "", "bob@example.com"},
        {"From: \"Say \\\"hi\\\"\" <q@example.com>, other@example.com\n\n", "Say \"hi\"",
         "q@example.com"},
        // Raw bytes in the header: UTF-8, else GB18030.
        {u8s(u8"From: 李四 <ls@example.com>\n\n"), u8s(u8"李四"), "ls@example.com"},
        {"From: \xC0\xEE\xCB\xC4 <ls@example.com>\n\n", u8s(u8"李四"), "ls@example.com"},
        // An unknown charset stays as it was written.
        {"From: =?X-NONE?B?AA==?= <n@example.com>\n\n", "=?X-NONE?B?AA==?=", "n@example.com"},
        // A group: its name is not a person's, its first member is the sender.
        {"From: Team: team1@example.com, Bob <bob@example.com>;\n\n", "", "team1@example.com"},
        {"From: Team:\n \"Wong, Alice\" <alice@example.com>;\n\n", "Wong, Alice",
         "alice@example.com"},
        {"From: \"Re: Zhang\" <z@example.com>\n\n", "Re: Zhang", "z@example.com"},
        {"From: undisclosed-recipients:;\n\n", "", ""},
        {"Subject: no sender\n\nFrom: body@example.com\n", "", ""},
        {"From: nobody\n\n", "", ""},
    };
    for (const Case& c : cases) {
        const std::optional<cli::MailSender> sender = cli::mail_sender(c.message);
        if (c.address.empty()) {
            EXPECT_FALSE(sender) << c.message;
            continue;
        }
        // ASSERT ends the test here, since the lines below would otherwise read an empty optional.
        ASSERT_TRUE(sender) << c.message;
        EXPECT_EQ(sender->name, c.name) << c.message;
        EXPECT_EQ(sender->address, c.address) << c.message;
    }
}

TEST(EditorWords, SplitAsAShellWouldWithoutRunningOne) {
    struct Case {
        const char* setting;
        std::vector<std::string> words;  // empty: refused
    };
    // In double quotes a backslash before a backslash or a quote gives that character; outside
    // quotes it keeps a following blank inside the word. A variable such as $HOME is not replaced.
    // Two single quotes make one empty word, which is accepted, while blanks alone give no word
    // and are refused like an unclosed quote.
    const Case cases[] = {
        {"vi", {"vi"}},
        {"  emacs   -nw ", {"emacs", "-nw"}},
        {"'/opt/my editor/bin/ed' --wait", {"/opt/my editor/bin/ed", "--wait"}},
        {"\"C:\\\\x\\\"y\" a\\ b", {"C:\\x\"y", "a b"}},
        {"code --wait;rm -rf ~", {"code", "--wait;rm", "-rf", "~"}},  // no shell: ; and ~ are text
        {"vim $HOME/x", {"vim", "$HOME/x"}},
        {"''", {""}},
        {"'unclosed", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::vector<std::string> words = cli::editor_words(c.setting, error);
        EXPECT_EQ(words, c.words) << c.setting;
        // An error text has to come with an empty list and only then, so a caller may test either
        // one.
        EXPECT_EQ(error.empty(), !c.words.empty()) << c.setting;
    }
}

// Three cards in the order a save keeps. 李四 comes first and is alone under its name; the two 张三
// let one query find two cards. The tests below cut this text at its first line end, so a change
// of order or count breaks their expected files.
std::string book() {
    return dbs_line({"李四", "", "", "", "", "lisi@example.com", "", "021-5555"}) +
           dbs_line({"张三", "天鹤公司", "", "", "", "zs@example.com", "", "139 0000 1111"}) +
           dbs_line({"张三", "", "", "", "", "other@example.com"});
}

// The steps share one directory and build on each other: the second `add` is refused only because
// the first stored the same values. Another order changes the expected codes and file.
TEST(CardChanges, AddAndAddEmailAddOnceAndSayWhatIsThere) {
    const fs::path dir = fresh_dir();
    struct Step {
        std::vector<std::string> args;
        std::string input;
        int code;
        std::string out;  // a text standard output (or, for 2, standard error) holds
    };
    // A value with line breaks is spread over neighbouring fields, here the note over two and the
    // address over three. 張 is stored as 张, and the output reports the exchange.
    const Step steps[] = {
        {{"add", "--name", u8s(u8"王五"), "-e", "ww@example.com", "-t", "010 1234", "--note",
          u8s(u8"第一行\n第二行")},
         "",
         0,
         u8s(u8"王五: added to HXCARD.DBS\n")},
        {{"add", "--name", u8s(u8"王五"), "-e", "ww@example.com", "-t", "010 1234", "--note",
          u8s(u8"第一行\n第二行")},
         "",
         1,
         u8s(u8"王五: already in HXCARD.DBS, not added\n")},
        {{"add", "--name", u8s(u8"張伟"), "--address", u8s(u8"北京路1号\n北京\n中国")},
         "",
         0,
         u8s(u8"張→张")},
        {{"add"}, "", 2, "add needs a field"},
        {{"add", "Name"}, "", 2, "takes its fields as options"},
        // A value typed in a GBK terminal is no UTF-8: refused, not stored without it.
        {{"add", "--name", "\xCD\xF5\xCE\xE5"}, "", 2, "--name: the value is no UTF-8 text"},
        {{"add-email"},
         "From: =?GB2312?B?zfXO5Q==?= <Zhao@Example.com>\nSubject: x\n\nbody",
         0,
         u8s(u8"王五: added to HXCARD.DBS\n")},
        // The same address in any case is there already.
        {{"add-email"},
         "From: Someone <ZS@example.COM>\n\n",
         1,
         u8s(u8"Someone <ZS@example.COM> is already in HXCARD.DBS as 张三\n")},
        {{"add-email"}, "From: nobody@example.com\n\n", 0, "nobody@example.com: added"},
        {{"add-email"}, "Subject: none\n\n", 2, "no From header"},
    };
    write_file(dir / "HXCARD.DBS", book());
    for (const Step& s : steps) {
        const Outcome r = run(dir, s.args, s.input);
        EXPECT_EQ(r.code, s.code) << s.args[0] << " " << s.input << r.err;
        EXPECT_NE((s.code == 2 ? r.err : r.out).find(s.out), std::string::npos)
            << s.input << r.out << r.err;
    }
    EXPECT_EQ(read_file(dir / "HXCARD.DBS"),
              dbs_line({"nobody@example.com", "", "", "", "", "nobody@example.com"}) +
                  book().substr(0, book().find("\r\n") + 2) +
                  dbs_line({"王五", "", "", "", "", "ww@example.com", "", "010 1234", "第一行",
                            "第二行"}) +
                  dbs_line({"王五", "", "", "", "", "Zhao@Example.com"}) +
                  book().substr(book().find("\r\n") + 2) +
                  dbs_line({"张伟", "", "北京路1号", "北京", "中国"}));
}

// An editor run without a shell: a script that writes what the test gives it,
// one file per run, and counts its runs.
fs::path scripted_editor(const fs::path& dir, const std::vector<std::string>& edits) {
    // The files are numbered from 1, as the script raises its count before it uses it: run 1
    // copies edit1.
    for (size_t i = 0; i < edits.size(); ++i)
        write_file(dir / ("edit" + std::to_string(i + 1)), edits[i]);
    const fs::path script = dir / "my editor.sh";
    // Run 1 keeps the file it was given as shown1, then writes edit1 over it. A second argument
    // ends the script with status 3 before that last copy, which is how a test makes the editor
    // fail. The count lies in `runs` beside the script; before the first run there is no such file
    // and the count begins at 0.
    write_file(script,
               "#!/bin/sh\n"
               "n=$(cat \"$(dirname \"$0\")/runs\" 2>/dev/null || echo 0); n=$((n+1)); echo $n > "
               "\"$(dirname \"$0\")/runs\"\n"
               "cp \"$1\" \"$(dirname \"$0\")/shown$n\"\n"
               "if [ \"$2\" != \"\" ]; then exit 3; fi\n"
               "cp \"$(dirname \"$0\")/edit$n\" \"$1\"\n");
    ::chmod(script.c_str(), 0755);
    return script;
}

// Each case runs `edit` once on a fresh book. `answers` feeds the questions line by line, and
// `edits` holds what the editor writes on each of its runs. Codes are 0 for a stored card, 1 when
// no card was found or chosen, 2 when the edited text was not stored.
TEST(CardChanges, EditStoresTheEditedCardAndOffersTheEditorAgain) {
    const std::string vcard_head = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    struct Case {
        const char* what;
        std::vector<std::string> query;
        std::vector<std::string> edits;
        std::string answers;  // on standard input
        int code;
        std::string after;  // HXCARD.DBS
        int runs;
        // Empty by default; an empty text is found in any output, so such a case checks nothing on
        // standard error.
        std::string said = "";  // on standard error
    };
    const std::string lisi_renamed =
        dbs_line({"Li Si", "", "", "", "", "lisi@example.com", "", "021-5555"});
    const Case cases[] = {
        {"a new name moves the card to its place",
         {"lisi"},
         {vcard_head + "FN:Li Si\r\nEMAIL:lisi@example.com\r\nTEL:021-5555\r\nEND:VCARD\r\n"},
         "",
         0,
         lisi_renamed + book().substr(book().find("\r\n") + 2),
         1},
        {"a broken file, the editor again, then a card",
         {"lisi"},
         {"no card here\n",
          vcard_head + "FN:Li Si\r\nEMAIL:lisi@example.com\r\nTEL:021-5555\r\nEND:VCARD\r\n"},
         "y\n",
         0,
         lisi_renamed + book().substr(book().find("\r\n") + 2),
         2},
        {"a broken file and no second try",
         {"lisi"},
         {"BEGIN:VCARD\r\nEND:VCARD\r\n"},
         "n\n",
         2,
         book(),
         1},
        {"two cards found: the second chosen",
         {"zhang", "san"},
         {vcard_head + "FN:" + u8s(u8"张三") + "\r\nEMAIL:new@example.com\r\nEND:VCARD\r\n"},
         "2\n",
         0,
         book().substr(0, book().rfind(dbs_line({"张三", "", "", "", "", "other@example.com"}))) +
             dbs_line({"张三", "", "", "", "", "new@example.com"}),
         1},
        {"nothing chosen", {"zhang"}, {}, "\n", 1, book(), 0},
        {"a card that loses a character: stored when told so",
         {"lisi"},
         {vcard_head + "FN:" + u8s(u8"李四☕") + "\r\nEND:VCARD\r\n"},
         "y\n",
         0,
         dbs_line({"李四"}) + book().substr(book().find("\r\n") + 2),
         1,
         u8s(u8"line 3: 李四: name: left out, GBK has no such character: ☕")},
        {"nobody found", {"nobody"}, {}, "", 1, book(), 0},
        // No one to answer (standard input at its end, as from mutt or a
        // script): nothing is taken as a yes, and the editor is not run again.
        {"a broken file and no answer", {"lisi"}, {"junk\n", "junk\n"}, "", 2, book(), 1},
        {"a card that loses a character and no answer",
         {"lisi"},
         {vcard_head + "FN:" + u8s(u8"李四☕") + "\r\nEND:VCARD\r\n"},
         "",
         2,
         book(),
         1},
    };
    for (const Case& c : cases) {
        const fs::path dir = fresh_dir();
        write_file(dir / "HXCARD.DBS", book());
        // The run below empties VISUAL so that the EDITOR setting decides, whatever the
        // environment of the tests holds.
        const fs::path editor = scripted_editor(dir, c.edits);
        std::vector<std::string> args = {"edit"};
        args.insert(args.end(), c.query.begin(), c.query.end());
        // The setting quoted, its path holding a blank.
        const Outcome r = run(dir, args, c.answers, std::string(HX_PROGRAM_DIR) + "/hxcardctl",
                              {{"VISUAL", ""}, {"EDITOR", "'" + editor.string() + "'"}});
        EXPECT_EQ(r.code, c.code) << c.what << r.err;
        EXPECT_EQ(read_file(dir / "HXCARD.DBS"), c.after) << c.what << r.out << r.err;
        EXPECT_EQ(read_file(dir / "runs"), c.runs > 0 ? std::to_string(c.runs) + "\n" : "")
            << c.what;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.what << r.err;
    }
    // The editor is shown the card as a vCard.
    const fs::path dir = fresh_dir("_shown");
    write_file(dir / "HXCARD.DBS", book());
    const fs::path editor = scripted_editor(dir, {"x"});
    // The edit x is no card, so the program asks about another try; n declines, and the book stays
    // as it was for the last run below.
    run(dir, {"edit", "lisi"}, "n\n", std::string(HX_PROGRAM_DIR) + "/hxcardctl",
        {{"VISUAL", "'" + editor.string() + "'"}});
    // shown1 was copied before the script overwrote the file, so it is the vCard as the program
    // wrote it.
    const std::string shown = read_file(dir / "shown1");
    EXPECT_TRUE(shown.starts_with("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + u8s(u8"李四") + "\r\n"))
        << shown;
    for (const char* line :
         {"\r\nEMAIL;TYPE=INTERNET:lisi@example.com\r\n", "021-5555\r\n", "END:VCARD\r\n"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << shown;
    EXPECT_EQ(shown.find("UID"), std::string::npos) << shown;
    // An editor that fails changes nothing.
    const Outcome failed =
        run(dir, {"edit", "lisi"}, "", std::string(HX_PROGRAM_DIR) + "/hxcardctl",
            {{"VISUAL", "'" + editor.string() + "' fail"}});
    // The word fail in the setting gives the script its second argument. The program reports the
    // script's status 3 and itself ends with 2.
    EXPECT_EQ(failed.code, 2);
    EXPECT_NE(failed.err.find("ended with status 3"), std::string::npos) << failed.err;
    EXPECT_EQ(read_file(dir / "HXCARD.DBS"), book());
}

TEST(CardChanges, DeleteAsksUnlessToldYes) {
    struct Case {
        std::vector<std::string> args;
        std::string answers;
        int code;
        std::string after;
    };
    const std::string lisi = book().substr(0, book().find("\r\n") + 2);
    // One y deletes every card the query found, here both 张三. An empty line and the end of input
    // count as no, with code 1. --yes skips the question but not the need for a text: blanks alone
    // end with 2, as no text does.
    const Case cases[] = {
        {{"delete", "zhang", "san"}, "y\n", 0, lisi},
        {{"delete", "zhang", "san"}, "\n", 1, book()},
        {{"delete", "zhang", "san"}, "", 1, book()},
        {{"delete", "--yes", "lisi"}, "", 0, book().substr(lisi.size())},
        {{"delete", "-y", "nobody"}, "", 1, book()},
        {{"delete"}, "", 2, book()},
        // A text of blanks alone (an empty shell variable, quoted) finds nothing to delete.
        {{"delete", "--yes", " "}, "", 2, book()},
        {{"delete", "--yes", "", ""}, "", 2, book()},
    };
    for (const Case& c : cases) {
        const fs::path dir = fresh_dir();
        write_file(dir / "HXCARD.DBS", book());
        const Outcome r = run(dir, c.args, c.answers);
        EXPECT_EQ(r.code, c.code) << c.args.back() << r.err;
        EXPECT_EQ(read_file(dir / "HXCARD.DBS"), c.after) << c.args.back() << r.err;
    }
    // The last card deleted leaves a book without cards.
    const fs::path dir = fresh_dir("_last");
    write_file(dir / "HXCARD.DBS", dbs_line({"李四"}));
    EXPECT_EQ(run(dir, {"delete", "--yes", "lisi"}).code, 0);
    // Code 1 is the answer for no card found, so the emptied book is not taken for an error, which
    // would give 2.
    EXPECT_EQ(run(dir, {"list"}).code, 1);
}

TEST(CardChanges, NothingChangesWhileAnotherProgramHoldsTheCards) {
    const fs::path dir = fresh_dir();
    write_file(dir / "HXCARD.DBS", book());
    // The test process holds the lock itself, and each command runs as a child that finds it
    // taken. `hxcard` must live until the last command has run, as it holds the lock for its
    // lifetime.
    const LockHolder hxcard(dir);
    ASSERT_TRUE(hxcard.held());
    const fs::path editor = scripted_editor(dir, {"x"});
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"add", "--name", "x"}, {"edit", "lisi"}, {"delete", "--yes", "lisi"}}) {
        const Outcome r =
            run(dir, args, "From: a@example.com\n\n", std::string(HX_PROGRAM_DIR) + "/hxcardctl",
                {{"VISUAL", "'" + editor.string() + "'"}});
        EXPECT_EQ(r.code, 2) << args[0];
        EXPECT_NE(r.err.find("holds the cards of this directory"), std::string::npos)
            << args[0] << r.err;
    }
    EXPECT_EQ(run(dir, {"add-email"}, "From: a@example.com\n\n").code, 2);
    EXPECT_EQ(read_file(dir / "HXCARD.DBS"), book());
    // The editor never started: `edit` has to notice the lock before it opens the card, or the
    // user would type a change that cannot be stored.
    EXPECT_FALSE(fs::exists(dir / "runs"));
}

}  // namespace
}  // namespace cardctl
