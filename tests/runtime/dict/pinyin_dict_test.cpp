/*
 * Builds small pinyin dictionary images in memory, loads them into a buffer of the real size and
 * checks what the dictionary functions make of them. Data goes from a list of entries through
 * build() to Loaded::load(), after which lookups, use counts, sorts and edits work on that one
 * buffer. Saving scrambles the buffer, so a test must load again before it can look anything up.
 * Use counts normally lie inside the buffer too, but can be moved to a block of the caller's, and
 * the sorts read whichever place is current. Damaged images and bad entries must be refused
 * without leaving a half-usable dictionary.
 */
#include "runtime/dict/pinyin_dict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/dict/byte_io.h"
#include "runtime/dict/syllable_text.h"

namespace {

using dict::EditResult;
using dict::final_tone_byte;
using dict::key_byte;

// GB2312 text (literals are GB2312) to the stored form, bit 7 of every byte cleared.
std::string stored(std::string_view gb) {
    std::string s(gb);
    // 中, D6D0h in GB2312, becomes 5650h, which is how the character lists inside an image hold it.
    for (char& c : s) c = static_cast<char>(static_cast<uint8_t>(c) & 0x7F);
    return s;
}

// A failed lookup gives a null pointer, which std::string may not be built from, so null becomes
// "". A test that must tell a missing syllable from an empty list has to check the pointer itself.
std::string view(const uint8_t* p, size_t n) {
    return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
}

// The characters found, as a string ("" for none).
std::string syllable(const dict::PinyinDictionary& d, int initial, int final_tone) {
    // No list in these tests is 99 bytes long, so a lookup that returned a pointer without setting
    // n would show up as a wrong string.
    size_t n = 99;
    const uint8_t* p = dict::find_syllable(d, initial, final_tone, n);
    return view(p, n);
}

// fin -1 asks for every final of the initial. The result is one unbroken run, so the lists of
// neighbouring syllables appear joined, with a character repeated if two of them hold it.
std::string group(const dict::PinyinDictionary& d, int initial, int fin) {
    size_t n = 99;
    const uint8_t* p = dict::find_initial_group(d, initial, fin, n);
    return view(p, n);
}

// Entries must rise by key byte and then by final-tone byte, or the builder refuses them. The
// tests lean on the gaps and repeats: initial 25 with final 20 has tones 1, 3 and 4 but not 2, and
// 中 stands under both tone 1 and tone 4.
std::vector<dict::PinyinEntry> small_entries() {
    return {
        {key_byte(0), final_tone_byte(0, 1), stored("啊阿")},  // first real entry
        {key_byte(25), final_tone_byte(20, 1), stored("中钟")},
        {key_byte(25), final_tone_byte(20, 3), stored("种")},
        {key_byte(25), final_tone_byte(20, 4), stored("重中")},
        {key_byte(25), final_tone_byte(26, 1), stored("庄")},
        {key_byte(26), final_tone_byte(0, 1), stored("，。")},  // last real entry
    };
}

// A dictionary in its own 30400-byte buffer.
struct Loaded {
    // The dictionary points into this vector instead of holding its own copy, so the vector must
    // not be resized or replaced while d is in use.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(dict::kSharedBufferSize, 0);
    dict::PinyinDictionary d;

    // Returns 0 for an accepted image and -1 for a refused one. It can be called again on the same
    // object, which is how the tests get a usable dictionary back after a save.
    int load(const std::vector<uint8_t>& image, uint32_t ticks = 0) {
        // Without the clearing, a short image would be followed by the tail of the longer one
        // loaded before it.
        std::fill(buffer.begin(), buffer.end(), 0);
        const size_t n = std::min(image.size(), buffer.size());
        std::memcpy(buffer.data(), image.data(), n);
        d.buffer = buffer;
        return dict::pinyin_take_loaded(d, static_cast<uint32_t>(n), ticks);
    }
};

// Use counts start at zero, so a test that needs weights sets them after the load. The check is an
// EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value; a failed
// build shows up again at the caller's load.
std::vector<uint8_t> build(const std::vector<dict::PinyinEntry>& entries, uint8_t seed = 0x5A) {
    std::array<uint8_t, dict::kPinyinHeaderSize> header{};
    for (size_t i = 0; i < header.size(); ++i) header[i] = static_cast<uint8_t>(i * 3);
    header[dict::kScrambleSeedOffset] = seed;
    std::vector<uint16_t> counts(dict::kLevel1Count, 0);
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(dict::build_pinyin_dictionary(header, counts, entries, image, error)) << error;
    return image;
}

// Counts are two bytes each, hence 2 * n. Level-1 characters are numbered row by row, 94 to a row,
// from 啊 (B0A1h) as 0, so the last one, D7F9h, is 39 * 94 + 88 = 3754. The number is not checked
// here: pass level-1 characters only.
uint16_t count_of(const dict::PinyinDictionary& d, std::string_view gb) {
    const int n = dict::level1_number(static_cast<uint8_t>(gb[0]), static_cast<uint8_t>(gb[1]));
    return dict::load_u16(d.use_counts.data() + 2 * n);
}

// Writes straight to the current counts, in the buffer or in a block set aside, without going
// through count_use. Code that remembers anything about the counts gets no notice of this change.
void set_count(dict::PinyinDictionary& d, std::string_view gb, uint16_t v) {
    const int n = dict::level1_number(static_cast<uint8_t>(gb[0]), static_cast<uint8_t>(gb[1]));
    dict::store_u16(d.use_counts.data() + 2 * n, v);
}

TEST(PinyinDictionary, LookupsOverBuiltImage) {
    Loaded l;
    ASSERT_EQ(l.load(build(small_entries())), 0);
    size_t n = 99;
    // First and last real entries; the end entry bounds the last one.
    EXPECT_EQ(syllable(l.d, 0, final_tone_byte(0, 1)), stored("啊阿"));
    EXPECT_EQ(syllable(l.d, 26, final_tone_byte(0, 1)), stored("，。"));
    EXPECT_EQ(syllable(l.d, 25, final_tone_byte(20, 4)), stored("重中"));
    // Misses of different kinds: a tone between two that exist, an initial with no entries, a tone
    // after the first entry, one after the last entry, and two initials outside 0 to 26.
    const struct {
        int initial, final_tone;
    } missing[] = {{25, final_tone_byte(20, 2)},
                   {24, final_tone_byte(20, 1)},
                   {0, final_tone_byte(0, 2)},
                   {26, final_tone_byte(0, 2)},
                   {-1, 1},
                   {0x7F, 0xFF}};
    for (const auto& m : missing) {
        // Set anew for each case, so the zero checked below must have been written by that very
        // lookup.
        n = 99;
        EXPECT_EQ(dict::find_syllable(l.d, m.initial, m.final_tone, n), nullptr);
        EXPECT_EQ(n, 0u);
    }

    // The three tones of final 20 come out as one run in index order. 中 appears twice because
    // duplicates across tones are kept.
    EXPECT_EQ(group(l.d, 25, 20), stored("中钟种重中"));
    EXPECT_EQ(group(l.d, 25, 26), stored("庄"));
    EXPECT_EQ(group(l.d, 25, -1), stored("中钟种重中庄"));
    EXPECT_EQ(group(l.d, 0, -1), stored("啊阿"));
    EXPECT_EQ(group(l.d, 26, -1), stored("，。"));
    EXPECT_EQ(dict::find_initial_group(l.d, 24, -1, n), nullptr);
    // Initial 25 exists, but final 21 falls between its finals 20 and 26; the search must not
    // settle for a neighbour.
    EXPECT_EQ(dict::find_initial_group(l.d, 25, 21, n), nullptr);
    EXPECT_EQ(n, 0u);
}

// A character's readings are found through the lists that contain it and come out in index order.
// Each pinyin spelling is followed by its tone digit and a blank, so two times "zhong" gives 2 * 7
// = 14 bytes, not counting the closing null.
TEST(PinyinDictionary, ListReadings) {
    Loaded l;
    ASSERT_EQ(l.load(build(small_entries())), 0);
    const std::string zhong = stored("中");
    char out[64];
    const auto first = static_cast<uint8_t>(zhong[0]);
    const auto second = static_cast<uint8_t>(zhong[1]);
    EXPECT_EQ(dict::list_readings(l.d, first, second, false, out), 14u);
    EXPECT_STREQ(out, "zhong1 zhong4 ");
    dict::list_readings(l.d, first, second, true, out);
    EXPECT_STREQ(out, "ㄓㄨㄥ-  ㄓㄨㄥ\\  ");
    // Cut at whole spellings when out is short.
    char small[10];
    // Both spellings would need 14 bytes and a null. Ten bytes hold the first one, and the second
    // is dropped whole instead of being cut to "zh".
    EXPECT_EQ(dict::list_readings(l.d, first, second, false, small), 7u);
    EXPECT_STREQ(small, "zhong1 ");
    const std::string none = stored("国");
    // A character without readings must still write the closing null, or out would keep the text
    // of the call before.
    EXPECT_EQ(dict::list_readings(l.d, static_cast<uint8_t>(none[0]), static_cast<uint8_t>(none[1]),
                                  false, out),
              0u);
    EXPECT_STREQ(out, "");
}

// Bytes 62 and 63 tell the two forms apart: equal means plain, different means scrambled. The key
// is the XOR of bytes 7, 62 and 63, all outside the scrambled range, so the same key can be worked
// out again and a second XOR restores the data.
TEST(PinyinScramble, RuleAndLengthLimits) {
    // Bytes 62 = 63: plain, nothing changes.
    std::vector<uint8_t> image(200, 0x11);
    std::vector<uint8_t> copy = image;
    dict::pinyin_scramble(image);
    EXPECT_EQ(image, copy);
    // 119 bytes are never scrambled, 120 bytes scramble exactly byte 64.
    for (size_t length : {size_t{119}, size_t{120}, size_t{300}}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> b(length, 0x11);
        b[7] = 0x01;
        b[62] = 0x02;
        b[63] = 0x08;  // key 0x01 ^ 0x02 ^ 0x08 = 0x0B
        dict::pinyin_scramble(b);
        for (size_t i = 0; i < length; ++i) {
            // The range runs from byte 64 up to, but not including, length - 55. At 119 that end
            // is 64 and the range is empty; at 120 it is 65, leaving one byte; at 300 it covers
            // bytes 64 to 244.
            const bool scrambled = length >= 120 && i >= 64 && i < length - 55;
            // These three hold the key parts set above, not the 0x11 filler.
            if (i == 7 || i == 62 || i == 63) continue;
            EXPECT_EQ(b[i], scrambled ? 0x11 ^ 0x0B : 0x11) << i;
        }
    }
}

// A save followed by a load must give back the same body, whatever the tick count. The tick count
// supplies byte 63 at save time and, for a scrambled file, byte 62 at load time.
TEST(PinyinScramble, SaveScramblesAndLoadsBack) {
    const std::vector<uint8_t> plain = build(small_entries(), 0x37);
    Loaded l;
    ASSERT_EQ(l.load(plain, 0x1234), 0);
    // A plain file keeps its byte 62.
    EXPECT_EQ(l.buffer[62], plain[62]);

    // The second tick count has the same low byte as byte 62. Storing it as it is would make bytes
    // 62 and 63 equal and mark a scrambled body as plain, so the save has to pick another value.
    for (uint32_t ticks : {uint32_t{0x0510}, uint32_t{plain[62]}}) {
        SCOPED_TRACE(ticks);
        // Needed in each round, since the save further down leaves the buffer scrambled.
        ASSERT_EQ(l.load(plain), 0);
        const std::span<const uint8_t> saved = dict::pinyin_prepare_save(l.d, ticks);
        ASSERT_EQ(saved.size(), plain.size());
        EXPECT_NE(saved[62], saved[63]);
        // Only the low byte of the tick count is used: 0510h puts 10h into byte 63.
        if ((ticks & 0xFF) != plain[62]) {
            EXPECT_EQ(saved[63], ticks & 0xFF);
        }
        const std::vector<uint8_t> file(saved.begin(), saved.end());
        // The body is scrambled, the last 55 bytes and the header are not.
        EXPECT_FALSE(std::equal(file.begin() + 64, file.end() - 55, plain.begin() + 64));
        EXPECT_TRUE(std::equal(file.end() - 55, file.end(), plain.end() - 55));
        EXPECT_TRUE(std::equal(file.begin(), file.begin() + 62, plain.begin()));
        // The buffer is left scrambled: no lookups until the next load.
        size_t n = 0;
        EXPECT_EQ(dict::find_syllable(l.d, 0, 1, n), nullptr);
        EXPECT_TRUE(dict::pinyin_prepare_save(l.d, ticks).empty());

        Loaded back;
        ASSERT_EQ(back.load(file, 0x77), 0);
        EXPECT_EQ(back.buffer[62], 0x77);  // stamped from the tick count
        // Compared from byte 64 on, because bytes 62 and 63 belong to the scrambling and differ
        // from the plain image by now.
        EXPECT_TRUE(std::equal(plain.begin() + 64, plain.end(), back.buffer.begin() + 64));
        EXPECT_EQ(syllable(back.d, 25, final_tone_byte(26, 1)), stored("庄"));
    }
}

// Each condition is tried alone: active_table goes back to 0 before the flag is set, so the second
// refusal can come only from pinyin_unavailable.
TEST(PinyinDictionary, SaveRefusedWithoutPinyin) {
    Loaded l;
    ASSERT_EQ(l.load(build(small_entries())), 0);
    l.d.active_table = 'W';
    EXPECT_TRUE(dict::pinyin_prepare_save(l.d, 3).empty());
    l.d.active_table = 0;
    l.d.pinyin_unavailable = true;
    EXPECT_TRUE(dict::pinyin_prepare_save(l.d, 3).empty());
}

// Hostile layouts are refused by the load; nothing is available afterwards.
TEST(PinyinDictionary, MalformedImagesRefused) {
    const std::vector<uint8_t> good = build(small_entries());
    // The stored count includes the end entry, so six syllables give 7. With four bytes per index
    // entry the characters then begin at 7576 + 28 = 7604.
    const uint32_t n = dict::load_u16(good.data() + dict::kEntryCountOffset);
    const size_t chars = dict::kIndexOffset + 4 * n;
    // The cases are lambdas turned into plain function pointers, which cannot capture anything, so
    // the offset of the characters is passed in as an argument.
    struct Case {
        const char* what;
        void (*mutate)(std::vector<uint8_t>&, size_t chars);
    } cases[] = {
        {"too short for the count", [](std::vector<uint8_t>& b, size_t) { b.resize(7575); }},
        {"no entries", [](std::vector<uint8_t>& b, size_t) { b[7574] = b[7575] = 0; }},
        {"count larger than the file",
         [](std::vector<uint8_t>& b, size_t) { b[7574] = 0xFF, b[7575] = 0x7F; }},
        {"index cut off", [](std::vector<uint8_t>& b, size_t c) { b.resize(c - 1); }},
        {"start past the characters",
         [](std::vector<uint8_t>& b, size_t c) { b.resize(c + 6); }},  // end start is 12
        {"starts out of order",
         [](std::vector<uint8_t>& b, size_t) { dict::store_u16(b.data() + 7576 + 8 + 2, 1); }},
    };
    // The count of 7FFFh would need an index of 131068 bytes, far more than the buffer. The last
    // case sets the third entry's start to 1, below the second's, since the first list already
    // holds two characters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        c.mutate(bad, chars);
        // A new object for each case, so nothing left from an earlier load can hide or cause a
        // refusal.
        Loaded l;
        EXPECT_EQ(l.load(bad), -1);
        size_t len = 5;
        EXPECT_EQ(dict::find_initial_group(l.d, 25, -1, len), nullptr);
        EXPECT_EQ(dict::count_use(l.d, reinterpret_cast<const uint8_t*>("\xD6\xD0"), 2), -1);
        EXPECT_TRUE(dict::pinyin_prepare_save(l.d, 1).empty());
    }
    // A file longer than the buffer: only the first 30400 bytes count.
    Loaded l;
    // load() would cut the length to the buffer size, so the buffer is filled by hand here and
    // 40000 is passed directly. The zeros after the last list do not make the image malformed.
    l.d.buffer = l.buffer;
    std::memcpy(l.buffer.data(), good.data(), good.size());
    EXPECT_EQ(dict::pinyin_take_loaded(l.d, 40000, 0), 0);
    EXPECT_EQ(l.d.length, dict::kSharedBufferSize);
}

// 65489 + 11 = 65500 still stands, but the next use reaches 65511, and halving that gives 32755.
// The raise thus comes before the halving. 国 is not in the text, yet drops from 101 to 50, because
// halving just the used character would upset the order between them.
TEST(CountUse, RaisesByElevenAndHalvesAtTheTop) {
    Loaded l;
    ASSERT_EQ(l.load(build(small_entries())), 0);
    set_count(l.d, "中", 65489);
    set_count(l.d, "国", 101);
    const std::string zhong = "中";
    const auto* text = reinterpret_cast<const uint8_t*>(zhong.data());
    EXPECT_EQ(dict::count_use(l.d, text, 2), 2);
    EXPECT_EQ(count_of(l.d, "中"), 65500);
    EXPECT_EQ(count_of(l.d, "国"), 101);
    dict::count_use(l.d, text, 2);
    EXPECT_EQ(count_of(l.d, "中"), 32755);
    EXPECT_EQ(count_of(l.d, "国"), 50);

    // Stored form counts too; symbols and level-2 characters have no counts; an odd
    // byte at the end is not examined.
    const std::string mixed = stored("啊") + "，" + "\xD8\xA1" + "x";
    // Seven bytes go in and 6 come back: the result is the number of bytes examined, in whole
    // pairs, not the number of characters counted.
    EXPECT_EQ(dict::count_use(l.d, reinterpret_cast<const uint8_t*>(mixed.data()), mixed.size()),
              6);
    EXPECT_EQ(count_of(l.d, "啊"), 11);
    // D8A1h would be number 40 * 94 = 3760, beyond the 3755 counts. The zero here shows that it
    // was not charged to the last valid character either.
    EXPECT_EQ(count_of(l.d, "\xD7\xF9"), 0);  // the last level-1 character

    l.d.use_counts = {};
    EXPECT_EQ(dict::count_use(l.d, text, 2), -1);
}

// While another table uses the buffer, the counts live in a block of the caller's. The order
// matters: set aside, reload the pinyin file, then restore, because the load brings in the older
// counts from the file.
TEST(CountUse, CountsSetAsideForAUserTable) {
    Loaded l;
    ASSERT_EQ(l.load(build(small_entries())), 0);
    set_count(l.d, "中", 40);
    std::vector<uint8_t> block(dict::kUseCountBytes, 0);
    dict::pinyin_set_counts_aside(l.d, block);
    EXPECT_EQ(l.d.use_counts.data(), block.data());
    const std::string zhong = "中";
    dict::count_use(l.d, reinterpret_cast<const uint8_t*>(zhong.data()), 2);
    // 40 + 11 = 51, so the existing counts were copied into the block before counting went on
    // there.
    EXPECT_EQ(count_of(l.d, "中"), 51);
    // Save, reload, and the counts gathered meanwhile come back.
    const std::span<const uint8_t> saved = dict::pinyin_prepare_save(l.d, 1);
    // A copy of the saved bytes is taken because load() clears the buffer before it reads the
    // image.
    const std::vector<uint8_t> file(saved.begin(), saved.end());
    ASSERT_EQ(l.load(file), 0);
    // The file holds the count from before the move; the use added since then went to the block
    // alone.
    EXPECT_EQ(count_of(l.d, "中"), 40);
    dict::pinyin_restore_counts(l.d, block);
    EXPECT_EQ(count_of(l.d, "中"), 51);
    EXPECT_EQ(l.d.use_counts.data(), l.buffer.data() + dict::kUseCountOffset);
    // No block: no counts while the table is active.
    dict::pinyin_set_counts_aside(l.d, {});
    EXPECT_EQ(dict::count_use(l.d, reinterpret_cast<const uint8_t*>(zhong.data()), 2), -1);
}

// Gives each sort test a newly loaded dictionary with zero counts. A fatal failure in SetUp keeps
// the test body from running on a dictionary that did not load.
struct SortFixture : ::testing::Test {
    Loaded l;
    void SetUp() override { ASSERT_EQ(l.load(build(small_entries())), 0); }
};

TEST_F(SortFixture, OneCharacterOrNoCountsReturnTheListItself) {
    std::string one = "中";
    set_count(l.d, "中", 5);
    auto* p = reinterpret_cast<uint8_t*>(one.data());
    std::span<uint8_t> r = dict::sort_by_use(l.d, p, 2, false);
    EXPECT_EQ(r.data(), p);
    EXPECT_EQ(r.size(), 2u);
    EXPECT_EQ(l.d.copy_area[0], 0);  // nothing copied
    std::string two = "国中";
    // With counts, 中 at 5 would move ahead of 国 at 0. Without them there is nothing to weigh by,
    // so the order must stay and the caller gets its own list back, not the copy area.
    l.d.use_counts = {};
    p = reinterpret_cast<uint8_t*>(two.data());
    r = dict::sort_by_use(l.d, p, 4, false);
    EXPECT_EQ(r.data(), p);
    EXPECT_EQ(two, "国中");
}

TEST_F(SortFixture, OrdersByCountIntoCopyOrInPlace) {
    set_count(l.d, "中", 30);
    set_count(l.d, "国", 10);
    set_count(l.d, "人", 20);
    // Stored and GB2312 forms are weighed alike but keep their own bytes when moved. The symbol
    // has no count and ends up last.
    std::string list = stored("国") + "人" + stored("中") + "，";  // mixed forms, a symbol
    const std::string original = list;
    auto* p = reinterpret_cast<uint8_t*>(list.data());
    std::span<uint8_t> r = dict::sort_by_use(l.d, p, list.size(), false);
    EXPECT_EQ(r.data(), l.d.copy_area.data());
    EXPECT_EQ(view(r.data(), r.size()), stored("中") + "人" + stored("国") + "，");
    EXPECT_EQ(list, original);
    r = dict::sort_by_use(l.d, p, list.size(), true);
    EXPECT_EQ(r.data(), p);
    EXPECT_EQ(list, stored("中") + "人" + stored("国") + "，");
}

// The order of equal weights is part of the expected result. In the second list 阿 and 中 both weigh
// 2 and come out reversed, so putting std::stable_sort in its place would give 阿中啊 and fail.
TEST_F(SortFixture, TiesFollowTheHoleQuicksort) {
    // Equal weights keep their order ...
    std::string same = "啊阿中国";
    dict::sort_by_use(l.d, reinterpret_cast<uint8_t*>(same.data()), same.size(), true);
    EXPECT_EQ(same, "啊阿中国");
    // ... but not everywhere: weights 1, 2, 2 come out as the third, second, first.
    set_count(l.d, "啊", 1);
    set_count(l.d, "阿", 2);
    set_count(l.d, "中", 2);
    std::string list = "啊阿中";
    dict::sort_by_use(l.d, reinterpret_cast<uint8_t*>(list.data()), list.size(), true);
    EXPECT_EQ(list, "中阿啊");
}

TEST_F(SortFixture, ListsSortedAgainFollowTheCountsAsTheyStand) {
    // Two lists sorted in turn while the counts change between the rounds; each
    // result must be what a dictionary that never sorted anything gives.
    const std::vector<std::string> lists = {"啊阿中国人", "国人中"};
    // Counts carry over from round to round; a round names just what changes in it.
    struct Round {
        std::vector<std::pair<std::string, uint16_t>> counts;
        std::string used;  // chosen through count_use before the sorts, or ""
    };
    const std::vector<Round> rounds = {
        {{{"中", 30}, {"国", 10}, {"人", 20}}, ""},
        {{}, "国"},          // 国 rises to 21, past 人
        {{}, "国"},          // again: 32, past 中
        {{{"国", 10}}, ""},  // back to the first round's counts
        {{{"啊", 40}}, ""},  // a character of the first list only
        {{{"中", 35}}, ""},  // rises past none of the others: the kept order stands
        {{{"人", 10}}, ""},  // falls to 国's count: a tie where there was none
        {{{"人", 11}}, ""},  // and the tie is gone again
    };
    for (size_t r = 0; r < rounds.size(); ++r) {
        // These changes bypass count_use, so a remembered order has to be checked against the
        // counts themselves, not dropped only when a use is counted.
        for (const auto& [c, v] : rounds[r].counts) set_count(l.d, c, v);
        if (!rounds[r].used.empty())
            dict::count_use(l.d, reinterpret_cast<const uint8_t*>(rounds[r].used.data()), 2);
        // The reference dictionary gets the same counts but no history, while l.d keeps what it
        // remembered from earlier rounds and lists.
        Loaded fresh;
        ASSERT_EQ(fresh.load(build(small_entries())), 0);
        std::copy(l.d.use_counts.begin(), l.d.use_counts.end(), fresh.d.use_counts.begin());
        for (const std::string& list : lists) {
            for (bool in_place : {false, true}) {
                std::string mine = list, theirs = list;
                std::span<uint8_t> a = dict::sort_by_use(
                    l.d, reinterpret_cast<uint8_t*>(mine.data()), mine.size(), in_place);
                std::span<uint8_t> b = dict::sort_by_use(
                    fresh.d, reinterpret_cast<uint8_t*>(theirs.data()), theirs.size(), in_place);
                EXPECT_EQ(view(a.data(), a.size()), view(b.data(), b.size()))
                    << "round " << r << " list " << list << (in_place ? " in place" : " copied");
                EXPECT_EQ(mine, theirs);
                // Replacing the memo makes the next sort of the reference start from nothing, even
                // within the same round.
                fresh.d.sort_memo = std::make_unique<dict::SortMemo>();  // forget again
            }
        }
    }
}

TEST_F(SortFixture, OnlyTheFirstThousandAreWeighed) {
    // 1200 distinct level-1 characters, weight = their position.
    std::vector<uint8_t> list;
    // 94 characters to a row, so 1200 of them reach from B0A1h into row BCh, all level 1. Number,
    // position and weight are the same value i, which makes the expected order easy to state.
    for (int i = 0; i < 1200; ++i) {
        const int hi = 0xB0 + i / 94, lo = 0xA1 + i % 94;
        list.push_back(static_cast<uint8_t>(hi));
        list.push_back(static_cast<uint8_t>(lo));
        dict::store_u16(l.d.use_counts.data() + 2 * i, static_cast<uint16_t>(i));
    }
    const std::vector<uint8_t> original = list;
    dict::sort_by_use(l.d, list.data(), list.size(), true);
    for (int i = 0; i < 1000; ++i) {
        const int n = dict::level1_number(list[2 * i], list[2 * i + 1]);
        // Heaviest first turns the first thousand around: position 0 holds number 999 and position
        // 999 holds number 0. The last 200 weigh more still, but stay where they were.
        EXPECT_EQ(n, 999 - i);
    }
    EXPECT_TRUE(std::equal(list.begin() + 2000, list.end(), original.begin() + 2000));
    // A copy holds at most 2000 bytes.
    EXPECT_EQ(dict::sort_by_use(l.d, list.data(), list.size(), false).size(), 2000u);
}

// Edits change the image in place. A character added to a list costs 2 bytes; a new syllable costs
// 6, four for its index entry and two for the character, and moves what follows it.
TEST(PinyinEdits, AddAndRemoveCharacters) {
    Loaded l;
    ASSERT_EQ(l.load(build(small_entries())), 0);
    const std::string guo = stored("国");
    const auto g0 = static_cast<uint8_t>(guo[0]), g1 = static_cast<uint8_t>(guo[1]);
    const uint32_t length = l.d.length;
    size_t n = 0;

    // To an existing syllable: at the end of its list.
    EXPECT_EQ(dict::pinyin_add_character(l.d, key_byte(25), final_tone_byte(20, 3), g0, g1),
              EditResult::done);
    EXPECT_EQ(syllable(l.d, 25, final_tone_byte(20, 3)), stored("种国"));
    EXPECT_EQ(syllable(l.d, 25, final_tone_byte(26, 1)), stored("庄"));
    EXPECT_EQ(l.d.length, length + 2);
    EXPECT_EQ(dict::pinyin_add_character(l.d, key_byte(25), final_tone_byte(20, 3), g0, g1),
              EditResult::already_there);

    // New syllables: one after every other (just before the end entry), one between
    // two initials, one between two tones of an initial.
    const struct {
        int initial, final_tone;
    } fresh[] = {
        {26, final_tone_byte(37, 5)}, {10, final_tone_byte(25, 1)}, {25, final_tone_byte(20, 2)}};
    // The count is checked both in the dictionary and in the image, since a save writes the image
    // and a later load trusts the number found there.
    uint32_t entries = l.d.entry_count;
    for (const auto& f : fresh) {
        SCOPED_TRACE(f.initial);
        EXPECT_EQ(dict::pinyin_add_character(l.d, key_byte(f.initial),
                                             static_cast<uint8_t>(f.final_tone), g0, g1),
                  EditResult::done);
        EXPECT_EQ(l.d.entry_count, ++entries);
        EXPECT_EQ(dict::load_u16(l.buffer.data() + dict::kEntryCountOffset), entries);
        EXPECT_EQ(syllable(l.d, f.initial, f.final_tone), guo);
    }
    EXPECT_EQ(l.d.length, length + 2 + 3 * 6);
    EXPECT_EQ(syllable(l.d, 0, final_tone_byte(0, 1)), stored("啊阿"));
    EXPECT_EQ(syllable(l.d, 26, final_tone_byte(0, 1)), stored("，。"));
    // The first 国 is the new tone 2 entry, placed between tones 1 and 3; the second is the one
    // added behind 种 in tone 3.
    EXPECT_EQ(group(l.d, 25, -1), stored("中钟国种国重中庄"));

    // Removing the only character leaves an empty entry.
    EXPECT_EQ(dict::pinyin_remove_character(l.d, key_byte(25), final_tone_byte(26, 1),
                                            static_cast<uint8_t>(stored("庄")[0]),
                                            static_cast<uint8_t>(stored("庄")[1])),
              EditResult::done);
    EXPECT_EQ(dict::find_syllable(l.d, 25, final_tone_byte(26, 1), n), nullptr);
    EXPECT_EQ(dict::pinyin_remove_character(l.d, key_byte(25), final_tone_byte(26, 1), g0, g1),
              EditResult::not_there);
    // A syllable missing from the index gives the same answer as a character missing from an
    // existing list.
    EXPECT_EQ(dict::pinyin_remove_character(l.d, key_byte(24), final_tone_byte(26, 1), g0, g1),
              EditResult::not_there);

    // The edited dictionary saves and loads back.
    const std::span<const uint8_t> saved = dict::pinyin_prepare_save(l.d, 9);
    // This file includes the emptied entry of 庄, so a load has to accept two neighbouring entries
    // with the same start.
    const std::vector<uint8_t> file(saved.begin(), saved.end());
    Loaded back;
    ASSERT_EQ(back.load(file), 0);
    EXPECT_EQ(syllable(back.d, 10, final_tone_byte(25, 1)), guo);
    EXPECT_EQ(group(back.d, 25, 20), stored("中钟国种国重中"));
}

TEST(PinyinEdits, NoRoomBeyondTheBuffer) {
    // Fill the buffer to 2 bytes below its end.
    std::vector<dict::PinyinEntry> entries = small_entries();
    const size_t used = build(entries).size();
    // The filler goes into the last list while the test adds to the first, so the one addition
    // that fits has to move nearly all the characters up by two bytes. 21h is a valid byte of the
    // stored form.
    entries.back().characters += std::string(dict::kSharedBufferSize - used - 2, '\x21');
    Loaded l;
    ASSERT_EQ(l.load(build(entries)), 0);
    EXPECT_EQ(dict::pinyin_add_character(l.d, key_byte(0), final_tone_byte(0, 1), 0x50, 0x50),
              EditResult::done);  // exactly fills it
    EXPECT_EQ(l.d.length, dict::kSharedBufferSize);
    // 5051h and not 5050h, which was just added and could be answered with already_there instead
    // of no_room.
    EXPECT_EQ(dict::pinyin_add_character(l.d, key_byte(0), final_tone_byte(0, 1), 0x50, 0x51),
              EditResult::no_room);
    EXPECT_EQ(dict::pinyin_add_character(l.d, key_byte(3), final_tone_byte(0, 1), 0x50, 0x51),
              EditResult::no_room);
    EXPECT_EQ(l.d.length, dict::kSharedBufferSize);
}

TEST(PinyinWriter, RefusesBadEntriesAndOversizedImages) {
    std::array<uint8_t, dict::kPinyinHeaderSize> header{};
    std::vector<uint16_t> counts(dict::kLevel1Count, 0);
    std::vector<uint8_t> image;
    std::string error;
    const std::vector<std::vector<dict::PinyinEntry>> bad = {
        {{key_byte(5), 6, "\x30\x21"}, {key_byte(5), 6, "\x30\x22"}},      // repeated
        {{key_byte(6), 6, "\x30\x21"}, {key_byte(5), 6, "\x30\x22"}},      // out of order
        {{key_byte(27), 6, "\x30\x21"}},                                   // no such initial
        {{key_byte(5), 0, "\x30\x21"}},                                    // final-tone 0
        {{key_byte(5), 191, "\x30\x21"}},                                  // final 38
        {{key_byte(5), 6, "\x30"}},                                        // half a character
        {{key_byte(5), 6, "\xB0\xA1"}},                                    // not stored form
        {{key_byte(5), 6, std::string(dict::kSharedBufferSize, '\x21')}},  // too large
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        // error is emptied before each call, so the text found afterwards must come from that
        // refusal.
        error.clear();
        EXPECT_FALSE(dict::build_pinyin_dictionary(header, counts, bad[i], image, error)) << i;
        EXPECT_FALSE(error.empty());
    }
    std::vector<uint16_t> short_counts(10, 0);
    EXPECT_FALSE(dict::build_pinyin_dictionary(header, short_counts, {}, image, error));
    // No entries at all is still a dictionary: just the end entry.
    ASSERT_TRUE(dict::build_pinyin_dictionary(header, counts, {}, image, error));
    // Four bytes for the end entry and no characters. An entry count of zero would be refused by
    // the load, so even an empty dictionary has a count of 1.
    EXPECT_EQ(image.size(), dict::kIndexOffset + 4u);
    Loaded l;
    EXPECT_EQ(l.load(image), 0);
}

}  // namespace
