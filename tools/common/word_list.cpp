/*
 * Reads word lists into fields with their line numbers, and turns words into GB2312 byte strings.
 * read_word_set builds on the other two functions: it takes the lines of read_word_list, converts
 * each field with hanzi_gb and uses the kept line number to report a bad one.
 */
#include "tools/common/word_list.h"

#include "tools/common/source.h"

namespace tools {

std::vector<WordLine> read_word_list(const std::string& path) {
    SourceFile src = read_source(path);
    LineReader lines(src);
    std::vector<WordLine> out;
    std::string_view line;
    while (lines.next(line)) {
        std::size_t pos = 0;
        while (pos < line.size()) {
            // The check comes before the comment test, so comment lines must be valid UTF-8 as
            // well.
            if (next_utf8(line, pos) == 0xFFFFFFFF) lines.fail("not UTF-8");
        }
        if (!line.empty() && line[0] == '#') continue;
        WordLine w;
        w.line = lines.line_number();
        std::size_t p = 0;
        while (p < line.size()) {
            while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
            std::size_t e = p;
            while (e < line.size() && line[e] != ' ' && line[e] != '\t') ++e;
            if (e > p) w.fields.emplace_back(line.substr(p, e - p));
            p = e;
        }
        if (!w.fields.empty()) out.push_back(std::move(w));
    }
    return out;
}

std::set<std::string> read_word_set(const GbTable& gb, const std::string& path,
                                    std::size_t min_chars) {
    std::set<std::string> out;
    for (const WordLine& line : read_word_list(path)) {
        for (const std::string& w : line.fields) {
            std::string bytes = hanzi_gb(gb, w);
            // Each hanzi takes two bytes, so for a minimum of 2 anything under 4 is refused. The
            // empty result for a text with another character fails the same test when min_chars is
            // at least 1.
            if (bytes.size() < 2 * min_chars) {
                fail_at(path, line.line,
                        "\"" + w + "\" is not a word of " + std::to_string(min_chars) +
                            " or more GB2312 hanzi");
            }
            out.insert(bytes);
        }
    }
    return out;
}

std::string hanzi_gb(const GbTable& gb, const std::string& utf8) {
    std::string bytes;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::uint16_t g = gb.gb_of(next_utf8(utf8, pos));
        // Malformed UTF-8 and characters outside GB2312 both come back from gb_of as 0, which is
        // no hanzi either.
        if (!is_hanzi(g)) return {};
        bytes += static_cast<char>(g >> 8);
        bytes += static_cast<char>(g & 0xFF);
    }
    return bytes;
}

}  // namespace tools
