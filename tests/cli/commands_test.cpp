// hxcardctl list, export QUERY, --csv-safe, import --update, and the import's
// reading in pieces, as a user and a script see them.
#include <sys/stat.h>

#include <thread>

#include "cli/input_cards.h"
#include "tests/cli/cardctl_run.h"

namespace cardctl {
namespace {

// A small book in file order (fax before telephone), as a save writes it.
std::string small_book() {
    // Both cards named 张三 are there on purpose: they differ in e-mail, so the tests below can tell
    // whether a command picked the right one of two people with the same name. The empty value
    // before each telephone is the fax; leaving it out would move the number into the wrong field.
    return dbs_line({"Alice Wong", "Wong & Sons", "1 Main St", "Springfield", "USA",
                     "alice@example.com", "", "+1 555 0100", "=SUM(A1)", "", ""}) +
           dbs_line({"李四", "", "", "上海", "", "", "", "021-5555"}) +
           dbs_line({"张三", "天鹤公司", "", "", "", "zs@example.com", "", "139 0000 1111",
                     "-5 degrees"}) +
           dbs_line({"张三", "", "", "", "", "other@example.com", "", "", "@home"});
}

// The words are only a label for a failed check. Each one is followed by a space, so the stderr
// text streamed right after it does not run into the last argument.
std::string joined(const std::vector<std::string>& args) {
    std::string what;
    for (const std::string& a : args) what += a + " ";
    return what;
}

// All the cases read one book written once, so they rely on list leaving HXCARD.DBS alone. The
// exit codes expected are 0 when cards are found, 1 when none match and 2 for a bad option or
// format.
TEST(Commands, ListPrintsOneCardALineForPeopleAndForScripts) {
    const fs::path dir = fresh_dir();
    write_file(dir / "HXCARD.DBS", small_book());
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out;  // exactly; for errors, a text stderr holds
    };
    // In the first case the name column is 10 wide (Alice Wong) plus a gap of 2. 李四 takes 4
    // columns, so 8 spaces follow it. The telephone column is 13 wide plus 2, so a card without a
    // telephone has 12 + 15 - 4 = 23 spaces between its name and its e-mail. A row whose last
    // value is empty ends without padding.
    const Case cases[] = {
        // Columns as wide as their widest value, Chinese characters two columns each.
        {{"list"},
         0,
         u8s(u8"Alice Wong  +1 555 0100    alice@example.com\n"
             u8"李四        021-5555\n"
             u8"张三        139 0000 1111  zs@example.com\n"
             u8"张三                       other@example.com\n")},
        {{"list", "--parsable", "--fields", "name,email"},
         0,
         u8s(u8"Alice "
             u8"Wong\talice@example.com\n李四\t\n张三\tzs@example.com\n张三\tother@example.com\n")},
        {{"list", "--format", "{name} <{email}>{{x}}\\t{address}"},
         0,
         u8s(u8"Alice Wong <alice@example.com>{x}\t1 Main St, Springfield, USA\n李四 <>{x}\t上海\n"
             u8"张三 <zs@example.com>{x}\t\n张三 <other@example.com>{x}\t\n")},
        // Another order: empty values last, equal ones in name order.
        {{"list", "--sort", "telephone", "-p", "-F", "name,tel"},
         0,
         u8s(u8"Alice Wong\t+1 555 0100\n李四\t021-5555\n张三\t139 0000 1111\n张三\t\n")},
        {{"list", "--sort", "Email", "--format", "{email}"},
         0,
         "alice@example.com\nother@example.com\nzs@example.com\n\n"},
        // A query as query takes it: PinYin initials, any text.
        {{"list", "zs", "--format", "{note}"}, 0, "-5 degrees\n@home\n"},
        {{"list", "--", "-5", "degrees"}, 0, u8s(u8"张三  139 0000 1111  zs@example.com\n")},
        {{"list", "nobody"}, 1, ""},
        {{"list", "--sort", "age"}, 2, "--sort: unknown field \"age\""},
        {{"list", "--fields", "name,,email"}, 2, "--fields: unknown field \"\""},
        {{"list", "--format", "{nick}"}, 2, "unknown field {nick}"},
        {{"list", "--format", "{name"}, 2, "a { without its }"},
        {{"list", "--format", "{name}", "-p"}, 2, "not with --fields or --parsable"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(dir, c.args);
        EXPECT_EQ(r.code, c.code) << joined(c.args) << r.err;
        // An error text is looked for as a part of stderr, so the wording around it may change.
        // The other cases compare stdout to the byte, which for exit code 1 means that nothing at
        // all may be printed there.
        if (c.code == 2) EXPECT_NE(r.err.find(c.out), std::string::npos) << joined(c.args) << r.err;
        else EXPECT_EQ(r.out, c.out) << joined(c.args);
    }
}

TEST(Commands, ExportOfAQueryWritesOnlyItsCardsWithTheUidsOfTheWholeExport) {
    const fs::path dir = fresh_dir();
    // Two equal cards: told apart by their UIDs in either export.
    write_file(dir / "HXCARD.DBS", small_book() + dbs_line({"张三", "", "", "", "",
                                                            "other@example.com", "", "", "@home"}));
    // The whole export sets the UIDs that the query's export is measured against, so both must run
    // on the same unchanged book.
    const Outcome whole = run(dir, {"export", "-f", "vcard3"});
    // The two words make up one query, which finds 张三 by its PinYin.
    const Outcome some = run(dir, {"export", "-f", "vcard3", "zhang", "san"});
    ASSERT_EQ(some.code, 0) << some.err;
    const auto uids = [](const std::string& text) {
        std::vector<std::string> found;
        // A match starts at the line feed before UID:, and those five characters are skipped to
        // reach the value, which runs up to the next carriage return. The step of one at the end
        // of each round keeps the search from finding the same line again. A UID on the very first
        // line would not be found, but a vCard starts with BEGIN.
        for (size_t at = 0; (at = text.find("\nUID:", at)) != std::string::npos; ++at)
            found.push_back(text.substr(at + 5, text.find('\r', at) - at - 5));
        return found;
    };
    const std::vector<std::string> all = uids(whole.out), picked = uids(some.out);
    // This has to stop the test when it fails: the range from the third UID on and the indexes
    // into picked are valid only with these sizes.
    ASSERT_EQ(all.size(), 5u);
    ASSERT_EQ(picked.size(), 3u);
    // The first two UIDs belong to Alice Wong and 李四. The remaining three are the 张三 cards in book
    // order, and a UID must not depend on which other cards are exported with it.
    EXPECT_EQ(std::vector<std::string>(all.begin() + 2, all.end()), picked);
    // These two are the equal cards, the second and the added third 张三.
    EXPECT_NE(picked[1], picked[2]);
    EXPECT_EQ(some.out.find("Alice"), std::string::npos);
    EXPECT_EQ(run(dir, {"export", "nobody"}).code, 1);
    // Cards that differ only in bytes that are no text are written alike
    // (U+FFFD): told apart by their UIDs all the same.
    const fs::path bad = fresh_dir("_bad");
    // The first and third cards are equal byte for byte, while the second differs from them only
    // in its invalid byte. All three pairs are compared below because each could clash for a
    // different reason.
    write_file(bad / "HXCARD.DBS",
               dbs_line({"Bad \x80"}) + dbs_line({"Bad \xFF"}) + dbs_line({"Bad \x80"}));
    const std::vector<std::string> written = uids(run(bad, {"export"}).out);
    ASSERT_EQ(written.size(), 3u);
    EXPECT_NE(written[0], written[1]);
    EXPECT_NE(written[1], written[2]);
    EXPECT_NE(written[0], written[2]);
    // The listing of a query holds only its cards.
    const Outcome listing = run(dir, {"export", "-f", "listing", "lisi"});
    EXPECT_NE(listing.out.find(u8s(u8"李四")), std::string::npos);
    EXPECT_EQ(listing.out.find(u8s(u8"张三")), std::string::npos);
}

TEST(Commands, CsvSafeGuardsFormulasAndImportTakesThemBack) {
    const fs::path from = fresh_dir();
    // Every value a spreadsheet would take for a formula, and one already
    // starting with the guard.
    const std::string book =
        dbs_line({"=HYPERLINK(x)", "+86 company", "-minus", "@at", "'=quoted", "'plain", "",
                  "+1 555 0100", "''@twice", "= spaced", "plain"});
    // The book holds a single card, so the order of cards cannot affect the byte comparison after
    // the import.
    write_file(from / "HXCARD.DBS", book);
    for (const char* format : {"thunderbird", "google"}) {
        const Outcome safe = run(from, {"export", "-f", format, "--csv-safe"});
        ASSERT_EQ(safe.code, 0) << safe.err;
        // A value gets one more quote if it starts with a formula character, or with quotes
        // followed by one: '=quoted becomes ''=quoted and ''@twice becomes '''@twice. 'plain stays
        // as it is, since no formula character follows its quote. Were '=quoted written unchanged,
        // taking one guard off on import would turn it into a formula.
        for (const char* cell : {",'=HYPERLINK(x),", ",'+86 company", ",'-minus", "'@at",
                                 "''=quoted", ",'plain,", "'+1 555 0100", "'''@twice", "'= spaced"})
            EXPECT_NE(safe.out.find(cell), std::string::npos) << format << ": " << cell << "\n"
                                                              << safe.out;
        // Without it only a value that starts with the guard gets one more.
        const Outcome plain = run(from, {"export", "-f", format});
        EXPECT_EQ(plain.out.find("'+1 555 0100"), std::string::npos) << format;
        EXPECT_NE(plain.out.find("''=quoted"), std::string::npos) << format;
        // Both come back as they were.
        for (const Outcome* exported : {&safe, &plain}) {
            // Each format and variant gets a directory of its own, so every import starts without
            // a book and the result holds nothing but the imported card.
            const fs::path to =
                fresh_dir(std::string(format) + (exported == &safe ? "_safe" : "_plain"));
            write_file(to / "in.csv", exported->out);
            const Outcome imported = run(to, {"import", "in.csv"});
            ASSERT_EQ(imported.code, 0) << imported.err;
            EXPECT_EQ(read_file(to / "HXCARD.DBS"), book) << format << imported.out;
        }
    }
    // Without -f the export is vCard, where the CSV guard has no meaning, so the option is
    // refused.
    EXPECT_EQ(run(from, {"export", "--csv-safe"}).code, 2);
}

TEST(Commands, ImportUpdateChangesTheCardAnIncomingOneStandsFor) {
    struct Case {
        const char* what;
        std::string incoming;  // a vCard file (UTF-8)
        std::string after;     // HXCARD.DBS afterwards
        std::string report;    // a text the report holds
    };
    // These four cards are joined in this order to form the book before each case. The expected
    // results reuse them, so a card that should stay untouched is compared byte for byte.
    const std::string alice = dbs_line({"Alice Wong", "Wong & Sons", "1 Main St", "Springfield",
                                        "USA", "alice@example.com", "", "+1 555 0100", "=SUM(A1)"});
    const std::string lisi = dbs_line({"李四", "", "", "上海", "", "", "", "021-5555"});
    const std::string zs1 = dbs_line(
        {"张三", "天鹤公司", "", "", "", "zs@example.com", "", "139 0000 1111", "-5 degrees"});
    const std::string zs2 =
        dbs_line({"张三", "", "", "", "", "other@example.com", "", "", "@home"});
    // The property lines passed in must each end in CRLF, the last one too, or END:VCARD would be
    // glued to it.
    const auto card = [](const std::string& lines) {
        return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "END:VCARD\r\n";
    };
    // In the second case 021-5555 and 021 5555 are both the digits 0215555, so the cards match
    // although only the incoming one has an e-mail. The telephone takes the incoming spelling, and
    // 上海 stays because the incoming card has no city. In the first case the note @home is kept for
    // the same reason.
    const Case cases[] = {
        {"the same name and e-mail: a changed telephone and an empty field filled",
         card(u8s(u8"FN:张三\r\nEMAIL:other@example.com\r\nTEL:010-1234\r\nORG:新公司\r\n")),
         alice + lisi + zs1 +
             dbs_line({"张三", "新公司", "", "", "", "other@example.com", "", "010-1234", "@home"}),
         u8s(u8"张三: updated\n    company: \"\" -> \"新公司\"\n    telephone: \"\" -> "
             u8"\"010-1234\"\n")},
        {"the same name and telephone digits: the e-mail changed, nothing emptied",
         card(u8s(u8"FN:李四\r\nTEL:021 5555\r\nEMAIL:lisi@example.com\r\n")),
         alice + dbs_line({"李四", "", "", "上海", "", "lisi@example.com", "", "021 5555"}) + zs1 +
             zs2,
         u8s(u8"    e-mail: \"\" -> \"lisi@example.com\"\n")},
        {"the same name with another e-mail and telephone: a card of its own",
         card(u8s(u8"FN:张三\r\nEMAIL:third@example.com\r\n")),
         alice + lisi + zs1 + zs2 + dbs_line({"张三", "", "", "", "", "third@example.com"}),
         "1 cards added to HXCARD.DBS, 0 updated, 0 skipped"},
        {"nothing new: skipped", card(u8s(u8"FN:张三\r\nEMAIL:zs@example.com\r\n")),
         alice + lisi + zs1 + zs2, u8s(u8"张三: already in HXCARD.DBS, skipped\n")},
        {"an exact copy: skipped",
         card("FN:Alice Wong\r\nORG:Wong & Sons\r\nADR:;;1 Main St;Springfield;;;USA\r\n"
              "EMAIL:alice@example.com\r\nTEL:+1 555 0100\r\nNOTE:=SUM(A1)\r\n"),
         alice + lisi + zs1 + zs2, "0 cards added to HXCARD.DBS, 0 updated, 1 skipped"},
    };
    for (const Case& c : cases) {
        const fs::path dir = fresh_dir();
        write_file(dir / "HXCARD.DBS", alice + lisi + zs1 + zs2);
        write_file(dir / "in.vcf", c.incoming);
        // The dry run comes first, while the book is still in its starting state; after the real
        // import the same file would find its changes already made.
        const Outcome dry = run(dir, {"import", "--update", "--dry-run", "in.vcf"});
        EXPECT_EQ(dry.code, 0) << c.what << dry.err;
        EXPECT_EQ(read_file(dir / "HXCARD.DBS"), alice + lisi + zs1 + zs2) << c.what;
        const Outcome r = run(dir, {"import", "--update", "in.vcf"});
        EXPECT_EQ(r.code, 0) << c.what << r.err;
        EXPECT_EQ(read_file(dir / "HXCARD.DBS"), c.after) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(c.report), std::string::npos) << c.what << "\n" << r.out;
        // A dry run tells the same changes, field by field.
        const auto changes = [](const std::string& report) {
            std::string lines;
            std::istringstream in(report);
            for (std::string line; std::getline(in, line);)
                if (line.starts_with("    ")) lines += line + "\n";
            return lines;
        };
        EXPECT_EQ(changes(dry.out), changes(r.out)) << c.what;
    }

    // A card exported, renamed in another program and imported again is the
    // same card by its UID: it is renamed and takes its place in name order.
    const fs::path dir = fresh_dir("_uid");
    write_file(dir / "HXCARD.DBS", alice + lisi + zs1 + zs2);
    std::string exported = run(dir, {"export", "zs@example"}).out;
    const size_t fn = exported.find(u8s(u8"FN:张三"));
    // Replacing at npos would throw, so the test stops here if the name is not found.
    ASSERT_NE(fn, std::string::npos) << exported;
    exported.replace(fn, std::string(u8s(u8"FN:张三")).size(), "FN:Zhang San");
    write_file(dir / "in.vcf", exported);
    const Outcome renamed = run(dir, {"import", "--update", "in.vcf"});
    EXPECT_NE(renamed.out.find(u8s(u8"张三: updated\n    name: \"张三\" -> \"Zhang San\"\n")),
              std::string::npos)
        << renamed.out;
    // The renamed card moves from behind 李四 to between Alice Wong and 李四, and the other 张三 card is
    // left alone.
    EXPECT_EQ(read_file(dir / "HXCARD.DBS"),
              alice +
                  dbs_line({"Zhang San", "天鹤公司", "", "", "", "zs@example.com", "",
                            "139 0000 1111", "-5 degrees"}) +
                  lisi + zs2);
    // Without --update the same file adds a second card.
    EXPECT_NE(run(dir, {"import", "in.vcf"}).out.find("0 cards added"), std::string::npos);
}

// Pieces of a few hundred bytes give the cards, notes and lines of the whole file.
TEST(Commands, AFileReadInPiecesGivesWhatItGivesWhole) {
    // Each text has places where a cut would do harm: a vCard nested in another (card 7), and
    // quoted CSV values with line breaks, commas or doubled quotes inside.
    std::string vcards, with_header = "Display Name,Notes\r\n", headerless;
    for (int i = 0; i < 60; ++i) {
        const std::string n = std::to_string(i);
        vcards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Card " + n + "\r\nNOTE:line\\nof " + n +
                  "\r\nX-SKIP:" + n + "\r\n" +
                  (i == 7 ? "AGENT:\r\nBEGIN:VCARD\r\nFN:inner\r\nEND:VCARD\r\n" : "") +
                  "END:VCARD\r\n";
        with_header += "Card " + n + ",\"two\nlines, " + n + "\"\r\n";
        headerless += "\"Card " + n + "\",\"\",\"a \"\"quoted\"\"\nstreet\"\n";
    }
    // UTF-16 has line ends of its own: read whole.
    std::string utf16 = "\xFF\xFE";
    // A zero byte after each character gives little-endian UTF-16, matching the byte order mark
    // above. This works only because the vCard text is plain ASCII.
    for (const char c : vcards) utf16 += std::string{c, '\0'};
    const fs::path dir = fresh_dir();
    for (const std::string* text : {&vcards, &with_header, &headerless, &utf16}) {
        write_file(dir / "in", *text);
        const exchange::ReadCards whole = exchange::read_cards(*text);
        ASSERT_TRUE(whole.error.empty()) << whole.error;
        // The inner card of the AGENT property is not counted as a card of its own, otherwise
        // there would be 61.
        ASSERT_EQ(whole.cards.size(), 60u);
        std::vector<exchange::IncomingCard> cards;
        std::vector<exchange::SourceNote> problems;
        size_t pieces = 0;
        ASSERT_TRUE(cli::read_input_cards(
            (dir / "in").string(), exchange::InputFormat::detect, "",
            [](cli::InputPiece& piece) { piece.stored.resize(piece.cards.cards.size()); },
            [&](cli::InputPiece& piece) {
                ++pieces;
                // The first callback sized stored to one entry per card; finding that size here
                // shows that the piece it prepared is the one handed on.
                EXPECT_EQ(piece.stored.size(), piece.cards.cards.size());
                cards.insert(cards.end(), piece.cards.cards.begin(), piece.cards.cards.end());
                problems.insert(problems.end(), piece.cards.problems.begin(),
                                piece.cards.problems.end());
                return true;
            },
            100));
        // One check covers both ways of reading: the three byte-oriented texts must arrive in more
        // than ten pieces, and the UTF-16 text must not.
        EXPECT_EQ(pieces > 10u, text != &utf16) << pieces;
        ASSERT_EQ(cards.size(), whole.cards.size());
        for (size_t i = 0; i < cards.size(); ++i) {
            EXPECT_EQ(cards[i].values, whole.cards[i].values) << i;
            // Line numbers must count from the start of the file, not of the piece, or notes would
            // point the user to the wrong line.
            EXPECT_EQ(cards[i].line, whole.cards[i].line) << i;
            EXPECT_EQ(cards[i].field_lines, whole.cards[i].field_lines) << i;
            ASSERT_EQ(cards[i].notes.size(), whole.cards[i].notes.size()) << i;
            for (size_t k = 0; k < cards[i].notes.size(); ++k) {
                EXPECT_EQ(cards[i].notes[k].line, whole.cards[i].notes[k].line) << i;
                EXPECT_EQ(cards[i].notes[k].text, whole.cards[i].notes[k].text) << i;
            }
        }
        EXPECT_EQ(problems.size(), whole.problems.size());
    }
}

}  // namespace
}  // namespace cardctl

namespace cardctl {
namespace {

// A book of many cards in the order a save writes them: more than a chunk of
// the export's workers and more than a piece of the import's.
std::string many_cards(size_t count) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < count; ++i) {
        // Starting at 100000 keeps every number six digits long for the counts used here, so
        // sorting by name gives the same order as counting.
        const std::string n = std::to_string(100000 + i);
        lines.push_back(dbs_line({"Card " + n, "Company " + n, "Street " + n, "City", "",
                                  "c" + n + "@example.com", "", "+86 " + n, "=note " + n}));
    }
    std::string book;
    for (const std::string& line : lines) book += line;
    return book;
}

TEST(Commands, ALargeBookGoesOutAndComesBackInPiecesAsItWas) {
    const fs::path from = fresh_dir();
    const std::string book = many_cards(12000);
    write_file(from / "HXCARD.DBS", book);
    for (const char* format : {"vcard", "vcard21", "google"}) {
        const fs::path to = fresh_dir(format);
        const Outcome exported =
            run(from, {"export", "-f", format, "-o", (to / "cards.out").string()});
        ASSERT_EQ(exported.code, 0) << format << exported.err;
        // More than 1 MiB of output makes sure the import has a large file to read, not one that
        // fits a small piece.
        EXPECT_GT(fs::file_size(to / "cards.out"), size_t{1} << 20) << format;
        // A query that finds every card writes the same bytes.
        EXPECT_EQ(run(from, {"export", "-f", format, "example"}).out, read_file(to / "cards.out"))
            << format;
        const Outcome imported = run(to, {"import", "cards.out"});
        ASSERT_EQ(imported.code, 0) << format << imported.err;
        EXPECT_EQ(imported.out, "12000 cards added to HXCARD.DBS, 0 skipped as already there\n")
            << format;
        // The byte comparison also covers the order of the cards and the notes that start with =,
        // which must survive the google format without --csv-safe.
        EXPECT_EQ(read_file(to / "HXCARD.DBS"), book) << format;
        // Again: every card is there already, in whichever piece it comes.
        EXPECT_TRUE(
            run(to, {"import", "cards.out"})
                .out.ends_with("0 cards added to HXCARD.DBS, 12000 skipped as already there\n"))
            << format;
    }
}

TEST(Commands, ExportReplacesAFileOnlyWholeAndWritesIntoAPipe) {
    const fs::path dir = fresh_dir();
    write_file(dir / "HXCARD.DBS", many_cards(5000));
    write_file(dir / "out.vcf", "old");
    // A write that fails midway leaves the old file, and no new one beside it.
    const Outcome failed =
        run(dir, {"export", "-o", "out.vcf"}, "", std::string(HX_PROGRAM_DIR) + "/hxcardctl",
            {{"HXPC_FAULT", "hxcardctl-output:write:fail"}});
    EXPECT_EQ(failed.code, 2);
    EXPECT_NE(failed.err.find("cannot write"), std::string::npos) << failed.err;
    EXPECT_EQ(read_file(dir / "out.vcf"), "old");
    // Each entry whose name starts with hxcardctl adds one, so a temporary file left by the failed
    // write would show up here.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        files += entry.path().filename().string().starts_with("hxcardctl");
    EXPECT_EQ(files, 0u);
    // A named pipe stays one: the export goes through it to its reader.
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string through;
    // Opening a FIFO blocks until its other end is opened too, so the reader needs a thread of its
    // own, started before the export. In a single thread neither side would get any further.
    std::thread reader([&] { through = read_file(fifo); });
    const Outcome piped = run(dir, {"export", "-f", "google", "-o", "pipe"});
    // The join must come before through is compared, since the reader thread writes that string
    // until the export closes the pipe.
    reader.join();
    EXPECT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(through, run(dir, {"export", "-f", "google"}).out);
    EXPECT_TRUE(fs::is_fifo(fifo));
}

}  // namespace
}  // namespace cardctl
