// Builds the PinYin dictionary korinpy.dic and the association dictionary
// korinlx.dic.
//
// korinpy.dic lists every GB2312 hanzi under the readings it has in
// present-day use (usage.h), each syllable's characters in the order of that
// reading's frequency; a reading any source gives a character stands in too
// when no other character has its sound, so that every syllable can be typed.
// The 100 commonest surnames stand on the first page of their syllable. The
// use counts are seeded so that toneless lists show the same order and learn
// from a few picks (seeding.h). The symbols a user picks from a list stand
// under the symbol key v.
//
// korinlx.dic holds the most frequent words of essay.txt (Rime's present-day
// word frequencies, simplified by OpenCC) under their first character, the
// commonest first, without the words of data/blocked_words.txt; a given name
// of data/given_names.txt comes before the words typed with the same
// syllables. hxwords.dic (word_facts.h) beside it gives each of those words
// its weight and its readings (luna_pinyin's table, which reads every word of
// essay.txt as a word), and each character its weight. hxpygbk.dic
// (gbk_pinyin.h) holds the GBK characters outside GB2312 under their
// readings, which korinpy.dic's format cannot hold.
//
// Usage: hx_pinyin OUT_DIR UNIHAN_DIR RIME_DIR DATA_DIR
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <iconv.h>
#include <opencc.h>

#include "runtime/dict/assoc_dict.h"
#include "runtime/dict/byte_io.h"
#include "runtime/dict/gbk_pinyin.h"
#include "runtime/dict/pinyin_dict.h"
#include "runtime/dict/syllable_text.h"
#include "runtime/dict/word_facts.h"
#include "tools/common/gb_table.h"
#include "tools/common/output.h"
#include "tools/common/rime.h"
#include "tools/common/source.h"
#include "tools/common/unihan.h"
#include "tools/common/word_list.h"
#include "tools/pinyin/readings.h"
#include "tools/pinyin/seeding.h"
#include "tools/pinyin/usage.h"

namespace {

using tools::Syllable;

// Bytes of the 30400-byte buffer kept free for the characters users add.
constexpr std::uint32_t user_reserve_bytes = 1536;
// Bytes of the association data area kept free for the words users add.
constexpr std::uint32_t assoc_reserve_bytes = 1024;
// The symbol list: key v with the final a, first tone.
constexpr Syllable symbol_syllable{dict::key_byte(dict::kInitialV), dict::final_tone_byte(0, 1)};
// The last place of a list's first page (counted from 0) but one: surnames
// further down move up to here.
constexpr std::size_t surname_place = 9;

struct Surname {
    std::uint16_t gb;
    Syllable reading;
};

// GB2312 punctuation and symbols offered under v: the punctuation and signs
// of row 1, the full-width punctuation of row 3, the numbered forms of row 2
// and the box-drawing pieces of row 9.
std::vector<std::uint16_t> symbol_codes(const tools::GbTable& gb) {
    std::vector<std::uint16_t> out;
    auto add_range = [&](std::uint16_t from, std::uint16_t to, bool punctuation_only) {
        for (unsigned code = from; code <= to; ++code) {
            char32_t u = gb.unicode_of(static_cast<std::uint16_t>(code));
            if (u == 0) continue;
            if (punctuation_only && ((u >= U'０' && u <= U'９') || (u >= U'Ａ' && u <= U'Ｚ') ||
                                     (u >= U'ａ' && u <= U'ｚ')))
                continue;
            out.push_back(static_cast<std::uint16_t>(code));
        }
    };
    add_range(0xA1A2, 0xA1FE, false);
    add_range(0xA3A1, 0xA3FE, true);
    add_range(0xA2B1, 0xA2FC, false);
    add_range(0xA9A4, 0xA9EF, false);
    return out;
}

std::array<std::uint8_t, 64> header_of(const char* title) {
    std::array<std::uint8_t, 64> h{};
    std::size_t n = std::min<std::size_t>(std::strlen(title), 60);
    std::memcpy(h.data(), title, n);
    // Bytes 62 and 63 equal: the file is stored plain.
    return h;
}

// The characters of each toned syllable, and of each toneless list the
// runtime shows (all tones of a syllable; the whole class of o for a lone o).
struct Filing {
    std::uint16_t gb;
    double count;  // of this reading
    double total;  // of the character
};

bool filed_before(const Filing& a, const Filing& b) {
    if (a.count != b.count) return a.count > b.count;
    if (a.total != b.total) return a.total > b.total;
    return a.gb < b.gb;
}

// The sounds (toneless syllables) each character is filed under.
using Sounds = std::unordered_map<std::uint16_t, std::set<std::uint16_t>>;

Sounds build_korinpy(const std::string& out_dir, const tools::GbTable& gb,
                     std::vector<tools::CharacterUse> uses, const tools::UsageSources& src,
                     const std::vector<Surname>& surnames) {
    std::unordered_map<std::uint16_t, std::size_t> at;
    for (std::size_t i = 0; i < uses.size(); ++i) at[uses[i].gb] = i;
    auto has = [](const tools::CharacterUse& u, Syllable s) {
        return std::any_of(u.readings.begin(), u.readings.end(),
                           [&](const tools::ReadingCount& r) { return r.syllable == s; });
    };
    // A surname's reading is in use by every name that bears it.
    std::set<std::pair<std::uint16_t, Syllable>> kept;
    for (const Surname& s : surnames) {
        tools::CharacterUse& u = uses[at.at(s.gb)];
        if (!has(u, s.reading)) u.readings.push_back({s.reading, 0});
        kept.insert({s.gb, s.reading});
    }
    // Every sound a reading gives: where no character in use has it, the
    // characters that have that reading at all stand under it.
    std::set<std::uint16_t> sounds_in_use;
    for (const tools::CharacterUse& u : uses) {
        for (const tools::ReadingCount& r : u.readings)
            sounds_in_use.insert(tools::toneless_of(r.syllable));
    }
    for (tools::CharacterUse& u : uses) {
        for (Syllable s : tools::every_reading(u.c, src)) {
            if (sounds_in_use.count(tools::toneless_of(s)) || has(u, s)) continue;
            u.readings.push_back({s, 0});
            kept.insert({u.gb, s});
        }
    }

    std::map<Syllable, std::vector<Filing>> table;
    std::size_t chars = 0;
    for (const tools::CharacterUse& u : uses) {
        for (const tools::ReadingCount& r : u.readings) {
            table[r.syllable].push_back({u.gb, r.count, u.total});
            ++chars;
        }
    }
    std::vector<std::uint16_t> symbols = symbol_codes(gb);
    auto size_of = [&]() {
        return dict::kIndexOffset + dict::kIndexEntrySize * (table.size() + 2) +
               2 * (chars + symbols.size());
    };
    // Over the room: the least used further readings go first.
    struct Further {
        double count;
        std::uint16_t gb;
        Syllable syllable;
    };
    std::vector<Further> further;
    for (const tools::CharacterUse& u : uses) {
        for (std::size_t i = 1; i < u.readings.size(); ++i) {
            if (!kept.count({u.gb, u.readings[i].syllable}))
                further.push_back({u.readings[i].count, u.gb, u.readings[i].syllable});
        }
    }
    std::stable_sort(further.begin(), further.end(),
                     [](const Further& a, const Further& b) { return a.count < b.count; });
    const std::size_t limit = dict::kSharedBufferSize - user_reserve_bytes;
    for (std::size_t k = 0; k < further.size() && size_of() > limit; ++k) {
        auto& members = table[further[k].syllable];
        if (members.size() < 2) continue;
        members.erase(std::remove_if(members.begin(), members.end(),
                                     [&](const Filing& f) { return f.gb == further[k].gb; }),
                      members.end());
        --chars;
    }
    if (size_of() > limit)
        tools::fail_at(src.readings_path, 0, "korinpy.dic: the readings do not fit");

    // Toneless lists, for the seeds.
    std::map<std::uint16_t, std::map<std::uint16_t, Filing>> toneless;
    for (const auto& [syl, members] : table) {
        for (const Filing& f : members) {
            auto [it, fresh] = toneless[tools::toneless_of(syl)].emplace(f.gb, f);
            if (!fresh) it->second.count += f.count;
        }
    }
    std::vector<std::vector<Filing>> lists;
    std::map<std::uint16_t, std::size_t> list_of;
    for (const auto& [t, members] : toneless) {
        std::vector<Filing> l;
        for (const auto& [g, f] : members) l.push_back(f);
        std::sort(l.begin(), l.end(), filed_before);
        list_of[t] = lists.size();
        lists.push_back(std::move(l));
    }
    // A lone o lists the whole class of o: the syllable o first, then ou.
    constexpr std::uint16_t sound_o = dict::key_byte(3) << 8 | 19;
    if (list_of.count(sound_o)) {
        std::vector<Filing> l = lists[list_of[sound_o]];
        for (const auto& [t, i] : list_of) {
            if (t >> 8 != dict::key_byte(3) || t == sound_o) continue;
            for (const Filing& f : lists[i]) {
                if (std::none_of(l.begin(), l.end(), [&](const Filing& x) { return x.gb == f.gb; }))
                    l.push_back(f);
            }
        }
        lists.push_back(std::move(l));
    }
    // Surnames further down than the first page's last places move up to
    // them, the commoner first.
    std::map<std::size_t, std::vector<std::uint16_t>> moved;
    for (const Surname& s : surnames) {
        const auto& l = lists[list_of.at(tools::toneless_of(s.reading))];
        auto it = std::find_if(l.begin(), l.end(), [&](const Filing& f) { return f.gb == s.gb; });
        if (it != l.end() && static_cast<std::size_t>(it - l.begin()) > surname_place) {
            moved[list_of.at(tools::toneless_of(s.reading))].push_back(s.gb);
        }
    }
    for (auto& [i, names] : moved) {
        auto& l = lists[i];
        const std::size_t place = surname_place + 1 - std::min(names.size(), surname_place);
        const double count = l[place].count;
        std::vector<Filing> lifted;
        for (std::uint16_t g : names) {
            auto it = std::find_if(l.begin(), l.end(), [&](const Filing& f) { return f.gb == g; });
            lifted.push_back(*it);
            lifted.back().count = count;
            l.erase(it);
        }
        l.insert(l.begin() + static_cast<std::ptrdiff_t>(place), lifted.begin(), lifted.end());
    }
    std::vector<std::vector<tools::SeedMember>> seed_lists;
    for (const auto& l : lists) {
        std::vector<tools::SeedMember> m;
        for (const Filing& f : l) {
            int n = tools::level1_number(f.gb);
            if (n >= 0) m.push_back({n, f.count});
        }
        if (!m.empty()) seed_lists.push_back(std::move(m));
    }
    std::vector<double> weight(dict::kLevel1Count, 0);
    for (const tools::CharacterUse& u : uses) {
        int n = tools::level1_number(u.gb);
        if (n >= 0) weight[static_cast<std::size_t>(n)] = u.total;
    }
    tools::SeedResult seeds = tools::seed_use_counts(seed_lists, weight);

    std::vector<dict::PinyinEntry> entries;
    Sounds sounds;
    for (auto& [syl, members] : table) {
        std::sort(members.begin(), members.end(), filed_before);
        dict::PinyinEntry e{syl.key, syl.final_tone, {}};
        for (const Filing& m : members) {
            e.characters += static_cast<char>((m.gb >> 8) & 0x7F);
            e.characters += static_cast<char>(m.gb & 0x7F);
            sounds[m.gb].insert(tools::toneless_of(syl));
        }
        entries.push_back(std::move(e));
    }
    dict::PinyinEntry sym{symbol_syllable.key, symbol_syllable.final_tone, {}};
    for (std::uint16_t s : symbols) {
        sym.characters += static_cast<char>((s >> 8) & 0x7F);
        sym.characters += static_cast<char>(s & 0x7F);
    }
    entries.push_back(std::move(sym));
    std::sort(entries.begin(), entries.end(),
              [](const dict::PinyinEntry& a, const dict::PinyinEntry& b) {
                  return a.key != b.key ? a.key < b.key : a.final_tone < b.final_tone;
              });

    auto header = header_of("hxcard PinYin dictionary\r\n\x1a");
    std::vector<std::uint8_t> image;
    std::string error;
    if (!dict::build_pinyin_dictionary(header, seeds.counts, entries, image, error)) {
        tools::fail_at(src.readings_path, 0, "korinpy.dic: " + error);
    }
    if (image.size() + 1000 > dict::kSharedBufferSize)
        tools::fail("korinpy.dic leaves less than 1000 bytes free");
    tools::write_file_atomic(out_dir + "/korinpy.dic", image);
    if (std::getenv("HX_PINYIN_REPORT")) {
        std::fprintf(
            stderr,
            "korinpy.dic: %zu bytes, %zu syllables, %zu filings, orders given up %zu, pages too "
            "far %zu, highest count %u\n",
            image.size(), table.size(), chars, seeds.orders_given_up, seeds.pages_too_far,
            static_cast<unsigned>(*std::max_element(seeds.counts.begin(), seeds.counts.end())));
    }
    return sounds;
}

std::uint16_t gb_at(const std::string& bytes, std::size_t i) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[i]) << 8 |
                                      static_cast<std::uint8_t>(bytes[i + 1]));
}

// A given name moves before the first word of its first character whose
// second character shares a sound with the name's: the word the same keys
// would offer first. Returns, for each name moved, the word it now precedes.
std::map<std::string, std::string> names_first(std::vector<std::string>& chosen,
                                               const std::set<std::string>& names,
                                               const Sounds& sounds) {
    std::map<std::string, std::string> before;
    auto sounds_of = [&](std::uint16_t g) -> const std::set<std::uint16_t>* {
        auto it = sounds.find(g);
        return it == sounds.end() ? nullptr : &it->second;
    };
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const std::string w = chosen[i];
        if (w.size() != 4 || !names.count(w)) continue;
        const std::set<std::uint16_t>* own = sounds_of(gb_at(w, 2));
        if (!own) continue;
        for (std::size_t j = 0; j < i; ++j) {
            const std::string& v = chosen[j];
            if (v.size() != 4 || v.compare(0, 2, w, 0, 2) != 0 || names.count(v)) continue;
            const std::set<std::uint16_t>* other = sounds_of(gb_at(v, 2));
            if (!other || std::none_of(own->begin(), own->end(),
                                       [&](std::uint16_t t) { return other->count(t) > 0; }))
                continue;
            before[w] = v;
            chosen.erase(chosen.begin() + static_cast<std::ptrdiff_t>(i));
            chosen.insert(chosen.begin() + static_cast<std::ptrdiff_t>(j), w);
            break;
        }
    }
    return before;
}

// Traditional text to simplified (OpenCC's t2s, phrase by phrase), many
// texts in one conversion: one per line.
std::vector<std::string> simplified(const std::vector<std::string>& texts) {
    opencc_t cc = opencc_open(OPENCC_DEFAULT_CONFIG_TRAD_TO_SIMP);
    if (cc == reinterpret_cast<opencc_t>(-1)) tools::fail("OpenCC: t2s.json cannot be opened");
    std::string joined;
    for (const std::string& t : texts) {
        joined += t;
        joined += '\n';
    }
    char* out = opencc_convert_utf8(cc, joined.data(), joined.size());
    if (!out) tools::fail("OpenCC: the conversion failed");
    std::vector<std::string> result;
    std::string all(out);
    opencc_convert_utf8_free(out);
    opencc_close(cc);
    std::size_t at = 0;
    for (std::size_t p = all.find('\n'); p != std::string::npos; p = all.find('\n', at)) {
        result.push_back(all.substr(at, p - at));
        at = p + 1;
    }
    if (result.size() != texts.size())
        tools::fail("OpenCC: the conversion changed the number of lines");
    return result;
}

std::size_t utf8_length(const std::string& s) {
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A word of the word-frequency list in GB2312: its count (the sum over the
// traditional spellings it merges) and its readings, toneless, two bytes a
// character (key byte and final).
struct ListedWord {
    double count = 0;
    std::set<std::string> readings;
};

// The words of luna_pinyin's table (every word of essay.txt with the readings
// Rime gives it, word by word) in simplified GB2312 with their essay counts;
// and the count of every character.
// The code point of a text of one UTF-8 character; 0 for anything else.
char32_t single_code_point(const std::string& s) {
    const auto* b = reinterpret_cast<const unsigned char*>(s.data());
    if (s.size() == 3 && (b[0] & 0xF0) == 0xE0)
        return static_cast<char32_t>((b[0] & 0x0F) << 12 | (b[1] & 0x3F) << 6 | (b[2] & 0x3F));
    return 0;
}

void read_word_counts(const tools::GbTable& gb, const std::string& table_path,
                      const std::vector<tools::RimeEntry>& essay,
                      std::map<std::string, ListedWord>& words,
                      std::map<std::string, double>& characters,
                      std::map<char32_t, double>& by_code_point) {
    tools::SourceFile src = tools::read_source(table_path);
    tools::LineReader lines(src);
    struct Line {
        std::string text, code;
        double weight;
    };
    std::vector<Line> table;
    std::string_view line;
    while (lines.next(line)) {
        if (line.empty() || line[0] == '#') continue;
        std::string_view cols[3];
        if (tools::split(line, '\t', cols, 3) != 3 || cols[0].empty())
            lines.fail("expected \"text<TAB>code<TAB>weight\"");
        std::string text(cols[0]);
        const std::size_t n = utf8_length(text);
        if (n < 2 || n > dict::kWordFactsMaxChars) continue;
        const std::string weight(cols[2]);
        char* end = nullptr;
        const double w = std::strtod(weight.c_str(), &end);
        if (weight.empty() || *end != '\0' || !(w >= 0)) lines.fail("bad weight");
        table.push_back({std::move(text), std::string(cols[1]), w});
    }
    std::vector<std::string> texts;
    for (const Line& l : table) texts.push_back(l.text);
    for (const tools::RimeEntry& e : essay) {
        if (utf8_length(e.text) == 1) texts.push_back(e.text);
    }
    const std::vector<std::string> simple = simplified(texts);
    // A traditional word read several ways stands once for each reading with
    // the same count: it is counted once.
    std::map<std::string, std::map<std::string, double>>
        spellings;  // GB word -> traditional text -> count
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string bytes = tools::hanzi_gb(gb, simple[i]);
        const std::size_t n = bytes.size() / 2;
        if (n < 2) continue;
        std::string reading;
        std::string_view code = table[i].code;
        while (!code.empty()) {
            const std::size_t sp = code.find(' ');
            const std::string_view s = code.substr(0, sp);
            auto syl = tools::syllable_of_letters(std::string(s), 1);
            if (!syl) break;
            reading += static_cast<char>(syl->key);
            reading += static_cast<char>(dict::final_of(syl->final_tone));
            code = sp == std::string_view::npos ? std::string_view() : code.substr(sp + 1);
        }
        ListedWord& w = words[bytes];
        if (reading.size() == 2 * n) w.readings.insert(reading);
        double& c = spellings[bytes][table[i].text];
        c = std::max(c, table[i].weight);
    }
    for (auto& [bytes, by_text] : spellings) {
        for (const auto& [t, c] : by_text) words[bytes].count += c;
    }
    std::size_t k = table.size();
    for (const tools::RimeEntry& e : essay) {
        if (utf8_length(e.text) != 1) continue;
        const std::string& text = simple[k++];
        const std::string bytes = tools::hanzi_gb(gb, text);
        if (bytes.size() == 2) characters[bytes] += e.weight;
        if (char32_t c = single_code_point(text)) by_code_point[c] += e.weight;
    }
}

void build_korinlx(const std::string& out_dir, const std::map<std::string, ListedWord>& listed,
                   const std::map<std::string, double>& characters, const std::string& table_path,
                   const std::set<std::string>& blocked, const std::set<std::string>& names,
                   const Sounds& sounds) {
    struct Word {
        std::string gb;
        double count;
    };
    std::vector<Word> words;
    for (const auto& [w, l] : listed) {
        if (blocked.count(w) || names.count(w) || l.count <= 0) continue;
        if (tools::level1_number(gb_at(w, 0)) < 0) continue;
        words.push_back({w, l.count});
    }
    // The commonest first; equal counts in code order.
    std::stable_sort(words.begin(), words.end(),
                     [](const Word& a, const Word& b) { return a.count > b.count; });
    // Given names are words of their own here, whether the word list has
    // them or not; they always have room.
    std::size_t data = 0;
    std::vector<std::string> given;
    for (const std::string& n : names) {
        if (tools::level1_number(gb_at(n, 0)) < 0) continue;
        given.push_back(n);
        data += n.size() - 2;
    }
    std::vector<std::string> chosen;
    const std::size_t limit = dict::kAssocDataMax - assoc_reserve_bytes;
    for (const Word& w : words) {
        if (data + w.gb.size() - 2 > limit) continue;
        data += w.gb.size() - 2;
        chosen.push_back(w.gb);
    }
    chosen.insert(chosen.end(), given.begin(), given.end());
    const std::map<std::string, std::string> before = names_first(chosen, names, sounds);
    auto header = header_of("hxcard association dictionary\r\n\x1a");
    std::vector<std::uint8_t> image;
    std::string error;
    if (!dict::build_association_dictionary(header, chosen, image, error)) {
        tools::fail_at(table_path, 0, "korinlx.dic: " + error);
    }

    // The weights and readings of every word filed, and the weights of the
    // characters. A given name weighs as the word it was put before.
    std::vector<dict::WordFactEntry> facts;
    for (const std::string& w : chosen) {
        dict::WordFactEntry e{w, 0, {}};
        const auto it = listed.find(w);
        const auto b = before.find(w);
        if (it != listed.end()) {
            e.weight = dict::weight_class(it->second.count);
            for (const auto& r : it->second.readings) {
                if (e.readings.size() < dict::kWordFactsMaxReadings)
                    e.readings.emplace_back(r.begin(), r.end());
            }
        }
        // A given name comes before the word it was put before, unless that word
        // is more than four times as common (文化 stays before the name 文华).
        const auto next = b == before.end() ? listed.end() : listed.find(b->second);
        if (next != listed.end()) {
            const int successor = dict::weight_class(next->second.count);
            const int own = it == listed.end() ? successor : e.weight;
            e.weight = static_cast<std::uint8_t>(
                std::max(own, std::min(successor, own + 2 * dict::kWeightStepsPerDoubling)));
        }
        facts.push_back(std::move(e));
    }
    for (const auto& [c, count] : characters) facts.push_back({c, dict::weight_class(count), {}});
    std::vector<std::uint8_t> words_image;
    if (!dict::build_word_facts(std::move(facts), words_image, error))
        tools::fail_at(table_path, 0, "hxwords.dic: " + error);
    tools::write_file_atomic(out_dir + "/korinlx.dic", image);
    tools::write_file_atomic(out_dir + "/hxwords.dic", words_image);
    if (std::getenv("HX_PINYIN_REPORT")) {
        std::fprintf(stderr, "korinlx.dic: %zu words, %zu data bytes; hxwords.dic: %zu bytes\n",
                     chosen.size(), data, words_image.size());
    }
}

// The GBK hanzi outside GB2312 (lead 81h-FEh, trail 40h-FEh but 7Fh, not
// both A1h or above), by code: their code points.
std::vector<std::pair<std::uint16_t, char32_t>> gbk_hanzi() {
    iconv_t cd = iconv_open("UTF-32LE", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1))
        tools::fail("the C library cannot convert GBK (iconv)");
    std::vector<std::pair<std::uint16_t, char32_t>> out;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F || (lead >= 0xA1 && trail >= 0xA1)) continue;
            char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            unsigned char u[4] = {};
            char* ip = in;
            char* op = reinterpret_cast<char*>(u);
            std::size_t il = 2, ol = 4;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || ol != 0) continue;
            const char32_t c = static_cast<char32_t>(u[0] | u[1] << 8 | u[2] << 16 | u[3] << 24);
            if (c >= 0x4E00 && c <= 0x9FFF)
                out.push_back({static_cast<std::uint16_t>(lead << 8 | trail), c});
        }
    }
    iconv_close(cd);
    return out;
}

// hxpygbk.dic: every GBK hanzi outside GB2312 under each toneless syllable
// Unihan reads it with, the commonest (essay.txt, simplified) first, then in
// code order.
void build_gbk_pinyin(const std::string& out_dir, const tools::UsageSources& src,
                      const std::map<char32_t, double>& by_code_point) {
    struct Filed {
        double count;
        std::uint16_t code;
    };
    std::map<std::pair<std::uint8_t, std::uint8_t>, std::vector<Filed>> lists;
    std::size_t filings = 0;
    for (const auto& [code, c] : gbk_hanzi()) {
        std::set<std::pair<std::uint8_t, std::uint8_t>> sounds;
        for (Syllable s : tools::every_reading(c, src)) {
            if (s.key == symbol_syllable.key) continue;
            sounds.insert({s.key, static_cast<std::uint8_t>(dict::final_of(s.final_tone))});
        }
        const auto it = by_code_point.find(c);
        const double count = it == by_code_point.end() ? 0 : it->second;
        for (const auto& sound : sounds) {
            lists[sound].push_back({count, code});
            ++filings;
        }
    }
    std::vector<dict::GbkSyllable> syllables;
    for (auto& [sound, chars] : lists) {
        std::stable_sort(chars.begin(), chars.end(),
                         [](const Filed& a, const Filed& b) { return a.count > b.count; });
        dict::GbkSyllable g{sound.first, sound.second, {}};
        for (const Filed& f : chars) {
            g.codes += static_cast<char>(f.code >> 8);
            g.codes += static_cast<char>(f.code & 0xFF);
        }
        syllables.push_back(std::move(g));
    }
    std::vector<std::uint8_t> image;
    std::string error;
    if (!dict::build_gbk_pinyin(std::move(syllables), image, error))
        tools::fail_at(src.readings_path, 0, "hxpygbk.dic: " + error);
    tools::write_file_atomic(out_dir + "/hxpygbk.dic", image);
    if (std::getenv("HX_PINYIN_REPORT")) {
        std::fprintf(stderr, "hxpygbk.dic: %zu bytes, %zu syllables, %zu filings\n", image.size(),
                     lists.size(), filings);
    }
}

}  // namespace

int main(int argc, char** argv) {
    tools::set_program_name(argv[0]);
    if (argc != 5) tools::fail("usage: hx_pinyin OUT_DIR UNIHAN_DIR RIME_DIR DATA_DIR");
    std::string out_dir = argv[1];
    std::string unihan = argv[2];
    std::string rime = argv[3];
    std::string data = argv[4];
    tools::GbTable gb;

    tools::UsageSources src;
    src.readings_path = unihan + "/Unihan_Readings.txt.bz2";
    src.variants_path = unihan + "/Unihan_Variants.txt.bz2";
    tools::UnihanFields readings;
    tools::read_unihan(src.readings_path,
                       {"kHanyuPinlu", "kTGHZ2013", "kMandarin", "kXHC1983", "kHanyuPinyin"},
                       readings);
    tools::UnihanFields variants;
    tools::read_unihan(src.variants_path, {"kSimplifiedVariant"}, variants);
    std::vector<tools::RimeEntry> luna = tools::read_rime_dict(rime + "/luna_pinyin.dict.yaml");
    std::vector<tools::RimeEntry> essay = tools::read_rime_essay(rime + "/essay.txt");
    src.readings = &readings;
    src.variants = &variants;
    src.luna = &luna;
    src.essay = &essay;

    std::string surname_path = data + "/surnames.txt";
    std::vector<Surname> surnames;
    for (const tools::WordLine& line : tools::read_word_list(surname_path)) {
        std::string bytes =
            line.fields.size() == 2 ? tools::hanzi_gb(gb, line.fields[0]) : std::string();
        auto reading =
            line.fields.size() == 2 ? tools::syllable_of_reading(line.fields[1]) : std::nullopt;
        if (bytes.size() != 2 || !reading)
            tools::fail_at(surname_path, line.line, "expected a GB2312 hanzi and its reading");
        surnames.push_back({gb_at(bytes, 0), *reading});
    }

    // Every source is read before the first file is written.
    const std::set<std::string> blocked = tools::read_word_set(gb, data + "/blocked_words.txt", 2);
    const std::set<std::string> names = tools::read_word_set(gb, data + "/given_names.txt", 2);
    const std::string table_path = rime + "/build/luna_pinyin.table.txt";
    std::map<std::string, ListedWord> listed;
    std::map<std::string, double> characters;
    std::map<char32_t, double> by_code_point;
    read_word_counts(gb, table_path, essay, listed, characters, by_code_point);

    Sounds sounds = build_korinpy(out_dir, gb, tools::present_day_use(gb, src), src, surnames);
    build_korinlx(out_dir, listed, characters, table_path, blocked, names, sounds);
    build_gbk_pinyin(out_dir, src, by_code_point);
    return 0;
}
