// Builds the PinYin dictionary korinpy.dic and the association dictionary
// korinlx.dic.
//
// korinpy.dic lists every GB2312 hanzi under its readings: the readings of
// modern usage with their frequencies (kHanyuPinlu), the customary reading
// (kMandarin), and, while room is left, the further readings of the
// dictionaries (kXHC1983, kHanyuPinyin), common characters first. Within a
// syllable the more frequent character comes first; the use counts are seeded
// from character frequency so that toneless lists also start with the common
// character. The symbols a user picks from a list stand under the symbol key v.
//
// korinlx.dic holds the most frequent words of the Wubi word list under their
// first character.
//
// Usage: hx_pinyin OUT_DIR Unihan_Readings.txt.bz2 wubi86.dict.yaml
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/dict/assoc_dict.h"
#include "runtime/dict/byte_io.h"
#include "runtime/dict/pinyin_dict.h"
#include "runtime/dict/syllable_text.h"
#include "tools/common/gb_table.h"
#include "tools/common/output.h"
#include "tools/common/rime.h"
#include "tools/common/source.h"
#include "tools/common/unihan.h"
#include "tools/pinyin/readings.h"

namespace {

using tools::Syllable;

// Bytes of the 30400-byte buffer kept free for the characters users add.
constexpr std::uint32_t user_reserve_bytes = 1536;
// Bytes of the association data area kept free for the words users add.
constexpr std::uint32_t assoc_reserve_bytes = 1024;
// The symbol list: key v with the final a, first tone.
constexpr Syllable symbol_syllable{dict::key_byte(dict::kInitialV), dict::final_tone_byte(0, 1)};

struct Frequencies {
  std::unordered_map<char32_t, double> pinlu_total;  // modern corpus count, all readings
  std::unordered_map<char32_t, double> wubi;         // the word list's character weight
};

// A character's place in frequency order: corpus count first, the Wubi weight
// for characters the corpus does not count.
struct CharRank {
  double pinlu = 0;
  double wubi = 0;
  std::uint16_t gb = 0;
  bool operator<(const CharRank& o) const {
    if (pinlu != o.pinlu) return pinlu > o.pinlu;
    if (wubi != o.wubi) return wubi > o.wubi;
    return gb < o.gb;
  }
};

struct Reading {
  Syllable syllable;
  double count = 0;  // corpus count of this reading
};

std::vector<std::string_view> words_of(std::string_view s) {
  std::vector<std::string_view> out;
  while (!s.empty()) {
    auto sp = s.find(' ');
    if (sp != 0) out.push_back(s.substr(0, sp));
    if (sp == std::string_view::npos) break;
    s.remove_prefix(sp + 1);
  }
  return out;
}

// "0684.060:le,liǎo" -> the readings after the colon.
std::vector<std::string_view> dictionary_readings(std::string_view value) {
  std::vector<std::string_view> out;
  for (std::string_view item : words_of(value)) {
    auto colon = item.find(':');
    std::string_view rs = colon == std::string_view::npos ? item : item.substr(colon + 1);
    while (!rs.empty()) {
      auto comma = rs.find(',');
      out.push_back(rs.substr(0, comma));
      if (comma == std::string_view::npos) break;
      rs.remove_prefix(comma + 1);
    }
  }
  return out;
}

struct CharReadings {
  std::vector<Reading> main;      // always listed
  std::vector<Syllable> further;  // listed while room is left
};

void add_unique(std::vector<Reading>& v, Syllable s, double count) {
  for (Reading& r : v) {
    if (r.syllable == s) {
      r.count += count;
      return;
    }
  }
  v.push_back({s, count});
}

CharReadings readings_of(char32_t c, const tools::UnihanFields& u, const std::string& path) {
  CharReadings out;
  auto field = [&](const char* name) -> const std::string* {
    const auto& m = u.at(name);
    auto it = m.find(c);
    return it == m.end() ? nullptr : &it->second;
  };
  if (const std::string* v = field("kHanyuPinlu")) {
    for (std::string_view item : words_of(*v)) {
      auto open = item.find('(');
      unsigned long n = 0;
      if (open == std::string_view::npos || item.back() != ')' ||
          !tools::parse_number(item.substr(open + 1, item.size() - open - 2), n)) {
        tools::fail_at(path, 0, "bad kHanyuPinlu value \"" + *v + "\"");
      }
      if (auto s = tools::syllable_of_reading(item.substr(0, open))) add_unique(out.main, *s, static_cast<double>(n));
    }
  }
  if (const std::string* v = field("kMandarin")) {
    auto ws = words_of(*v);
    if (!ws.empty()) {
      if (auto s = tools::syllable_of_reading(ws[0])) add_unique(out.main, *s, 0);
    }
  }
  // Further readings from the modern dictionary; the historical readings of
  // kHanyuPinyin only for a character that has no other.
  std::vector<Syllable> more;
  for (const char* name : {"kXHC1983", "kHanyuPinyin"}) {
    if (std::string_view(name) == "kHanyuPinyin" && (!out.main.empty() || !more.empty())) break;
    if (const std::string* v = field(name)) {
      for (std::string_view r : dictionary_readings(*v)) {
        auto s = tools::syllable_of_reading(r);
        if (!s) continue;
        bool known = std::any_of(out.main.begin(), out.main.end(), [&](const Reading& m) { return m.syllable == *s; }) ||
                     std::find(more.begin(), more.end(), *s) != more.end();
        if (!known) more.push_back(*s);
      }
    }
  }
  if (out.main.empty() && !more.empty()) {
    out.main.push_back({more.front(), 0});
    more.erase(more.begin());
  }
  out.further = std::move(more);
  return out;
}

// GB2312 punctuation and symbols offered under v: the punctuation and signs
// of row 1, the full-width punctuation of row 3, the numbered forms of row 2
// and the box-drawing pieces of row 9.
std::vector<std::uint16_t> symbol_codes(const tools::GbTable& gb) {
  std::vector<std::uint16_t> out;
  auto add_range = [&](std::uint16_t from, std::uint16_t to, bool punctuation_only) {
    for (unsigned code = from; code <= to; ++code) {
      char32_t u = gb.unicode_of(static_cast<std::uint16_t>(code));
      if (u == 0) continue;
      if (punctuation_only && ((u >= U'０' && u <= U'９') || (u >= U'Ａ' && u <= U'Ｚ') || (u >= U'ａ' && u <= U'ｚ'))) continue;
      out.push_back(static_cast<std::uint16_t>(code));
    }
  };
  add_range(0xA1A2, 0xA1FE, false);
  add_range(0xA3A1, 0xA3FE, true);
  add_range(0xA2B1, 0xA2FC, false);
  add_range(0xA9A4, 0xA9EF, false);
  return out;
}

std::uint16_t use_count_seed(const CharRank& r) {
  // Logarithmic, so that a user's choices (11 a use) can still reorder lists;
  // characters the corpus counts stand above those it does not.
  if (r.pinlu > 0) return static_cast<std::uint16_t>(60 + std::lround(300.0 * std::log10(1.0 + r.pinlu)));
  if (r.wubi > 0) return static_cast<std::uint16_t>(std::min(59L, std::lround(6.0 * std::log10(1.0 + r.wubi))));
  return 0;
}

std::array<std::uint8_t, 64> header_of(const char* title) {
  std::array<std::uint8_t, 64> h{};
  std::size_t n = std::min<std::size_t>(std::strlen(title), 60);
  std::memcpy(h.data(), title, n);
  // Bytes 62 and 63 equal: the file is stored plain.
  return h;
}

void build_korinpy(const std::string& out_dir, const tools::GbTable& gb, const tools::UnihanFields& u,
                   const std::string& readings_path, const Frequencies& freq) {
  struct Item {
    std::uint16_t gb;
    CharRank rank;
    CharReadings readings;
  };
  std::vector<Item> items;
  for (unsigned code = 0xB0A1; code <= 0xF7FE; ++code) {
    auto g = static_cast<std::uint16_t>(code);
    char32_t c = gb.unicode_of(g);
    if (c == 0) continue;
    CharRank rank{0, 0, g};
    if (auto it = freq.pinlu_total.find(c); it != freq.pinlu_total.end()) rank.pinlu = it->second;
    if (auto it = freq.wubi.find(c); it != freq.wubi.end()) rank.wubi = it->second;
    CharReadings r = readings_of(c, u, readings_path);
    if (r.main.empty()) {
      tools::fail_at(readings_path, 0, "no usable reading for " + tools::utf8_of(c));
    }
    items.push_back({g, rank, std::move(r)});
  }
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.rank < b.rank; });

  // (syllable) -> (reading count, rank position, code)
  struct Member {
    double count;
    std::size_t rank;
    std::uint16_t gb;
  };
  std::map<Syllable, std::vector<Member>> table;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (const Reading& r : items[i].readings.main) {
      table[r.syllable].push_back({r.count, i, items[i].gb});
      ++chars;
    }
  }
  std::vector<std::uint16_t> symbols = symbol_codes(gb);
  auto size_of = [&](std::size_t entries, std::size_t characters) {
    return dict::kIndexOffset + dict::kIndexEntrySize * (entries + 2) + 2 * (characters + symbols.size());
  };
  // Further readings, common characters first, while the reserve stays free.
  const std::size_t limit = dict::kSharedBufferSize - user_reserve_bytes;
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (const Syllable& s : items[i].readings.further) {
      bool fresh = table.find(s) == table.end();
      if (size_of(table.size() + (fresh ? 1 : 0), chars + 1) > limit) continue;
      table[s].push_back({0, i, items[i].gb});
      ++chars;
    }
  }

  std::vector<dict::PinyinEntry> entries;
  for (auto& [syl, members] : table) {
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
      if (a.count != b.count) return a.count > b.count;
      return a.rank < b.rank;
    });
    dict::PinyinEntry e{syl.key, syl.final_tone, {}};
    for (const Member& m : members) {
      e.characters += static_cast<char>((m.gb >> 8) & 0x7F);
      e.characters += static_cast<char>(m.gb & 0x7F);
    }
    entries.push_back(std::move(e));
  }
  dict::PinyinEntry sym{symbol_syllable.key, symbol_syllable.final_tone, {}};
  for (std::uint16_t s : symbols) {
    sym.characters += static_cast<char>((s >> 8) & 0x7F);
    sym.characters += static_cast<char>(s & 0x7F);
  }
  entries.push_back(std::move(sym));
  std::sort(entries.begin(), entries.end(), [](const dict::PinyinEntry& a, const dict::PinyinEntry& b) {
    return a.key != b.key ? a.key < b.key : a.final_tone < b.final_tone;
  });

  // Seeds fall strictly along the frequency order, so that two characters of
  // nearly the same frequency never tie (ties lose their order when sorted): a
  // part that falls by one from rank to rank keeps every level-1 character
  // above zero (above the level-2 characters, which have no count), and the
  // logarithmic part on top of it spaces the frequent ones apart.
  std::vector<std::uint16_t> counts(dict::kLevel1Count, 0);
  int rank = 0;
  int previous = 0x10000;
  for (const Item& it : items) {
    int n = tools::level1_number(it.gb);
    if (n < 0) continue;
    int seed = static_cast<int>(dict::kLevel1Count) - rank + use_count_seed(it.rank);
    ++rank;
    seed = std::max(std::min(seed, previous - 1), 1);
    previous = seed;
    counts[static_cast<std::size_t>(n)] = static_cast<std::uint16_t>(seed);
  }
  auto header = header_of("hxcard PinYin dictionary\r\n\x1a");
  std::vector<std::uint8_t> image;
  std::string error;
  if (!dict::build_pinyin_dictionary(header, counts, entries, image, error)) {
    tools::fail_at(readings_path, 0, "korinpy.dic: " + error);
  }
  if (image.size() + 1000 > dict::kSharedBufferSize) tools::fail("korinpy.dic leaves less than 1000 bytes free");
  tools::write_file_atomic(out_dir + "/korinpy.dic", image);
}

void build_korinlx(const std::string& out_dir, const tools::GbTable& gb, const std::vector<tools::RimeEntry>& wubi,
                   const std::string& wubi_path) {
  struct Word {
    std::string gb;
    double weight;
  };
  std::map<std::string, double> best;  // GB bytes -> weight
  for (const tools::RimeEntry& e : wubi) {
    std::string bytes;
    std::size_t pos = 0;
    bool ok = true;
    std::size_t n = 0;
    while (ok && pos < e.text.size()) {
      char32_t c = tools::next_utf8(e.text, pos);
      std::uint16_t g = gb.gb_of(c);
      ok = tools::is_hanzi(g);
      bytes += static_cast<char>(g >> 8);
      bytes += static_cast<char>(g & 0xFF);
      ++n;
    }
    if (!ok || n < 2 || n > 8) continue;
    if (tools::level1_number(static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[0]) << 8 |
                                                        static_cast<std::uint8_t>(bytes[1]))) < 0) {
      continue;
    }
    auto [it, fresh] = best.emplace(bytes, e.weight);
    if (!fresh) it->second = std::max(it->second, e.weight);
  }
  std::vector<Word> words;
  for (auto& [w, weight] : best) words.push_back({w, weight});
  std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.weight > b.weight; });
  std::vector<std::string> chosen;
  std::size_t data = 0;
  const std::size_t limit = dict::kAssocDataMax - assoc_reserve_bytes;
  for (const Word& w : words) {
    if (data + w.gb.size() - 2 > limit) continue;
    data += w.gb.size() - 2;
    chosen.push_back(w.gb);
  }
  auto header = header_of("hxcard association dictionary\r\n\x1a");
  std::vector<std::uint8_t> image;
  std::string error;
  if (!dict::build_association_dictionary(header, chosen, image, error)) {
    tools::fail_at(wubi_path, 0, "korinlx.dic: " + error);
  }
  tools::write_file_atomic(out_dir + "/korinlx.dic", image);
}

}  // namespace

int main(int argc, char** argv) {
  tools::set_program_name(argv[0]);
  if (argc != 4) tools::fail("usage: hx_pinyin OUT_DIR Unihan_Readings.txt.bz2 wubi86.dict.yaml");
  std::string out_dir = argv[1];
  tools::UnihanFields u;
  tools::read_unihan(argv[2], {"kHanyuPinlu", "kMandarin", "kXHC1983", "kHanyuPinyin"}, u);
  std::vector<tools::RimeEntry> wubi = tools::read_rime_dict(argv[3]);
  tools::GbTable gb;

  Frequencies freq;
  for (auto& [c, v] : u.at("kHanyuPinlu")) {
    double total = 0;
    for (std::string_view item : words_of(v)) {
      auto open = item.find('(');
      unsigned long n = 0;
      if (open != std::string_view::npos && item.back() == ')' &&
          tools::parse_number(item.substr(open + 1, item.size() - open - 2), n)) {
        total += static_cast<double>(n);
      }
    }
    freq.pinlu_total[c] = total;
  }
  for (const tools::RimeEntry& e : wubi) {
    std::size_t pos = 0;
    char32_t c = tools::next_utf8(e.text, pos);
    if (pos != e.text.size()) continue;
    double& w = freq.wubi[c];
    w = std::max(w, e.weight);
  }
  build_korinpy(out_dir, gb, u, argv[2], freq);
  build_korinlx(out_dir, gb, wubi, argv[3]);
  return 0;
}
