// CSV as spreadsheets and mail programs write it (RFC 4180): cells separated
// by a delimiter, a cell in quotation marks may hold the delimiter, line ends
// and "" for a quotation mark; records end with CR LF, LF or CR.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

struct CsvRecord {
    std::vector<std::string> cells;
    size_t line = 0;  // where the record starts, from 1
};

struct CsvText {
    std::vector<CsvRecord> records;  // empty lines left out
    char delimiter = ',';
    // Where a quoted cell starts that the text ends inside (0: none): a file
    // cut short or no CSV at all.
    size_t unterminated_line = 0;
};

// The delimiter of the text: a first line "sep=X" names it (and is no record);
// else the one of comma, semicolon, tab and bar that splits the first records
// into the same number of cells, more than one, most often.
char detect_delimiter(std::string_view text);

CsvText parse_csv(std::string_view text, char delimiter);
// Detects the delimiter and parses.
CsvText parse_csv(std::string_view text);

// Appends one cell, in quotation marks when it holds the delimiter, a
// quotation mark, a line end or blanks at either end.
void append_csv_cell(std::string& out, std::string_view text, char delimiter = ',');

}  // namespace exchange
