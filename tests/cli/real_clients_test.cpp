// What hxcardctl exports, read by the address-book programs Debian ships:
// python3-vobject's parser, khard listing a folder of the cards, and abook
// converting them.
#include "tests/cli/cardctl_run.h"

namespace cardctl {
namespace {

// Every field of each card as vobject reads it, one line a card, the fields
// separated by 1Fh: FN, N family, N given, ORG, ADR street, ADR locality, ADR
// country, EMAIL, TEL voice, TEL fax, NOTE (line ends as "\n"). 2.1 knows no
// escaped comma, so vobject splits a structured part at a comma: the pieces
// are joined with one again.
constexpr const char* read_with_vobject = R"(import sys, vobject
text = open(sys.argv[1], encoding='utf-8').read()
for card in vobject.readComponents(text, allowQP=True):
    def one(name):
        values = card.contents.get(name)
        return values[0].value if values else ''
    def text_of(value):
        return ','.join(value) if isinstance(value, list) else value
    tels = {}
    for t in card.contents.get('tel', []):
        types = [x.lower() for x in t.params.get('TYPE', []) + t.singletonparams]
        tels['fax' if 'fax' in types else 'voice'] = t.value
    n, adr, org = one('n'), one('adr'), one('org')
    fields = [one('fn'), n.family if n else '', n.given if n else '', ';'.join(org) if org else '',
              text_of(adr.street) if adr else '', text_of(adr.city) if adr else '',
              text_of(adr.country) if adr else '', one('email'), tels.get('voice', ''),
              tels.get('fax', ''), one('note').replace('\r\n', '\n')]
    print('\x1f'.join(fields).replace('\n', '\\n'))
)";

// Builds one line in the form read.py prints: the values joined by 1Fh and ended by the line end
// that Python's print adds. An empty value still takes its place, so fields({"", "555", ""}) gives
// 1Fh, 555, 1Fh and the line end.
std::string fields(std::initializer_list<std::string> values) {
    std::string line;
    for (const std::string& v : values) {
        // The first value is told by its address, not its text: several values of a card are equal
        // (empty), and a comparison of texts would drop the separators between them.
        if (&v != values.begin()) line += '\x1f';
        line += v;
    }
    return line + "\n";
}

// The cards of sorted_cards() as the readers must see them.
std::string expected_fields() {
    // Eleven values a card, in the order of the list read.py prints; a change to one needs the
    // same change to the other. The script turns a line end inside a value into a backslash and an
    // n, so that a card stays one line: the note "\\nx" below is an empty first line and then x.
    // The last card has only a telephone and still needs all its ten separators.
    return fields({"Alice Wong", "Wong", "Alice", "Wong & Sons; Ltd.", "1 Main St, Apt 2",
                   "Springfield IL 62701", "USA", "alice@example.com", "+1 555 0100", "+1 555 0199",
                   "a=b \\ c\\n padded \\nline: 3"}) +
           fields({u8s(u8"李四"), u8s(u8"李"), u8s(u8"四"), "", "", u8s(u8"上海"), "", "", "", "",
                   ""}) +
           fields({u8s(u8"欧阳修 Ouyang"), u8s(u8"欧阳"), u8s(u8"修"), u8s(u8"天鹤公司，研发部"),
                   u8s(u8"中关村大街1号"), u8s(u8"北京市 海淀区 100080"), u8s(u8"中国"),
                   "ouyang@example.com", "010-62751234", "010-62759999",
                   u8s(u8"一二三四五六七八九十一二三四五六七八九十一二三四五\\n\\n第三行；全角")}) +
           fields({u8s(u8"张三"), u8s(u8"张"), u8s(u8"三"), "", "", "", "", "zs@example.com", "",
                   "", "\\nx"}) +
           fields({"", "", "", "", "", "", "", "", "555", "", ""});
}

// The same text is expected of all three formats, so a field that one version writes in another
// way must still read the same. The loop keeps one directory, and each export has to replace the
// cards.vcf of the round before.
TEST(RealClients, VobjectReadsEveryFieldOfEveryVersion) {
    const fs::path dir = fresh_dir();
    write_file(dir / "HXCARD.DBS", sorted_cards());
    write_file(dir / "read.py", read_with_vobject);
    for (const char* format : {"vcard", "vcard3", "vcard21"}) {
        const Outcome exported = run(dir, {"export", "-f", format, "-o", "cards.vcf"});
        ASSERT_EQ(exported.code, 0) << exported.err;
        // The line goes through the shell with its paths unquoted, so the directory's name must
        // hold no blanks or shell characters. As 2>&1 comes after the redirection to the file, a
        // Python traceback lands in read.txt too, where the next check can show it.
        const std::string command = std::string(HX_PYTHON) + " " + (dir / "read.py").string() +
                                    " " + (dir / "cards.vcf").string() + " > " +
                                    (dir / "read.txt").string() + " 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << format << "\n" << read_file(dir / "read.txt");
        // The whole output is compared, so a missing, added or reordered card fails here as well
        // as a wrong field, and so does a warning printed on the way.
        EXPECT_EQ(read_file(dir / "read.txt"), expected_fields()) << format;
    }
}

// khard lists a vdir (one card a file), as vdirsyncer keeps one.
TEST(RealClients, KhardListsTheCardsWithTheirNumbersMailAndAddresses) {
    for (const char* format : {"vcard", "vcard3"}) {
        const fs::path dir = fresh_dir(format);
        write_file(dir / "HXCARD.DBS", sorted_cards());
        // Without -o the cards come on the standard output, which is cut into files below.
        const Outcome exported = run(dir, {"export", "-f", format});
        ASSERT_EQ(exported.code, 0) << exported.err;
        const fs::path book = dir / "book";
        fs::create_directories(book);
        size_t count = 0;
        for (size_t at = 0; at < exported.out.size(); ++count) {
            // 11 is the length of END:VCARD with its CR LF. With the first end mark at offset 200,
            // end is 211: the file gets bytes 0 to 210 and the next card starts at 211. The loop
            // stops when at reaches the size of the text, which needs an export that ends with
            // such a mark.
            const size_t end = exported.out.find("END:VCARD\r\n", at) + 11;
            write_file(book / ("card" + std::to_string(count) + ".vcf"),
                       exported.out.substr(at, end - at));
            at = end;
        }
        // All five cards of the book, the one without a name included.
        ASSERT_EQ(count, 5u);
        // display = formatted_name puts FN into the name column the checks below look for. With
        // skip_unparsable = no a card khard cannot parse is not passed over quietly.
        write_file(dir / "khard.conf",
                   "[addressbooks]\n[[book]]\npath = " + book.string() +
                       "\n[general]\neditor = /bin/false\nmerge_editor = /bin/false\n"
                       "[contact table]\ndisplay = formatted_name\nsort = formatted_name\n"
                       "[vcard]\nskip_unparsable = no\n");
        // Runs one khard command and gives back what it printed; each call overwrites khard.txt.
        // The check is an EXPECT because an ASSERT returns without a value and cannot stand in a
        // function that returns one. After a failed run the text is still returned and the checks
        // go on.
        const auto khard = [&](const std::string& args) {
            const std::string command = std::string(HX_KHARD) + " -c " +
                                        (dir / "khard.conf").string() + " " + args + " > " +
                                        (dir / "khard.txt").string() + " 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0) << args << "\n"
                                                       << read_file(dir / "khard.txt");
            return read_file(dir / "khard.txt");
        };
        // The tabs on both sides of the name make it match as a whole column, followed by the
        // address book's name from the configuration. The card without a name is not looked for.
        const std::string names = khard("list --parsable");
        for (const std::string& name :
             {std::string("Alice Wong"), u8s(u8"李四"), u8s(u8"欧阳修 Ouyang"), u8s(u8"张三")})
            EXPECT_NE(names.find("\t" + name + "\tbook"), std::string::npos)
                << format << " " << names;
        const std::string mail = khard("email --parsable");
        EXPECT_NE(mail.find("ouyang@example.com\t" + u8s(u8"欧阳修 Ouyang")), std::string::npos)
            << mail;
        // The third column holds the types of the number: the telephone must come as work and
        // voice together, while the fax's types must begin with fax.
        const std::string phones = khard("phone --parsable");
        for (const std::string& line : {std::string("+1 555 0100\tAlice Wong\twork, voice"),
                                        std::string("+1 555 0199\tAlice Wong\tfax"),
                                        "010-62751234\t" + u8s(u8"欧阳修 Ouyang\twork, voice")})
            EXPECT_NE(phones.find(line), std::string::npos) << format << " " << line << "\n"
                                                            << phones;
        // Only parts of the output are looked for, so the order and layout of khard's yaml may
        // differ. The last part is the third line of the note, which shows that the text after its
        // line ends came through.
        const std::string shown = khard("show --format yaml " + u8s(u8"欧阳修"));
        for (const std::string& part :
             {u8s(u8"Last name: 欧阳"), u8s(u8"First name: 修"), u8s(u8"天鹤公司，研发部"),
              u8s(u8"Street: 中关村大街1号"), u8s(u8"City: 北京市 海淀区 100080"),
              u8s(u8"Country: 中国"), u8s(u8"第三行；全角")})
            EXPECT_NE(shown.find(part), std::string::npos) << format << " " << part << "\n"
                                                           << shown;
    }
}

// abook keeps a telephone only by a kind of place it knows (TYPE=work or
// home, or none): a plain TYPE=voice it drops. Every version's export keeps
// the telephone, the fax and the e-mail; 3.0 every field abook has.
TEST(RealClients, AbookKeepsTheTelephoneOfEveryExport) {
    const fs::path dir = fresh_dir();
    write_file(dir / "HXCARD.DBS", sorted_cards());
    for (const char* format : {"vcard", "vcard3", "vcard21"}) {
        ASSERT_EQ(run(dir, {"export", "-f", format, "-o", "cards.vcf"}).code, 0) << format;
        fs::remove(dir / "abook.txt");  // abook writes no file that is there
        // abook's result goes to abook.txt, so its messages are left to the test's own output.
        const std::string command = std::string(HX_ABOOK) +
                                    " --convert --informat vcard --infile " +
                                    (dir / "cards.vcf").string() + " --outformat abook --outfile " +
                                    (dir / "abook.txt").string() + " 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << format;
        const std::string converted = read_file(dir / "abook.txt");
        // The line end closes each value, so one that is cut or has something added at its end
        // does not match. The search runs over the whole file and does not tie a line to its card.
        std::vector<std::string> lines = {
            "name=Alice Wong\n",         "email=alice@example.com\n", "workphone=+1 555 0100\n",
            "fax=+1 555 0199\n",         "workphone=010-62751234\n",  "fax=010-62759999\n",
            "email=ouyang@example.com\n"};  // a card without a name abook leaves out
        // The format is made a std::string so that == compares the text and not two pointers.
        if (std::string(format) == "vcard3")
            for (const std::string& more :
                 {std::string("city=Springfield IL 62701\n"), std::string("country=USA\n"),
                  u8s(u8"name=欧阳修 Ouyang\n"), u8s(u8"address=中关村大街1号\n"),
                  u8s(u8"city=北京市 海淀区 100080\n"), u8s(u8"country=中国\n")})
                lines.push_back(more);
        for (const std::string& line : lines)
            EXPECT_NE(converted.find(line), std::string::npos) << format << " " << line << "\n"
                                                               << converted;
    }
}

// abook's own csv (no header, five cells) comes in with every field it has.
TEST(RealClients, AbooksCsvComesInWithEveryField) {
    const fs::path dir = fresh_dir();
    // The e-mail field holds two addresses and there is a nickname: neither the second address nor
    // the nickname has a field in the card, which the checks at the end rely on.
    write_file(dir / "book.abook",
               u8s(u8"[format]\nprogram=abook\nversion=0.6.1\n\n"
                   "[0]\nname=王五\nemail=wangwu@example.com,ww@example.org\nphone=139 0000 "
                   "1111\nnick=ww\nnotes=老同学\n"));
    const std::string command = std::string(HX_ABOOK) + " --convert --informat abook --infile " +
                                (dir / "book.abook").string() + " --outformat csv --outfile " +
                                (dir / "book.csv").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Outcome r = run(dir, {"import", "book.csv"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The file must hold this one card and nothing else: the first address as its e-mail, then the
    // telephone and the note.
    EXPECT_EQ(read_file(dir / "HXCARD.DBS"), dbs_line({"王五", "", "", "", "", "wangwu@example.com",
                                                       "", "139 0000 1111", "老同学"}));
    // What found no place is named in the output, while the exit code stays 0: an import that
    // leaves something out this way still counts as done.
    EXPECT_NE(r.out.find("not stored: ww@example.org"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Nickname: ww"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace cardctl
