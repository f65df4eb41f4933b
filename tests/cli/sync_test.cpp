// hxcardctl sync with a vdir, as vdirsyncer leaves one: cards both ways, what a
// .vcf holds beyond the fields, conflicts, hostile files, failed writes and
// refusals. The round with a real CardDAV server is tests/cli/sync_radicale_test.sh.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "tests/cli/cardctl_run.h"

namespace cardctl {
namespace {

struct SyncDirs {
    fs::path cards;
    fs::path vdir;
};

SyncDirs sync_dirs() {
    const fs::path base = fresh_dir();
    SyncDirs d{base / "cards", base / "vdir"};
    fs::create_directories(d.cards);
    fs::create_directories(d.vdir);
    return d;
}

Outcome sync(const SyncDirs& d, std::vector<std::string> options = {},
             const std::map<std::string, std::string>& env = {}) {
    options.insert(options.begin(), "sync");
    options.push_back(d.vdir.string());
    return run(d.cards, options, "", std::string(HX_PROGRAM_DIR) + "/hxcardctl", env);
}

// The lines of HXCARD.DBS (GB2312), in file order.
std::vector<std::string> cards_of(const SyncDirs& d) {
    const std::string text = read_file(d.cards / "HXCARD.DBS");
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::string line(std::vector<std::string> values) {
    std::string l = dbs_line(std::move(values));
    return l.substr(0, l.size() - 2);
}

std::vector<std::string> lines(std::initializer_list<std::vector<std::string>> cards) {
    std::vector<std::string> out;
    for (const auto& c : cards) out.push_back(line(c));
    return out;
}

// The vdir's files: name -> bytes.
std::map<std::string, std::string> files_of(const SyncDirs& d) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(d.vdir))
        files[e.path().filename().string()] =
            fs::is_symlink(e.symlink_status()) ? "->" : read_file(e.path());
    return files;
}

std::string vcard(std::initializer_list<std::string> properties, const char* version = "3.0") {
    std::string text = std::string("BEGIN:VCARD\r\nVERSION:") + version + "\r\n";
    for (const std::string& p : properties) text += p + "\r\n";
    return text + "END:VCARD\r\n";
}

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The one file whose bytes hold `part`, "" when none or more do.
std::string file_with(const SyncDirs& d, const std::string& part) {
    std::string found;
    int count = 0;
    for (const auto& [name, bytes] : files_of(d))
        if (holds(bytes, part)) found = name, ++count;
    return count == 1 ? found : "";
}

TEST(Sync, CardsEditsAndDeletionsGoBothWaysAndKeepWhatTheFieldsCannotHold) {
    const SyncDirs d = sync_dirs();
    write_file(d.cards / "HXCARD.DBS",
               dbs_line({"张三", "天鹤公司", "", "", "", "zs@example.com", "", "010-1234"}) +
                   dbs_line({"李四", "", "", "上海"}));
    // A card from a phone: a second number, a birthday and a photo stay in its .vcf.
    const std::string phone =
        vcard({"UID:phone-1", u8s(u8"FN:王五"), u8s(u8"N:王;五;;;"), "TEL;TYPE=cell:138 0000",
               "TEL;TYPE=home:021 5555", "BDAY:1990-02-03", "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ",
               "X-SOCIAL:@wangwu"});
    write_file(d.vdir / "phone-1.vcf", phone);

    Outcome r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(holds(r.out, "2 changes in the vdir")) << r.out;
    EXPECT_EQ(cards_of(d),
              lines({{"李四", "", "", "上海"},
                     {"王五", "", "", "", "", "", "", "138 0000"},
                     {"张三", "天鹤公司", "", "", "", "zs@example.com", "", "010-1234"}}));
    auto files = files_of(d);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files["phone-1.vcf"], phone);  // taken, not rewritten
    const std::string zhang = file_with(d, "zs@example.com");
    ASSERT_FALSE(zhang.empty());
    EXPECT_TRUE(holds(files[zhang], u8s(u8"FN:张三"))) << files[zhang];
    EXPECT_TRUE(holds(files[zhang], "UID:" + zhang.substr(0, zhang.size() - 4))) << files[zhang];
    EXPECT_TRUE(fs::exists(d.cards / "HXCARD.UID"));

    // Nothing changed: nothing is written.
    const auto dbs_before = fs::last_write_time(d.cards / "HXCARD.DBS");
    r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(holds(r.out, "0 changes here, 0 changes in the vdir, 0 conflicts")) << r.out;
    EXPECT_EQ(files_of(d), files);
    EXPECT_EQ(fs::last_write_time(d.cards / "HXCARD.DBS"), dbs_before);

    // Edited here: the name and the telephone of the phone's card, and 李四
    // deleted. Only the properties of those fields change in the .vcf.
    write_file(d.cards / "HXCARD.DBS",
               dbs_line({"王五一", "", "", "", "", "", "", "139 1111"}) +
                   dbs_line({"张三", "天鹤公司", "", "", "", "zs@example.com", "", "010-1234"}));
    r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    files = files_of(d);
    ASSERT_EQ(files.size(), 2u) << r.out;
    EXPECT_EQ(files["phone-1.vcf"],
              vcard({"UID:phone-1", u8s(u8"FN:王五一"), u8s(u8"N:王;五一;;;"),
                     "TEL;TYPE=cell:139 1111", "TEL;TYPE=home:021 5555", "BDAY:1990-02-03",
                     "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ", "X-SOCIAL:@wangwu"}));

    // Edited and deleted in the vdir.
    write_file(d.vdir / "phone-1.vcf", vcard({"UID:phone-1", u8s(u8"FN:王五一"),
                                              "TEL;TYPE=voice:139 2222", "EMAIL:ww@example.com"}));
    fs::remove(d.vdir / zhang);
    r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(cards_of(d), lines({{"王五一", "", "", "", "", "ww@example.com", "", "139 2222"}}));
    EXPECT_TRUE(holds(r.out, "deleted here")) << r.out;
    EXPECT_EQ(files_of(d).size(), 1u);
}

TEST(Sync, AnEditOnBothSidesKeepsBothVersions) {
    const SyncDirs d = sync_dirs();
    write_file(d.vdir / "c1.vcf",
               vcard({"UID:c1", "FN:Ann Lee", "TEL;TYPE=voice:100", "BDAY:1980-01-01"}));
    ASSERT_EQ(sync(d).code, 0);
    write_file(d.cards / "HXCARD.DBS", dbs_line({"Ann Lee", "", "", "", "", "", "", "200"}));
    write_file(d.vdir / "c1.vcf",
               vcard({"UID:c1", "FN:Ann Lee", "TEL;TYPE=voice:300", "BDAY:1980-01-01"}));

    Outcome r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(holds(r.out, "conflict: Ann Lee was edited here and in the vdir (c1.vcf)"))
        << r.out;
    EXPECT_TRUE(holds(r.out, "1 conflict")) << r.out;
    // Here: the version edited here, and the vdir's as a second card that says so.
    EXPECT_EQ(cards_of(d),
              lines({{"Ann Lee", "", "", "", "", "", "", "200"},
                     {"Ann Lee", "", "", "", "", "", "", "300", "同步冲突：这是服务器上的版本"}}));
    // In the vdir the same two cards, both keeping the birthday.
    auto files = files_of(d);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files["c1.vcf"],
              vcard({"UID:c1", "FN:Ann Lee", "TEL;TYPE=voice:300", "BDAY:1980-01-01",
                     u8s(u8"NOTE:同步冲突：这是服务器上的版本")}));
    const std::string mine = file_with(d, "TEL;TYPE=voice:200");
    ASSERT_FALSE(mine.empty());
    EXPECT_TRUE(holds(files[mine], "BDAY:1980-01-01")) << files[mine];
    EXPECT_FALSE(holds(files[mine], "UID:c1\r\n")) << files[mine];

    r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(holds(r.out, "0 changes here, 0 changes in the vdir, 0 conflicts")) << r.out;
    // Deleting the kept copy here settles it: the vdir's version goes too.
    write_file(d.cards / "HXCARD.DBS", dbs_line({"Ann Lee", "", "", "", "", "", "", "200"}));
    ASSERT_EQ(sync(d).code, 0);
    EXPECT_EQ(files_of(d).size(), 1u);
    EXPECT_TRUE(files_of(d).count(mine));
}

// A field cleared here on a card whose .vcf has a second property of its kind
// (a phone's home number and private mail beside the mobile and work ones):
// the .vcf then gives that second one as the field, and the card here must be
// what its .vcf gives, or this PC and every other one that syncs the file
// hold different cards for good.
TEST(Sync, AFieldClearedHereLeavesTheCardAsItsVcfGivesIt) {
    const SyncDirs d = sync_dirs();
    // 李四's card is edited here; 王五's is deleted on the phone and edited
    // here, so it is sent again from its last .vcf; 赵六's is edited on both
    // sides, a conflict.
    write_file(d.vdir / "p1.vcf",
               vcard({"UID:p1", u8s(u8"FN:李四"), "TEL;TYPE=CELL:111", "TEL;TYPE=HOME:222",
                      "EMAIL;TYPE=WORK:a@x.org", "EMAIL;TYPE=HOME:b@y.org"}));
    write_file(d.vdir / "q1.vcf",
               vcard({"UID:q1", u8s(u8"FN:王五"), "TEL;TYPE=CELL:333", "TEL;TYPE=HOME:444"}));
    write_file(d.vdir / "r1.vcf",
               vcard({"UID:r1", u8s(u8"FN:赵六"), "TEL;TYPE=CELL:555", "TEL;TYPE=HOME:666"}));
    ASSERT_EQ(sync(d).code, 0);
    ASSERT_EQ(cards_of(d), lines({{"李四", "", "", "", "", "a@x.org", "", "111"},
                                  {"王五", "", "", "", "", "", "", "333"},
                                  {"赵六", "", "", "", "", "", "", "555"}}));
    write_file(d.cards / "HXCARD.DBS",
               dbs_line({"李四"}) + dbs_line({"王五"}) + dbs_line({"赵六"}));
    fs::remove(d.vdir / "q1.vcf");
    write_file(d.vdir / "r1.vcf", vcard({"UID:r1", u8s(u8"FN:赵六"), "TEL;TYPE=CELL:555",
                                         "TEL;TYPE=HOME:666", "EMAIL:z@x.org"}));

    Outcome r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string vcf = files_of(d)["p1.vcf"];
    EXPECT_FALSE(holds(vcf, "111")) << vcf;
    EXPECT_TRUE(holds(vcf, "TEL;TYPE=HOME:222")) << vcf;
    // (The two cards of 赵六 in either order.)
    const auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    const std::vector<std::string> expected =
        lines({{"李四", "", "", "", "", "b@y.org", "", "222"},
               {"王五", "", "", "", "", "", "", "444"},
               {"赵六", "", "", "", "", "", "", "666"},
               {"赵六", "", "", "", "", "z@x.org", "", "555", "同步冲突：这是服务器上的版本"}});
    EXPECT_EQ(sorted(cards_of(d)), sorted(expected)) << r.out;
    // Another card directory that syncs the same vdir holds the same cards,
    // and neither moves again.
    const SyncDirs other{fresh_dir("_other"), d.vdir};
    ASSERT_EQ(sync(other).code, 0);
    EXPECT_EQ(sorted(cards_of(other)), sorted(expected));
    r = sync(d);
    EXPECT_TRUE(holds(r.out, "0 changes here, 0 changes in the vdir, 0 conflicts")) << r.out;
    EXPECT_EQ(sorted(cards_of(d)), sorted(expected));
}

// A conflict on a card whose three note lines are full costs none of its
// text: the vdir's version is kept whole, and the report says why it carries
// no conflict note.
TEST(Sync, AConflictOnACardWithFullNotesCutsNoText) {
    const SyncDirs d = sync_dirs();
    const std::string long_line =
        u8s(u8"一二三四五六七八九十一二三四五六七八九十一二三四五");  // 50 bytes here
    const std::string server_line = u8s(u8"五四三二一十九八七六五四三二一十九八七六五四三二一");
    write_file(d.vdir / "c2.vcf", vcard({"UID:c2", "FN:Ann Lee", "TEL:100",
                                         u8s(u8"NOTE:第一行\\n第二行\\n") + long_line}));
    ASSERT_EQ(sync(d).code, 0);
    write_file(d.cards / "HXCARD.DBS",
               dbs_line({"Ann Lee", "", "", "", "", "", "", "200", "第一行", "第二行",
                         "一二三四五六七八九十一二三四五六七八九十一二三四五"}));
    const std::string server =
        vcard({"UID:c2", "FN:Ann Lee", "TEL:100", u8s(u8"NOTE:第一行\\n第二行\\n") + server_line});
    write_file(d.vdir / "c2.vcf", server);

    Outcome r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(holds(r.out, "1 conflict")) << r.out;
    EXPECT_TRUE(holds(r.out, "three note lines are full")) << r.out;
    EXPECT_EQ(cards_of(d), lines({{"Ann Lee", "", "", "", "", "", "", "200", "第一行", "第二行",
                                   "一二三四五六七八九十一二三四五六七八九十一二三四五"},
                                  {"Ann Lee", "", "", "", "", "", "", "100", "第一行", "第二行",
                                   "五四三二一十九八七六五四三二一十九八七六五四三二一"}}));
    EXPECT_EQ(files_of(d)["c2.vcf"], server);  // not written back cut
    r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(holds(r.out, "0 changes here, 0 changes in the vdir, 0 conflicts")) << r.out;
}

TEST(Sync, AnEditWinsOverADeletionOnTheOtherSide) {
    const SyncDirs d = sync_dirs();
    write_file(d.vdir / "a.vcf", vcard({"UID:a", "FN:Amy", "TEL:1"}));
    // Bob's card holds more than the fields: a deletion in the vdir must not cost it.
    write_file(d.vdir / "b.vcf", vcard({"UID:b", "FN:Bob", "TEL;TYPE=CELL:1", "TEL;TYPE=HOME:9",
                                        "BDAY:1990-02-03", "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ"}));
    write_file(d.vdir / "c.vcf", vcard({"UID:c", "FN:Cy", "TEL:1"}));
    ASSERT_EQ(sync(d).code, 0);
    // Amy deleted here but changed in the vdir; Bob edited here but deleted there.
    write_file(d.cards / "HXCARD.DBS", dbs_line({"Bob", "", "", "", "", "", "", "2"}) +
                                           dbs_line({"Cy", "", "", "", "", "", "", "1"}));
    write_file(d.vdir / "a.vcf", vcard({"UID:a", "FN:Amy", "TEL:3"}));
    fs::remove(d.vdir / "b.vcf");

    const Outcome r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(holds(r.out, "restored here")) << r.out;
    EXPECT_TRUE(holds(r.out, "sent again")) << r.out;
    EXPECT_EQ(cards_of(d), lines({{"Amy", "", "", "", "", "", "", "3"},
                                  {"Bob", "", "", "", "", "", "", "2"},
                                  {"Cy", "", "", "", "", "", "", "1"}}));
    const auto files = files_of(d);
    ASSERT_TRUE(files.count("b.vcf"));
    EXPECT_TRUE(holds(files.at("b.vcf"), "UID:b")) << files.at("b.vcf");
    EXPECT_EQ(files.at("b.vcf"), vcard({"UID:b", "FN:Bob", "TEL;TYPE=CELL:2", "TEL;TYPE=HOME:9",
                                        "BDAY:1990-02-03", "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ"}));
}

TEST(Sync, FilesOfTheVdirItCannotTakeAreLeftAloneAndNothingIsWrittenOutsideIt) {
    const SyncDirs d = sync_dirs();
    const fs::path outside = d.vdir.parent_path() / "outside.vcf";
    write_file(outside, vcard({"UID:out", "FN:Outside"}));
    fs::create_symlink(outside, d.vdir / "link.vcf");
    write_file(d.vdir / "garbage.vcf", "\x01\x02 no card here");
    write_file(d.vdir / "two.vcf", vcard({"UID:t1", "FN:One"}) + vcard({"UID:t2", "FN:Two"}));
    write_file(d.vdir / "cut.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:cut\r\nFN:Cut\r\n");
    write_file(d.vdir / "photo.vcf",
               vcard({"UID:photo", "PHOTO;VALUE=uri:https://example.com/p.png"}));
    write_file(d.vdir / "dup1.vcf", vcard({"UID:same", "FN:First"}));
    write_file(d.vdir / "dup2.vcf", vcard({"UID:same", "FN:Second"}));
    // A UID that would climb out of the vdir, were it taken for a file name.
    write_file(d.vdir / "evil.vcf", vcard({"UID:../../evil", "FN:Evil"}));
    const auto before = files_of(d);

    Outcome r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* name :
         {"link.vcf", "garbage.vcf", "two.vcf", "cut.vcf", "photo.vcf", "dup2.vcf"})
        EXPECT_TRUE(holds(r.out, std::string("left alone: ") + name)) << name << "\n" << r.out;
    EXPECT_EQ(cards_of(d), lines({{"Evil"}, {"First"}}));
    EXPECT_EQ(files_of(d), before);

    // Evil deleted in the vdir but edited here: it goes back under a safe name.
    fs::remove(d.vdir / "evil.vcf");
    write_file(d.cards / "HXCARD.DBS",
               dbs_line({"Evil", "", "", "", "", "", "", "666"}) + dbs_line({"First"}));
    r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string evil = file_with(d, "UID:../../evil");
    EXPECT_TRUE(evil.starts_with("hxcard-") && evil.ends_with(".vcf") &&
                evil.find('/') == std::string::npos)
        << evil;
    EXPECT_FALSE(fs::exists(d.vdir.parent_path().parent_path() / "evil.vcf"));
    EXPECT_EQ(read_file(outside), vcard({"UID:out", "FN:Outside"}));

    // A synced .vcf that becomes unreadable keeps its card here.
    write_file(d.vdir / "dup1.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:same\r\n");
    write_file(d.cards / "HXCARD.DBS",
               dbs_line({"Evil", "", "", "", "", "", "", "666"}) + dbs_line({"First", "x"}));
    r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(cards_of(d), lines({{"Evil", "", "", "", "", "", "", "666"}, {"First", "x"}}));
    EXPECT_EQ(read_file(d.vdir / "dup1.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:same\r\n");
}

// Damaged lines of HXCARD.UID cost nothing: a card is tied again to its .vcf
// by the UID of its last .vcf (HXCARD.VCF), else by its fields, before it is
// taken for a new one; and a vdir moved elsewhere keeps its state.
TEST(Sync, ADamagedStateOrAMovedVdirTiesTheCardsAgainByUidAndContent) {
    SyncDirs d = sync_dirs();
    for (const char* who : {"Amy", "Bob", "Cy", "Di"})
        write_file(d.vdir / (std::string(who) + ".vcf"),
                   vcard({std::string("UID:") + who, std::string("FN:") + who, "TEL;TYPE=CELL:1",
                          "BDAY:1990-02-03"}));
    ASSERT_EQ(sync(d).code, 0);
    ASSERT_TRUE(fs::exists(d.cards / "HXCARD.VCF"));
    const auto damage = [&d](std::initializer_list<const char*> uids) {
        std::string state = read_file(d.cards / "HXCARD.UID");
        for (const char* uid : uids) {
            const size_t at = state.find(std::string("card ") + uid + " ");
            ASSERT_NE(at, std::string::npos) << uid;
            state[state.find(' ', at + 5 + std::strlen(uid) + 1) + 3] = 'x';  // in its field hashes
        }
        write_file(d.cards / "HXCARD.UID", state);
    };

    // Amy edited and Bob deleted here, their lines damaged: Amy's .vcf takes the
    // edit, Bob's is deleted; nothing comes twice or comes back.
    damage({"Amy", "Bob"});
    write_file(d.cards / "HXCARD.DBS", dbs_line({"Amy", "", "", "", "", "", "", "2"}) +
                                           dbs_line({"Cy", "", "", "", "", "", "", "1"}) +
                                           dbs_line({"Di", "", "", "", "", "", "", "1"}));
    Outcome r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(
        holds(r.out, "2 cards missing from HXCARD.UID tied again by the UID of their last .vcf"))
        << r.out;
    EXPECT_EQ(cards_of(d), lines({{"Amy", "", "", "", "", "", "", "2"},
                                  {"Cy", "", "", "", "", "", "", "1"},
                                  {"Di", "", "", "", "", "", "", "1"}}));
    auto files = files_of(d);
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(files["Amy.vcf"], vcard({"UID:Amy", "FN:Amy", "TEL;TYPE=CELL:2", "BDAY:1990-02-03"}));

    // Without HXCARD.VCF too: Cy edited here is tied by its fields. An Eve
    // new here and another new in the vdir are two cards: only a file a
    // damaged line names is tied by content.
    damage({"Cy"});
    fs::remove(d.cards / "HXCARD.VCF");
    write_file(d.cards / "HXCARD.DBS", dbs_line({"Amy", "", "", "", "", "", "", "2"}) +
                                           dbs_line({"Cy", "", "", "", "", "", "", "3"}) +
                                           dbs_line({"Di", "", "", "", "", "", "", "1"}) +
                                           dbs_line({"Eve", "", "", "", "", "", "", "7"}));
    const std::string eve = vcard({"UID:Eve", "FN:Eve", "TEL:8"});
    write_file(d.vdir / "Eve.vcf", eve);
    r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(holds(r.out, "1 card was tied again to its .vcf by content")) << r.out;
    files = files_of(d);
    EXPECT_EQ(files.size(), 5u);
    EXPECT_EQ(files["Cy.vcf"], vcard({"UID:Cy", "FN:Cy", "TEL;TYPE=CELL:3", "BDAY:1990-02-03"}));
    EXPECT_EQ(files["Eve.vcf"], eve);
    EXPECT_EQ(cards_of(d).size(), 5u);
    r = sync(d);
    EXPECT_TRUE(holds(r.out, "0 changes here, 0 changes in the vdir, 0 conflicts")) << r.out;

    // The vdir moved: Di deleted here goes from the vdir, Amy's edit in the
    // vdir comes here; no card is taken for new.
    const fs::path moved = d.vdir.parent_path() / "moved-vdir";
    fs::rename(d.vdir, moved);
    d.vdir = moved;
    write_file(d.cards / "HXCARD.DBS", dbs_line({"Amy", "", "", "", "", "", "", "2"}) +
                                           dbs_line({"Cy", "", "", "", "", "", "", "3"}));
    write_file(d.vdir / "Amy.vcf",
               vcard({"UID:Amy", "FN:Amy", "TEL;TYPE=CELL:4", "BDAY:1990-02-03"}));
    r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(holds(r.out, "its cards are known by their UIDs")) << r.out;
    EXPECT_EQ(cards_of(d),
              lines({{"Amy", "", "", "", "", "", "", "4"}, {"Cy", "", "", "", "", "", "", "3"}}));
    EXPECT_EQ(files_of(d).size(), 2u);

    // Another address book altogether: nothing is deleted on either side.
    const fs::path other = d.vdir.parent_path() / "other-vdir";
    fs::create_directories(other);
    write_file(other / "Eve.vcf", vcard({"UID:Eve", "FN:Eve", "TEL:5"}));
    d.vdir = other;
    r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(holds(r.out, "another address book")) << r.out;
    EXPECT_EQ(cards_of(d).size(), 3u);
    EXPECT_EQ(files_of(d).size(), 3u);
}

TEST(Sync, TextGb2312CannotHoldIsConvertedHereAndKeptInTheVdir) {
    const SyncDirs d = sync_dirs();
    // 張 is traditional; 𠀋 has no GB2312 code at all.
    const std::string original =
        vcard({"UID:t", u8s(u8"FN:張三𠀋"), "TEL;TYPE=voice:1", u8s(u8"ORG:天鶴")});
    write_file(d.vdir / "t.vcf", original);
    Outcome r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(cards_of(d), lines({{"张三", "天鹤", "", "", "", "", "", "1"}}));
    // The notes of an import, with the file and the line of each property.
    EXPECT_TRUE(holds(r.out, u8s(u8"t.vcf:4: 张三: name: "))) << r.out;
    EXPECT_TRUE(holds(r.out, u8s(u8"t.vcf:6: 张三: company: "))) << r.out;
    const std::string left_out = u8s(u8"𠀋");  // outside the macros, whose texts are GB2312
    EXPECT_TRUE(holds(r.out, left_out)) << r.out;
    // Not edited here: the .vcf stays as it was, sync after sync.
    r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_file(d.vdir / "t.vcf"), original);
    // Edited here: only the telephone is rewritten.
    write_file(d.cards / "HXCARD.DBS", dbs_line({"张三", "天鹤", "", "", "", "", "", "2"}));
    r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string edited =
        vcard({"UID:t", u8s(u8"FN:張三𠀋"), "TEL;TYPE=voice:2", u8s(u8"ORG:天鶴")});
    EXPECT_EQ(read_file(d.vdir / "t.vcf"), edited);
}

TEST(Sync, AFailedWriteIsDoneAgainByTheNextSyncAndLosesNothing) {
    const SyncDirs d = sync_dirs();
    write_file(d.cards / "HXCARD.DBS", dbs_line({"Here", "", "", "", "", "", "", "1"}));
    write_file(d.vdir / "there.vcf", vcard({"UID:there", "FN:There", "TEL:1"}));
    const std::map<std::string, std::string> no_cards = {
        {"HXPC_FAULT", "HXCARD.$DB:create:fail:1:0"}};
    const std::map<std::string, std::string> no_vcf = {
        {"HXPC_FAULT", "HXCARD.$VC:create:fail:1:0"}};
    const std::map<std::string, std::string> no_state = {
        {"HXPC_FAULT", "HXCARD.$ID:create:fail:1:0"}};

    // HXCARD.DBS cannot be saved: There is not here yet, Here went to the vdir.
    Outcome r = sync(d, {}, no_cards);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(holds(r.err, "HXCARD.DBS could not be saved")) << r.err;
    EXPECT_EQ(cards_of(d), lines({{"Here", "", "", "", "", "", "", "1"}}));
    EXPECT_EQ(files_of(d).size(), 2u);
    // The .vcf files cannot be written: the edit of Here stays to be sent.
    write_file(d.cards / "HXCARD.DBS", dbs_line({"Here", "", "", "", "", "", "", "2"}));
    r = sync(d, {}, no_vcf);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(cards_of(d), lines({{"Here", "", "", "", "", "", "", "2"},
                                  {"There", "", "", "", "", "", "", "1"}}));
    EXPECT_TRUE(holds(files_of(d)[file_with(d, "FN:Here")], "TEL;TYPE=work,voice:1"));
    // HXCARD.UID cannot be written: the cards are tied together again next time.
    write_file(d.vdir / "later.vcf", vcard({"UID:later", "FN:Later"}));
    r = sync(d, {}, no_state);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(holds(r.err, "HXCARD.UID could not be written")) << r.err;
    EXPECT_TRUE(holds(files_of(d)[file_with(d, "FN:Here")],
                      "TEL;TYPE=work,voice:2"));  // its parameters kept

    r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(holds(r.out, "0 changes here, 0 changes in the vdir, 0 conflicts")) << r.out;
    EXPECT_EQ(cards_of(d), lines({{"Here", "", "", "", "", "", "", "2"},
                                  {"Later"},
                                  {"There", "", "", "", "", "", "", "1"}}));
    EXPECT_EQ(files_of(d).size(), 3u);

    // A deletion in the vdir whose save here fails is done by the next sync.
    fs::remove(d.vdir / "later.vcf");
    EXPECT_EQ(sync(d, {}, no_cards).code, 2);
    EXPECT_EQ(cards_of(d).size(), 3u);
    ASSERT_EQ(sync(d).code, 0);
    EXPECT_EQ(cards_of(d), lines({{"Here", "", "", "", "", "", "", "2"},
                                  {"There", "", "", "", "", "", "", "1"}}));
    EXPECT_EQ(files_of(d).size(), 2u);
}

TEST(Sync, RefusesWhileTheCardsAreLockedOrWhenASideLostEveryCard) {
    const SyncDirs d = sync_dirs();
    write_file(d.cards / "HXCARD.DBS", dbs_line({"Amy"}) + dbs_line({"Bob"}));
    {
        // hxcard holds the lock while it runs.
        const int fd = ::open((d.cards / "HXCARD.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        const Outcome r = sync(d);
        ::close(fd);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(holds(r.err, "holds the cards of this directory (HXCARD.LCK)")) << r.err;
        EXPECT_TRUE(files_of(d).empty());
        EXPECT_FALSE(fs::exists(d.cards / "HXCARD.UID"));
    }
    // A book not read to its end would look like cards deleted here.
    Outcome r = sync(d, {}, {{"HXPC_FAULT", "HXCARD.DBS:read:fail"}});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(holds(r.err, "could not be read to its end")) << r.err;
    EXPECT_TRUE(files_of(d).empty());
    ASSERT_EQ(sync(d).code, 0);

    // The vdir emptied (vdirsyncer could not fill it, say): nothing is deleted.
    const auto files = files_of(d);
    for (const auto& [name, bytes] : files) fs::remove(d.vdir / name);
    r = sync(d);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(holds(r.err, "--force-delete")) << r.err;
    EXPECT_EQ(cards_of(d).size(), 2u);
    for (const auto& [name, bytes] : files) write_file(d.vdir / name, bytes);
    // HXCARD.DBS emptied: nothing is deleted from the vdir.
    write_file(d.cards / "HXCARD.DBS", "");
    r = sync(d);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(files_of(d), files);
    // Unless asked to: the book is then one blank card, the vdir empty.
    r = sync(d, {"--force-delete"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(files_of(d).empty());
}

// --vdirsyncer runs vdirsyncer before the sync and, when the sync changed the
// vdir, after it; directly, so that a name with blanks or a ";" is one argument.
// The round with vdirsyncer: this sync, one vdirsyncer sync (the server lists
// its book once), and this sync again when vdirsyncer changed the vdir.
TEST(Sync, ARoundRunsVdirsyncerOnceWithoutAShellAndGoesOnPastItsFailures) {
    const SyncDirs d = sync_dirs();
    const fs::path bin = d.vdir.parent_path() / "bin";
    fs::create_directories(bin);
    const fs::path log = d.vdir.parent_path() / "vdirsyncer.log";
    // A stand-in that logs its arguments, one a line, and what the vdir holds;
    // brings the file $GIVE into the vdir as the server's; and fails when told
    // to, or while the vdir holds two.vcf, which the server refuses.
    write_file(bin / "vdirsyncer",
               "#!/bin/sh\n"
               "for a in \"$@\"; do echo \"arg:$a\"; done >> \"$LOG\"\n"
               "echo \"files:$(ls \"$VDIR\" | wc -l)\" >> \"$LOG\"\n"
               "[ -n \"$GIVE\" ] && cp \"$GIVE\" \"$VDIR/\"\n"
               "[ -e \"$VDIR/two.vcf\" ] && exit 1\n"
               "exit \"${FAIL:-0}\"\n");
    fs::permissions(bin / "vdirsyncer", fs::perms::owner_all);
    const std::string config = (d.vdir.parent_path() / "my conf; $(touch pwned).conf").string();
    std::map<std::string, std::string> env = {{"PATH", bin.string() + ":/usr/bin:/bin"},
                                              {"LOG", log.string()},
                                              {"VDIR", d.vdir.string()}};
    write_file(d.cards / "HXCARD.DBS", dbs_line({"Amy"}));

    Outcome r = sync(d, {"--vdirsyncer-config", config, "--pair", "cards"}, env);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string run = "arg:--config\narg:" + config + "\narg:sync\narg:cards\n";
    EXPECT_EQ(read_file(log), run + "files:1\n");  // Amy's .vcf was there to be sent
    EXPECT_FALSE(fs::exists(d.cards / "pwned"));

    // The server's card comes in the same round.
    fs::remove(log);
    const fs::path given = d.vdir.parent_path() / "server-bob.vcf";
    write_file(given, vcard({"UID:server-bob", "FN:Bob"}));
    env["GIVE"] = given.string();
    r = sync(d, {"--vdirsyncer"}, env);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_file(log), "arg:sync\nfiles:1\n");
    EXPECT_EQ(cards_of(d), lines({{"Amy"}, {"Bob"}}));
    env.erase("GIVE");

    // Nothing changed: one vdirsyncer sync, nothing else.
    fs::remove(log);
    const std::string state = read_file(d.cards / "HXCARD.UID");
    r = sync(d, {"--vdirsyncer"}, env);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_file(log), "arg:sync\nfiles:2\n");
    EXPECT_TRUE(holds(r.out, "0 changes here, 0 changes in the vdir, 0 conflicts")) << r.out;
    EXPECT_EQ(read_file(d.cards / "HXCARD.UID"), state);

    // A file the sync cannot read, put into the vdir by hand, which the server
    // refuses: set aside, and the round goes on.
    const std::string two = vcard({"UID:x1", "FN:X1"}) + vcard({"UID:x2", "FN:X2"});
    write_file(d.vdir / "two.vcf", two);
    write_file(d.cards / "HXCARD.DBS", dbs_line({"Amy"}) + dbs_line({"Bob"}) + dbs_line({"Cy"}));
    fs::remove(log);
    r = sync(d, {"--vdirsyncer"}, env);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_file(log), "arg:sync\nfiles:4\narg:sync\nfiles:3\n");
    EXPECT_TRUE(holds(r.out, "left alone: two.vcf holds 2 vCards, not one")) << r.out;
    EXPECT_TRUE(holds(
        r.out,
        "two.vcf cannot be synced (see above), and vdirsyncer could not send it: it is moved to " +
            (d.vdir / ".hxcard-set-aside" / "two.vcf").string()))
        << r.out;
    EXPECT_EQ(read_file(d.vdir / ".hxcard-set-aside" / "two.vcf"), two);
    EXPECT_FALSE(fs::exists(d.vdir / "two.vcf"));
    EXPECT_FALSE(holds(r.err, "failed")) << r.err;  // the round recovered: no failure is told
    EXPECT_EQ(files_of(d).size(), 4u);              // Amy, Bob, Cy and the folder

    // A file left alone that came from the server stays, whatever vdirsyncer
    // says: only a file new since the last sync is taken for the refused one.
    const fs::path photo = d.vdir.parent_path() / "photo.vcf";
    write_file(photo, vcard({"UID:photo", "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ"}));
    env["GIVE"] = photo.string();
    ASSERT_EQ(sync(d, {"--vdirsyncer"}, env).code, 0);
    env.erase("GIVE");
    env["FAIL"] = "1";
    fs::remove(log);
    write_file(d.cards / "HXCARD.DBS",
               dbs_line({"Amy"}) + dbs_line({"Bob"}) + dbs_line({"Cy"}) + dbs_line({"Di"}));
    r = sync(d, {"--vdirsyncer"}, env);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(holds(r.err, "vdirsyncer sync failed (exit code 1)")) << r.err;
    EXPECT_TRUE(holds(r.err, "the cards here and the vdir are synced")) << r.err;
    EXPECT_EQ(read_file(log), "arg:sync\nfiles:5\n")
        << r.out;  // Di's .vcf is in the vdir, for the next round
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3)
        << r.out;  // the file left alone is named once
    EXPECT_TRUE(fs::exists(d.vdir / "photo.vcf"));
    EXPECT_EQ(files_of(d).size(), 6u);
    // Di's .vcf waits marked as not yet taken by vdirsyncer ("S"); the round
    // that sends it takes the mark off, though it changes nothing else.
    const auto marked = [&d] { return holds(read_file(d.cards / "HXCARD.UID"), " S\n"); };
    EXPECT_TRUE(marked());
    env.erase("FAIL");
    r = sync(d, {"--vdirsyncer"}, env);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(marked()) << read_file(d.cards / "HXCARD.UID");

    // The refused file again while vdirsyncer fails for another reason too:
    // it is put back, and stays new until a round sets it aside.
    write_file(d.vdir / "two.vcf", two);
    env["FAIL"] = "1";
    r = sync(d, {"--vdirsyncer"}, env);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(read_file(d.vdir / "two.vcf"), two);
    env.erase("FAIL");
    r = sync(d, {"--vdirsyncer"}, env);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::exists(d.vdir / "two.vcf"));
    EXPECT_EQ(read_file(d.vdir / ".hxcard-set-aside" / "two.vcf.2"), two);

    // vdirsyncer missing altogether.
    env["FAIL"] = "1";
    env["PATH"] = "/nonexistent";
    r = sync(d, {"--vdirsyncer"}, env);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(holds(r.err, "could not be started")) << r.err;
}

// A pair without conflict resolution: vdirsyncer stops at a card changed
// here and on the server. The .vcf written here is put back as it was, so
// that vdirsyncer brings the server's version, and both are kept.
TEST(Sync, ACardVdirsyncerFindsChangedOnBothSidesIsKeptTwiceWithoutItsConflictResolution) {
    const SyncDirs d = sync_dirs();
    const fs::path bin = d.vdir.parent_path() / "bin";
    const fs::path server = d.vdir.parent_path() / "server";
    fs::create_directories(bin);
    fs::create_directories(server);
    // vdirsyncer as it behaves then: it says which file it stopped at and
    // fails; or it brings the server's version of the file.
    write_file(bin / "vdirsyncer",
               "#!/bin/sh\n"
               "if [ -n \"$CONFLICT\" ]; then\n"
               "  echo 'error: cards: One item changed on both sides.' >&2\n"
               "  echo \"error: Item href on side A: $CONFLICT\" >&2\n"
               "  echo 'error: Item href on side B: /card/contacts/x.vcf' >&2\n"
               "  exit 1\n"
               "fi\n"
               "[ -n \"$GIVE\" ] && cp \"$GIVE\" \"$VDIR/\"\n"
               "exit 0\n");
    fs::permissions(bin / "vdirsyncer", fs::perms::owner_all);
    std::map<std::string, std::string> env = {{"PATH", bin.string() + ":/usr/bin:/bin"},
                                              {"VDIR", d.vdir.string()}};
    const std::string original = vcard({"UID:c", "FN:Cy", "TEL;TYPE=CELL:1", "BDAY:1990-02-03"});
    write_file(d.vdir / "c.vcf", original);
    ASSERT_EQ(sync(d).code, 0);

    write_file(d.cards / "HXCARD.DBS", dbs_line({"Cy", "", "", "", "", "", "", "2"}));
    env["CONFLICT"] = "c.vcf";
    Outcome r = sync(d, {"--vdirsyncer"}, env);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(holds(r.out, "put back as it was: Cy (c.vcf)")) << r.out;
    EXPECT_TRUE(holds(r.out, "add conflict_resolution = \"b wins\"")) << r.out;
    EXPECT_EQ(read_file(d.vdir / "c.vcf"), original);
    EXPECT_EQ(cards_of(d), lines({{"Cy", "", "", "", "", "", "", "2"}}));
    // The next round writes nothing before vdirsyncer has brought the
    // server's version; then both are kept.
    env.erase("CONFLICT");
    const std::string theirs = vcard({"UID:c", "FN:Cy", "TEL;TYPE=CELL:3", "BDAY:1990-02-03"});
    write_file(server / "c.vcf", theirs);
    env["GIVE"] = (server / "c.vcf").string();
    r = sync(d, {"--vdirsyncer"}, env);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(holds(r.out, "1 conflict")) << r.out;
    EXPECT_EQ(cards_of(d),
              lines({{"Cy", "", "", "", "", "", "", "2"},
                     {"Cy", "", "", "", "", "", "", "3", "同步冲突：这是服务器上的版本"}}));
    const std::string mine = file_with(d, "TEL;TYPE=CELL:2");
    ASSERT_FALSE(mine.empty());
    EXPECT_TRUE(holds(files_of(d)[mine], "BDAY:1990-02-03")) << files_of(d)[mine];
    env.erase("GIVE");
    r = sync(d, {"--vdirsyncer"}, env);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(holds(r.out, "0 changes here, 0 changes in the vdir, 0 conflicts")) << r.out;
}

// A vdirsyncer ended by a signal was started: it is named with its signal,
// and the round is a failed one, as when vdirsyncer fails: what vdirsyncer
// brought comes in, and what it was to send is not taken as sent.
TEST(Sync, AVdirsyncerEndedByASignalIsAFailedRoundThatNamesTheSignal) {
    struct Case {
        const char* signal;
        std::string said;
    };
    const Case cases[] = {
        {"KILL", "vdirsyncer sync was started and ended by signal 9 (SIGKILL)"},
        {"TERM", "vdirsyncer sync was started and ended by signal 15 (SIGTERM)"},
    };
    for (const Case& c : cases) {
        const SyncDirs d = sync_dirs();
        const fs::path bin = d.vdir.parent_path() / "bin";
        fs::create_directories(bin);
        // Brings the server's card, then ends by the signal $SIG.
        write_file(bin / "vdirsyncer",
                   "#!/bin/sh\n"
                   "[ -n \"$GIVE\" ] && cp \"$GIVE\" \"$VDIR/\"\n"
                   "[ -n \"$SIG\" ] && kill -\"$SIG\" $$\n"
                   "exit 0\n");
        fs::permissions(bin / "vdirsyncer", fs::perms::owner_all);
        const fs::path given = d.vdir.parent_path() / "server-bob.vcf";
        write_file(given, vcard({"UID:server-bob", "FN:Bob"}));
        std::map<std::string, std::string> env = {{"PATH", bin.string() + ":/usr/bin:/bin"},
                                                  {"VDIR", d.vdir.string()},
                                                  {"GIVE", given.string()},
                                                  {"SIG", c.signal}};
        write_file(d.cards / "HXCARD.DBS", dbs_line({"Amy"}));

        Outcome r = sync(d, {"--vdirsyncer"}, env);
        EXPECT_EQ(r.code, 2) << c.signal;
        EXPECT_TRUE(holds(r.err, c.said)) << r.err;
        EXPECT_FALSE(holds(r.err, "could not be started")) << r.err;
        EXPECT_TRUE(holds(r.err,
                          "the cards here and the vdir are synced; the server gets and "
                          "gives the rest at the next sync"))
            << r.err;
        EXPECT_EQ(cards_of(d), lines({{"Amy"}, {"Bob"}})) << c.signal;
        // Amy's .vcf waits marked as not yet taken by vdirsyncer.
        EXPECT_TRUE(holds(read_file(d.cards / "HXCARD.UID"), " S\n")) << c.signal;

        env.erase("SIG");
        env.erase("GIVE");
        r = sync(d, {"--vdirsyncer"}, env);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_FALSE(holds(read_file(d.cards / "HXCARD.UID"), " S\n")) << c.signal;
    }

    // The run again without a file vdirsyncer could not send, ended by a
    // signal: the signal is told, and the file put back.
    const SyncDirs d = sync_dirs();
    const fs::path bin = d.vdir.parent_path() / "bin";
    fs::create_directories(bin);
    write_file(bin / "vdirsyncer",
               "#!/bin/sh\n"
               "[ -e \"$VDIR/two.vcf\" ] && exit 1\n"
               "kill -KILL $$\n");
    fs::permissions(bin / "vdirsyncer", fs::perms::owner_all);
    const std::string two = vcard({"UID:x1", "FN:X1"}) + vcard({"UID:x2", "FN:X2"});
    write_file(d.vdir / "two.vcf", two);
    const Outcome r = sync(d, {"--vdirsyncer"},
                           {{"PATH", bin.string() + ":/usr/bin:/bin"}, {"VDIR", d.vdir.string()}});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(holds(r.err, "ended by signal 9 (SIGKILL)")) << r.err;
    EXPECT_EQ(read_file(d.vdir / "two.vcf"), two);
}

// A note on a field names the line its property starts on, past folded
// lines, quoted-printable lines that go on, and a folded property itself.
TEST(Sync, ANoteOnAFieldNamesTheLineItsPropertyStartsOn) {
    const SyncDirs d = sync_dirs();
    write_file(d.vdir / "f.vcf",
               "BEGIN:VCARD\r\n"                                             // 1
               "VERSION:2.1\r\n"                                             // 2
               "UID:f\r\n"                                                   // 3
               "NOTE;ENCODING=QUOTED-PRINTABLE:a note that goes=\r\n"        // 4
               " on=\r\n"                                                    // 5
               "over three lines\r\n"                                        // 6
               "X-FOLDED:a value\r\n"                                        // 7
               " folded\r\n"                                                 // 8
               "FN:Amy\xF0\x9F\x98\x80 Wong\r\n"                             // 9
               "EMAIL:amy@exa\r\n"                                           // 10
               " mple.com.a.very.long.domain.example.org.and.more.more\r\n"  // 11
               "END:VCARD\r\n");
    const Outcome r = sync(d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(holds(r.out, "f.vcf:9: Amy Wong: name: left out")) << r.out;
    EXPECT_TRUE(holds(r.out, "f.vcf:10: Amy Wong: e-mail: cut at 50 bytes")) << r.out;
}

TEST(Sync, DryRunAndBadArguments) {
    const SyncDirs d = sync_dirs();
    write_file(d.cards / "HXCARD.DBS", dbs_line({"Amy"}));
    write_file(d.vdir / "b.vcf", vcard({"UID:b", "FN:Bob"}));
    Outcome r = sync(d, {"--dry-run"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(holds(r.out, "would be added here: Bob (b.vcf)")) << r.out;
    EXPECT_TRUE(holds(r.out, "would be added to the vdir: Amy")) << r.out;
    EXPECT_EQ(cards_of(d), lines({{"Amy"}}));
    EXPECT_EQ(files_of(d).size(), 1u);
    EXPECT_FALSE(fs::exists(d.cards / "HXCARD.UID"));

    write_file(d.cards / "HXCARD.UID", "not a state file\n");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"sync"}, "needs one vdir"},
        {{"sync", "nowhere"}, "is no directory"},
        {{"sync", "--dry-run", "--vdirsyncer", d.vdir.string()}, "without vdirsyncer"},
        {{"sync", d.vdir.string()}, "HXCARD.UID is not a file of hxcardctl sync"},
    };
    for (const Case& c : cases) {
        r = run(d.cards, c.args);
        EXPECT_EQ(r.code, 2) << c.args.back();
        EXPECT_TRUE(holds(r.err, c.err)) << r.err;
    }
    EXPECT_EQ(cards_of(d), lines({{"Amy"}}));
}

}  // namespace
}  // namespace cardctl
