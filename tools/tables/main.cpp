// Builds the table input methods, each a code table hxinput%c.dic (and for
// Wubi a phrase file hxcizu%c.dic), under the letters of the method menu:
//   B 五笔  Wubi 86 (rime-data-wubi): each character under its full code, its
//           one-, two- and three-key short codes and the Wubi words as
//           phrases (without the words of data/blocked_words.txt)
//   C 仓颉  Cangjie 5 (rime-data-cangjie5)
//   D 电报  Chinese telegraph code (Unihan kMainlandTelegraph)
//   S 四角  four-corner code (Unihan kFourCornerCode)
//   I 粤语  Cantonese in Jyutping with its tone digit (Unihan kCantonese)
//   F 全拼  PinYin without tones (Unihan kMandarin)
// Every table covers the hanzi rows 16-87, which fills the 27200-byte table.
// Usage: hx_tables OUT_DIR UNIHAN_DIR RIME_DIR DATA_DIR
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/dict/table_dict.h"
#include "tools/common/gb_table.h"
#include "tools/common/output.h"
#include "tools/common/rime.h"
#include "tools/common/source.h"
#include "tools/common/unihan.h"
#include "tools/common/word_list.h"
#include "tools/pinyin/readings.h"

namespace {

constexpr std::uint8_t first_row = 16;  // B0h
constexpr std::uint8_t last_row = 87;   // F7h

struct Method {
    char letter;
    const char* name;  // GB2312 (narrow literals are)
    dict::KeyKind kind;
    std::uint8_t max_length;
    std::uint8_t selection_mode;
    char key_low;
    char key_high;
    const char* excluded_first = "";  // first keys of alternative codes, left out
};

dict::CodeTableHeader header_of(const Method& m, const std::string& source) {
    dict::CodeTableHeader h;
    h.has_codes = true;
    std::size_t n = std::strlen(m.name);
    if (n >= dict::kTableNameBytes + 1)
        tools::fail("method name too long for " + std::string(1, m.letter));
    std::memcpy(h.name.data(), m.name, std::min<std::size_t>(n, dict::kTableNameBytes));
    h.key_kind = static_cast<std::uint8_t>(m.kind);
    h.max_length = m.max_length;
    h.selection_mode = m.selection_mode;
    h.key_low = static_cast<std::uint8_t>(m.key_low);
    h.key_high = static_cast<std::uint8_t>(m.key_high);
    h.first_row = first_row;
    h.last_row = last_row;
    if (!dict::default_multipliers(h))
        tools::fail_at(source, 0,
                       "no multipliers fit 32 bits for table " + std::string(1, m.letter));
    return h;
}

bool in_rows(std::uint16_t gb) {
    int row = (gb >> 8) - 0xA0;
    return row >= first_row && row <= last_row;
}

bool keys_fit(const Method& m, std::string_view keys) {
    if (keys.empty() || keys.size() > m.max_length) return false;
    if (std::strchr(m.excluded_first, keys[0]) != nullptr) return false;
    return std::all_of(keys.begin(), keys.end(),
                       [&](char k) { return k >= m.key_low && k <= m.key_high; });
}

void write_table(const std::string& out_dir, const Method& m,
                 const std::vector<dict::TableCode>& codes, const std::string& source) {
    dict::CodeTableHeader h = header_of(m, source);
    std::vector<std::uint8_t> image;
    std::string error;
    if (!dict::build_code_table(h, codes, image, error)) {
        tools::fail_at(source, 0, std::string("hxinput") + m.letter + ".dic: " + error);
    }
    tools::write_file_atomic(out_dir + "/hxinput" + m.letter + ".dic", image);
}

dict::TableCode code_of(std::uint16_t gb, std::string keys) {
    return {static_cast<std::uint8_t>(gb >> 8), static_cast<std::uint8_t>(gb & 0xFF),
            std::move(keys)};
}

// Codes from a Rime table: per character, the longest code that fits (a
// character's shorter codes are abbreviations), the heavier one on a tie.
std::vector<dict::TableCode> rime_codes(const std::vector<tools::RimeEntry>& entries,
                                        const tools::GbTable& gb, const Method& m, bool longest) {
    struct Best {
        std::string keys;
        double weight;
        std::size_t order;
    };
    std::map<std::uint16_t, Best> best;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const tools::RimeEntry& e = entries[i];
        std::size_t pos = 0;
        char32_t c = tools::next_utf8(e.text, pos);
        if (pos != e.text.size()) continue;
        std::uint16_t g = gb.gb_of(c);
        if (!g || !in_rows(g) || !keys_fit(m, e.code)) continue;
        auto [it, fresh] = best.emplace(g, Best{e.code, e.weight, i});
        if (fresh || !longest) continue;
        Best& b = it->second;
        if (e.code.size() > b.keys.size() ||
            (e.code.size() == b.keys.size() && e.weight > b.weight))
            b = {e.code, e.weight, i};
    }
    std::vector<dict::TableCode> out;
    for (auto& [g, b] : best) out.push_back(code_of(g, b.keys));
    return out;
}

// Codes from a Unihan field; to_keys turns its first value into keys ("" = none).
template <typename F>
std::vector<dict::TableCode> unihan_codes(const std::map<char32_t, std::string>& field,
                                          const tools::GbTable& gb, const Method& m, F to_keys) {
    std::vector<dict::TableCode> out;
    for (unsigned code = 0xB0A1; code <= 0xF7FE; ++code) {
        auto g = static_cast<std::uint16_t>(code);
        char32_t c = gb.unicode_of(g);
        if (!c) continue;
        auto it = field.find(c);
        if (it == field.end()) continue;
        std::string_view v = it->second;
        std::string keys = to_keys(v.substr(0, v.find(' ')));
        if (keys_fit(m, keys)) out.push_back(code_of(g, keys));
    }
    return out;
}

// The Wubi phrase file: the words, and every shorter code a character has
// besides the one of the code table (我 q, 生 tg, 我 trn). In selection mode
// 2 the table offers no prefix lists, so these are what one, two or three
// keys show.
void write_wubi_phrases(const std::string& out_dir, const std::vector<tools::RimeEntry>& entries,
                        const std::vector<dict::TableCode>& table, const tools::GbTable& gb,
                        const Method& m, const std::set<std::string>& blocked,
                        const std::string& source) {
    struct Phrase {
        dict::PhraseRecord record;
        double weight;
    };
    std::map<std::uint16_t, std::string> table_keys;
    for (const dict::TableCode& c : table)
        table_keys[static_cast<std::uint16_t>(c.first << 8 | c.second)] = c.keys;
    std::vector<Phrase> phrases;
    std::set<std::pair<std::string, std::string>> seen;
    for (const tools::RimeEntry& e : entries) {
        if (!keys_fit(m, e.code)) continue;
        std::string word = tools::hanzi_gb(gb, e.text);
        if (word.empty() || blocked.count(word)) continue;
        if (word.size() == 2) {
            auto g = static_cast<std::uint16_t>(static_cast<std::uint8_t>(word[0]) << 8 |
                                                static_cast<std::uint8_t>(word[1]));
            auto t = table_keys.find(g);
            if (t == table_keys.end() || e.code.size() >= t->second.size()) continue;
        }
        if (!seen.emplace(e.code, word).second) continue;
        phrases.push_back({{e.code, word}, e.weight});
    }
    std::stable_sort(phrases.begin(), phrases.end(),
                     [](const Phrase& a, const Phrase& b) { return a.weight > b.weight; });
    // The heaviest words first; a word that would overfill its bucket's 6000
    // bytes (the runtime reads a bucket at a time) is left out.
    std::vector<std::size_t> bucket_bytes(dict::kBucketCount, 0);
    std::vector<dict::PhraseRecord> records;
    for (const Phrase& p : phrases) {
        std::size_t b = dict::phrase_bucket(p.record.keys);
        std::size_t size = p.record.keys.size() + p.record.word.size() + 1;
        if (bucket_bytes[b] + size > dict::kBucketScratchBytes) continue;
        bucket_bytes[b] += size;
        records.push_back(p.record);
    }
    std::vector<std::uint8_t> image;
    std::string error;
    if (!dict::build_phrase_file(records, image, error)) {
        tools::fail_at(source, 0, std::string("hxcizu") + m.letter + ".dic: " + error);
    }
    tools::write_file_atomic(out_dir + "/hxcizu" + m.letter + ".dic", image);
}

}  // namespace

int main(int argc, char** argv) {
    tools::set_program_name(argv[0]);
    if (argc != 5) tools::fail("usage: hx_tables OUT_DIR UNIHAN_DIR RIME_DIR DATA_DIR");
    std::string out_dir = argv[1];
    std::string unihan = argv[2];
    std::string rime = argv[3];
    std::string data = argv[4];
    tools::GbTable gb;
    const std::set<std::string> blocked = tools::read_word_set(gb, data + "/blocked_words.txt", 2);

    // z is the Wubi wildcard key; x and z begin the alternative Cangjie codes.
    // Wubi is typed in selection mode 2: its short codes come from the phrase
    // file, and comma and full stop are punctuation as on a Wubi keyboard.
    const Method wubi{'B', "五笔", dict::KeyKind::letters, 4, 2, 'a', 'y', "z"};
    const Method cangjie{'C', "仓颉", dict::KeyKind::letters, 5, 1, 'a', 'z', "xz"};
    const Method telegraph{'D', "电报", dict::KeyKind::digits, 4, 1, '0', '9'};
    const Method four_corner{'S', "四角", dict::KeyKind::digits, 5, 1, '0', '9'};
    // Letters and digits make 43 key values: five keys are the most a 32-bit code
    // holds, so longer Jyutping is typed by its first five keys.
    const Method cantonese{'I', "粤语", dict::KeyKind::letters_digits, 5, 0, '0', 'z'};
    const Method pinyin{'F', "全拼", dict::KeyKind::letters, 6, 0, 'a', 'z'};

    std::string wubi_path = rime + "/wubi86.dict.yaml";
    std::vector<tools::RimeEntry> wubi_entries = tools::read_rime_dict(wubi_path);
    std::vector<dict::TableCode> wubi_codes = rime_codes(wubi_entries, gb, wubi, true);
    write_table(out_dir, wubi, wubi_codes, wubi_path);
    write_wubi_phrases(out_dir, wubi_entries, wubi_codes, gb, wubi, blocked, wubi_path);

    std::string cangjie_path = rime + "/cangjie5.dict.yaml";
    write_table(out_dir, cangjie,
                rime_codes(tools::read_rime_dict(cangjie_path), gb, cangjie, false), cangjie_path);

    tools::UnihanFields u;
    std::string other = unihan + "/Unihan_OtherMappings.txt.bz2";
    std::string like = unihan + "/Unihan_DictionaryLikeData.txt.bz2";
    std::string readings = unihan + "/Unihan_Readings.txt.bz2";
    tools::read_unihan(other, {"kMainlandTelegraph"}, u);
    tools::read_unihan(like, {"kFourCornerCode"}, u);
    tools::read_unihan(readings, {"kCantonese", "kMandarin"}, u);

    auto same = [](std::string_view v) { return std::string(v); };
    write_table(out_dir, telegraph, unihan_codes(u.at("kMainlandTelegraph"), gb, telegraph, same),
                other);
    // "5000.6": four corners and the supplementary corner.
    auto corners = [](std::string_view v) {
        std::string k(v);
        k.erase(std::remove(k.begin(), k.end(), '.'), k.end());
        return k;
    };
    write_table(out_dir, four_corner,
                unihan_codes(u.at("kFourCornerCode"), gb, four_corner, corners), like);
    auto jyutping = [](std::string_view v) { return std::string(v.substr(0, 5)); };
    write_table(out_dir, cantonese, unihan_codes(u.at("kCantonese"), gb, cantonese, jyutping),
                readings);
    auto toneless = [](std::string_view v) { return tools::toneless_keys(v); };
    write_table(out_dir, pinyin, unihan_codes(u.at("kMandarin"), gb, pinyin, toneless), readings);
    return 0;
}
