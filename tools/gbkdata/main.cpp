// Writes the C++ source of what the exchange of cards knows of the GBK
// characters beyond GB2312, from Unihan's readings:
//   - the characters of the present-day standard list (kTGHZ2013): these are
//     stored as they are even where they look traditional (昇, 喆, 堃), since
//     a simplified form would make another person's name of them;
//   - the toneless readings of each such GBK character (kMandarin,
//     kHanyuPinyin, kTGHZ2013, kXHC1983), so that names holding one can be
//     found by their PinYin where the PinYin dictionary has no reading.
//   - the plain form of each Latin letter with a mark (É as E, Ł as L, Æ as
//     AE), by the letter's name in UnicodeData.txt, for letters GBK lacks;
//   - the commonest characters of traditional text (by Rime's essay.txt, a
//     word-frequency list in traditional characters) and of simplified text
//     (their kSimplifiedVariant forms), which tell a file's double-byte
//     encoding: Big5 read as GBK, or GBK read as Big5, gives rare characters.
// Which characters are GBK and their codes come from the C library's GB18030
// converter, whose two-byte codes are GBK's.
// Usage: hx_gbkdata OUT.cpp UNIHAN_DIR UNICODE_DATA ESSAY
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/common/gb_table.h"
#include "tools/common/output.h"
#include "tools/common/rime.h"
#include "tools/common/source.h"
#include "tools/common/unihan.h"

namespace {

// The GBK code of a character outside GB2312, 0 for none.
class GbkCodes {
public:
    GbkCodes()
        : gb18030_(iconv_open("GB18030", "UTF-32LE")), gb2312_(iconv_open("GB2312", "UTF-32LE")) {
        if (gb18030_ == bad() || gb2312_ == bad())
            tools::fail("the C library has no GB18030 or GB2312 converter");
    }
    ~GbkCodes() {
        iconv_close(gb18030_);
        iconv_close(gb2312_);
    }
    GbkCodes(const GbkCodes&) = delete;
    GbkCodes& operator=(const GbkCodes&) = delete;

    std::uint16_t beyond_gb2312(char32_t c) const {
        if (encode(gb2312_, c).size() == 2) return 0;
        const std::string bytes = encode(gb18030_, c);
        if (bytes.size() != 2) return 0;
        return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[0]) << 8 |
                                          static_cast<std::uint8_t>(bytes[1]));
    }

private:
    static iconv_t bad() { return reinterpret_cast<iconv_t>(-1); }
    static std::string encode(iconv_t cd, char32_t c) {
        char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                      static_cast<char>((c >> 16) & 0xFF), static_cast<char>(c >> 24)};
        char out[8];
        char* src = in;
        char* dst = out;
        std::size_t src_left = sizeof in, dst_left = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) return {};
        return std::string(out, sizeof out - dst_left);
    }
    iconv_t gb18030_;
    iconv_t gb2312_;
};

// A tone-marked reading ("zhāng", "lǘ") as the letters it is typed with
// ("zhang", "lv"); empty when it holds anything else.
std::string toneless_keys(std::string_view reading) {
    static const std::map<char32_t, char> marked = {
        {U'ā', 'a'}, {U'á', 'a'}, {U'ǎ', 'a'}, {U'à', 'a'}, {U'ē', 'e'}, {U'é', 'e'}, {U'ě', 'e'},
        {U'è', 'e'}, {U'ê', 'e'}, {U'ế', 'e'}, {U'ề', 'e'}, {U'ī', 'i'}, {U'í', 'i'}, {U'ǐ', 'i'},
        {U'ì', 'i'}, {U'ō', 'o'}, {U'ó', 'o'}, {U'ǒ', 'o'}, {U'ò', 'o'}, {U'ū', 'u'}, {U'ú', 'u'},
        {U'ǔ', 'u'}, {U'ù', 'u'}, {U'ü', 'v'}, {U'ǖ', 'v'}, {U'ǘ', 'v'}, {U'ǚ', 'v'}, {U'ǜ', 'v'},
        {U'ń', 'n'}, {U'ň', 'n'}, {U'ǹ', 'n'}, {U'ḿ', 'm'},
    };
    std::string out;
    for (std::size_t at = 0; at < reading.size();) {
        const char32_t c = tools::next_utf8(reading, at);
        if (c >= 'a' && c <= 'z') {
            out += static_cast<char>(c);
        } else if (const auto m = marked.find(c); m != marked.end()) {
            out += m->second;
        } else if (c < 0x0300 || c > 0x036F) {  // a combining tone mark is no letter
            return {};
        }
    }
    return out;
}

// The readings of a Unihan value: tone-marked syllables, each after an
// optional "page.position:" and separated by blanks or commas.
void add_readings(std::string_view value, std::set<std::string>& out) {
    std::size_t at = 0;
    while (at < value.size()) {
        std::size_t end = value.find(' ', at);
        if (end == std::string_view::npos) end = value.size();
        std::string_view item = value.substr(at, end - at);
        at = end + 1;
        if (const std::size_t colon = item.find(':'); colon != std::string_view::npos)
            item.remove_prefix(colon + 1);
        while (!item.empty()) {
            std::size_t comma = item.find(',');
            if (comma == std::string_view::npos) comma = item.size();
            const std::string keys = toneless_keys(item.substr(0, comma));
            if (!keys.empty()) out.insert(keys);
            item.remove_prefix(comma == item.size() ? comma : comma + 1);
        }
    }
}

// "LATIN CAPITAL LETTER E WITH ACUTE" -> "E"; "LATIN SMALL LIGATURE OE" ->
// "oe"; empty for a name of another form.
std::string plain_letters(std::string_view name) {
    std::string_view rest;
    bool small = false;
    for (const char* prefix : {"LATIN CAPITAL LETTER ", "LATIN SMALL LETTER ",
                               "LATIN CAPITAL LIGATURE ", "LATIN SMALL LIGATURE "}) {
        if (name.starts_with(prefix)) {
            rest = name.substr(std::string_view(prefix).size());
            small = std::string_view(prefix).find("SMALL") != std::string_view::npos;
        }
    }
    if (rest.empty()) return {};
    const std::size_t end = rest.find(' ');
    const std::string_view letters = rest.substr(0, end);
    if (end != std::string_view::npos && !rest.substr(end).starts_with(" WITH ")) return {};
    if (letters.empty() || letters.size() > 2) return {};
    std::string out;
    for (const char c : letters) {
        if (c < 'A' || c > 'Z') return {};
        out += small ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

// How many of the commonest characters each list holds: enough for nine in
// ten characters of ordinary text.
constexpr std::size_t common_count = 2000;

}  // namespace

int main(int argc, char** argv) {
    tools::set_program_name(argv[0]);
    if (argc != 5) tools::fail("usage: hx_gbkdata OUT.cpp UNIHAN_DIR UNICODE_DATA ESSAY");
    const std::string readings_path = std::string(argv[2]) + "/Unihan_Readings.txt.bz2";
    tools::UnihanFields fields;
    tools::read_unihan(readings_path, {"kTGHZ2013", "kMandarin", "kHanyuPinyin", "kXHC1983"},
                       fields);

    const GbkCodes codes;
    std::set<char32_t> standard;
    for (const auto& [c, value] : fields["kTGHZ2013"])
        if (codes.beyond_gb2312(c) != 0) standard.insert(c);
    std::map<std::uint16_t, std::set<std::string>> readings;
    for (const char* field : {"kMandarin", "kTGHZ2013", "kHanyuPinyin", "kXHC1983"})
        for (const auto& [c, value] : fields[field])
            if (const std::uint16_t code = codes.beyond_gb2312(c))
                add_readings(value, readings[code]);
    if (standard.size() < 100 || readings.size() < 10000)
        tools::fail(readings_path + ": far fewer GBK characters than expected");

    std::string out =
        "// Made by hx_gbkdata from Unihan_Readings.txt; not edited by hand.\n"
        "#include \"exchange/gbk_unihan.h\"\n\nnamespace exchange::unihan {\n\n"
        "const char32_t standard_characters[] = {\n";
    int column = 0;
    char text[64];
    for (const char32_t c : standard) {
        std::snprintf(text, sizeof text, "0x%04X,", static_cast<unsigned>(c));
        out += text;
        out += ++column % 12 == 0 ? "\n" : " ";
    }
    out += "\n};\nconst size_t standard_character_count = std::size(standard_characters);\n\n";
    out += "const GbkReadings gbk_readings[] = {\n";
    for (const auto& [code, syllables] : readings) {
        if (syllables.empty()) continue;
        std::string joined;
        for (const std::string& s : syllables) joined += (joined.empty() ? "" : " ") + s;
        std::snprintf(text, sizeof text, "{0x%04X, \"", static_cast<unsigned>(code));
        out += text + joined + "\"},\n";
    }
    out += "};\nconst size_t gbk_reading_count = std::size(gbk_readings);\n\n";

    const tools::SourceFile unicode_data = tools::read_source(argv[3]);
    tools::LineReader lines(unicode_data);
    std::map<char32_t, std::string> plain = {{0xDF, "ss"}};
    std::string_view line;
    while (lines.next(line)) {
        std::string_view cells[3];
        if (tools::split(line, ';', cells, 3) < 2) lines.fail("not a line of UnicodeData.txt");
        unsigned long c = 0;
        if (!tools::parse_number("0x" + std::string(cells[0]), c)) lines.fail("no code point");
        const bool latin = (c >= 0xC0 && c <= 0x2AF) || (c >= 0x1E00 && c <= 0x1EFF);
        if (!latin) continue;
        if (const std::string letters = plain_letters(cells[1]); !letters.empty())
            plain[static_cast<char32_t>(c)] = letters;
    }
    if (plain.size() < 200)
        tools::fail(std::string(argv[3]) + ": far fewer Latin letters than expected");
    out += "const PlainLetter plain_letters[] = {\n";
    for (const auto& [c, letters] : plain) {
        std::snprintf(text, sizeof text, "{0x%04X, \"%s\"},\n", static_cast<unsigned>(c),
                      letters.c_str());
        out += text;
    }
    out += "};\nconst size_t plain_letter_count = std::size(plain_letters);\n\n";

    // The commonest characters, by the weights of the words that hold them.
    std::map<char32_t, double> weight;
    for (const tools::RimeEntry& e : tools::read_rime_essay(argv[4])) {
        for (std::size_t at = 0; at < e.text.size();) {
            const char32_t c = tools::next_utf8(e.text, at);
            if (c >= 0x3400 && c != 0xFFFFFFFF) weight[c] += e.weight;
        }
    }
    std::vector<std::pair<double, char32_t>> ranked;
    for (const auto& [c, w] : weight) ranked.emplace_back(-w, c);
    std::sort(ranked.begin(), ranked.end());
    tools::UnihanFields variants;
    const std::string variants_path = std::string(argv[2]) + "/Unihan_Variants.txt.bz2";
    tools::read_unihan(variants_path, {"kSimplifiedVariant"}, variants);
    std::set<char32_t> traditional, simplified;
    for (const auto& [minus_weight, c] : ranked) {
        if (traditional.size() >= common_count) break;
        traditional.insert(c);
        char32_t simple = c;
        if (const auto v = variants["kSimplifiedVariant"].find(c);
            v != variants["kSimplifiedVariant"].end()) {
            std::vector<char32_t> forms;
            if (!tools::parse_code_points(v->second, forms) || forms.empty())
                tools::fail(variants_path + ": a malformed kSimplifiedVariant");
            simple = forms.front();
        }
        simplified.insert(simple);
    }
    if (traditional.size() < common_count)
        tools::fail(std::string(argv[4]) + ": fewer characters than expected");
    for (const auto& [name, set] :
         {std::pair{"common_traditional", &traditional}, {"common_simplified", &simplified}}) {
        out += std::string("const char32_t ") + name + "[] = {\n";
        column = 0;
        for (const char32_t c : *set) {
            std::snprintf(text, sizeof text, "0x%04X,", static_cast<unsigned>(c));
            out += text;
            out += ++column % 12 == 0 ? "\n" : " ";
        }
        out += std::string("\n};\nconst size_t ") + name + "_count = std::size(" + name + ");\n\n";
    }
    out += "}  // namespace exchange::unihan\n";
    tools::write_file_atomic(argv[1], out);
    return 0;
}
