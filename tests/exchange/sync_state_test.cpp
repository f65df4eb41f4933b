// HXCARD.UID written and read back, hostile and damaged; the vdir's file
// names, cards and rewrites.
#include <gtest/gtest.h>

#include <algorithm>

#include "exchange/card_text.h"
#include "exchange/sync_state.h"
#include "exchange/vdir.h"

namespace exchange {
namespace {

// In C++20 a u8 literal is made of char8_t, and its bytes are UTF-8 whatever encoding the source
// is in; the cast only makes them usable as chars.
std::string u8s(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(SyncState, EveryUidAndFileNameComesBackAsItWas) {
    SyncState state;
    state.vdir = "/home/me/My Cards/联系人";
    // Each of these could upset lines made of words with blanks between: an empty word, the -
    // written for an empty one, a blank, a line end, the % that begins an escape. The length 8 is
    // given because a string made from the plain literal would end at the NUL.
    const std::string hostile[] = {"",
                                   "-",
                                   "a b",
                                   "line\nend",
                                   "100%",
                                   "tab\there",
                                   "urn:uuid:1234",
                                   "../../etc/x",
                                   std::string("nul\0byte", 8),
                                   u8s(u8"张三")};
    uint32_t n = 1;
    for (const std::string& uid : hostile) {
        SyncEntry e{uid,
                    uid.empty() ? "x.vcf" : uid + ".vcf",
                    {},
                    0x0123456789ABCDEFull * n,
                    Pending::none};
        // n keeps counting across entries, so no two field hashes are equal and a mix-up of fields
        // or cards would show.
        for (uint32_t& h : e.fields) h = 0xDEADBEEFu ^ n++;
        state.entries.push_back(e);
    }
    state.entries[1].pending = Pending::local;
    state.entries[2].pending = Pending::vdir;
    state.entries[3].pending = Pending::sent;
    state.entries[4].pending = Pending::wait;
    for (const std::string& name : hostile)
        if (!name.empty()) state.left_alone.emplace_back(name + ".vcf", 0xFEDCBA9876543210ull);
    // Twenty-one lines are expected: 10 entries, 9 files left alone, since the empty name is
    // passed over, and two more for the format and the vdir.
    const std::string text = format_sync_state(state);
    // One line a card and a file left alone, and only printable ASCII,
    // whatever the UIDs hold.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              2 + static_cast<long>(std::size(hostile) + state.left_alone.size()));
    for (const char c : text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);

    const ParsedState back = parse_sync_state(text);
    EXPECT_TRUE(back.known_format);
    EXPECT_TRUE(back.problems.empty());
    EXPECT_EQ(back.state.vdir, state.vdir);
    ASSERT_EQ(back.state.entries.size(), state.entries.size());
    for (size_t i = 0; i < state.entries.size(); ++i) {
        const SyncEntry& a = state.entries[i];
        const SyncEntry& b = back.state.entries[i];
        EXPECT_EQ(b.uid, a.uid);
        EXPECT_EQ(b.file, a.file);
        EXPECT_EQ(b.fields, a.fields);
        EXPECT_EQ(b.vcf, a.vcf);
        EXPECT_EQ(b.pending, a.pending);
    }
    EXPECT_EQ(back.state.left_alone, state.left_alone);
}

// HXCARD.VCF: every .vcf comes back byte for byte, whatever it holds; a
// damaged or cut record keeps the ones before it and names its line.
TEST(SyncState, KeptVcfsComeBackAsTheyWereAndADamagedOneEndsTheRead) {
    // The second text looks like record and header lines, so it comes back only if the reader goes
    // by the byte count and does not look for a line end. The third has no bytes at all.
    const std::vector<KeptVcf> vcfs = {
        {"a.vcf", "a", "BEGIN:VCARD\r\nUID:a\r\nEND:VCARD\r\n"},
        {"b b.vcf", "", std::string("\n\n9 9 9\nhxcard-vcf 1\n\0", 21)},
        {u8s(u8"张三.vcf"), "urn:uuid:x", ""},
    };
    const std::string text = format_kept_vcfs(vcfs);
    const ParsedVcfs back = parse_kept_vcfs(text);
    EXPECT_TRUE(back.problem.empty()) << back.problem;
    ASSERT_EQ(back.vcfs.size(), vcfs.size());
    for (size_t i = 0; i < vcfs.size(); ++i) {
        EXPECT_EQ(back.vcfs[i].file, vcfs[i].file);
        EXPECT_EQ(back.vcfs[i].uid, vcfs[i].uid);
        EXPECT_EQ(back.vcfs[i].bytes, vcfs[i].bytes);
    }
    // A record is the file name, the UID and the byte count on one line, then the bytes and a line
    // end. The blank in the name is written %20, which is what the search goes by; everything
    // before first_end is the header and the first record.
    const std::string second = text.substr(text.find("b%20b.vcf"));
    const size_t first_end = text.size() - second.size();
    struct Case {
        std::string text;
        size_t kept;
    };
    // Dropping the last byte removes the line end that closes the third record, so two are kept.
    // The others put a bad record after the first, and the sound ones behind it in the second case
    // are not reached.
    const Case cases[] = {
        {text.substr(0, text.size() - 1), 2},                         // cut in the last record
        {text.substr(0, first_end) + "b.vcf - 99999\n" + second, 1},  // a length past the end
        {text.substr(0, first_end) + "b.vcf - 1x\nab\n", 1},          // no number
        {text.substr(0, first_end) + "b.vcf -\n", 1},                 // a word short
        {text.substr(0, first_end) + "b.vcf - 1\nab\n", 1},           // no line end after the bytes
    };
    for (const Case& c : cases) {
        const ParsedVcfs parsed = parse_kept_vcfs(c.text);
        EXPECT_FALSE(parsed.problem.empty());
        EXPECT_EQ(parsed.vcfs.size(), c.kept) << parsed.problem;
    }
    // An empty text counts as nothing kept yet; the first line of another format is a problem.
    EXPECT_FALSE(parse_kept_vcfs("hxcard-sync 1\n").problem.empty());
    EXPECT_TRUE(parse_kept_vcfs("").problem.empty());
}

TEST(SyncState, DamagedLinesAreLeftOutAndNamed) {
    // Eight hex digits for each of the eleven field hashes.
    const std::string hashes(88, 'a');
    const std::string good = "card u u.vcf " + hashes + " 0123456789abcdef =";
    // An empty UID is written -, so two blanks in a row are damage and not an empty UID, while a
    // file name may not be - at all. The UID of 20000 letters shows that length alone can make a
    // line damaged.
    const std::string damaged[] = {
        "card u u.vcf " + hashes + " 0123456789abcdef",         // a word short
        "card u u.vcf " + hashes + " 0123456789abcdef = more",  // a word over
        "card u u.vcf " + hashes.substr(1) + " 0123456789abcdef =",
        "card u u.vcf " + hashes + " 0123456789abcdeg =",
        "card u u.vcf " + hashes + " 0123456789abcdef ?",
        "card u%4 u.vcf " + hashes + " 0123456789abcdef =",  // an escape cut short
        "card u%zz u.vcf " + hashes + " 0123456789abcdef =",
        "card u - " + hashes + " 0123456789abcdef =",  // no file name
        "card  u.vcf " + hashes + " 0123456789abcdef =",
        "cart u u.vcf " + hashes + " 0123456789abcdef =",
        "card " + std::string(20000, 'u') + " u.vcf " + hashes + " 0123456789abcdef =",
    };
    // The damaged line is the fourth, between two good ones, and both of those must still be read.
    // Line ends of both kinds are mixed, and the last line has none.
    for (const std::string& line : damaged) {
        const ParsedState parsed =
            parse_sync_state("hxcard-sync 1\r\nvdir /v\r\n" + good + "\r\n" + line + "\n" + good);
        EXPECT_TRUE(parsed.known_format);
        EXPECT_EQ(parsed.state.entries.size(), 2u) << line;
        ASSERT_EQ(parsed.problems.size(), 1u) << line;
        EXPECT_EQ(parsed.problems[0], "line 4 is damaged and left out");
    }
    // Another version number is refused just like a foreign file, while an empty text is taken as
    // a known format.
    EXPECT_FALSE(parse_sync_state("\"张三\",\"\"\n").known_format);
    EXPECT_FALSE(parse_sync_state("hxcard-sync 2\n").known_format);
    EXPECT_TRUE(parse_sync_state("").known_format);
}

TEST(Vdir, FileNamesFromUidsAreAlwaysPlainNamesInTheVdir) {
    struct Case {
        std::string uid;
        bool as_is;
    };
    const Case cases[] = {
        {"4fd2c3a0-1111-4a2b-8c3d-0123456789ab", true},
        {"abc_DEF.ghi+jkl-1", true},
        {"", false},
        {"../../etc/passwd", false},
        {"a/b", false},
        {".hidden", false},
        {"..", false},
        {"urn:uuid:4fd2c3a0", false},
        {"with blank", false},
        {u8s(u8"张三"), false},
        {std::string(200, 'a'), false},
    };
    for (const Case& c : cases) {
        const std::string name = vcf_file_name(c.uid);
        if (c.as_is) {
            EXPECT_EQ(name, c.uid + ".vcf");
        } else {
            EXPECT_TRUE(name.starts_with("hxcard-")) << name;
            EXPECT_EQ(name.size(), 7u + 16u + 4u) << name;
        }
        EXPECT_TRUE(name.ends_with(".vcf")) << name;
        EXPECT_NE(name.front(), '.');
        EXPECT_EQ(name.find_first_not_of(
                      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.+-"),
                  std::string::npos)
            << name;
    }
    // A replacement name has to differ with the UID, or two cards would share a file. The 40
    // characters of the last check show that a new UID is used as it is, since a replacement name
    // has 27.
    EXPECT_NE(vcf_file_name("a/b"), vcf_file_name("a/c"));
    EXPECT_NE(new_card_uid(), new_card_uid());
    EXPECT_EQ(vcf_file_name(new_card_uid()).size(), 36u + 4u);
}

TEST(Vdir, ACardFileIsTakenOnlyWhenItHoldsOneWholeVcard) {
    const auto utf16le = [](const std::string& ascii) {
        std::string out = "\xFF\xFE";
        // The braces make a string of the two bytes c and zero; with parentheses c would be taken
        // as a count.
        for (const char c : ascii) out += std::string{c, '\0'};
        return out;
    };
    struct Case {
        std::string bytes;
        bool readable;
        std::string uid;
    };
    const std::string one = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID: u-1 \r\nFN:Amy\r\nEND:VCARD\r\n";
    // The UID is given even when the file is not readable, as with two vCards in one or a missing
    // END line, and blanks around it are dropped.
    const Case cases[] = {
        {one, true, "u-1"},
        {"\xEF\xBB\xBF" + one, true, "u-1"},
        {one + one, false, "u-1"},
        {"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:cut\r\nFN:Amy\r\n", false, "cut"},
        {"FN:Amy\r\n", false, ""},
        {"", false, ""},
        {utf16le("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Amy\r\nEND:VCARD\r\n"), true, ""},
    };
    for (const Case& c : cases) {
        const VdirCard read = read_vdir_card(c.bytes);
        EXPECT_EQ(read.readable, c.readable) << c.bytes << read.problem;
        EXPECT_EQ(read.uid, c.uid) << c.bytes;
        EXPECT_EQ(read.readable, read.problem.empty()) << read.problem;
    }
}

// What the sync writes for a card reads back as that card, so that a sync
// that lost its state finds each card again in the vdir.
TEST(Vdir, ANewCardsVcardReadsBackAsTheSameCard) {
    // The values follow the order of book::Field. They hold characters vCard escapes (comma,
    // semicolon, backslash), blanks at both ends, and a card with a telephone number and no name,
    // which must still be readable.
    const char* const cards[][book::card_field_count] = {
        {"Alice Wong", "Wong & Sons; Ltd.", "1 Main St, Apt 2", "Springfield IL 62701", "USA",
         "alice@example.com", "+1 555 0100", "+1 555 0199", "a=b \\ c", " padded ", "line: 3"},
        {"欧阳修 Ouyang", "天鹤公司，研发部", "中关村大街1号", "北京市 海淀区 100080", "中国", "",
         "010-62759999", "", "", "第二行", ""},
        {"", "", "", "", "", "", "555", "", "", "", ""},
    };
    CardTextConverter converter;
    for (const auto& texts : cards) {
        book::CardFields card = book::blank_card();
        for (int f = 0; f < book::card_field_count; ++f)
            book::set_field(card, static_cast<book::Field>(f), texts[f]);
        const VdirCard read = read_vdir_card(new_vcf(card_values(card), "u"));
        ASSERT_TRUE(read.readable) << read.problem;
        EXPECT_EQ(read.uid, "u");
        std::vector<FieldNote> notes;
        // The result is compared with the text set_field stored, not with texts, and to_card must
        // find nothing to note.
        const book::CardFields back = converter.to_card(read.read.values, notes);
        EXPECT_TRUE(notes.empty());
        for (int f = 0; f < book::card_field_count; ++f)
            EXPECT_STREQ(back.text[f], card.text[f]) << f;
    }
}

// A rewrite replaces only the properties of the fields that changed.
TEST(Vdir, ARewriteChangesOnlyThePropertiesOfTheChangedFields) {
    const std::string original =
        u8s(u8"BEGIN:VCARD\r\nVERSION:4.0\r\nUID:u\r\nFN:張三𠀋\r\nN:張;三𠀋;;;\r\n"
            u8"TEL;TYPE=cell:1\r\nTEL;TYPE=home:2\r\nADR:;;Street;City;Region;123;China\r\n"
            u8"NOTE:a\r\nEND:VCARD\r\n");
    const VdirCard read = read_vdir_card(original);
    ASSERT_TRUE(read.readable);
    // Starts as what the file holds, so that the new number 9 is the only difference.
    CardValues values = read.read.values;
    values[static_cast<size_t>(book::Field::telephone)] = "9";
    FieldMask telephone{};
    telephone[static_cast<size_t>(book::Field::telephone)] = true;
    // Outside the test macros, whose texts are GB2312.
    const std::string telephone_changed = u8s(
        u8"BEGIN:VCARD\r\nVERSION:4.0\r\nUID:u\r\nFN:張三𠀋\r\nN:張;三𠀋;;;\r\nTEL;TYPE=cell:9\r\n"
        u8"TEL;TYPE=home:2\r\nADR:;;Street;City;Region;123;China\r\nNOTE:a\r\nEND:VCARD\r\n");
    // The new number goes into the cell line, whose TYPE stays, and the home number is untouched.
    EXPECT_EQ(update_vcard(read.card, read.read, values, version_of(read.card), telephone),
              telephone_changed);
    // A new UID takes the old one's place; nothing changed otherwise.
    const std::string new_uid =
        u8s(u8"BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:new\r\nFN:張三𠀋\r\n"
            u8"N:張;三𠀋;;;\r\nTEL;TYPE=cell:1\r\nTEL;TYPE=home:2\r\n"
            u8"ADR:;;Street;City;Region;123;China\r\nNOTE:a\r\nEND:VCARD\r\n");
    // The telephone in values is still 9, but the mask is all false, so the line keeps 1: the mask
    // decides what is written, not a comparison of values.
    EXPECT_EQ(
        update_vcard(read.card, read.read, values, VcardVersion::v40, FieldMask{}, "urn:uuid:new"),
        new_uid);
}

}  // namespace
}  // namespace exchange
