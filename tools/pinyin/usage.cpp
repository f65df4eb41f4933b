/*
 * Merges Unihan reading fields with Rime's dictionary and word list into one table of toned
 * readings and their counts. Each GB2312 character first gets its list of dictionary readings. The
 * word list's weights are then read through the Luna readings and moved to simplified characters
 * as toneless codes, which get a tone back only from that list. Once both kinds of counts are on
 * one scale, rare readings are dropped. The collecting helpers keep the order of first appearance,
 * and later steps rely on it. every_reading does no weighing and just gathers syllables.
 */
#include "tools/pinyin/usage.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

#include "tools/common/source.h"

namespace tools {

namespace {

// The views point into s, so the text behind it must outlive them. A space at the front is
// skipped, so runs of spaces give no empty words and callers may use back() on each one.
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

// "0684.060:le 0711.150,0712.070:liǎo" -> the readings after each colon.
std::vector<std::string_view> dictionary_readings(std::string_view value) {
    std::vector<std::string_view> out;
    for (std::string_view item : words_of(value)) {
        auto colon = item.find(':');
        // An item without a colon is taken as readings from its first byte.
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

// Null means either that the table lacks the field or that the character has no value in it.
// Otherwise the pointer leads into the source table itself.
const std::string* field(const UsageSources& src, const char* name, char32_t c) {
    auto f = src.readings->find(name);
    if (f == src.readings->end()) return nullptr;
    auto it = f->second.find(c);
    return it == f->second.end() ? nullptr : &it->second;
}

// Sums the counts of equal syllables and puts new ones at the end. present_day_use tells corpus
// counts from word list counts by position, so entries must not be reordered here.
void add_count(std::vector<ReadingCount>& v, Syllable s, double n) {
    for (ReadingCount& r : v) {
        if (r.syllable == s) {
            r.count += n;
            return;
        }
    }
    v.push_back({s, n});
}

// An empty optional is ignored, so callers can pass a conversion's result straight in. The order
// matters, since the first syllable of a list serves as the fallback.
void add_syllable(std::vector<Syllable>& v, std::optional<Syllable> s) {
    if (s && std::find(v.begin(), v.end(), *s) == v.end()) v.push_back(*s);
}

// kHanyuPinlu: "le(30101) liǎo(654)".
std::vector<ReadingCount> pinlu_of(char32_t c, const UsageSources& src) {
    std::vector<ReadingCount> out;
    const std::string* v = field(src, "kHanyuPinlu", c);
    if (!v) return out;
    for (std::string_view item : words_of(*v)) {
        auto open = item.find('(');
        unsigned long n = 0;
        // For "le(30101)" the bracket is at 2 and the size is 9, so 9 - 2 - 2 = 5 digits are read.
        // The test for the closing bracket must come first: on "le(" the subtraction would wrap
        // around.
        if (open == std::string_view::npos || item.back() != ')' ||
            !parse_number(item.substr(open + 1, item.size() - open - 2), n)) {
            fail_at(src.readings_path, 0, "bad kHanyuPinlu value \"" + *v + "\"");
        }
        // A reading that no syllable code can hold is left out together with its count.
        if (auto s = syllable_of_reading(item.substr(0, open)))
            add_count(out, *s, static_cast<double>(n));
    }
    return out;
}

// Takes the first kMandarin value only, as the customary reading; every_reading takes all of them.
std::optional<Syllable> mandarin_of(char32_t c, const UsageSources& src) {
    const std::string* v = field(src, "kMandarin", c);
    if (!v) return std::nullopt;
    auto ws = words_of(*v);
    if (ws.empty()) return std::nullopt;
    return syllable_of_reading(ws[0]);
}

// What the sources say of one character. pinlu may hold syllables that modern lacks;
// present_day_use moves their counts to a modern reading or drops them.
struct CharacterSources {
    char32_t c = 0;
    std::vector<ReadingCount> pinlu;
    std::vector<Syllable> modern;  // the readings of today's standard, in its order
    std::optional<Syllable> mandarin;

    bool has_toneless(std::uint16_t t) const {
        return std::any_of(modern.begin(), modern.end(),
                           [&](Syllable s) { return toneless_of(s) == t; });
    }
    // The toned reading a toneless count goes to: the customary one when it
    // has that sound, else the first of the standard's.
    std::optional<Syllable> toned(std::uint16_t t) const {
        // The customary reading must itself be in modern, so the result is always one of that
        // list.
        if (mandarin && toneless_of(*mandarin) == t && has(*mandarin)) return mandarin;
        for (Syllable s : modern) {
            if (toneless_of(s) == t) return s;
        }
        return std::nullopt;
    }
    bool has(Syllable s) const {
        return std::find(modern.begin(), modern.end(), s) != modern.end();
    }
};

// Fills modern from the best source that has anything: the 2013 dictionary, then the corpus with
// the customary reading, then the 1983 dictionary. Only a list that came from the 2013 dictionary
// is extended by corpus sounds which the 1983 one confirms.
CharacterSources sources_of(char32_t c, const UsageSources& src) {
    CharacterSources cs;
    cs.c = c;
    cs.pinlu = pinlu_of(c, src);
    cs.mandarin = mandarin_of(c, src);
    if (const std::string* v = field(src, "kTGHZ2013", c)) {
        for (std::string_view r : dictionary_readings(*v))
            add_syllable(cs.modern, syllable_of_reading(r));
    }
    if (cs.modern.empty()) {
        for (const ReadingCount& r : cs.pinlu) add_syllable(cs.modern, r.syllable);
        add_syllable(cs.modern, cs.mandarin);
    } else if (const std::string* v = field(src, "kXHC1983", c)) {
        // A sound the corpus counts but the standard leaves out (喔 ō) stands
        // when the 1983 dictionary has it in an entry of the character's own; a
        // location ending in 1 is an entry that names the character as the
        // variant of another (著 under 着 zhe), whose sounds are not its own.
        for (std::string_view item : words_of(*v)) {
            auto colon = item.find(':');
            if (colon == std::string_view::npos) continue;
            std::string_view locations = item.substr(0, colon);
            bool own = false;
            while (!locations.empty()) {
                auto comma = locations.find(',');
                std::string_view l = locations.substr(0, comma);
                // One location of its own is enough: "0711.150,0712.071" counts as own because of
                // the first.
                own = own || (!l.empty() && l.back() != '1');
                if (comma == std::string_view::npos) break;
                locations.remove_prefix(comma + 1);
            }
            if (!own) continue;
            for (std::string_view r : dictionary_readings(item)) {
                auto s = syllable_of_reading(r);
                // Only a sound missing in every tone can be added, so another tone of a listed
                // sound stays out. As modern grows inside this loop, the test also prevents
                // duplicates.
                if (!s || cs.has_toneless(toneless_of(*s))) continue;
                if (std::any_of(cs.pinlu.begin(), cs.pinlu.end(),
                                [&](const ReadingCount& p) { return p.syllable == *s; })) {
                    cs.modern.push_back(*s);
                }
            }
        }
    }
    // Reached with an empty list only when the 2013 dictionary, the corpus and kMandarin all gave
    // nothing usable. Entries as a variant are then accepted too.
    if (cs.modern.empty()) {
        if (const std::string* v = field(src, "kXHC1983", c)) {
            for (std::string_view r : dictionary_readings(*v))
                add_syllable(cs.modern, syllable_of_reading(r));
        }
    }
    return cs;
}

// Luna PinYin: per character its readings with their shares (a percentage,
// or none given), and per word the readings of its characters.
struct LunaReading {
    std::uint16_t toneless = 0;
    double share = 0;
    bool has_share = false;
};

// A word may have several readings. Each holds exactly one toneless code per character, which
// read_luna ensures and present_day_use needs to index them.
struct Luna {
    std::unordered_map<char32_t, std::vector<LunaReading>> chars;
    std::unordered_map<std::string, std::vector<std::vector<std::uint16_t>>> words;
};

std::optional<std::uint16_t> toneless_code(std::string_view code) {
    // The tone 1 is only a filler that toneless_of removes again: (final * 5 + 1 - 1) / 5 is
    // final, as it would be with any tone from 1 to 5.
    auto s = syllable_of_letters(std::string(code), 1);
    if (!s) return std::nullopt;
    return toneless_of(*s);
}

// One undecodable character empties the whole result, and the callers skip an entry without code
// points.
std::vector<char32_t> code_points(std::string_view text) {
    std::vector<char32_t> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = next_utf8(text, pos);
        if (c == 0xFFFFFFFF) return {};
        out.push_back(c);
    }
    return out;
}

Luna read_luna(const std::vector<RimeEntry>& entries) {
    Luna l;
    for (const RimeEntry& e : entries) {
        std::vector<char32_t> cps = code_points(e.text);
        if (cps.empty()) continue;
        if (cps.size() == 1) {
            auto t = toneless_code(e.code);
            if (!t) continue;
            auto& v = l.chars[cps[0]];
            auto it = std::find_if(v.begin(), v.end(),
                                   [&](const LunaReading& r) { return r.toneless == *t; });
            // Entries with the same toneless code become one reading: weights of 60 and 30 give a
            // share of 0.9. A repeat without a weight changes nothing.
            if (it == v.end()) {
                v.push_back({*t, e.weight / 100.0, e.has_weight});
            } else if (e.has_weight) {
                it->share += e.weight / 100.0;
                it->has_share = true;
            }
            continue;
        }
        std::vector<std::uint16_t> codes;
        for (std::string_view s : words_of(e.code)) {
            auto t = toneless_code(s);
            // Stopping early leaves fewer codes than characters, so the size check below drops the
            // word instead of shifting its readings.
            if (!t) break;
            codes.push_back(*t);
        }
        if (codes.size() == cps.size()) l.words[e.text].push_back(std::move(codes));
    }
    return l;
}

// A character's readings as shares that add up to 1: the given percentages,
// the rest spread over the readings without one.
std::vector<std::pair<std::uint16_t, double>> shares_of(const Luna& l, char32_t c) {
    std::vector<std::pair<std::uint16_t, double>> out;
    auto it = l.chars.find(c);
    if (it == l.chars.end()) return out;
    const auto& rs = it->second;
    // A sole reading takes everything, whatever percentage it was given.
    if (rs.size() == 1) return {{rs[0].toneless, 1.0}};
    double given = 0;
    std::size_t open = 0;
    for (const LunaReading& r : rs) {
        if (r.has_share) given += r.share;
        else ++open;
    }
    // With one reading at 0.7 and two without a share, the rest of 0.3 gives 0.15 to each.
    // Percentages above 100 in total leave a rest of 0.
    const double rest = std::max(0.0, 1.0 - given);
    double sum = 0;
    for (const LunaReading& r : rs) {
        double s = r.has_share ? r.share : rest / static_cast<double>(open);
        out.emplace_back(r.toneless, s);
        sum += s;
    }
    // Given shares need not add up to 1: 0.8 and 0.4 become 0.67 and 0.33. If they are all 0, the
    // readings share equally.
    for (auto& [t, s] : out) s = sum > 0 ? s / sum : 1.0 / static_cast<double>(out.size());
    return out;
}

double share_in(const std::vector<std::pair<std::uint16_t, double>>& shares, std::uint16_t t) {
    for (const auto& [u, s] : shares) {
        if (u == t) return s;
    }
    return 0;
}

// A character without a simplified variant stands for itself, so the result is never empty.
std::vector<char32_t> simplified_forms(char32_t c, const UsageSources& src) {
    std::vector<char32_t> out;
    auto f = src.variants->find("kSimplifiedVariant");
    if (f != src.variants->end()) {
        auto it = f->second.find(c);
        if (it != f->second.end() && !parse_code_points(it->second, out)) {
            fail_at(src.variants_path, 0, "bad kSimplifiedVariant value \"" + it->second + "\"");
        }
    }
    if (out.empty()) out.push_back(c);
    return out;
}

}  // namespace

std::vector<CharacterUse> present_day_use(const GbTable& gb, const UsageSources& src) {
    std::vector<std::uint16_t> codes;
    std::unordered_map<std::uint16_t, CharacterSources> info;
    // The range also runs over codes that are no characters; those give 0 and are passed over.
    // codes keeps the code order, which the unordered info map does not.
    for (unsigned code = 0xB0A1; code <= 0xF7FE; ++code) {
        auto g = static_cast<std::uint16_t>(code);
        char32_t c = gb.unicode_of(g);
        if (c == 0) continue;
        codes.push_back(g);
        info.emplace(g, sources_of(c, src));
    }

    // Counts of the word list, by simplified character and toneless reading.
    // A traditional character read r goes to the simplified form that has r
    // today (乾 qián stays 乾, 乾 gān is 干).
    const Luna luna = read_luna(*src.luna);
    std::unordered_map<std::uint16_t, std::map<std::uint16_t, double>> essay;
    std::unordered_map<char32_t, std::vector<std::uint16_t>> forms_cache;
    auto forms = [&](char32_t t) -> const std::vector<std::uint16_t>& {
        auto it = forms_cache.find(t);
        if (it != forms_cache.end()) return it->second;
        std::vector<std::uint16_t> gbs;
        for (char32_t s : simplified_forms(t, src)) {
            std::uint16_t g = gb.gb_of(s);
            // add looks these codes up with info.at, which throws on a missing key, so is_hanzi
            // may only accept codes that the loop above has entered.
            if (is_hanzi(g)) gbs.push_back(g);
        }
        // An unordered_map keeps references to its elements valid when it grows, so the returned
        // list survives later calls.
        return forms_cache.emplace(t, std::move(gbs)).first->second;
    };
    auto add = [&](char32_t t, std::uint16_t reading, double n) {
        const auto& gbs = forms(t);
        if (gbs.empty() || n <= 0) return;
        // When no form has the reading, the count goes to the first form. toned finds no syllable
        // for it there, so it adds to no reading.
        std::uint16_t target = gbs[0];
        for (std::uint16_t g : gbs) {
            if (info.at(g).has_toneless(reading)) {
                target = g;
                break;
            }
        }
        essay[target][reading] += n;
    };
    for (const RimeEntry& e : *src.essay) {
        std::vector<char32_t> cps = code_points(e.text);
        if (cps.empty()) continue;
        if (cps.size() > 1) {
            auto w = luna.words.find(e.text);
            if (w != luna.words.end()) {
                // The word's reading most likely by its characters' shares.
                const std::vector<std::uint16_t>* best = nullptr;
                double best_score = -1;
                for (const auto& reading : w->second) {
                    double score = 1;
                    for (std::size_t i = 0; i < cps.size(); ++i)
                        score *= std::max(0.001, share_in(shares_of(luna, cps[i]), reading[i]));
                    // The floor of 0.001 keeps an unlisted reading from making the whole product
                    // 0: shares of 0.9 and 0 still score 0.0009 and beat 0.1 and 0 with 0.0001.
                    // Starting at -1 ensures that some reading is picked, and on a tie the earlier
                    // one stays.
                    if (score > best_score) {
                        best_score = score;
                        best = &reading;
                    }
                }
                // Each character of the word receives the word's full weight, not a part of it.
                for (std::size_t i = 0; i < cps.size(); ++i) add(cps[i], (*best)[i], e.weight);
                continue;
            }
        }
        // Single characters, and words that Luna lacks, are split by shares: a weight of 200 at
        // 0.7 and 0.3 adds 140 and 60.
        for (char32_t c : cps) {
            for (const auto& [t, s] : shares_of(luna, c)) add(c, t, e.weight * s);
        }
    }

    // The word list's counts on kHanyuPinlu's scale.
    double pinlu_sum = 0;
    double essay_sum = 0;
    for (std::uint16_t g : codes) {
        const CharacterSources& cs = info.at(g);
        auto it = essay.find(g);
        // Only characters that both sources count enter the sums, so that the ratio compares like
        // with like. Sums of 5000 and 20000 give a scale of 0.25, and a word list count of 400
        // becomes 100.
        if (cs.pinlu.empty() || it == essay.end()) continue;
        for (const ReadingCount& r : cs.pinlu) pinlu_sum += r.count;
        for (const auto& [t, n] : it->second) essay_sum += n;
    }
    const double scale = essay_sum > 0 ? pinlu_sum / essay_sum : 0;

    std::vector<CharacterUse> out;
    for (std::uint16_t g : codes) {
        const CharacterSources& cs = info.at(g);
        std::vector<ReadingCount> rs;
        // The corpus's own counts, each on today's reading of that sound.
        for (const ReadingCount& r : cs.pinlu) {
            // A tone that today's readings lack is merged into their tone of the same sound. A
            // sound they lack altogether is dropped with its count.
            if (cs.has(r.syllable)) add_count(rs, r.syllable, r.count);
            else if (auto s = cs.toned(toneless_of(r.syllable))) add_count(rs, *s, r.count);
        }
        // Sounds the corpus does not count take the word list's counts.
        const std::size_t corpus_counted = rs.size();
        auto e = essay.find(g);
        if (e != essay.end()) {
            // These go behind the corpus counts, so an index from corpus_counted upwards marks a
            // word list count. A sound the corpus has in any tone keeps the corpus count alone.
            for (const auto& [t, n] : e->second) {
                bool counted = std::any_of(rs.begin(), rs.end(), [&](const ReadingCount& r) {
                    return toneless_of(r.syllable) == t;
                });
                auto s = cs.toned(t);
                if (!counted && s) add_count(rs, *s, n * scale);
            }
        }
        CharacterUse u{g, cs.c, {}, 0};
        // The total includes readings that are dropped below.
        for (const ReadingCount& r : rs) u.total += r.count;
        // A sound the corpus heard none of in all its readings of the
        // character is rare, unless the word list gives it a fair share (藏 zàng
        // of 西藏, but not 奇 jī of 奇数 or 车 jū of chess).
        auto in_use = [&](std::size_t i) {
            const ReadingCount& r = rs[i];
            if (r.count <= 0) return false;
            if (corpus_counted > 0 && i >= corpus_counted)
                return r.count >= kUncountedShareMin * u.total;
            // With a total of 1000 a corpus reading needs 10; with 10000 it needs 50, not 100. A
            // word list reading beside corpus counts needs 50 of 1000. Without corpus counts, word
            // list readings follow the corpus rule.
            return r.count >= kReadingShareMin * u.total || r.count >= kReadingCountMin;
        };
        std::size_t top = 0;
        for (std::size_t i = 0; i < rs.size(); ++i) {
            if (rs[i].count > rs[top].count) top = i;
        }
        for (std::size_t i = 0; i < rs.size(); ++i) {
            // The most used reading stays even if it fails in_use, so readings is empty after this
            // loop only when nothing was counted.
            if (i == top || in_use(i)) u.readings.push_back(rs[i]);
        }
        std::stable_sort(
            u.readings.begin(), u.readings.end(),
            [](const ReadingCount& a, const ReadingCount& b) { return a.count > b.count; });
        if (u.readings.empty()) {
            // No count at all: the customary reading.
            std::optional<Syllable> s =
                cs.mandarin && cs.has(*cs.mandarin) ? cs.mandarin : std::nullopt;
            if (!s && !cs.modern.empty()) s = cs.modern.front();
            if (!s) s = cs.mandarin;
            // The next statement dereferences s, so this relies on fail_at not returning. It also
            // keeps the promise that readings is never empty.
            if (!s) fail_at(src.readings_path, 0, "no usable reading for " + utf8_of(cs.c));
            u.readings.push_back({*s, 0});
        }
        out.push_back(std::move(u));
    }
    return out;
}

// Corpus readings come first, then the dictionaries in the order named, then kMandarin; a repeat
// keeps its first place. Tones stay apart, and 1983 entries as a variant count here too.
std::vector<Syllable> every_reading(char32_t c, const UsageSources& src) {
    std::vector<Syllable> out;
    for (const ReadingCount& r : pinlu_of(c, src)) add_syllable(out, r.syllable);
    for (const char* name : {"kTGHZ2013", "kXHC1983", "kHanyuPinyin"}) {
        if (const std::string* v = field(src, name, c)) {
            for (std::string_view r : dictionary_readings(*v))
                add_syllable(out, syllable_of_reading(r));
        }
    }
    if (const std::string* v = field(src, "kMandarin", c)) {
        for (std::string_view r : words_of(*v)) add_syllable(out, syllable_of_reading(r));
    }
    return out;
}

}  // namespace tools
