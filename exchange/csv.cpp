/*
 * Turns CSV text into records of cells, and writes single cells back in the same form. Parsing
 * strips a byte order mark, settles the delimiter from a "sep=X" line or by trial parses of the
 * first records, then walks the text, counting lines so that records and unclosed quotations can
 * be located. Trial and full parse share one parser, so the guess follows the same quoting rules
 * as the result.
 */
#include "exchange/csv.h"

#include <map>

namespace exchange {
namespace {

constexpr char candidates[] = {',', ';', '\t', '|'};
constexpr size_t records_looked_at = 20;

// The delimiter named by a first line "sep=X", else 0; `skip` is that line's length.
char named_delimiter(std::string_view text, size_t& skip) {
    if (!text.starts_with("sep=") || text.size() < 5) return 0;
    size_t end = 5;
    while (end < text.size() && (text[end] == '\r' || text[end] == '\n')) ++end;
    // X must be followed by a line end or by the end of the text: "sep=;" alone counts, "sep=;a"
    // is ordinary data.
    if (end == 5 && text.size() > 5) return 0;
    skip = end;
    return text[4];
}

CsvText parse_records(std::string_view text, char delimiter, size_t first_line,
                      size_t max_records) {
    CsvText out;
    out.delimiter = delimiter;
    size_t line = first_line;
    size_t i = 0;
    while (i < text.size() && out.records.size() < max_records) {
        CsvRecord record;
        record.line = line;
        std::string cell;
        bool quoted_cell = false;
        for (;;) {
            if (i >= text.size()) {
                record.cells.push_back(std::move(cell));
                break;
            }
            const char c = text[i];
            // A mark opens a quotation only at the start of a cell. The flag stays set after the
            // closing mark, so text behind it is added as it stands: "ab"c gives abc.
            if (c == '"' && cell.empty() && !quoted_cell) {
                // A quoted cell, up to the lone closing mark.
                quoted_cell = true;
                const size_t opened_line = line;
                ++i;
                bool closed = false;
                while (i < text.size()) {
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            cell += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    // CR LF counts as one line, at its LF; a CR counts only when no LF follows.
                    if (text[i] == '\n' ||
                        (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
                        ++line;
                    cell += text[i++];
                }
                if (!closed && out.unterminated_line == 0) out.unterminated_line = opened_line;
                continue;
            }
            if (c == delimiter) {
                record.cells.push_back(std::move(cell));
                // A moved-from string has no specified content, so it is emptied before the next
                // cell.
                cell.clear();
                quoted_cell = false;
                ++i;
                continue;
            }
            if (c == '\r' || c == '\n') {
                ++i;
                if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
                ++line;
                record.cells.push_back(std::move(cell));
                break;
            }
            cell += c;
            ++i;
        }
        // A line holding just "" is kept as a record with one empty cell; only a line with nothing
        // on it is dropped.
        const bool empty_line = record.cells.size() == 1 && record.cells[0].empty() && !quoted_cell;
        if (!empty_line) out.records.push_back(std::move(record));
    }
    return out;
}

}  // namespace

char detect_delimiter(std::string_view text) {
    size_t skip = 0;
    if (const char named = named_delimiter(text, skip)) return named;
    char best = ',';
    double best_score = 0;
    for (const char d : candidates) {
        const CsvText sample = parse_records(text, d, 1, records_looked_at);
        if (sample.records.empty()) continue;
        std::map<size_t, size_t> counts;  // cells per record -> records
        for (const CsvRecord& r : sample.records) ++counts[r.cells.size()];
        size_t mode = 0, mode_records = 0;
        for (const auto& [cells, records] : counts) {
            // The map runs from few cells to many, so of two equally frequent counts the larger
            // one wins.
            if (records > mode_records || (records == mode_records && cells > mode)) {
                mode = cells;
                mode_records = records;
            }
        }
        if (mode < 2) continue;
        // Consistency first; more cells break ties.
        const double score =
            static_cast<double>(mode_records) / static_cast<double>(sample.records.size()) +
            static_cast<double>(mode) * 1e-6;
        // Shares taken from at most 20 records differ by 1/380 or more unless equal, so the cell
        // term matters only between equal shares at ordinary widths. Equal scores keep the earlier
        // candidate.
        if (score > best_score) {
            best_score = score;
            best = d;
        }
    }
    return best;
}

CsvText parse_csv(std::string_view text, char delimiter) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    size_t skip = 0;
    size_t first_line = 1;
    // The line is dropped only if it names the delimiter in use. The test of skip keeps a
    // delimiter of 0 from matching the "none named" result.
    if (named_delimiter(text, skip) == delimiter && skip > 0) {
        text.remove_prefix(skip);
        first_line = 2;
    }
    return parse_records(text, delimiter, first_line, static_cast<size_t>(-1));
}

CsvText parse_csv(std::string_view text) {
    // The mark goes before detection, since "sep=" is looked for at the very start.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return parse_csv(text, detect_delimiter(text));
}

void append_csv_cell(std::string& out, std::string_view text, char delimiter) {
    // A mark anywhere in the text forces quoting and is doubled: a "b" becomes "a ""b""".
    const bool quote =
        text.find_first_of(std::string{'"', '\r', '\n', delimiter}) != std::string_view::npos ||
        (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) {
        out.append(text);
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace exchange
