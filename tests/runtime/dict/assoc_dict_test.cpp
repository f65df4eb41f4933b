#include "runtime/dict/assoc_dict.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runtime/dict/byte_io.h"

namespace {

using dict::AssocEdit;

std::string stored(std::string_view gb) {
    std::string s(gb);
    for (char& c : s) c = static_cast<char>(static_cast<uint8_t>(c) & 0x7F);
    return s;
}

// A longer word's rest: stored form with the mark on its first byte.
std::string marked(std::string_view gb) {
    std::string s = stored(gb);
    s[0] = static_cast<char>(s[0] | 0x80);
    return s;
}

struct Assoc {
    std::vector<uint8_t> block = std::vector<uint8_t>(dict::kAssocBlockSize, 0);
    dict::AssocDictionary a;
    Assoc() { a.block = block; }

    int load(const std::vector<uint8_t>& file) { return dict::assoc_load_image(a, file); }
    std::string words(std::string_view gb) const {
        size_t n = 0;
        const uint8_t* p =
            dict::find_words(a, static_cast<uint8_t>(gb[0]), static_cast<uint8_t>(gb[1]), n);
        return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
    }
    AssocEdit edit(int direction, std::string_view gb) {
        std::string rest = gb.size() > 4 ? marked(gb.substr(2)) : stored(gb.substr(2));
        return dict::maintain_association_word(
            a, direction, static_cast<uint8_t>(gb[0]), static_cast<uint8_t>(gb[1]),
            std::span(reinterpret_cast<const uint8_t*>(rest.data()), rest.size()));
    }
};

std::vector<uint8_t> build(const std::vector<std::string>& words) {
    std::array<uint8_t, dict::kAssocHeaderSize> header{};
    header[0] = 'L';
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(dict::build_association_dictionary(header, words, image, error)) << error;
    return image;
}

const std::vector<std::string> kWords = {"中华人民", "中国", "啊呀",  "中华",
                                         "中文",     "座位", "中国人"};

TEST(AssocDictionary, BuildLoadAndFind) {
    Assoc d;
    const std::vector<uint8_t> file = build(kWords);
    EXPECT_EQ(file[0], 'L');
    ASSERT_EQ(d.load(file), 0);
    // Two-character words first in their given order, then the longer ones.
    EXPECT_EQ(d.words("中"), stored("国华文") + marked("华人民") + marked("国人"));
    EXPECT_EQ(d.words(stored("中")), d.words("中"));  // with or without bit 7
    EXPECT_EQ(d.words("啊"), stored("呀"));           // only pairs: no marked byte
    EXPECT_EQ(d.words("座"), stored("位"));           // number 3754 ends at the end word
    EXPECT_EQ(d.words("国"), "");                     // equal starts: none
    EXPECT_EQ(d.words("，"), "");                     // not level 1
    EXPECT_EQ(d.words("\xD8\xA1"), "");
    EXPECT_EQ(d.a.data_length, file.size() - dict::kAssocIndexSize);

    // Untouched length when there is nothing.
    size_t n = 77;
    EXPECT_EQ(dict::find_words(d.a, 0xB9, 0xFA, n), nullptr);
    EXPECT_EQ(n, 77u);
    d.a.unavailable = true;
    EXPECT_EQ(d.words("中"), "");
}

TEST(AssocDictionary, LoadClipping) {
    // Exactly the index area: every character has no words.
    Assoc empty;
    std::vector<uint8_t> file = build({});
    ASSERT_EQ(file.size(), dict::kAssocIndexSize);
    ASSERT_EQ(empty.load(file), 0);
    EXPECT_EQ(empty.a.data_length, 0u);
    EXPECT_EQ(empty.words("中"), "");

    // A start table shorter than the index area is no dictionary.
    Assoc cut;
    file.resize(dict::kAssocIndexSize - 1);
    EXPECT_EQ(cut.load(file), -1);
    EXPECT_EQ(cut.words("中"), "");

    // An end word beyond the data read: the data length stays what was read, and
    // entries reaching past it are clipped.
    Assoc truncated;
    file = build(kWords);
    file.resize(file.size() - 2);  // the last word's character is gone
    ASSERT_EQ(truncated.load(file), 0);
    EXPECT_EQ(truncated.a.data_length, file.size() - dict::kAssocIndexSize);
    EXPECT_EQ(truncated.words("座"), "");
    EXPECT_EQ(truncated.words("啊"), stored("呀"));

    // More data than 65530 bytes: only those are read.
    Assoc big;
    file = build({});
    file.resize(dict::kAssocIndexSize + 70000, 0x21);
    dict::store_u16(file.data() + dict::kAssocHeaderSize + 2 * 3755, 0xFFFF);
    dict::store_u16(file.data() + dict::kAssocHeaderSize + 2 * 3754, 0x1000);
    ASSERT_EQ(big.load(file), 0);
    EXPECT_EQ(big.a.data_length, dict::kAssocDataMax);
    EXPECT_EQ(big.words("座").size(), dict::kAssocDataMax - 0x2000);

    // Starts out of order: that character has nothing.
    Assoc twisted;
    file = build(kWords);
    const int zhong = dict::level1_number(0xD6, 0xD0);
    dict::store_u16(file.data() + dict::kAssocHeaderSize + 2 * (zhong + 1), 0);
    ASSERT_EQ(twisted.load(file), 0);
    EXPECT_EQ(twisted.words("中"), "");
}

TEST(AssocEdits, AddAndRemoveWords) {
    Assoc d;
    ASSERT_EQ(d.load(build(kWords)), 0);
    const uint32_t length = d.a.data_length;
    EXPECT_EQ(d.edit(+1, "中心"), AssocEdit::done);      // a pair goes first
    EXPECT_EQ(d.edit(+1, "中央银行"), AssocEdit::done);  // before the other longer words
    EXPECT_EQ(d.words("中"),
              stored("心国华文") + marked("央银行") + marked("华人民") + marked("国人"));
    EXPECT_EQ(d.words("座"), stored("位"));  // later characters moved along
    EXPECT_EQ(d.words("啊"), stored("呀"));  // earlier ones untouched
    EXPECT_EQ(d.a.data_length, length + 2 + 6);

    EXPECT_EQ(d.edit(+1, "中国"), AssocEdit::already_there);
    EXPECT_EQ(d.edit(+1, "中华人民"), AssocEdit::already_there);
    EXPECT_EQ(d.edit(-1, "中华人"), AssocEdit::not_there);  // only part of a longer word
    EXPECT_EQ(d.edit(-1, "中人"), AssocEdit::not_there);    // "人" only inside longer words

    EXPECT_EQ(d.edit(-1, "中华人民"), AssocEdit::done);
    EXPECT_EQ(d.edit(-1, "中国"), AssocEdit::done);
    EXPECT_EQ(d.words("中"), stored("心华文") + marked("央银行") + marked("国人"));
    EXPECT_EQ(d.edit(+1, "国家"), AssocEdit::done);  // a character without words yet
    EXPECT_EQ(d.words("国"), stored("家"));
    EXPECT_EQ(d.words("座"), stored("位"));
    EXPECT_EQ(d.edit(-1, "座位"), AssocEdit::done);
    EXPECT_EQ(d.words("座"), "");
    EXPECT_EQ(d.edit(+1, "，中"), AssocEdit::unavailable);  // key not level 1
}

TEST(AssocEdits, StopBelowTheLimitAndSurviveARoundTrip) {
    Assoc d;
    std::vector<uint8_t> file = build({});
    // 65496 bytes of data under the last character.
    file.resize(dict::kAssocIndexSize + 65496, 0x21);
    dict::store_u16(file.data() + dict::kAssocHeaderSize + 2 * 3755, 65496 / 2);
    dict::store_u16(file.data() + dict::kAssocHeaderSize + 2 * 3754, 0);
    ASSERT_EQ(d.load(file), 0);
    EXPECT_EQ(d.edit(+1, "中华"), AssocEdit::done);     // 65498
    EXPECT_EQ(d.edit(+1, "中国"), AssocEdit::no_room);  // would reach 65500
    EXPECT_EQ(d.a.data_length, 65498u);

    // Save is the index area and the data; it loads back the same.
    std::vector<uint8_t> saved(d.a.index_area.begin(), d.a.index_area.end());
    saved.insert(saved.end(), d.block.begin(), d.block.begin() + d.a.data_length);
    Assoc back;
    ASSERT_EQ(back.load(saved), 0);
    EXPECT_EQ(back.words("中"), stored("华"));
    EXPECT_EQ(back.words("座").size(), 65496u);
}

TEST(AssocEdits, WordFromTypedRun) {
    std::string forty_one;
    for (int i = 0; i < 41; ++i) forty_one += "中";
    const struct {
        std::string run;
        bool ok;
        std::string rest;
    } cases[] = {
        {"中", false, ""},
        {"中国", true, stored("国")},
        {"中华人民", true, marked("华人民")},
        {"中国a人", true, stored("国")},  // the rest ends at the first ASCII byte
        {"中国\xB0"
         "a",
         true, stored("国")},                                // whole characters only
        {forty_one, true, marked(forty_one.substr(2, 80))},  // key and 40 characters
        {"，中国", false, marked("中国")},                   // key not level 1
        {"", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        dict::AssocWord w;
        EXPECT_EQ(dict::assoc_word_from_run(
                      std::span(reinterpret_cast<const uint8_t*>(c.run.data()), c.run.size()), w),
                  c.ok);
        const std::span<const uint8_t> rest = w.rest_bytes();
        EXPECT_EQ(std::string(rest.begin(), rest.end()), c.rest);
    }
    // The word goes straight into the dictionary.
    Assoc d;
    ASSERT_EQ(d.load(build(kWords)), 0);
    dict::AssocWord w;
    const std::string run = "中央银行";
    ASSERT_TRUE(dict::assoc_word_from_run(
        std::span(reinterpret_cast<const uint8_t*>(run.data()), run.size()), w));
    EXPECT_EQ(dict::maintain_association_word(d.a, 1, w.key_first, w.key_second, w.rest_bytes()),
              AssocEdit::done);
    EXPECT_EQ(d.edit(+1, "中央银行"), AssocEdit::already_there);
}

TEST(AssocWriter, RefusesInvalidWords) {
    std::array<uint8_t, dict::kAssocHeaderSize> header{};
    std::vector<uint8_t> image;
    std::string error;
    const std::vector<std::vector<std::string>> bad = {
        {"中"}, {"，中"}, {"\xD8\xA1中"}, {"中a"}, {"中国\xB0"}};
    for (const auto& words : bad) {
        EXPECT_FALSE(dict::build_association_dictionary(header, words, image, error)) << words[0];
    }
    // 32800 two-character words: 65600 bytes of data.
    std::vector<std::string> many(16400, "中华");
    many.insert(many.end(), 16400, "国家");
    EXPECT_FALSE(dict::build_association_dictionary(header, many, image, error));
    EXPECT_NE(error.find("65530"), std::string::npos);
}

}  // namespace
