/*
 * Turns what a sync must remember into text and back, in two formats: a state of one line per
 * card, and a list of whole .vcf files counted by length. Each format function writes what its
 * parse function reads, and both pairs share one escaping, so a blank or line end inside a value
 * cannot split a line. Damage is reported in the result: the state loses just the bad line, while
 * the .vcf list ends at the first bad record. The hashes computed here are stored and compared at
 * a later sync, so the way they are computed is part of the format.
 */
#include "exchange/sync_state.h"

namespace exchange {
namespace {

constexpr std::string_view magic = "hxcard-sync 1";
constexpr size_t field_hash_digits = 8 * book::card_field_count;
// Far longer than any UID or file name a server gives; a longer value marks a
// damaged line.
constexpr size_t max_value_bytes = 4096;

constexpr char hex_digits[] = "0123456789abcdef";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void append_escaped(std::string& out, std::string_view value) {
    if (value.empty()) {
        out += '-';
        return;
    }
    for (const char c : value) {
        const auto b = static_cast<uint8_t>(c);
        // The cast above matters where char is signed: without it a byte from 80h up would be
        // negative and index outside hex_digits. A value that is just "-" becomes "%2d", because a
        // bare "-" already stands for the empty value; "a-b" stays as it is.
        if (b <= 0x20 || b >= 0x7F || c == '%' || (value.size() == 1 && c == '-')) {
            out += '%';
            out += hex_digits[b >> 4];
            out += hex_digits[b & 0xF];
        } else {
            out += c;
        }
    }
}

std::optional<std::string> unescaped(std::string_view text) {
    if (text == "-") return std::string();
    // An empty word comes from two blanks in a row and is damage, not an empty value. The limit is
    // on the escaped length, where one byte may take three characters: 4096 bytes give at most
    // 12288.
    if (text.empty() || text.size() > 3 * max_value_bytes) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be there: in "ab%4" the "%" is at 2, and 2 + 2 reaches the size 4, so
        // the value is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hex_value(text[i + 1]);
        const int low = hex_value(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

template <typename Number>
bool parse_hex(std::string_view text, Number& value) {
    // The width is exact, 8 digits for 32 bits and 16 for 64, so the shifts below cannot push a
    // digit out. On failure value may hold a partial result and must not be used.
    if (text.size() != 2 * sizeof(Number)) return false;
    value = 0;
    for (const char c : text) {
        const int digit = hex_value(c);
        if (digit < 0) return false;
        value = static_cast<Number>((value << 4) | static_cast<Number>(digit));
    }
    return true;
}

template <typename Number>
void append_hex(std::string& out, Number value) {
    // Goes from the highest digit down and keeps leading zeros, so 1Fh in 32 bits is "0000001f".
    // Hashes written without a separator can be cut apart again only because of this fixed width.
    for (int shift = 8 * static_cast<int>(sizeof(Number)) - 4; shift >= 0; shift -= 4)
        out += hex_digits[(value >> shift) & 0xF];
}

// The words of a line split at single blanks.
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    // With <= a blank at the end of the line still yields an empty last word, and an empty line
    // yields one empty word. Stray blanks thus change the word count and make the line fail its
    // check.
    while (at <= line.size()) {
        size_t end = line.find(' ', at);
        if (end == std::string_view::npos) end = line.size();
        words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

std::optional<SyncEntry> parse_entry(const std::vector<std::string_view>& words) {
    if (words.size() != 6 || words[0] != "card") return std::nullopt;
    SyncEntry entry;
    std::optional<std::string> uid = unescaped(words[1]);
    std::optional<std::string> file = unescaped(words[2]);
    // The UID may be empty, but the file name may not: without a UID it is what names the .vcf.
    if (!uid || !file || file->empty()) return std::nullopt;
    entry.uid = std::move(*uid);
    entry.file = std::move(*file);
    // Checked before the cutting below, since substr throws when it starts past the end. Field 3,
    // for example, takes digits 24 to 31.
    if (words[3].size() != field_hash_digits) return std::nullopt;
    for (size_t f = 0; f < entry.fields.size(); ++f)
        if (!parse_hex(words[3].substr(8 * f, 8), entry.fields[f])) return std::nullopt;
    if (!parse_hex(words[4], entry.vcf)) return std::nullopt;
    if (words[5].size() != 1) return std::nullopt;
    switch (words[5][0]) {
    case '=': entry.pending = Pending::none; break;
    case 'L': entry.pending = Pending::local; break;
    case 'V': entry.pending = Pending::vdir; break;
    case 'S': entry.pending = Pending::sent; break;
    case 'W': entry.pending = Pending::wait; break;
    default: return std::nullopt;
    }
    return entry;
}

}  // namespace

// Each text is read up to its zero byte, so whatever lies behind that does not count. An empty
// field hashes to the starting value, not to 0.
FieldHashes field_hashes(const book::CardFields& card) {
    FieldHashes hashes{};
    for (size_t f = 0; f < hashes.size(); ++f) {
        uint32_t hash = 0x811C9DC5u;
        for (const char* p = card.text[f]; *p != 0; ++p) {
            hash ^= static_cast<uint8_t>(*p);
            hash *= 0x01000193u;
        }
        hashes[f] = hash;
    }
    return hashes;
}

int fields_differing(const FieldHashes& a, const FieldHashes& b) {
    int differing = 0;
    for (size_t f = 0; f < a.size(); ++f) differing += a[f] != b[f] ? 1 : 0;
    return differing;
}

// Covers every byte, zero bytes and line ends included, so a .vcf with the same fields but
// rewritten line ends gets another hash.
uint64_t bytes_hash(std::string_view bytes) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const char c : bytes) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

ParsedState parse_sync_state(std::string_view text) {
    ParsedState parsed;
    size_t at = 0;
    size_t number = 0;
    bool header = false;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        // Lines ending in CR LF read the same as those ending in LF; the header comparison below
        // needs this too.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!header) {
            if (line != magic) {
                parsed.known_format = false;
                return parsed;
            }
            header = true;
            continue;
        }
        if (line.empty()) continue;
        const std::vector<std::string_view> words = words_of(line);
        if (words.size() == 2 && words[0] == "vdir") {
            // A path that cannot be unescaped falls through to the damage report at the end of the
            // loop, as a failed "left" or "card" line does.
            if (std::optional<std::string> path = unescaped(words[1])) {
                parsed.state.vdir = std::move(*path);
                continue;
            }
        } else if (words.size() == 3 && words[0] == "left") {
            std::optional<std::string> file = unescaped(words[1]);
            uint64_t hash = 0;
            if (file && !file->empty() && parse_hex(words[2], hash)) {
                parsed.state.left_alone.emplace_back(std::move(*file), hash);
                continue;
            }
        } else if (std::optional<SyncEntry> entry = parse_entry(words)) {
            parsed.state.entries.push_back(std::move(*entry));
            continue;
        } else if (words.size() >= 3 && words[0] == "card") {
            // The hashes or the mark are bad, but the UID and file name may still tell which card
            // was meant. "card u1 a.vcf 12" gives the pair u1 and a.vcf, and is still reported as
            // damaged.
            std::optional<std::string> uid = unescaped(words[1]);
            std::optional<std::string> file = unescaped(words[2]);
            if (uid && file && !file->empty())
                parsed.salvaged.emplace_back(std::move(*uid), std::move(*file));
        }
        parsed.problems.push_back("line " + std::to_string(number) + " is damaged and left out");
    }
    // An empty text counts as a known format with nothing in it, not as a foreign file.
    if (!header) parsed.known_format = text.empty();
    return parsed;
}

std::string format_sync_state(const SyncState& state) {
    std::string out;
    // Just an estimate to save reallocations: an entry has 115 fixed characters, which leaves 65
    // for its UID and file name.
    out.reserve(64 + state.entries.size() * 180);
    out += magic;
    out += "\nvdir ";
    append_escaped(out, state.vdir);
    out += '\n';
    for (const SyncEntry& entry : state.entries) {
        out += "card ";
        append_escaped(out, entry.uid);
        out += ' ';
        append_escaped(out, entry.file);
        out += ' ';
        for (const uint32_t hash : entry.fields) append_hex(out, hash);
        out += ' ';
        append_hex(out, entry.vcf);
        out += ' ';
        // The enum's values are the very letters parse_entry switches on, so a new value needs a
        // case there as well.
        out += static_cast<char>(entry.pending);
        out += '\n';
    }
    for (const auto& [file, hash] : state.left_alone) {
        out += "left ";
        append_escaped(out, file);
        out += ' ';
        append_hex(out, hash);
        out += '\n';
    }
    return out;
}

namespace {
constexpr std::string_view vcf_magic = "hxcard-vcf 1";
}  // namespace

ParsedVcfs parse_kept_vcfs(std::string_view text) {
    ParsedVcfs parsed;
    size_t at = text.find('\n');
    if (at == std::string_view::npos || text.substr(0, at) != vcf_magic) {
        if (!text.empty()) parsed.problem = "is not a file of hxcardctl sync";
        return parsed;
    }
    ++at;
    size_t number = 1;
    while (at < text.size()) {
        ++number;
        const size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            parsed.problem = "line " + std::to_string(number) + " is cut short";
            return parsed;
        }
        const std::vector<std::string_view> words = words_of(text.substr(at, end - at));
        std::optional<std::string> file, uid;
        size_t length = 0;
        // The order matters: the word count is checked before any word is used, and file and uid
        // are set only as the chain reaches them.
        bool good = words.size() == 3 && (file = unescaped(words[0])) && !file->empty() &&
                    (uid = unescaped(words[1])) && !words[2].empty() && words[2].size() <= 10;
        for (size_t i = 0; good && i < words[2].size(); ++i) {
            if (words[2][i] < '0' || words[2][i] > '9') good = false;
            else length = length * 10 + static_cast<size_t>(words[2][i] - '0');
        }
        at = end + 1;
        // The length is compared with what is left before it is subtracted, so the unsigned
        // difference cannot wrap. One more byte must follow for the closing line end: with 6 bytes
        // left, a length of 5 fits and 6 does not.
        if (!good || length > text.size() - at || text.size() - at - length < 1 ||
            text[at + length] != '\n') {
            // The next record can be found only through this one's length, so reading stops here;
            // the records already read are kept.
            parsed.problem = "line " + std::to_string(number) +
                             " is damaged; the cards from there on are left out";
            return parsed;
        }
        parsed.vcfs.push_back(
            {std::move(*file), std::move(*uid), std::string(text.substr(at, length))});
        for (size_t i = at; i < at + length; ++i) number += text[i] == '\n' ? 1u : 0u;
        ++number;
        at += length + 1;
    }
    return parsed;
}

std::string format_kept_vcfs(const std::vector<KeptVcf>& vcfs) {
    size_t size = 16;
    for (const KeptVcf& v : vcfs) size += v.bytes.size() + v.file.size() + v.uid.size() + 16;
    std::string out;
    out.reserve(size);
    out += vcf_magic;
    out += '\n';
    for (const KeptVcf& v : vcfs) {
        append_escaped(out, v.file);
        out += ' ';
        append_escaped(out, v.uid);
        out += ' ';
        out += std::to_string(v.bytes.size());
        out += '\n';
        // Written raw, not escaped: the length before them lets the bytes hold line ends or
        // anything else.
        out += v.bytes;
        out += '\n';
    }
    return out;
}

}  // namespace exchange
