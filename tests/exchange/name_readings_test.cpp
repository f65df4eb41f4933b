/*
 * Checks how typed pinyin finds names, from a dictionary's bytes to a yes or no for a pattern. A
 * small dictionary is built and loaded in memory, NameReadings::from_dictionary makes toneless
 * syllables of it, and PinyinPattern matches names against those. The last test does the same with
 * the dictionary load_name_readings finds for a program path, then has the search fail in an empty
 * directory. Names are GB2312 or GBK bytes, two to a Chinese character, so the source must keep
 * its encoding.
 */
#include "exchange/name_readings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>

#include "platform/dos.h"
#include "platform/keyboard.h"
#include "runtime/dict/byte_io.h"
#include "runtime/dict/syllable_text.h"

namespace exchange {
namespace {

using dict::final_tone_byte;
using dict::key_byte;

// Clears the high bit of each byte, the form the dictionary entries are given in: 张 is D5 C5 in
// GB2312 and becomes 55 45.
std::string stored(std::string_view gb) {
    std::string s(gb);
    for (char& c : s) c = static_cast<char>(static_cast<uint8_t>(c) & 0x7F);
    return s;
}

// A small dictionary: 长 is read chang and zhang, 吕 lü; the pseudo-initial v
// holds a symbol, which is no reading.
struct SmallDictionary {
    std::vector<uint8_t> buffer = std::vector<uint8_t>(dict::kSharedBufferSize, 0);
    dict::PinyinDictionary d;

    SmallDictionary() {
        const std::vector<dict::PinyinEntry> entries = {
            {key_byte(7), final_tone_byte(3, 2), stored("长")},    // chang2
            {key_byte(14), final_tone_byte(9, 3), stored("李")},   // li3
            {key_byte(14), final_tone_byte(31, 3), stored("吕")},  // luu3
            {key_byte(20), final_tone_byte(2, 1), stored("三")},   // san1
            {key_byte(20), final_tone_byte(9, 4), stored("四")},   // si4
            {key_byte(25), final_tone_byte(3, 1), stored("张")},   // zhang1
            {key_byte(25), final_tone_byte(3, 3), stored("长")},   // zhang3
            {key_byte(26), final_tone_byte(0, 1), stored("，")},
        };
        std::array<uint8_t, dict::kPinyinHeaderSize> header{};
        std::vector<uint16_t> counts(dict::kLevel1Count, 0);
        std::vector<uint8_t> image;
        std::string error;
        // EXPECT_TRUE rather than ASSERT_TRUE, because the fatal macros return from the function
        // and so do not compile in a constructor.
        EXPECT_TRUE(dict::build_pinyin_dictionary(header, counts, entries, image, error)) << error;
        std::copy(image.begin(), image.end(), buffer.begin());
        d.buffer = buffer;
        EXPECT_EQ(dict::pinyin_take_loaded(d, static_cast<uint32_t>(image.size()), 0), 0);
    }
};

// Reads only the first two bytes of gb, so the caller must pass at least one whole Chinese
// character.
std::vector<std::string> readings_of(const NameReadings& r, std::string_view gb) {
    std::vector<std::string> out;
    for (const uint16_t i : r.of(static_cast<uint8_t>(gb[0]), static_cast<uint8_t>(gb[1])))
        out.push_back(r.syllable(i));
    return out;
}

// Tones go: chang2 and zhang3 come out as chang and zhang. The luu of 吕 is also offered as lv and
// lu. The comma is in the dictionary and 王 is not, yet neither has a reading.
TEST(NameReadings, AreTheTonelessSyllablesOfTheDictionary) {
    SmallDictionary small;
    const NameReadings r = NameReadings::from_dictionary(small.d);
    EXPECT_EQ(readings_of(r, "长"), (std::vector<std::string>{"chang", "zhang"}));
    EXPECT_EQ(readings_of(r, "吕"), (std::vector<std::string>{"luu", "lv", "lu"}));
    EXPECT_TRUE(readings_of(r, "，").empty());
    EXPECT_TRUE(readings_of(r, "王").empty());
    // A table method in the buffer: no readings from it.
    small.d.active_table = 'B';
    EXPECT_TRUE(NameReadings::from_dictionary(small.d).empty());
}

TEST(PinyinPattern, MatchesNamesByPinyinAndInitials) {
    SmallDictionary small;
    const NameReadings r = NameReadings::from_dictionary(small.d);
    struct Case {
        const char* name;  // GB2312
        const char* pattern;
        bool match;
    };
    // Each part of the pattern must be the start of a reading, and the parts must take
    // neighbouring characters in order: zhs is zh of zhang and s of san, while zsx has an x left
    // over. The match may begin at a later character, as san does, but not inside a word, so oh
    // does not find John. Blanks and the middle dot A1 A4 are passed over; a digit, a full stop or
    // a full-width comma breaks the run.
    const Case cases[] = {
        {"张三", "zs", true},
        {"张三", "zhangsan", true},
        {"张三", "zhang san", true},
        {"张三", "ZS", true},
        {"张三", "zhangs", true},
        {"张三", "zsan", true},
        {"张三", "zhs", true},
        {"张三", "san", true},
        {"张三", "sz", false},
        {"张三", "zsx", false},
        {"张三", "zhangsanx", false},
        {"张三", "zx", false},
        {"长三", "cs", true},
        {"长三", "zs", true},
        {"吕四", "lvs", true},
        {"吕四", "lusi", true},
        {"李四", "ls", true},
        {"李四", "lvs", false},
        {"张 三", "zs", true},
        {"张\xA1\xA4三", "zs", true},
        {"张1三", "zs", false},
        // A word of letters is read like a character: whole or a start of it.
        {"Zhang San", "zhangsan", true},
        {"Zhang San", "zs", true},
        {"李Lee", "llee", true},
        {"李Lee", "ll", true},
        {"John Smith", "js", true},
        {"John Smith", "johnsm", true},
        {"John Smith", "jsmith", true},
        {"John Smith", "oh", false},
        {"John Smith", "jm", false},
        {"J.Smith", "js", false},
        {"张，三", "zs", false},
        {"", "zs", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PinyinPattern(c.pattern).matches(r, c.name), c.match)
            << c.name << " " << c.pattern;
    EXPECT_FALSE(PinyinPattern("zs").matches(NameReadings{}, "张三"));
}

// At least one letter is needed and blanks may stand around it; a digit, a sign or a Chinese
// character rules the text out.
TEST(PinyinPattern, IsLettersWithBlanksBetween) {
    for (const char* yes : {"zs", "zhang san", "ZS", " z "})
        EXPECT_TRUE(is_pinyin_pattern(yes)) << yes;
    for (const char* no : {"", " ", "z1", "zs@", "张"}) EXPECT_FALSE(is_pinyin_pattern(no)) << no;
}

// The dictionary the build makes, found as the runtime finds it.
TEST(LoadNameReadings, FindsTheProgramsDictionaryOrSaysWhereItLooked) {
    // Cleared so that settings in the caller's environment cannot steer the search for the
    // dictionary.
    unsetenv("HXNET");
    unsetenv("HXDIC");
    pc::Keyboard keyboard(true);
    pc::Dos dos(keyboard, 640);
    const std::optional<NameReadings> built =
        load_name_readings(dos, std::string(HX_PROGRAM_DIR) + "/hxcardctl");
    ASSERT_TRUE(built);
    for (const auto& [name, pattern] : {std::pair{"张三", "zs"},
                                        {"张三", "zhang san"},
                                        {"李四", "lisi"},
                                        {"王小明", "wxm"},
                                        {"欧阳修", "ouyangxiu"},
                                        {"吕布", "lvbu"}})
        EXPECT_TRUE(PinyinPattern(pattern).matches(*built, name)) << pattern;

    // GBK names (bytes as GBK has them; 镕 ends in the trail byte 'F') and
    // surnames read as surnames, at the start of a name only.
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    // A surname reading is added to the ordinary one, not put in its place: 单田芳 is found by
    // shantianfang and by dtf. Read byte by byte, the 46 that ends 镕 would pass for the letter F
    // and zfj would match.
    const Case cases[] = {
        {"\xD6\xEC\xE9\x46\xBB\xF9", "zhurongji", true},  // 朱镕基
        {"\xD6\xEC\xE9\x46\xBB\xF9", "zrj", true},
        {"\xD6\xEC\xE9\x46\xBB\xF9", "zfj", false},  // the trail byte is no letter of the name
        {"\xCC\xD5\x86\xB4", "taozhe", true},        // 陶喆
        {"\xCD\xF5\x88\xD2", "wk", true},            // 王堃
        {"\xC0\xEE\xAB\x68", "liyue", true},         // 李玥
        {"\xD5\xC5\x95\x4E", "zhangsheng", true},    // 张昇
        {"查良镛", "zly", true},
        {"查良镛", "chaly", true},
        {"单田芳", "shantianfang", true},
        {"单田芳", "dtf", true},
        {"解缙", "xiejin", true},
        {"区家麟", "oujl", true},
        {"曾国藩", "zgf", true},
        {"乐嘉", "yuejia", true},
        {"仇英", "qiuying", true},
        {"朴槿惠", "piaojh", true},
        {"万俟\x85\x6C", "moqixie", true},
        {"万俟\x85\x6C", "mqx", true},  // 万俟卨
        {"尉迟恭", "yuchigong", true},
        {"长孙无忌", "zhangsunwuji", true},
        {"田单", "tians", false},  // 单 is read shan as a surname only
        {"曾查", "zengz", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PinyinPattern(c.pattern).matches(*built, c.name), c.match) << c.pattern;

    // The working directory and the program path both point into this empty directory, so that no
    // dictionary lies in either.
    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / "hxcard-no-dictionary";
    std::filesystem::create_directories(empty);
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(empty);
    std::string looked_in;
    EXPECT_FALSE(load_name_readings(dos, (empty / "hxcardctl").string(), &looked_in));
    EXPECT_NE(looked_in.find(empty.string()), std::string::npos);
    // Put back for tests that run later in the same process; the EXPECT checks above do not return
    // early when they fail.
    std::filesystem::current_path(old);
}

}  // namespace
}  // namespace exchange
