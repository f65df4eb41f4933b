/*
 * Collects chosen fields of tab-separated character data into nested maps, then uses the variant
 * field to pick a traditional form. The caller may pass the same map to several read_unihan calls,
 * which add to it; traditional_of later looks up one raw value there and has parse_code_points
 * take it apart.
 */
#include "tools/common/unihan.h"

namespace tools {

void read_unihan(const std::string& path, std::initializer_list<std::string_view> fields,
                 UnihanFields& out) {
    SourceFile src = read_source(path);
    LineReader lines(src);
    std::string_view line;
    // Makes an entry for each wanted field, even one that never occurs, and keeps what an earlier
    // call stored. The keys of out are the filter below, so fields asked for earlier are taken
    // from this file too.
    for (auto f : fields) out.try_emplace(std::string(f));
    while (lines.next(line)) {
        if (line.empty() || line[0] == '#') continue;
        std::string_view parts[3];
        if (split(line, '\t', parts, 3) != 3 || parts[0].size() < 6 ||
            parts[0].substr(0, 2) != "U+") {
            lines.fail("expected \"U+code<TAB>field<TAB>value\"");
        }
        auto it = out.find(parts[1]);
        if (it == out.end()) continue;
        unsigned long cp = 0;
        if (!parse_number(std::string("0x") + std::string(parts[0].substr(2)), cp) ||
            cp > 0x10FFFF) {
            lines.fail("bad code point " + std::string(parts[0]));
        }
        it->second[static_cast<char32_t>(cp)] = std::string(parts[2]);
    }
}

}  // namespace tools

namespace tools {

bool parse_code_points(std::string_view v, std::vector<char32_t>& out) {
    out.clear();
    while (!v.empty()) {
        auto sp = v.find(' ');
        std::string_view tok = v.substr(0, sp);
        // Without a further space the token was the last one, and an empty view ends the loop.
        v = sp == std::string_view::npos ? std::string_view{} : v.substr(sp + 1);
        if (tok.empty()) continue;
        auto lt = tok.find('<');
        // "U+4E7E<kSource" is cut to "U+4E7E" before the number is parsed.
        if (lt != std::string_view::npos) tok = tok.substr(0, lt);
        unsigned long cp = 0;
        if (tok.size() < 3 || tok.substr(0, 2) != "U+" ||
            !parse_number(std::string("0x") + std::string(tok.substr(2)), cp) || cp > 0x10FFFF) {
            return false;
        }
        out.push_back(static_cast<char32_t>(cp));
    }
    return !out.empty();
}

char32_t traditional_of(char32_t c, const UnihanFields& variants, const std::string& path,
                        const std::function<bool(char32_t)>& drawable) {
    auto field = variants.find("kTraditionalVariant");
    if (field == variants.end()) return c;
    auto it = field->second.find(c);
    if (it == field->second.end()) return c;
    std::vector<char32_t> forms;
    if (!parse_code_points(it->second, forms)) {
        fail_at(path, 0, "bad kTraditionalVariant value \"" + it->second + "\"");
    }
    // This pass comes first because c wins wherever it stands in the list: for U+5E72 with the
    // value "U+4E7E U+5E72" the answer is U+5E72, even if U+4E7E can be drawn.
    for (char32_t f : forms) {
        if (f == c) return c;
    }
    for (char32_t f : forms) {
        if (drawable(f)) return f;
    }
    return c;
}

}  // namespace tools
