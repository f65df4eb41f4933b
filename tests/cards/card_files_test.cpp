#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "card_files.h"
#include "cards/card_store.h"
#include "cards/dbs_format.h"

namespace book {
namespace {

using testing::CardDirectory;

// One database line (before the text-mode translation) of eleven values in file order.
std::string line(const std::vector<std::string>& values) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) out += (i ? ",\"" : "\"") + values[i] + "\"";
    return out + "\r\n";
}
std::string record(const std::string& name, const std::string& note = "") {
    return line({name, "co", "a1", "a2", "a3", "e", "fax", "tel", note, "n2", "n3"});
}

// name/note1 of every card from the head.
std::vector<std::string> names_of(const CardStore& store) {
    std::vector<std::string> out;
    for (const Card* c = store.head(); c != nullptr; c = c->next) {
        out.push_back(std::string(c->fields.field(Field::name)) + "/" +
                      c->fields.field(Field::note1));
    }
    return out;
}

TEST(CardStoreLoad, GivesNameOrderWhateverTheFileOrder) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> list;
        std::string current;  // name/note of the current card
    };
    const std::string eleven_empty = line({"", "", "", "", "", "", "", "", "", "", ""});
    const Case cases[] = {
        {"reverse order", record("c") + record("b") + record("a"), {"a/", "b/", "c/"}, "a/"},
        {"same names keep file order",
         record("b", "1") + record("a") + record("b", "2"),
         {"a/", "b/1", "b/2"},
         "b/2"},
        {"empty names last in file order",
         record("", "1") + record("z") + record("", "2") + record("a"),
         {"a/", "z/", "/1", "/2"},
         "a/"},
        {"a record split over lines",
         "\"x\",\"co\",\r\n\"a1\",\"a2\"\r\n,\"a3\",\"e\",\"fax\",\"tel\",\"n\",\r\n\"n2\","
         "\"n3\"\r\n",
         {"x/n"},
         "x/n"},
        {"two records on one line",
         "\"b\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"1\",\"\",\"\"  "
         "\"a\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"2\",\"\",\"\"\r\n",
         {"a/2", "b/1"},
         "a/2"},
        {"a record cut short is dropped", record("b") + "\"a\",\"co\",\"x\"\r\n", {"b/"}, "b/"},
        {"a value never closed drops its record",
         record("b") + "\"a\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"never",
         {"b/"},
         "b/"},
        {"1Ah ends the file", record("b") + "\x1A" + record("a"), {"b/"}, "b/"},
        {"a 1 MB value over several reads",
         record("b") + line({"a", "", "", "", "", "", "", "", std::string(1 << 20, 'v'), "", ""}),
         {"a/" + std::string(50, 'v'), "b/"},
         "a/" + std::string(50, 'v')},
        {"NUL bytes inside and outside values",
         std::string("\0\0", 2) +
             line({"a", "", "", "", "", "", "", "", std::string("x\0y", 3), "", ""}),
         {"a/x"},
         "a/x"},
        {"empty file", "", {"/"}, "/"},
        {"no complete record", "\"a\",\"b\"", {"/"}, "/"},
        {"a record of empty values", eleven_empty, {"/"}, "/"},
    };
    for (const Case& c : cases) {
        CardDirectory dir;
        dir.write("HXCARD.DBS", c.file);
        CardStore store;
        store.load(dir.dos);
        EXPECT_EQ(names_of(store), c.list) << c.what;
        ASSERT_NE(store.current(), nullptr) << c.what;
        EXPECT_EQ(std::string(store.current()->fields.field(Field::name)) + "/" +
                      store.current()->fields.field(Field::note1),
                  c.current)
            << c.what;
    }
}

TEST(CardStoreLoad, NoFileGivesOneBlankCard) {
    CardDirectory dir;
    CardStore store;
    store.load(dir.dos);
    ASSERT_EQ(store.count(), 1u);
    EXPECT_EQ(store.position(), 1u);
    for (int f = 0; f < card_field_count; ++f)
        EXPECT_EQ(store.head()->fields.length(static_cast<Field>(f)), 0u);
}

TEST(CardStoreLoad, ReadsEveryFieldInFileOrderAndCutsLongValues) {
    CardDirectory dir;
    const std::string sixty(60, 'v');
    // 49 bytes and a Chinese character: the character does not fit and is left out.
    const std::string split = std::string(49, 'w') + "中";
    // The same with GBK characters whose trail bytes look like ASCII (镕
    // E946h, 乗 815Ch): the character over the 50th byte is left out whole.
    const std::string rong = "\xE9\x46", cheng = "\x81\x5C";
    const std::string split_gbk = std::string(47, 'x') + rong + cheng + "y";
    dir.write(
        "hxcard.dbs",  // found whatever its letter case
        line({"名", "co", "a1", "a2", "a3", "e", "fax", "tel", sixty, split, "n3"}) +
            line({"z", std::string(49, 'c') + rong, "", "", "", split_gbk, "", "", "", "", ""}));
    CardStore store;
    store.load(dir.dos);
    ASSERT_EQ(store.count(), 2u);
    const CardFields& gbk_card = store.head()->fields;
    EXPECT_EQ(std::string(gbk_card.field(Field::company)), std::string(49, 'c'));
    EXPECT_EQ(std::string(gbk_card.field(Field::email)), std::string(47, 'x') + rong);
    const CardFields& card = store.tail()->fields;
    EXPECT_STREQ(card.field(Field::name), "名");
    EXPECT_STREQ(card.field(Field::fax), "fax");
    EXPECT_STREQ(card.field(Field::telephone), "tel");
    EXPECT_STREQ(card.field(Field::address3), "a3");
    EXPECT_EQ(std::string(card.field(Field::note1)), sixty.substr(0, 50));
    EXPECT_EQ(std::string(card.field(Field::note2)), std::string(49, 'w'));
    EXPECT_STREQ(card.field(Field::note3), "n3");
}

// Loading sorts all records at once; the list must be the one that inserting
// them one by one gives.
TEST(CardStoreLoad, EqualsInsertingRecordByRecord) {
    std::mt19937 random(7);
    const char* pieces[] = {"", "a", "b", "ab", "啊", "阿", "Z", "\xB0", "abcdefgh", "abcdefghi"};
    std::string file;
    CardStore inserted;
    for (int i = 0; i < 400; ++i) {
        std::string name =
            std::string(pieces[random() % 10]) + (random() % 3 ? "" : pieces[random() % 10]);
        if (random() % 4 == 0) name.clear();
        file += record(name, std::to_string(i));
        CardFields card = blank_card();
        set_field(card, Field::name, name);
        set_field(card, Field::company, "co");
        set_field(card, Field::note1, std::to_string(i));
        inserted.insert(card);
    }
    CardDirectory dir;
    dir.write("HXCARD.DBS", file);
    CardStore loaded;
    loaded.load(dir.dos);
    EXPECT_EQ(names_of(loaded), names_of(inserted));
    EXPECT_STREQ(loaded.current()->fields.field(Field::note1), "399");
}

// A file of several read pieces, whose values fall across the pieces' ends
// at every offset: the list is the records in name order (the reader's cards
// sorted, equal names in file order), each card's place counted right.
TEST(CardStoreLoad, ALargeFileGivesTheReadersCardsInNameOrder) {
    std::mt19937 random(3);
    const char* pieces[] = {"",  "a",    "b",        "ab",        "啊",        "阿",
                            "Z", "\xB0", "abcdefgh", "abcdefghi", "张三 zhang"};
    std::string file;
    for (int i = 0; file.size() < (5u << 20) / 2; ++i) {
        std::string name = std::string(pieces[random() % 11]) + pieces[random() % 11];
        file += line({name, std::string(random() % 60, 'c'), "a1", "a2", "a3", "e", "fax", "tel",
                      std::to_string(i), std::string(random() % 7, 'n'), "n3"});
    }
    std::vector<CardFields> read;
    DbsReader reader;
    std::string text;  // as the text-mode read gives it
    for (char c : file)
        if (c != '\r') text.push_back(c);
    reader.feed(text.data(), text.size(), [&](const CardFields& card) { read.push_back(card); });
    std::vector<std::string> expected;
    std::stable_sort(read.begin(), read.end(), [](const CardFields& a, const CardFields& b) {
        return name_before(a.field(Field::name), b.field(Field::name));
    });
    for (const CardFields& card : read)
        expected.push_back(std::string(card.field(Field::name)) + "/" + card.field(Field::note1));

    CardDirectory dir;
    dir.write("HXCARD.DBS", file);
    CardStore store;
    store.load(dir.dos);
    EXPECT_EQ(names_of(store), expected);
    EXPECT_EQ(store.current()->fields.field(Field::note1), std::to_string(read.size() - 1));
    size_t place = 0;
    for (const Card* c = store.head(); c != nullptr; c = c->next)
        ASSERT_EQ(store.place_of(c), ++place);
    EXPECT_EQ(store.tail()->fields.image().field(Field::company),
              std::string(read.back().field(Field::company)));
}

TEST(CardStoreLoad, MemoryShortageKeepsWhatFits) {
    CardDirectory dir;
    dir.write("HXCARD.DBS", record("c") + record("b") + record("a"));
    std::vector<std::string> shown;
    CardStore store([&](const char* text) { shown.push_back(text); });
    store.set_card_limit(2);
    store.load(dir.dos);
    EXPECT_EQ(names_of(store), (std::vector<std::string>{"b/", "c/"}));
    EXPECT_EQ(shown, std::vector<std::string>{"纪录太多，内存不够！"});
}

// A file that is UTF-8 and not GB2312 is told apart from every other kind; the
// decoder then sees each whole value and makes the card.
TEST(CardStoreLoad, TellsUtf8TextAndLoadsItThroughADecoder) {
    struct Case {
        const char* what;
        std::string file;
        bool utf8;
    };
    const std::string zhang_utf8 = "\xE5\xBC\xA0\xE4\xB8\x89";  // 张三
    const Case cases[] = {
        {"GB2312", record("张三"), false},
        {"ASCII", record("Zhang"), false},
        {"UTF-8", record(zhang_utf8), true},
        {"UTF-8 over several reads",
         record("a") + line({"b", "", "", "", "", "", "", "", std::string(1 << 20, 'v'), "", ""}) +
             record(zhang_utf8),
         true},
        {"UTF-8 cut inside a character", record(zhang_utf8) + "\xE5\xBC", false},
        {"a UTF-8 surrogate", record("\xED\xA0\x80"), false},
        {"GB2312 that is also UTF-8 stays GB2312", record("\xC3\xA1"), false},
    };
    for (const Case& c : cases) {
        CardDirectory dir;
        dir.write("HXCARD.DBS", c.file);
        CardStore store;
        store.load(dir.dos);
        EXPECT_EQ(store.loaded_utf8_text(), c.utf8) << c.what;
    }

    CardDirectory dir;
    const std::string long_value(300, 'x');
    dir.write("HXCARD.DBS",
              record(zhang_utf8) + line({"b", "", "", "", "", "", "", "", long_value, "", ""}));
    std::vector<std::string> seen;
    CardStore store;
    store.load(dir.dos, [&](std::span<const std::string_view, card_field_count> values,
                            size_t number, CardFields& card) {
        seen.push_back(std::to_string(number) + ":" + std::string(values[0]) + ":" +
                       std::to_string(values[8].size()));
        set_field(card, Field::name, values[0].size() > 1 ? "张三" : "b");
        set_field(card, Field::fax, values[6]);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"1:" + zhang_utf8 + ":0", "2:b:300"}));
    EXPECT_EQ(names_of(store), (std::vector<std::string>{"b/", "张三/"}));
    EXPECT_STREQ(store.tail()->fields.field(Field::fax), "fax");
    EXPECT_FALSE(store.loaded_utf8_text());
}

const char blank_listing[] =
    "              『天 鹤』 通 讯 录\r\n"
    "\r\n"
    "姓名： \r\n"
    "公司： \r\n"
    "地址： \r\n"
    "       \r\n"
    "       \r\n"
    "EMAIL: \r\n"
    "传真： \r\n"
    "电话： \r\n"
    "备注： \r\n"
    "       \r\n"
    "\r\n"
    "       \r\n"
    "\r\n";

TEST(CardStoreSave, OneBlankCardByteForByte) {
    CardDirectory dir;
    CardStore store;
    store.load(dir.dos);
    ASSERT_TRUE(store.save(dir.dos));
    EXPECT_EQ(dir.read("HXCARD.DBS"), "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
    EXPECT_EQ(dir.read("HXCARD.GB"), blank_listing);
    EXPECT_FALSE(dir.has_temporaries());
}

TEST(CardStoreSave, WritesListOrderWithCrLfOnEveryLine) {
    CardDirectory dir;
    dir.write("HXCARD.DBS", record("李四", "2") + record("Wang") + record("张三", "1"));
    CardStore store;
    store.load(dir.dos);
    CardFields added = blank_card();
    set_field(added, Field::telephone, "555");
    store.insert(added);  // a new card goes at the end
    ASSERT_TRUE(store.save(dir.dos));

    EXPECT_EQ(dir.read("HXCARD.DBS"), record("Wang") + record("李四", "2") + record("张三", "1") +
                                          line({"", "", "", "", "", "", "", "555", "", "", ""}));
    const std::string gb = dir.read("HXCARD.GB");
    const std::string block =
        "姓名： 张三\r\n公司： co\r\n地址： a1\r\n       a2\r\n       a3\r\nEMAIL: e\r\n"
        "传真： fax\r\n电话： tel\r\n备注： 1\r\n       n2\r\n\r\n       n3\r\n\r\n";
    EXPECT_NE(gb.find(block), std::string::npos);
    EXPECT_LT(gb.find("Wang"), gb.find("李四"));
    EXPECT_LT(gb.find("李四"), gb.find("张三"));
    EXPECT_LT(gb.find("张三"), gb.find("555"));
    for (const std::string& text : {dir.read("HXCARD.DBS"), gb}) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "byte " << i;
            }
        }
    }
    // What was saved loads back as the same list.
    CardStore again;
    again.load(dir.dos);
    EXPECT_EQ(names_of(again), names_of(store));
}

TEST(CardStoreSave, ValuesCannotBreakTheFile) {
    struct Case {
        const char* what;
        std::string value;   // stored in the e-mail field
        std::string loaded;  // what the next load reads back
    };
    const Case cases[] = {
        {"a quotation mark becomes the full-width one", "a\"b", "a＂b"},
        {"a full-width mark that does not fit is left out", std::string(49, 'q') + "\"",
         std::string(49, 'q')},
        {"a 1Ah byte becomes a blank", "x\x1Ay", "x y"},
        {"a line end survives", "x\ny", "x\ny"},
        {"a carriage return survives", "x\ry", "x\ry"},
    };
    for (const Case& c : cases) {
        CardDirectory dir;
        CardStore store;
        CardFields card = blank_card();
        set_field(card, Field::name, "n");
        set_field(card, Field::email, c.value);
        set_field(card, Field::note3, "last");
        store.insert(card);
        store.insert(card);
        ASSERT_TRUE(store.save(dir.dos)) << c.what;
        CardStore again;
        again.load(dir.dos);
        ASSERT_EQ(again.count(), 2u) << c.what;
        EXPECT_EQ(std::string(again.head()->fields.field(Field::email)), c.loaded) << c.what;
        EXPECT_STREQ(again.tail()->fields.field(Field::note3), "last") << c.what;
    }
}

// The old files are kept unless the whole save succeeds: the nth write of the
// temporary database fails, for every n until the save needs fewer writes.
TEST(CardStoreSave, FailedWriteKeepsTheOldFiles) {
    CardDirectory dir;
    const std::string old_dbs = record("old");
    const std::string old_gb = "old listing\r\n";
    dir.write("HXCARD.DBS", old_dbs);
    dir.write("HXCARD.GB", old_gb);
    CardStore store;
    CardFields card = blank_card();
    for (int f = 0; f < card_field_count; ++f) card.text[f][0] = 'x';
    for (int f = 1; f < card_field_count; ++f)
        set_field(card, static_cast<Field>(f), std::string(50, 'y'));
    for (int i = 0; i < 6000; ++i) store.insert(card);  // about 3.3 MB: several writes

    int failures = 0;
    for (int nth = 1; nth < 50; ++nth) {
        pc::FaultSpec fault;
        fault.name = database_temp_name;
        fault.op = pc::FaultSpec::Op::write;
        fault.nth = nth;
        dir.dos.set_faults({fault});
        if (store.save(dir.dos)) break;
        ++failures;
        ASSERT_EQ(dir.read("HXCARD.DBS"), old_dbs) << "write " << nth;
        ASSERT_EQ(dir.read("HXCARD.GB"), old_gb) << "write " << nth;
        ASSERT_FALSE(dir.has_temporaries());
    }
    EXPECT_GE(failures, 3);
    CardStore again;
    again.load(dir.dos);
    EXPECT_EQ(again.count(), 6000u);
}

TEST(CardStoreSave, ListingThatCannotBeCreatedKeepsBothOldFiles) {
    CardDirectory dir;
    dir.write("HXCARD.DBS", record("old"));
    pc::FaultSpec fault;
    fault.name = listing_temp_name;
    fault.op = pc::FaultSpec::Op::create;
    dir.dos.set_faults({fault});
    CardStore store;
    store.insert(blank_card());
    EXPECT_FALSE(store.save(dir.dos));
    EXPECT_EQ(dir.read("HXCARD.DBS"), record("old"));
    EXPECT_FALSE(dir.exists("HXCARD.GB"));
    EXPECT_FALSE(dir.has_temporaries());
}

// A link planted where the temporary files were once made is never written
// through, and a private card file stays private.
TEST(CardStoreSave, WritesOnlyFilesOfItsOwnAndKeepsTheModes) {
    CardDirectory dir;
    dir.write("victim", "must stay");
    dir.write("HXCARD.DBS", record("old"));
    dir.write("HXCARD.GB", "old listing\r\n");
    for (const char* name : {database_temp_name, listing_temp_name})
        std::filesystem::create_symlink(dir.path() / "victim", dir.path() / name);
    for (const char* name : {"HXCARD.DBS", "HXCARD.GB"})
        std::filesystem::permissions(dir.path() / name, std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_write);
    CardStore store;
    store.load(dir.dos);
    ASSERT_TRUE(store.save(dir.dos));
    EXPECT_EQ(dir.read("victim"), "must stay");
    EXPECT_EQ(dir.read("HXCARD.DBS"), record("old"));
    EXPECT_NE(dir.read("HXCARD.GB").find("old"), std::string::npos);
    for (const char* name : {"HXCARD.DBS", "HXCARD.GB"}) {
        EXPECT_EQ(std::filesystem::status(dir.path() / name).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << name;
    }
}

// The first save of a run keeps the file it replaces as HXCARD.BAK; later saves
// of the run leave that backup alone, the next run makes its own.
TEST(CardStoreSave, TheFirstSaveOfARunKeepsTheOldCardsAsTheBackup) {
    CardDirectory dir;
    dir.write("HXCARD.DBS", record("before"));
    dir.write("HXCARD.BAK", "an older backup");
    {
        CardStore store;
        store.load(dir.dos);
        store.set_field(store.current(), Field::name, "first");
        ASSERT_TRUE(store.save(dir.dos));
        EXPECT_EQ(dir.read("HXCARD.BAK"), record("before"));
        store.set_field(store.current(), Field::name, "second");
        ASSERT_TRUE(store.save(dir.dos));
        EXPECT_TRUE(store.last_save_notes().empty());
        EXPECT_EQ(dir.read("HXCARD.BAK"), record("before"));
        EXPECT_EQ(dir.read("HXCARD.DBS"), record("second"));
    }
    CardStore next_run;
    next_run.load(dir.dos);
    ASSERT_TRUE(next_run.save(dir.dos));
    EXPECT_EQ(dir.read("HXCARD.BAK"), record("second"));
    EXPECT_FALSE(dir.has_temporaries());
    // Without an old file there is nothing to keep.
    CardDirectory empty;
    CardStore fresh;
    fresh.load(empty.dos);
    ASSERT_TRUE(fresh.save(empty.dos));
    EXPECT_FALSE(empty.exists("HXCARD.BAK"));
}

// Another program changed HXCARD.DBS after the load: its version is kept under
// a name of its own, and the save says so.
TEST(CardStoreSave, AFileChangedSinceTheLoadIsKeptBeside) {
    CardDirectory dir;
    dir.write("HXCARD.DBS", record("mine"));
    CardStore store;
    store.load(dir.dos);
    const std::string theirs = record("mine") + record("added elsewhere");
    dir.write("HXCARD.DBS", theirs);
    ASSERT_TRUE(store.save(dir.dos));
    EXPECT_EQ(dir.read("HXCARD.DBS"), record("mine"));
    EXPECT_EQ(dir.read("HXCARD.001"), theirs);
    ASSERT_EQ(store.last_save_notes().size(), 1u);
    EXPECT_EQ(store.last_save_notes()[0], (SaveNote{SaveNote::Kind::kept_changed, "HXCARD.001"}));
    // The file is the store's own now: the next save replaces it plainly.
    ASSERT_TRUE(store.save(dir.dos));
    EXPECT_TRUE(store.last_save_notes().empty());
    EXPECT_FALSE(dir.exists("HXCARD.002"));
    EXPECT_EQ(store.run_notes().size(), 1u);
}

// A read that fails at the start of the file or in the middle: the cards read
// so far are shown, the notice says the book is not whole, and the first save
// keeps the file as it was beside before it writes.
TEST(CardStoreLoad, AReadErrorIsNeverTakenForTheEndOfTheFile) {
    std::string big;
    for (int i = 0; i < 6000; ++i) big += record("card " + std::to_string(i), std::string(40, 'n'));
    ASSERT_GT(big.size(), 2 * pc::DosStream::buffer_size);
    for (const int nth : {1, 2}) {
        CardDirectory dir;
        dir.write("HXCARD.DBS", big);
        pc::FaultSpec fault;
        fault.name = "HXCARD.DBS";
        fault.op = pc::FaultSpec::Op::read;
        fault.nth = nth;
        fault.times = 0;
        dir.dos.set_faults({fault});
        CardStore store;
        store.load(dir.dos);
        dir.dos.set_faults({});
        EXPECT_LT(store.count(), 6000u) << nth;
        if (nth == 2) {
            EXPECT_GT(store.count(), 1000u);  // the cards before the failed read
        }
        EXPECT_NE(store.load_notice().find("HXCARD.DBS"), std::string::npos) << nth;
        ASSERT_TRUE(store.save(dir.dos)) << nth;
        EXPECT_EQ(dir.read("HXCARD.001"), big) << nth;
        ASSERT_EQ(store.last_save_notes().size(), 1u);
        EXPECT_EQ(store.last_save_notes()[0].kind, SaveNote::Kind::kept_unread);
        EXPECT_EQ(dir.read("HXCARD.BAK"), big) << nth;
    }
}

// While another program holds the lock the store writes a file of its own and
// leaves HXCARD.DBS and HXCARD.GB alone; once the lock is free it saves as usual.
TEST(CardStoreSave, ALockHeldElsewhereSendsTheCardsBeside) {
    CardDirectory dir;
    dir.write("HXCARD.DBS", record("shared"));
    auto holder = std::make_unique<CardStore>();
    holder->load(dir.dos);
    CardStore second;
    second.load(dir.dos);
    EXPECT_NE(second.load_notice().find("HXCARD.DBS"), std::string::npos);
    second.set_field(second.current(), Field::name, "second's edit");
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(second.save(dir.dos));
        ASSERT_EQ(second.last_save_notes().size(), 1u);
        EXPECT_EQ(second.last_save_notes()[0],
                  (SaveNote{SaveNote::Kind::saved_beside, "HXCARD.001"}));
    }
    EXPECT_EQ(second.run_notes().size(), 1u);
    EXPECT_EQ(dir.read("HXCARD.001"), record("second's edit"));
    EXPECT_EQ(dir.read("HXCARD.DBS"), record("shared"));
    EXPECT_FALSE(dir.exists("HXCARD.GB"));
    holder.reset();
    ASSERT_TRUE(second.save(dir.dos));
    EXPECT_TRUE(second.last_save_notes().empty());
    EXPECT_EQ(dir.read("HXCARD.DBS"), record("second's edit"));
    EXPECT_EQ(dir.read("HXCARD.BAK"), record("shared"));
}

// The cards match HXCARD.DBS only while they are what the file holds: none
// added, changed or deleted since the load or the last save that wrote it
// (one of the background too), and the file read whole and not changed since.
TEST(CardStoreSave, MatchesTheDatabaseOnlyWhileItHoldsTheCards) {
    struct Case {
        const char* what;
        bool file;  // HXCARD.DBS before the load
        std::function<void(CardStore&, CardDirectory&)> then;
        bool matches;
    };
    const auto fail_reads = [](CardDirectory& dir) {
        pc::FaultSpec fault;
        fault.name = "HXCARD.DBS";
        fault.op = pc::FaultSpec::Op::read;
        dir.dos.set_faults({fault});
    };
    const Case cases[] = {
        {"nothing done", true, [](CardStore&, CardDirectory&) {}, true},
        {"moves and the same text stored", true,
         [](CardStore& s, CardDirectory&) {
             s.last();
             s.previous();
             s.set_field(s.current(), Field::name, s.current()->fields.field(Field::name));
         },
         true},
        {"a field changed", true,
         [](CardStore& s, CardDirectory&) { s.set_field(s.head(), Field::note1, "x"); }, false},
        {"a field changed and back", true,
         [](CardStore& s, CardDirectory&) {
             s.set_field(s.head(), Field::name, "x");
             s.set_field(s.head(), Field::name, "a");
         },
         false},
        {"a card added", true, [](CardStore& s, CardDirectory&) { s.insert(blank_card()); }, false},
        {"a card deleted", true, [](CardStore& s, CardDirectory&) { s.delete_card(s.head()); },
         false},
        {"cards merged", true,
         [](CardStore& s, CardDirectory&) {
             const CardFields more[] = {blank_card()};
             s.merge(more);
         },
         false},
        {"the file touched, same text", true,
         [](CardStore&, CardDirectory& d) { d.write("HXCARD.DBS", record("b") + record("a")); },
         true},
        {"the file changed by another program", true,
         [](CardStore&, CardDirectory& d) { d.write("HXCARD.DBS", record("a")); }, false},
        {"the file removed", true,
         [](CardStore&, CardDirectory& d) { std::filesystem::remove(d.path() / "HXCARD.DBS"); },
         false},
        {"a change saved", true,
         [](CardStore& s, CardDirectory& d) {
             s.set_field(s.head(), Field::note1, "x");
             ASSERT_TRUE(s.save(d.dos));
         },
         true},
        {"a change that did not save", true,
         [](CardStore& s, CardDirectory& d) {
             s.set_field(s.head(), Field::note1, "x");
             pc::FaultSpec fault;
             fault.name = database_temp_name;
             fault.op = pc::FaultSpec::Op::write;
             d.dos.set_faults({fault});
             ASSERT_FALSE(s.save(d.dos));
             d.dos.set_faults({});
         },
         false},
        {"a change saved in the background", true,
         [](CardStore& s, CardDirectory& d) {
             s.set_field(s.head(), Field::note1, "x");
             ASSERT_TRUE(s.start_background_save(d.dos));
             ASSERT_EQ(s.finish_background_save(d.dos, true), CardStore::BackgroundSave::saved);
         },
         true},
        {"a change while the background save runs", true,
         [](CardStore& s, CardDirectory& d) {
             ASSERT_TRUE(s.start_background_save(d.dos));
             s.set_field(s.head(), Field::note1, "x");
             ASSERT_EQ(s.finish_background_save(d.dos, true), CardStore::BackgroundSave::saved);
         },
         false},
        {"no file and none now", false, [](CardStore&, CardDirectory&) {}, true},
        {"no file and one made meanwhile", false,
         [](CardStore&, CardDirectory& d) { d.write("HXCARD.DBS", record("a")); }, false},
    };
    for (const Case& c : cases) {
        CardDirectory dir;
        if (c.file) dir.write("HXCARD.DBS", record("b") + record("a"));
        CardStore store;
        store.load(dir.dos);
        c.then(store, dir);
        EXPECT_EQ(store.matches_database(dir.dos), c.matches) << c.what;
    }
    // A file that could not be read to its end is never the cards held.
    CardDirectory dir;
    dir.write("HXCARD.DBS", record("a"));
    fail_reads(dir);
    CardStore store;
    store.load(dir.dos);
    dir.dos.set_faults({});
    EXPECT_FALSE(store.matches_database(dir.dos));
}

TEST(CardStoreAutosave, SavesWithItsMessage) {
    CardDirectory dir;
    std::vector<std::string> shown;
    CardStore store([&](const char* text) { shown.push_back(text); });
    store.load(dir.dos);
    EXPECT_TRUE(store.autosave(dir.dos));
    EXPECT_EQ(shown, (std::vector<std::string>{"Autosaving DataBase...", ""}));
    EXPECT_EQ(dir.read("HXCARD.GB"), blank_listing);
}

}  // namespace
}  // namespace book

namespace book {
namespace {

using testing::CardDirectory;

// What saves killed half way left (a whole copy of the cards each) goes at
// the next load that takes the lock: only files of the store's own naming,
// plain files of this user; nothing while another program holds the lock.
TEST(CardStoreLoad, RemovesTheLeftoversOfKilledSavesWhenItHoldsTheLock) {
    namespace fs = std::filesystem;
    const std::vector<std::string> leftovers = {"HXCARD.$DB.k3J9xQ", "HXCARD.$GB.abcdef",
                                                "HXCARD.$BK.123456", "HXCARD.$ID.0a1b2c3d",
                                                "HXCARD.$VC.zzzzzz"};
    const std::vector<std::string> others = {
        "HXCARD.$DB",         "HXCARD.$DB.k3J9xQ.txt", "HXCARD.$db.abcdef", "HXCARD.$DB.abc",
        "HXCARD.$DBX.abcdef", "MYFILE.$DB.abcdef",     "HXCARD.001",        "HXCARD.$DB.a-b-c-"};
    CardDirectory dir;
    dir.write("HXCARD.DBS", record("a"));
    dir.write("victim", "stays");
    for (const std::string& name : leftovers) dir.write(name, "cards");
    for (const std::string& name : others) dir.write(name, "not ours");
    fs::create_symlink(dir.path() / "victim", dir.path() / "HXCARD.$GB.linked");
    dir.write("HXCARD.$DB.nobody", "another user's");
    // Only a test run by root can give a file to another user.
    const bool given = ::chown((dir.path() / "HXCARD.$DB.nobody").c_str(), 65534, 65534) == 0;
    {
        CardLock other;
        ASSERT_TRUE(other.acquire(dir.dos));
        CardStore store;
        store.load(dir.dos);
        for (const std::string& name : leftovers) EXPECT_TRUE(dir.exists(name)) << name;
    }
    CardStore store;
    store.load(dir.dos);
    for (const std::string& name : leftovers) EXPECT_FALSE(dir.exists(name)) << name;
    for (const std::string& name : others) EXPECT_EQ(dir.read(name), "not ours") << name;
    EXPECT_TRUE(fs::is_symlink(dir.path() / "HXCARD.$GB.linked"));
    EXPECT_EQ(dir.read("victim"), "stays");
    if (given) {
        EXPECT_EQ(dir.read("HXCARD.$DB.nobody"), "another user's");
    }
}

// Every file that holds the cards gets the mode of HXCARD.DBS: the listing
// (whatever mode an old one had), the file the cards go to while another
// program holds them, and the copy of a file another program changed.
TEST(CardStoreSave, FilesOfTheCardsTakeTheModeOfTheBook) {
    namespace fs = std::filesystem;
    auto mode = [](const fs::path& p) {
        return static_cast<unsigned>(fs::status(p).permissions()) & 0777u;
    };
    for (const unsigned book_mode : {0600u, 0640u}) {
        SCOPED_TRACE(book_mode);
        CardDirectory dir;
        dir.write("HXCARD.DBS", record("old"));
        dir.write("HXCARD.GB", "old listing");
        ::chmod((dir.path() / "HXCARD.DBS").c_str(), book_mode);
        ::chmod((dir.path() / "HXCARD.GB").c_str(), 0644);
        {
            CardStore store;
            store.load(dir.dos);
            ASSERT_TRUE(store.save(dir.dos));
            EXPECT_EQ(mode(dir.path() / "HXCARD.GB"), book_mode);
            EXPECT_EQ(mode(dir.path() / "HXCARD.DBS"), book_mode);
            // A listing that is not there yet.
            fs::remove(dir.path() / "HXCARD.GB");
            ASSERT_TRUE(store.save(dir.dos));
            EXPECT_EQ(mode(dir.path() / "HXCARD.GB"), book_mode);
            // Another program's version, kept beside.
            dir.write("HXCARD.DBS", record("theirs"));
            ASSERT_TRUE(store.save(dir.dos));
            ASSERT_EQ(store.last_save_notes().size(), 1u);
            EXPECT_EQ(mode(dir.path() / store.last_save_notes().front().file), book_mode);
        }
        CardLock other;
        ASSERT_TRUE(other.acquire(dir.dos));
        CardStore store;
        store.load(dir.dos);
        ASSERT_TRUE(store.save(dir.dos));
        ASSERT_EQ(store.last_save_notes().size(), 1u);
        EXPECT_EQ(store.last_save_notes().front().kind, SaveNote::Kind::saved_beside);
        EXPECT_EQ(mode(dir.path() / store.last_save_notes().front().file), book_mode);
    }
}

// HXCARD.DBS (and HXCARD.GB beside it) as symbolic links into a folder of
// their own, as a synced folder is linked in: every save goes through the
// links (the new file beside the one each stands for), the links stay, the
// backup holds the cards from before the run, and a link whose file is not
// there yet gets it there.
TEST(CardStoreSave, SavesThroughSymbolicLinks) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        bool existing;  // the linked file is there before the run
    };
    for (const Case c : {Case{"existing", true}, Case{"dangling", false}}) {
        SCOPED_TRACE(c.name);
        CardDirectory dir;
        fs::create_directory(dir.path() / "synced");
        if (c.existing) dir.write("synced/cards.dbs", record("old"));
        fs::create_symlink("synced/cards.dbs", dir.path() / "HXCARD.DBS");
        fs::create_symlink(dir.path() / "synced" / "listing.txt", dir.path() / "HXCARD.GB");
        CardStore store;
        store.load(dir.dos);
        store.set_field(store.head(), Field::name, "new");
        ASSERT_TRUE(store.save(dir.dos));
        store.set_field(store.head(), Field::name, "newer");
        ASSERT_TRUE(store.save(dir.dos));
        EXPECT_TRUE(store.last_save_notes().empty())
            << save_note_report(store.last_save_notes().front());
        EXPECT_TRUE(fs::is_symlink(dir.path() / "HXCARD.DBS"));
        EXPECT_TRUE(fs::is_symlink(dir.path() / "HXCARD.GB"));
        EXPECT_EQ(dir.read("synced/cards.dbs").substr(0, 7), "\"newer\"");
        EXPECT_NE(dir.read("synced/listing.txt").find("newer"), std::string::npos);
        if (c.existing) {
            EXPECT_FALSE(fs::is_symlink(dir.path() / "HXCARD.BAK"));
            EXPECT_EQ(dir.read("HXCARD.BAK"), record("old"));
        }
        EXPECT_FALSE(dir.exists("HXCARD.001"));
        EXPECT_FALSE(dir.has_temporaries());
        for (const auto& e : fs::directory_iterator(dir.path() / "synced"))
            EXPECT_EQ(e.path().filename().string().find(".$"), std::string::npos) << e.path();
    }
}

// The save done by a copy of the program writes the cards as they were when
// it started, whatever the store does meanwhile; what it did becomes the
// store's: its backup and its stamp (the next save replaces the file plainly,
// without keeping it beside), and the lock stays this program's.
TEST(CardStoreBackgroundSave, WritesTheCardsOfItsStartAndHandsOverWhatItDid) {
    CardDirectory dir;
    dir.write("HXCARD.DBS", record("b") + record("a"));
    CardStore store;
    store.load(dir.dos);
    ASSERT_TRUE(store.start_background_save(dir.dos));
    store.set_field(store.head(), Field::name, "changed meanwhile");
    store.insert(blank_card());
    store.delete_card(store.tail()->previous);
    EXPECT_EQ(store.finish_background_save(dir.dos, true), CardStore::BackgroundSave::saved);
    EXPECT_EQ(store.finish_background_save(dir.dos, true), CardStore::BackgroundSave::none);
    EXPECT_EQ(dir.read("HXCARD.DBS"), record("a") + record("b"));
    EXPECT_NE(dir.read("HXCARD.GB").find("b"), std::string::npos);
    EXPECT_EQ(dir.read("HXCARD.BAK"), record("b") + record("a"));
    EXPECT_TRUE(store.last_save_notes().empty());
    CardLock other;
    EXPECT_FALSE(other.acquire(dir.dos));

    ASSERT_TRUE(store.save(dir.dos));
    EXPECT_TRUE(store.last_save_notes().empty());
    EXPECT_FALSE(dir.exists("HXCARD.001"));
    EXPECT_EQ(dir.read("HXCARD.BAK"), record("b") + record("a"));
    EXPECT_EQ(dir.read("HXCARD.DBS"),
              record("changed meanwhile") + line({"", "", "", "", "", "", "", "", "", "", ""}));
    EXPECT_FALSE(dir.has_temporaries());
}

// The notes of a background save are the store's: a file another program
// changed is kept beside, and the store says so.
TEST(CardStoreBackgroundSave, ItsNotesAreTheStores) {
    CardDirectory dir;
    dir.write("HXCARD.DBS", record("mine"));
    CardStore store;
    store.load(dir.dos);
    dir.write("HXCARD.DBS", record("theirs"));
    ASSERT_TRUE(store.start_background_save(dir.dos));
    EXPECT_EQ(store.finish_background_save(dir.dos, true), CardStore::BackgroundSave::saved);
    EXPECT_EQ(dir.read("HXCARD.001"), record("theirs"));
    EXPECT_EQ(store.last_save_notes(),
              (std::vector<SaveNote>{{SaveNote::Kind::kept_changed, "HXCARD.001"}}));
    EXPECT_EQ(store.run_notes(), store.last_save_notes());
}

// Injected faults count on in the copy. A failed background save leaves the
// old files and the counts as they were, so the save done again here meets
// the same fault; a successful one hands its counts over, as if it had run here.
TEST(CardStoreBackgroundSave, FaultsCountAsIfTheSaveRanHere) {
    CardDirectory dir;
    dir.write("HXCARD.DBS", record("old"));
    CardStore store;
    store.load(dir.dos);
    store.set_field(store.head(), Field::name, "new");
    pc::FaultSpec fault;
    fault.name = database_temp_name;
    fault.op = pc::FaultSpec::Op::create;
    fault.code = 2;  // a critical error: the copy answers it fail without asking
    dir.dos.set_faults({fault});
    int asked = 0;
    dir.dos.set_critical_error_handler([&](const pc::CriticalError&) {
        ++asked;
        return pc::CriticalAction::fail;
    });
    ASSERT_TRUE(store.start_background_save(dir.dos));
    EXPECT_EQ(store.finish_background_save(dir.dos, true), CardStore::BackgroundSave::failed);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(dir.read("HXCARD.DBS"), record("old"));
    EXPECT_FALSE(dir.has_temporaries());
    EXPECT_FALSE(store.save(dir.dos));  // the same first create, here with the question
    EXPECT_EQ(asked, 1);

    // The second create fails: the background save makes the first.
    fault.nth = 2;
    dir.dos.set_faults({fault});
    ASSERT_TRUE(store.start_background_save(dir.dos));
    EXPECT_EQ(store.finish_background_save(dir.dos, true), CardStore::BackgroundSave::saved);
    EXPECT_EQ(dir.read("HXCARD.DBS"), record("new"));
    EXPECT_FALSE(store.save(dir.dos));
    EXPECT_EQ(asked, 2);
}

// A background copy killed at any step of its save (here before anything is
// written, at the backup, just before and just after the rename of
// HXCARD.DBS): the next save keeps HXCARD.BAK as the file was when the run
// started, and takes the file the copy may have put in place for its own,
// never for another program's.
TEST(CardStoreBackgroundSave, ACopyKilledAtAnyStepLosesNoBackupAndKeepsNothingFalse) {
    struct Case {
        const char* name;
        pc::FaultSpec::Op op;
    };
    const Case cases[] = {
        {database_temp_name, pc::FaultSpec::Op::write},
        {backup_file_name, pc::FaultSpec::Op::rename},
        {database_file_name, pc::FaultSpec::Op::rename},
        {"HXCARD.GB", pc::FaultSpec::Op::rename},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardDirectory dir;
        dir.write("HXCARD.DBS", record("old"));
        CardStore store;
        store.load(dir.dos);
        store.set_field(store.head(), Field::name, "new");
        pc::FaultSpec kill;
        kill.name = c.name;
        kill.op = c.op;
        kill.code = pc::FaultSpec::kill;
        dir.dos.set_faults({kill});
        ASSERT_TRUE(store.start_background_save(dir.dos));
        dir.dos.set_faults({});  // the copy has it; this program does not
        EXPECT_EQ(store.finish_background_save(dir.dos, true), CardStore::BackgroundSave::failed);

        store.set_field(store.head(), Field::name, "newer");
        ASSERT_TRUE(store.save(dir.dos));
        EXPECT_TRUE(store.last_save_notes().empty())
            << save_note_report(store.last_save_notes().front());
        EXPECT_FALSE(dir.exists("HXCARD.001"));
        EXPECT_EQ(dir.read("HXCARD.BAK"), record("old"));
        EXPECT_EQ(dir.read("HXCARD.DBS"), record("newer"));
    }
}

}  // namespace
}  // namespace book
