// Table methods over small tables written into the test's directory: loading
// and the hand-over of the shared buffer, selection modes, key kinds, prefix
// lists, phrase words, and damaged files.
#include <gtest/gtest.h>

#include <filesystem>

#include "methods_fixture.h"

namespace hxtest {
namespace {

namespace fs = std::filesystem;

TableSpec letters_table(uint8_t mode) {
    TableSpec s;
    s.mode = mode;
    s.codes = {{gb("啊"), "aaaa"}, {gb("中"), "khk"},  {gb("国"), "lgyi"}, {gb("果"), "jsi"},
               {gb("安"), "pvf"},  {gb("西"), "sghg"}, {gb("马"), "cnng"}, {gb("人"), "w"},
               {gb("过"), "fpi"},  {gb("花"), "aw"},   {gb("华"), "wxf"}};
    for (const char* c : {"按", "案", "麻", "妈", "吗"}) s.codes.push_back({gb(c), "bbbb"});
    return s;
}

TEST(TableMethod, ModeOneEntersAUniqueFullCodeAtOnce) {
    MethodsRig r;
    write_file(r.dir / "hxinputt.dic", table_image(letters_table(1)));
    r.switch_to(4, 'T');
    ASSERT_EQ(r.settings.input_method, 4);
    EXPECT_EQ(r.bar_at(0).substr(0, 6), utf8(u8"测试"));
    r.take_tones();
    r.keys("aaaa");
    EXPECT_EQ(r.field(), gb("啊"));
    EXPECT_EQ(r.take_tones(), 0);
    // Five characters for one full code: shown with the warning, Space picks.
    r.keys("bbbb");
    EXPECT_EQ(r.shown().size(), 5u);
    EXPECT_EQ(r.take_tones(), 2);  // the 200 Hz tone, then the error beep
    r.keys(" ");
    EXPECT_EQ(r.field().size(), 4u);
}

TEST(TableMethod, ModeTwoSpaceWarnsOnceThenSelects) {
    MethodsRig r;
    write_file(r.dir / "hxinputt.dic", table_image(letters_table(2)));
    r.switch_to(4, 'T');
    r.keys("bbb");  // a prefix list of five
    ASSERT_EQ(r.shown().size(), 5u);
    r.take_tones();
    r.keys(" ");
    EXPECT_EQ(r.field(), "");
    EXPECT_EQ(r.take_tones(), 2);
    r.keys(" ");
    EXPECT_EQ(r.field().size(), 2u);
    // A plain comma is punctuation in this mode.
    r.keys(",");
    EXPECT_EQ(r.field().substr(2), ",");
}

TEST(TableMethod, ModeZeroPrefixListsAndTakesBackAKeyThatFindsNothing) {
    MethodsRig r;
    write_file(r.dir / "hxinputt.dic", table_image(letters_table(0)));
    r.switch_to(4, 'T');
    r.keys("a");
    EXPECT_EQ(r.state(), 3);
    EXPECT_EQ(r.shown(), (Words{"啊", "花"}));  // row and column order
    r.take_tones();
    r.keys("q");  // no code begins "aq"
    EXPECT_EQ(r.take_tones(), 1);
    EXPECT_EQ(r.ime.key_count, 1);
    r.keys("w");
    EXPECT_EQ(r.shown(), (Words{"花"}));
    r.keys("1");                   // a main-keyboard digit selects in a letters table
    EXPECT_EQ(r.take_tones(), 1);  // ...and there is no second entry
    r.keys(" ");
    EXPECT_EQ(r.field(), gb("花"));
    // Keys beyond the longest code beep.
    r.keys("aaaa");
    r.keys("\b");
    EXPECT_EQ(r.ime.key_count, 3);
}

TEST(TableMethod, OneKeyPrefixListsAtMostFourHundred) {
    MethodsRig r;
    TableSpec s;
    s.mode = 0;
    for (int c = 0; c < 94 * 5; ++c)
        s.codes.push_back({bytes({0xB0 + c / 94, 0xA1 + c % 94}),
                           "k" + std::string(1, static_cast<char>('a' + c % 26)) + "a"});
    write_file(r.dir / "hxinputt.dic", table_image(s));
    r.switch_to(4, 'T');
    r.keys("k");
    EXPECT_EQ(r.shown().size(), 400u);
}

TEST(TableMethod, KeypadDigitsAreCodeKeysInADigitsTable) {
    MethodsRig r;
    TableSpec s;
    s.kind = 1;
    s.low = '0';
    s.high = '9';
    s.codes = {{gb("中"), "0022"}, {gb("国"), "0948"}, {gb("果"), "0022"}};
    write_file(r.dir / "hxinputd.dic", table_image(s));
    r.switch_to(4, 'D');
    r.take_tones();
    r.keys("0");  // main keyboard, no entry: the error beep
    EXPECT_EQ(r.take_tones(), 1);
    EXPECT_EQ(r.field(), "");
    for (char d : std::string("0022")) r.keypad_digit(d);
    EXPECT_EQ(r.shown(), (Words{"中", "果"}));
    r.keys("1");  // the main keyboard selects
    EXPECT_EQ(r.field(), gb("果"));
}

TEST(TableMethod, PhraseWordsWithTheSameKeysInFileOrder) {
    MethodsRig r;
    TableSpec s;
    s.has_codes = false;
    write_file(r.dir / "hxinputw.dic", table_image(s));
    write_file(r.dir / "hxcizuw.dic",
               phrase_image({{"ab", gb("中国")}, {"abc", gb("中华人民")}, {"ab", gb("西安")}}));
    r.switch_to(4, 'W');
    r.keys("ab");
    EXPECT_EQ(r.shown(), (Words{"中国", "西安"}));
    EXPECT_EQ(r.state(), 4);
    r.keys("1");
    EXPECT_EQ(r.field(), gb("西安"));
}

TEST(TableMethod, SwitchingHandsTheSharedBufferOver) {
    MethodsRig r;
    write_file(r.dir / "hxinputa.dic", table_image(letters_table(0)));
    write_file(r.dir / "hxinputb.dic", table_image(letters_table(1)));
    const fs::path saved = r.dir / "korinpy.dic";
    r.keys("zhong ");  // a use count to hand over
    const size_t at = 2 * static_cast<size_t>(level1("中"));
    const auto count = [&] {
        return r.dicts.pinyin.use_counts[at] | r.dicts.pinyin.use_counts[at + 1] << 8;
    };
    const int before = count();

    r.switch_to(4, 'A');  // PinYin to a table: the dictionary is saved first
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(r.dicts.pinyin.active_table, 'A');
    EXPECT_EQ(count(), before);
    fs::remove(saved);
    r.switch_to(4, 'B');  // table to table: PinYin stays out of it
    EXPECT_FALSE(fs::exists(saved));
    EXPECT_EQ(r.dicts.pinyin.active_table, 'B');
    EXPECT_EQ(r.ime.table_selection_mode, 1);

    // Back to PinYin: the dictionary saved on the way out, with the counts
    // gathered while the table was on.
    MethodsRig fresh;
    write_file(fresh.dir / "hxinputa.dic", table_image(letters_table(0)));
    fresh.keys("zhong ");
    const int counted = fresh.dicts.pinyin.use_counts[at] | fresh.dicts.pinyin.use_counts[at + 1]
                                                                << 8;
    fresh.switch_to(4, 'A');
    fresh.keys("a ");
    fresh.switch_to(1);
    ASSERT_EQ(fresh.dicts.pinyin.active_table, 0);
    EXPECT_FALSE(fresh.ime.table_loaded);
    EXPECT_EQ(fresh.dicts.pinyin.use_counts[at] | fresh.dicts.pinyin.use_counts[at + 1] << 8,
              counted);
    fresh.ctx.field.length = 0;
    fresh.ctx.field.cursor = 0;
    fresh.keys("zhong1");
    EXPECT_EQ(fresh.shown(), (Words{"中", "钟", "终"}));
}

TEST(TableMethod, MissingAndDamagedTablesAreRefused) {
    std::vector<uint8_t> good = table_image(letters_table(0));
    std::vector<uint8_t> short_rows(good.begin(), good.begin() + 2000);  // rows cut off
    std::vector<uint8_t> zero = good;
    zero[dict::kTableMultiplierOffset] = zero[dict::kTableMultiplierOffset + 1] = 0;
    zero[dict::kTableMultiplierOffset + 2] = zero[dict::kTableMultiplierOffset + 3] = 0;
    std::vector<uint8_t> rows = good;
    rows[dict::kTableLastRowOffset] = 99;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool write;
    } cases[] = {{"missing", {}, false},
                 {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 60), true},
                 {"rows cut off", short_rows, true},
                 {"zero multiplier", zero, true},
                 {"impossible rows", rows, true}};
    for (const Case& c : cases) {
        MethodsRig r;
        if (c.write) write_file(r.dir / "hxinputt.dic", c.bytes);
        r.take_tones();
        r.switch_to(4, 'T');
        EXPECT_EQ(r.settings.input_method, 1) << c.what;
        EXPECT_EQ(r.dicts.pinyin.active_table, 0) << c.what;
        EXPECT_FALSE(fs::exists(r.dir / "korinpy.dic")) << c.what;
        EXPECT_EQ(r.take_tones(), 1) << c.what;
        r.keys("zhong1");
        EXPECT_EQ(r.shown(), (Words{"中", "钟", "终"})) << c.what;
    }
}

TEST(TableMethod, DamagedPhraseFilesFindNothing) {
    std::vector<uint8_t> good = phrase_image({{"ab", gb("中国")}});
    const uint32_t b = dict::phrase_bucket("ab");
    std::vector<uint8_t> outside = good;  // the bucket's start far past the end
    outside[4 * b + 3] = 0x7F;
    std::vector<uint8_t> large = good;  // a bucket of more than 6000 bytes
    const uint32_t end = (large[4 * b + 4] | large[4 * b + 5] << 8 | large[4 * b + 6] << 16 |
                          static_cast<uint32_t>(large[4 * b + 7]) << 24) +
                         7000;
    for (int i = 0; i < 4; ++i)
        large[4 * b + 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(end >> (8 * i));
    const std::vector<std::vector<uint8_t>> cases = {
        std::vector<uint8_t>(good.begin(), good.begin() + 100),  // the bucket table cut
        std::vector<uint8_t>(good.begin(), good.end() - 3),      // the bucket cut
        outside, large};
    for (size_t i = 0; i < cases.size(); ++i) {
        MethodsRig r;
        TableSpec s;
        s.has_codes = false;
        write_file(r.dir / "hxinputw.dic", table_image(s));
        write_file(r.dir / "hxcizuw.dic", cases[i]);
        r.switch_to(4, 'W');
        r.keys("ab");
        EXPECT_EQ(r.ime.candidate_length, 0) << i;
    }
}

TEST(TableMethod, ReadingShowsTheKeysOfTheCode) {
    MethodsRig r;
    write_file(r.dir / "hxinputt.dic", table_image(letters_table(0)));
    r.switch_to(4, 'T');
    char out[32] = {0};
    ASSERT_GT(r.ctx.methods[4]->reading(0xB9, 0xFA, out, sizeof out), 0);
    EXPECT_STREQ(out, "lgyi");
    EXPECT_EQ(r.ctx.methods[4]->reading(0xB0, 0xA2, out, sizeof out), 0);
}

}  // namespace
}  // namespace hxtest
