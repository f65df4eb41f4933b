// PinYin typed into hxcard's form: the character reaches the card file, and
// the order the user taught the dictionaries is in the files saved at exit.
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/dict/assoc_dict.h"
#include "runtime/dict/gbk_pinyin.h"
#include "runtime/dict/pinyin_dict.h"
#include "runtime/dict/syllable_text.h"
#include "tests/e2e/hxcard_run.h"

namespace e2e {
namespace {

hx::SettingsRecord pinyin_settings() {
    hx::SettingsRecord r = test_settings();
    r.input_method = 1;
    r.pinyin_no_tone = 0;  // tone entry on
    r.no_auto_lianxiang = 0;
    r.dynamic_order = 1;
    return r;
}

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

struct Pinyin {
    std::vector<uint8_t> buffer = std::vector<uint8_t>(dict::kSharedBufferSize);
    dict::PinyinDictionary d;
    bool load(const std::string& file) {
        if (file.empty()) return false;
        const size_t n = std::min<size_t>(file.size(), buffer.size());
        std::copy(file.begin(), file.begin() + static_cast<long>(n), buffer.begin());
        d.buffer = {buffer.data(), buffer.size()};
        return dict::pinyin_take_loaded(d, static_cast<uint32_t>(n), 0) == 0;
    }
    // The characters of zhong1, in the dictionary's own order.
    std::string zhong1() const {
        size_t n = 0;
        const uint8_t* p = dict::find_syllable(d, 25, 20 * 5 + 1, n);
        return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
    }
};

struct Assoc {
    std::vector<uint8_t> block = std::vector<uint8_t>(dict::kAssocBlockSize);
    dict::AssocDictionary a;
    bool load(const std::string& file) {
        a.block = {block.data(), block.size()};
        return dict::assoc_load_image(a, bytes_of(file)) == 0;
    }
    std::string words(uint8_t first, uint8_t second) const {
        size_t n = 0;
        const uint8_t* p = dict::find_words(a, first, second, n);
        return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
    }
};

TEST(PinyinTyping, ZhongThenSpaceGoesIntoTheCardFile) {
    Options o;
    o.settings = pinyin_settings();
    const Result r = run_hxcard(u8s(u8R"(type zhong
key Space
expect 24 + 联想
wait 10
click left 15 70
)"),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    // In the name field the surname read zhong leads the list.
    EXPECT_EQ(r.file("HXCARD.DBS"), dbs_line({"钟"}));
}

TEST(PinyinTyping, DynamicOrderIsSavedWithTheDictionaries) {
    Pinyin shipped;
    ASSERT_TRUE(shipped.load(read_file(fs::path(HX_PROGRAM_DIR) / "korinpy.dic")));
    const std::string before = shipped.zhong1();
    ASSERT_GE(before.size(), 4u);
    Assoc shipped_assoc;
    ASSERT_TRUE(shipped_assoc.load(read_file(fs::path(HX_PROGRAM_DIR) / "korinlx.dic")));
    const std::string zhong_words = shipped_assoc.words(0xD6, 0xD0);  // 中
    ASSERT_GE(zhong_words.size(), 4u);

    // zhong, tone 1, the second character (digits select after a tone); then
    // 中 (first by use), and from its association list the second continuation.
    Options o;
    o.settings = pinyin_settings();
    const Result r = run_hxcard(u8s(u8R"(type zhong1
key 1
type zhong
key Space
key 1
wait 10
click left 15 70
)"),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;

    // The saved korinpy.dic (in the network directory) has the picked
    // character first under zhong1.
    Pinyin saved;
    ASSERT_TRUE(saved.load(r.file("korinpy.dic")));
    std::string expected = before;
    std::rotate(expected.begin(), expected.begin() + 2, expected.begin() + 4);
    EXPECT_EQ(saved.zhong1(), expected);

    // The saved korinlx.dic has 中's second continuation moved forward.
    Assoc saved_assoc;
    ASSERT_TRUE(saved_assoc.load(r.file("korinlx.dic")));
    EXPECT_NE(saved_assoc.words(0xD6, 0xD0), zhong_words);
}

TEST(PinyinTyping, AGbkCharacterPickedLeadsItsSyllableInTheSavedFile) {
    // rong's GB2312 characters fill its first pages; the third page holds GBK
    // characters alone. Kp5 picks one of them (and reorders), and the save
    // writes hxpygbk.dic with it first under rong.
    Options o;
    o.settings = pinyin_settings();
    const Result r = run_hxcard(u8s(u8R"(type rong
key .
key .
key Kp5
wait 10
click left 15 70
)"),
                                o);
    ASSERT_EQ(r.code, 0) << r.stderr_text;
    const std::string dbs = r.file("HXCARD.DBS");
    ASSERT_GE(dbs.size(), 3u);
    const auto lead = static_cast<uint8_t>(dbs[1]), trail = static_cast<uint8_t>(dbs[2]);
    ASSERT_TRUE(lead >= 0x81 && !(lead >= 0xA1 && trail >= 0xA1))
        << dbs;  // a GBK character outside GB2312
    dict::GbkPinyin shipped, saved;
    const std::string before = read_file(fs::path(HX_PROGRAM_DIR) / "hxpygbk.dic");
    const std::string after = r.file("hxpygbk.dic");
    ASSERT_EQ(dict::gbk_pinyin_load(shipped, bytes_of(before)), 0);
    ASSERT_EQ(dict::gbk_pinyin_load(saved, bytes_of(after)), 0);
    const std::span<const uint8_t> was = dict::gbk_characters(shipped, dict::key_byte(19), 20);
    const std::span<const uint8_t> now = dict::gbk_characters(saved, dict::key_byte(19), 20);
    ASSERT_GE(now.size(), 4u);
    EXPECT_EQ(now[0], lead);
    EXPECT_EQ(now[1], trail);
    EXPECT_FALSE(was[0] == lead && was[1] == trail);  // it was not first before
    EXPECT_EQ(now.size(), was.size());
}

}  // namespace
}  // namespace e2e
