/*
 * Builds dictionary images in memory with the project's writers and reads them back, then patches
 * bytes to see what the readers refuse. A code table is a 108-byte header followed by rows of 376
 * bytes, and it turns a two-byte character into a number made from its keys, and that number back
 * into keys. The header's kind, length and key range must be set before default_multipliers runs,
 * and the writer needs the resulting multipliers. A phrase file hashes the keys to a bucket, loads
 * that bucket into a scratch area owned by the caller, and copies out the words whose keys match
 * exactly.
 */
#include "runtime/dict/table_dict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/dict/byte_io.h"

namespace {

dict::CodeTableHeader letters_header() {
    dict::CodeTableHeader h;
    h.name = {'T', 'E', 'S', 'T', 0, 0};
    h.key_kind = 0;
    h.max_length = 4;
    h.selection_mode = 1;
    h.key_low = 'a';
    h.key_high = 'z';
    // Rows are counted from 1 as the first byte less 0xA0, so this table covers rows 16 and 17.
    // The row numbers in the lookups below depend on it.
    h.first_row = 0xB0 - 0xA0;
    h.last_row = 0xB1 - 0xA0;
    // Must follow the kind, length and key range, because the multipliers are derived from them.
    // With 26 letters and four positions they are powers of 27, starting at 19683.
    EXPECT_TRUE(dict::default_multipliers(h));
    return h;
}

std::vector<uint8_t> build_table(const dict::CodeTableHeader& h,
                                 const std::vector<dict::TableCode>& codes) {
    std::vector<uint8_t> image;
    std::string error;
    // A failed build is reported with the writer's own message but does not stop the caller, which
    // goes on with whatever the image holds.
    EXPECT_TRUE(dict::build_code_table(h, codes, image, error)) << error;
    return image;
}

// Letters count from 'a' and digits from '0'. Kind 2 takes the distance from '0' after folding to
// upper case, so 'A' and 'a' both give 0x41 - 0x30 = 17, and the characters between '9' and 'A'
// leave a gap in the digits.
TEST(CodeTable, KeyDigitsPerKind) {
    const struct {
        uint8_t kind;
        char key;
        int digit;
    } cases[] = {{0, 'a', 0}, {0, 'z', 25}, {1, '0', 0},  {1, '9', 9},  {2, '0', 0},
                 {2, '9', 9}, {2, 'A', 17}, {2, 'a', 17}, {2, 'Z', 42}, {2, 'z', 42}};
    for (const auto& c : cases) {
        EXPECT_EQ(dict::key_digit(c.kind, c.key), c.digit) << int(c.kind) << c.key;
    }
}

TEST(CodeTable, MultiplierRule) {
    dict::CodeTableHeader h = letters_header();
    EXPECT_EQ(h.multipliers[0], 27u * 27 * 27);
    EXPECT_EQ(h.multipliers[3], 1u);
    EXPECT_TRUE(dict::multipliers_valid(h));
    // A key counts as its digit plus one, which keeps 0 free for "no key here". The last letter is
    // therefore worth 26, and an earlier multiplier has to exceed everything the later positions
    // can add up to: 27 is enough above a multiplier of 1, while 26 would give two key strings the
    // same code.
    const struct {
        const char* what;
        uint8_t kind, length, low, high;
        std::array<uint32_t, 8> m;
        bool valid;
    } cases[] = {
        {"one key", 0, 1, 'a', 'z', {1}, true},
        {"just enough", 0, 2, 'a', 'z', {27, 1}, true},
        {"a later position reaches the earlier", 0, 2, 'a', 'z', {26, 1}, false},
        {"zero multiplier", 0, 2, 'a', 'z', {27, 0}, false},
        {"digits", 1, 4, '0', '9', {1000, 100, 10, 1}, false},  // 10 x 100 = 1000
        {"digits, base 11", 1, 4, '0', '9', {1331, 121, 11, 1}, true},
        {"past 32 bits", 0, 2, 'a', 'z', {0xF0000000u, 1}, false},
        {"no keys", 0, 0, 'a', 'z', {1}, false},
        {"nine keys", 0, 9, 'a', 'z', {1}, false},
    };
    for (const auto& c : cases) {
        dict::CodeTableHeader t;
        t.key_kind = c.kind;
        t.max_length = c.length;
        t.key_low = c.low;
        t.key_high = c.high;
        t.multipliers = c.m;
        EXPECT_EQ(dict::multipliers_valid(t), c.valid) << c.what;
    }
    // Eight letters and digits cannot fit 32 bits.
    dict::CodeTableHeader wide;
    // The digits run up to 42, so a position needs base 44, and the first of eight multipliers
    // would be 44 to the seventh power, far above 32 bits. The function has to report this instead
    // of storing wrapped values.
    wide.key_kind = 2;
    wide.max_length = 8;
    wide.key_low = '0';
    wide.key_high = 'Z';
    EXPECT_FALSE(dict::default_multipliers(wide));
}

TEST(CodeTable, CodesRoundTripAndPrefixesAreRanges) {
    const dict::CodeTableHeader h = letters_header();
    const std::vector<dict::TableCode> codes = {
        {0xB0, 0xA1, "a"},  {0xB0, 0xA2, "abcd"}, {0xB0, 0xA3, "zzzz"},
        {0xB1, 0xFE, "ab"}, {0xB0, 0xA3, "b"},  // a second code: the first one stays
    };
    const std::vector<uint8_t> image = build_table(h, codes);
    // A row has 94 cells of four bytes, which gives the 376. Both rows are written in full
    // although four cells are in use.
    EXPECT_EQ(image.size(), 108u + 2 * 376);
    dict::CodeTable t;
    ASSERT_EQ(dict::table_open(t, image), 0);
    EXPECT_EQ(std::string(t.header.name.data()), "TEST");
    EXPECT_EQ(t.header.selection_mode, 1);
    // Stops before the fifth entry: it names the same cell as "zzzz", so reading it back would
    // give the first entry's keys and not "b".
    for (size_t i = 0; i < 4; ++i) {
        const uint32_t code = dict::code_of(t, codes[i].first - 0xA0, codes[i].second - 0xA0);
        EXPECT_EQ(code, dict::code_value(h, codes[i].keys));
        EXPECT_EQ(dict::keys_of_code(t, code).view(), codes[i].keys);
    }
    EXPECT_EQ(dict::code_of(t, 16, 4), 0u);  // no code given
    EXPECT_EQ(dict::code_of(t, 15, 1), 0u);  // row before the table
    EXPECT_EQ(dict::code_of(t, 18, 1), 0u);  // row after it
    // Cells run from 1 to 94, so 0 and 95 are the nearest values outside on either side.
    EXPECT_EQ(dict::code_of(t, 16, 0), 0u);
    EXPECT_EQ(dict::code_of(t, 16, 95), 0u);
    EXPECT_EQ(dict::keys_of_code(t, 0).length, 0);

    // Every code beginning with "ab" lies in [code("ab"), code("ab") + m1).
    const uint32_t low = dict::code_value(h, "ab");
    // With multipliers 19683, 729, 27 and 1, "ab" is 19683 + 2 * 729 = 21141. The longest
    // extension, "abzz", adds 26 * 27 + 26 = 728 and gives 21869, the last number before 21141 +
    // 729. A prefix search can therefore be a plain range comparison.
    for (const char* k : {"ab", "aba", "abz", "abzz", "abaa"}) {
        const uint32_t c = dict::code_value(h, k);
        EXPECT_GE(c, low) << k;
        EXPECT_LT(c, low + h.multipliers[1]) << k;
    }
    // The neighbours fall just outside the range: "aazz" is 21140 and "ac" is 21870.
    for (const char* k : {"aa", "aazz", "ac", "b"}) {
        const uint32_t c = dict::code_value(h, k);
        EXPECT_TRUE(c < low || c >= low + h.multipliers[1]) << k;
    }
}

TEST(CodeTable, OtherKeyKindsGiveLowerCaseKeys) {
    dict::CodeTableHeader h = letters_header();
    h.key_kind = 2;
    h.key_low = '0';
    h.key_high = 'Z';
    // The header still carries the multipliers for letters, which are too small for 43 digit
    // values, so they are computed again after the kind and range change.
    ASSERT_TRUE(dict::default_multipliers(h));
    std::vector<uint8_t> image = build_table(h, {{0xB0, 0xA1, "A1z"}});
    dict::CodeTable t;
    ASSERT_EQ(dict::table_open(t, image), 0);
    // The case of the typed keys is not stored, since both cases share a digit. Reading a code
    // back gives lower case whatever the writer was handed.
    EXPECT_EQ(dict::keys_of_code(t, dict::code_of(t, 16, 1)).view(), "a1z");

    h.key_kind = 1;
    h.key_high = '9';
    ASSERT_TRUE(dict::default_multipliers(h));
    // Begins with '0' on purpose: digit 0 still counts as one in its position, so a leading zero
    // is not lost on the way back.
    image = build_table(h, {{0xB0, 0xA1, "0719"}});
    ASSERT_EQ(dict::table_open(t, image), 0);
    EXPECT_EQ(dict::keys_of_code(t, dict::code_of(t, 16, 1)).view(), "0719");
}

TEST(CodeTable, WriterRefusals) {
    const dict::CodeTableHeader h = letters_header();
    std::vector<uint8_t> image;
    std::string error;
    const std::vector<dict::TableCode> bad[] = {
        {{0xD6, 0xD0, "a"}},      // outside the rows
        {{0xB0, 0xA1, ""}},       // no keys
        {{0xB0, 0xA1, "abcde"}},  // longer than the maximum
        {{0xB0, 0xA1, "aB"}},     // not a key of the kind
    };
    for (const auto& codes : bad) {
        EXPECT_FALSE(dict::build_code_table(h, codes, image, error)) << codes[0].keys;
    }
    dict::CodeTableHeader broken = h;
    // The two later positions can add up to 728, so 5 breaks the multiplier rule. The code list is
    // empty, which leaves the header as the reason for the refusal.
    broken.multipliers[1] = 5;
    EXPECT_FALSE(dict::build_code_table(broken, {}, image, error));
    broken = h;
    broken.first_row = 1;
    broken.last_row = 73;  // 73 rows do not fit 27200 bytes
    EXPECT_FALSE(dict::build_code_table(broken, {}, image, error));
    // 72 rows take 72 * 376 = 27072 bytes and fit, while 73 would take 27448.
    broken.last_row = 72;
    EXPECT_TRUE(dict::build_code_table(broken, {}, image, error)) << error;
    EXPECT_EQ(image.size(), 108u + 72 * 376);
}

TEST(CodeTable, OpenRefusesHostileHeaders) {
    const std::vector<uint8_t> good = build_table(letters_header(), {{0xB0, 0xA1, "a"}});
    // Offsets used here: 68 is the key kind, 69 the maximum length, 74 and 75 the first and last
    // row, and 76 the start of eight four-byte multipliers, which end the header at 108. The last
    // case also grows the file to 30000 bytes, so that the row limit refuses it and not a short
    // file.
    const struct {
        const char* what;
        void (*mutate)(std::vector<uint8_t>&);
    } cases[] = {
        {"shorter than the header", [](std::vector<uint8_t>& b) { b.resize(107); }},
        {"key kind 3", [](std::vector<uint8_t>& b) { b[68] = 3; }},
        {"maximum length 0", [](std::vector<uint8_t>& b) { b[69] = 0; }},
        {"maximum length 9", [](std::vector<uint8_t>& b) { b[69] = 9; }},
        {"zero multiplier", [](std::vector<uint8_t>& b) { dict::store_u32(b.data() + 76 + 8, 0); }},
        {"first row after the last", [](std::vector<uint8_t>& b) { std::swap(b[74], b[75]); }},
        {"row 0", [](std::vector<uint8_t>& b) { b[74] = 0; }},
        {"row 95", [](std::vector<uint8_t>& b) { b[75] = 95; }},
        {"last row cut off", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"more rows than 27200 bytes hold",
         [](std::vector<uint8_t>& b) { b[74] = 1, b[75] = 73, b.resize(30000); }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = good;
        c.mutate(bad);
        dict::CodeTable t;
        EXPECT_EQ(dict::table_open(t, bad), -1) << c.what;
        // A refused table must still answer lookups, with no code and no keys, so a caller that
        // goes on after the error gets empty results.
        EXPECT_EQ(dict::code_of(t, 16, 1), 0u);
        EXPECT_EQ(dict::keys_of_code(t, 12345).length, 0);
    }
    // A method of phrases only: the rows are not used.
    std::vector<uint8_t> phrases_only(good.begin(), good.begin() + 108);
    phrases_only[61] = 0;
    // First row 90 lies after last row 17 and no row bytes follow the header. Both would be
    // refused in a table whose rows are in use, so opening it shows that these checks are skipped
    // here.
    phrases_only[74] = 90;
    dict::CodeTable t;
    ASSERT_EQ(dict::table_open(t, phrases_only), 0);
    EXPECT_EQ(dict::code_of(t, 90, 1), 0u);
}

std::vector<uint8_t> build_phrases(const std::vector<dict::PhraseRecord>& records) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(dict::build_phrase_file(records, image, error)) << error;
    return image;
}

TEST(PhraseFile, BucketHash) {
    EXPECT_EQ(dict::phrase_bucket("a"), 96u * 97);
    // 9312 + 9408 = 18720, which is 8721 after the modulus. The damaged-file test below works on
    // this bucket.
    EXPECT_EQ(dict::phrase_bucket("ab"), (96u * 97 + 96u * 98) % 9999);
    EXPECT_EQ(dict::phrase_bucket(""), 0u);
    // Keys after the first one outside '0' to 'z' do not count.
    EXPECT_EQ(dict::phrase_bucket("ab!"), dict::phrase_bucket("ab"));
    // '{' is the character right after 'z'. The valid keys "cd" behind it do not count either, so
    // the hash stops there and does not merely skip the bad key.
    EXPECT_EQ(dict::phrase_bucket("ab{cd"), dict::phrase_bucket("ab"));
    EXPECT_NE(dict::phrase_bucket("abc"), dict::phrase_bucket("ab"));
}

TEST(PhraseFile, FindsExactKeysOnly) {
    const std::vector<uint8_t> file = build_phrases({
        {"ab", "中国"},
        {"abc", "中文"},
        {"ab", "中华"},
        {"b", "不"},
        {"zz99", "一二"},
    });
    dict::SpanPhraseSource src(file);
    std::array<uint8_t, dict::kBucketScratchBytes> scratch{};
    std::array<uint8_t, 100> out{};
    // Takes just the n bytes reported, because the output array is shared between calls and may
    // still hold a longer earlier result.
    auto find = [&](std::string_view keys) {
        const size_t n = dict::find_phrases(src, keys, scratch, out);
        return std::string(reinterpret_cast<const char*>(out.data()), n);
    };
    EXPECT_EQ(find("ab"), "中国中华");  // same keys: both, in file order
    EXPECT_EQ(find("abc"), "中文");
    EXPECT_EQ(find("abcd"), "");  // longer than any record's keys
    EXPECT_EQ(find("a"), "");     // no prefix matching
    EXPECT_EQ(find("b"), "不");
    EXPECT_EQ(find("zz99"), "一二");
    EXPECT_EQ(find(""), "");

    // Whole words only when the output is short.
    std::array<uint8_t, 6> small{};
    // The first word takes four of the six bytes. The second needs four more, so it is left out
    // whole instead of being cut in the middle.
    EXPECT_EQ(dict::find_phrases(src, "ab", scratch, small), 4u);
}

TEST(PhraseFile, HostileBucketsAreSkipped) {
    const std::vector<uint8_t> good = build_phrases({{"ab", "中国"}});
    const uint32_t b = dict::phrase_bucket("ab");
    // The file starts with a table of four-byte values, one for the start of each bucket. A bucket
    // ends where the next value says, so damaging bucket b means changing two neighbouring values.
    const size_t at = 4 * b;
    const struct {
        const char* what;
        int64_t start_delta, end_delta;  // added to the bucket's start and end values
        size_t resize;                   // 0: keep the file
    } cases[] = {
        {"start below the bias", -static_cast<int64_t>(dict::kPhraseOffsetBias) - 1, 0, 0},
        {"end before start", 0, -7, 0},
        {"larger than the scratch area", 0, 6001, 0},
        {"past the end of the file", 100000, 100005, 0},
        {"file cut inside the bucket", 0, 0, 40003},
        {"file cut inside the table", 0, 0, 100},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = good;
        const uint32_t s = dict::load_u32(bad.data() + at);
        const uint32_t e = dict::load_u32(bad.data() + at + 4);
        dict::store_u32(bad.data() + at, static_cast<uint32_t>(s + c.start_delta));
        dict::store_u32(bad.data() + at + 4, static_cast<uint32_t>(e + c.end_delta));
        // The cut has to come after the two values are stored: they sit at byte 34884, which a
        // file of 100 bytes no longer has.
        if (c.resize) bad.resize(c.resize);
        dict::SpanPhraseSource src(bad);
        std::array<uint8_t, dict::kBucketScratchBytes> scratch{};
        std::array<uint8_t, 100> out{};
        EXPECT_EQ(dict::read_phrase_bucket(src, b, scratch), 0u) << c.what;
        EXPECT_EQ(dict::find_phrases(src, "ab", scratch, out), 0u) << c.what;
    }
    dict::SpanPhraseSource src(good);
    std::array<uint8_t, dict::kBucketScratchBytes> scratch{};
    EXPECT_EQ(dict::read_phrase_bucket(src, 9999, scratch), 0u);  // no end value after it
    // A scratch area of five bytes cannot take the seven-byte bucket, and nothing is returned in
    // place of a part of it.
    EXPECT_EQ(dict::read_phrase_bucket(src, b, std::span(scratch).first(5)), 0u);
    // Seven bytes are two keys, four bytes of word and the zero that ends the record.
    EXPECT_EQ(dict::read_phrase_bucket(src, b, scratch), 7u);
}

TEST(PhraseFile, RecordsWithoutWordsOrWithStrayBytes) {
    // Built by hand: a record without a word, a record cut by the bucket's end.
    std::vector<uint8_t> bucket = {'a' - 47, 'b' - 47, 0,    'a' - 47, 'b' - 47,
                                   0xD6,     0xD0,     0xB9, 0xFA};
    std::array<uint8_t, 100> out{};
    // The first "ab" record has no word and adds nothing. The second has no closing zero, so the
    // end of the bucket ends it and its four bytes still count.
    EXPECT_EQ(dict::find_phrases_in_bucket(bucket, "ab", out), 4u);
    // '/' is character 47, and keys are stored less 47, so it would turn into the zero that
    // separates records.
    EXPECT_EQ(dict::find_phrases_in_bucket(bucket, "/", out), 0u);  // a zero byte is no key
}

TEST(PhraseFile, WriterRefusals) {
    std::vector<uint8_t> image;
    std::string error;
    // Keys must lie between '0' and 'z', neither part may be empty, and a word may not contain a
    // plain ASCII byte. The last case repeats one key string so that its records share a bucket,
    // which grows past the scratch area a reader has for it.
    const std::vector<dict::PhraseRecord> bad[] = {
        {{"a!", "中"}},
        {{"a{", "中"}},
        {{"", "中"}},
        {{"ab", ""}},
        {{"ab", "中x"}},
        std::vector<dict::PhraseRecord>(1000, {"ab", "中国"}),  // 7000 bytes in one bucket
    };
    for (const auto& records : bad) {
        EXPECT_FALSE(dict::build_phrase_file(records, image, error)) << records[0].keys;
    }
}

}  // namespace
