// A small PinYin and association dictionary, built with the dictionary
// writers, and the PinYin method over the input-method rig: keys go in through
// imode_key as the field editor gives them, into a field on row 5.
#pragma once

#include <string>
#include <vector>

#include "ime_rig.h"
#include "runtime/dict/dict_files.h"
#include "runtime/dict/syllable_text.h"
#include "runtime/ime/association.h"
#include "runtime/ime/pinyin_method.h"

namespace hxtest {

// A GB2312 literal in stored form (bit 7 of every byte cleared).
inline std::string stored(const char* gb_text) {
    std::string s = gb_text;
    for (char& c : s) c = static_cast<char>(static_cast<uint8_t>(c) & 0x7F);
    return s;
}

// Level-1 character number of a GB2312 character.
inline int level1(const char* gb_char) {
    const auto* b = reinterpret_cast<const uint8_t*>(gb_char);
    return (b[0] - 0xB0) * 94 + (b[1] - 0xA1);
}

struct FixtureSyllable {
    int initial;
    int fin;
    int tone;
    const char* chars;  // GB2312, in the dictionary's order
};

// Initials and finals by index: a 0, g 10, h 11, m 15, r 19, x 23, z 24,
// zh 25, v 26; finals a 0, an 2, en 7, i 9, ian 11, ong 20, ua 23, uang 26, uo 30.
inline const std::vector<FixtureSyllable>& fixture_syllables() {
    static const std::vector<FixtureSyllable> list = {
        {0, 2, 1, "安"},     {0, 2, 4, "按案"},     {10, 30, 2, "国"},    {10, 30, 3, "果"},
        {10, 30, 4, "过"},   {11, 23, 1, "花"},     {11, 23, 2, "华滑"},  {11, 23, 4, "画话"},
        {15, 0, 1, "妈"},    {15, 0, 2, "麻"},      {15, 0, 3, "马"},     {15, 0, 5, "吗"},
        {19, 7, 2, "人仁"},  {23, 9, 1, "西希"},    {23, 9, 3, "洗"},     {23, 11, 1, "先鲜"},
        {23, 11, 4, "现线"}, {24, 9, 4, "字自"},    {24, 20, 1, "宗"},    {24, 20, 4, "纵"},
        {25, 9, 1, "知之"},  {25, 20, 1, "中钟终"}, {25, 20, 3, "种肿"},  {25, 20, 4, "重众中"},
        {25, 26, 1, "装庄"}, {25, 26, 4, "撞"},     {26, 0, 1, "，。！"},
    };
    return list;
}

inline const std::vector<std::string>& fixture_words() {
    static const std::vector<std::string> list = {
        "中国", "中华", "中心", "中国人", "中华人民", "国家",
        "西安", "安全", "马上", "先生",   "字典",     "华人",
    };
    return list;
}

struct PinyinRig : ImeRig {
    explicit PinyinRig(RigOptions options = {}) : ImeRig(options) {
        settings.input_method = 1;
        settings.pinyin_no_tone = 0;
        settings.pinyin_tolerance = 0;
        settings.no_auto_lianxiang = 0;
        settings.dynamic_order = 1;
        settings.fanti = 0;
        build_dictionaries();
        hx::pinyin_install(ctx, py);
        hx::association_install(ctx, dicts.assoc, &dicts.words);
        ctx.field = hx::FieldState{field_text.data(), 0, 0, 5, 10, 40, 15, 1};
    }

    void build_dictionaries() {
        std::vector<dict::PinyinEntry> entries;
        for (const FixtureSyllable& s : fixture_syllables())
            entries.push_back(
                {dict::key_byte(s.initial), dict::final_tone_byte(s.fin, s.tone), stored(s.chars)});
        std::vector<uint16_t> counts(3755, 0);
        counts[static_cast<size_t>(level1("中"))] = 500;
        counts[static_cast<size_t>(level1("重"))] = 300;
        counts[static_cast<size_t>(level1("种"))] = 100;
        counts[static_cast<size_t>(level1("国"))] = 200;
        counts[static_cast<size_t>(level1("过"))] = 100;
        std::array<uint8_t, dict::kPinyinHeaderSize> header{};
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_TRUE(dict::build_pinyin_dictionary(header, counts, entries, image, error)) << error;
        std::copy(image.begin(), image.end(), pinyin_buffer.begin());
        dicts.pinyin.buffer = {pinyin_buffer.data(), pinyin_buffer.size()};
        EXPECT_EQ(dict::pinyin_take_loaded(dicts.pinyin, static_cast<uint32_t>(image.size()), 0),
                  0);

        std::array<uint8_t, dict::kAssocHeaderSize> assoc_header{};
        std::vector<uint8_t> assoc_image;
        EXPECT_TRUE(
            dict::build_association_dictionary(assoc_header, fixture_words(), assoc_image, error))
            << error;
        dicts.assoc.block = {assoc_block.data(), assoc_block.size()};
        EXPECT_EQ(dict::assoc_load_image(dicts.assoc, assoc_image), 0);
    }

    // Keys as the field editor hands them to the method ("\b" is Backspace).
    void keys(const std::string& typed) {
        for (char c : typed)
            hx::imode_key(ctx, c == '\b' ? uint16_t{136} : static_cast<uint16_t>(c));
    }
    // A digit chosen with ALT (the candidate selection flag) or on the keypad.
    void alt_digit(char d) {
        ime.candidate_selection_flag = true;
        hx::imode_key(ctx, static_cast<uint16_t>(d));
    }
    void keypad_digit(char d) {
        input.keypad_digit = true;
        hx::imode_key(ctx, static_cast<uint16_t>(d));
        input.keypad_digit = false;
    }

    // The entries of the list on show, as GB2312 text.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        if (!ime.candidates) return out;
        const int length = ime.candidate_length;
        for (int at = 0; at < length;) {
            const int next = hx::cand_next_entry(ime.candidates, length, at);
            std::string e;
            for (int i = at; i < next; ++i)
                e.push_back(static_cast<char>(ime.candidates[i] | 0x80));
            out.push_back(e);
            at = next;
        }
        return out;
    }
    std::string field() const {
        return std::string(field_text.data(), static_cast<size_t>(ctx.field.length));
    }
    int state() const { return static_cast<int>(ime.entry_state); }

    // The dictionary's own characters of a syllable, as GB2312 text.
    std::string syllable(int initial, int fin, int tone) const {
        size_t n = 0;
        const uint8_t* p =
            dict::find_syllable(dicts.pinyin, initial, dict::final_tone_byte(fin, tone), n);
        std::string s;
        for (size_t i = 0; p && i < n; ++i) s.push_back(static_cast<char>(p[i] | 0x80));
        return s;
    }
    // The association entries of a character, each as GB2312 text.
    std::vector<std::string> words_of(const char* gb_char) const {
        size_t n = 0;
        const uint8_t* p = dict::find_words(dicts.assoc, static_cast<uint8_t>(gb_char[0]),
                                            static_cast<uint8_t>(gb_char[1]), n);
        std::vector<std::string> out;
        for (size_t at = 0; p && at < n;) {
            const size_t next = hx::next_entry(p, n, at);
            std::string e;
            for (size_t i = at; i < next; ++i) e.push_back(static_cast<char>(p[i] | 0x80));
            out.push_back(e);
            at = next;
        }
        return out;
    }

    std::vector<uint8_t> pinyin_buffer = std::vector<uint8_t>(dict::kSharedBufferSize);
    std::vector<uint8_t> assoc_block = std::vector<uint8_t>(dict::kAssocBlockSize);
    dict::Dictionaries dicts;
    hx::PinyinMethod py{dicts};
    std::array<char, 96> field_text{};
};

using Words = std::vector<std::string>;

}  // namespace hxtest
