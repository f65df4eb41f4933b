/*
 * Turns two kinds of tab-separated text into lists of entries, in file order. Both readers load
 * the whole file, walk it with a LineReader, cut each line with split and hand the weight to one
 * shared parser. The dictionary reader first passes through a header, which may move the weight to
 * another column, and takes entries only after the "..." line.
 */
#include "tools/common/rime.h"

#include <algorithm>

#include "tools/common/source.h"

namespace tools {

namespace {

// A weight: digits with an optional fraction, or a percentage ("12%").
bool parse_weight(std::string_view s, double& w) {
    if (s.empty()) return false;
    // The percent sign is dropped, not applied: "12%" and "12" both give 12.
    if (s.back() == '%') s.remove_suffix(1);
    double v = 0;
    // The value of the next fraction digit, 0 until the point is seen: "1.25" gives 1, then adds 2
    // * 0.1 and 5 * 0.01. A second point finds it set and is refused.
    double scale = 0;
    bool digits = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            digits = true;
            if (scale == 0) {
                v = v * 10 + (c - '0');
            } else {
                v += (c - '0') * scale;
                scale /= 10;
            }
        } else if (c == '.' && scale == 0) {
            scale = 0.1;
        } else {
            return false;
        }
    }
    w = v;
    return digits;
}

}  // namespace

std::vector<RimeEntry> read_rime_dict(const std::string& path) {
    SourceFile src = read_source(path);
    LineReader lines(src);
    std::vector<RimeEntry> out;
    std::string_view line;
    bool body = false;
    // The header names the columns; the weight column is optional.
    std::vector<std::string> columns;
    bool in_columns = false;
    // The place of the weight when the header lists no columns: text, code, weight.
    std::size_t weight_column = 2;
    while (lines.next(line)) {
        if (!body) {
            if (line == "...") {
                body = true;
                if (!columns.empty()) {
                    auto it = std::find(columns.begin(), columns.end(), "weight");
                    // 99 is beyond the four fields kept per line, so the test against n below
                    // never finds a weight.
                    weight_column =
                        it == columns.end() ? 99 : static_cast<std::size_t>(it - columns.begin());
                }
            } else if (line == "columns:") {
                in_columns = true;
            } else if (in_columns && line.size() > 4 && line.substr(0, 4) == "  - ") {
                columns.emplace_back(line.substr(4));
            } else {
                in_columns = false;
            }
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::string_view cols[4];
        std::size_t n = split(line, '\t', cols, 4);
        if (n < 2 || cols[0].empty() || cols[1].empty())
            lines.fail("expected \"text<TAB>code[<TAB>weight]\"");
        RimeEntry e{std::string(cols[0]), std::string(cols[1]), 0};
        // A line may end before its weight or leave it blank; the entry then keeps weight 0 with
        // has_weight false.
        if (weight_column < n && !cols[weight_column].empty()) {
            if (!parse_weight(cols[weight_column], e.weight))
                lines.fail("bad weight \"" + std::string(cols[weight_column]) + "\"");
            e.has_weight = true;
        }
        out.push_back(std::move(e));
    }
    // Without the end mark every line was taken as header, so an empty result would hide the
    // mistake.
    if (!body) fail_at(path, lines.line_number(), "no \"...\" line ends the header");
    return out;
}

std::vector<RimeEntry> read_rime_essay(const std::string& path) {
    SourceFile src = read_source(path);
    LineReader lines(src);
    std::vector<RimeEntry> out;
    std::string_view line;
    while (lines.next(line)) {
        if (line.empty() || line[0] == '#') continue;
        std::string_view cols[3];
        RimeEntry e;
        // Room for three fields lets a line with one too many show up as 3 and be refused.
        if (split(line, '\t', cols, 3) != 2 || cols[0].empty() ||
            !parse_weight(cols[1], e.weight)) {
            lines.fail("expected \"text<TAB>weight\"");
        }
        e.text = std::string(cols[0]);
        e.has_weight = true;
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace tools
