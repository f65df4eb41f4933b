/*
 * Checks the CSV layer beneath the cards: splitting text into records and cells, guessing the
 * delimiter and quoting cells for output. parse_csv is tried both with a given delimiter and with
 * one it has to find itself.
 */
#include "exchange/csv.h"

#include <gtest/gtest.h>

namespace exchange {
namespace {

// Drops the line numbers, so that cells can be compared on their own.
std::vector<std::vector<std::string>> cells_of(const CsvText& csv) {
    std::vector<std::vector<std::string>> out;
    for (const CsvRecord& r : csv.records) out.push_back(r.cells);
    return out;
}

TEST(ParseCsv, ReadsQuotedCellsLineEndsAndLineNumbers) {
    const CsvText csv =
        parse_csv("a,\"b,1\",\"say \"\"hi\"\"\"\r\n\r\n\"multi\r\nline\",x\ny,\"\"\rlast,", ',');
    EXPECT_EQ(cells_of(csv),
              (std::vector<std::vector<std::string>>{
                  {"a", "b,1", "say \"hi\""}, {"multi\r\nline", "x"}, {"y", ""}, {"last", ""}}));
    ASSERT_EQ(csv.records.size(), 4u);
    EXPECT_EQ(csv.records[0].line, 1u);
    EXPECT_EQ(csv.records[1].line, 3u);
    EXPECT_EQ(csv.records[2].line, 5u);
    EXPECT_EQ(csv.records[3].line, 6u);
    // A quotation mark never closed runs to the end of the text.
    EXPECT_EQ(cells_of(parse_csv("a,\"open\nrest", ',')),
              (std::vector<std::vector<std::string>>{{"a", "open\nrest"}}));
}

TEST(DetectDelimiter, FindsTheOneThatSplitsRecordsAlike) {
    struct Case {
        const char* what;
        std::string text;
        char delimiter;
    };
    // "Oak, 2" has a comma outside quotation marks, yet only the semicolon cuts all three records
    // into two cells. With no delimiter at all, the answer is a comma.
    const Case cases[] = {
        {"comma", "Name,E-mail\r\nA,a@x\r\nB,b@x\r\n", ','},
        {"semicolon, commas inside values", "Name;Address\r\nA;\"1, Main St\"\r\nB;Oak, 2\r\n",
         ';'},
        {"tab", "Name\tPhone\tNote\nA\t1\ta, b\nB\t2\tc; d\n", '\t'},
        {"bar", "a|b|c\n1|2|3\n", '|'},
        {"sep= line of a spreadsheet", "sep=;\r\na,b;c\r\n", ';'},
        {"one column", "Name\nA\nB\n", ','},
    };
    for (const Case& c : cases) EXPECT_EQ(detect_delimiter(c.text), c.delimiter) << c.what;
    const CsvText sep = parse_csv("\xEF\xBB\xBFsep=;\r\na,b;c\r\n");
    EXPECT_EQ(cells_of(sep), (std::vector<std::vector<std::string>>{{"a,b", "c"}}));
    EXPECT_EQ(sep.records[0].line, 2u);
}

TEST(AppendCsvCell, QuotesOnlyWhatNeedsIt) {
    std::string out;
    for (const char* cell : {"plain", "a,b", "say \"x\"", "two\nlines", " padded", ""}) {
        append_csv_cell(out, cell);
        out += '|';
    }
    // A leading blank calls for quotation marks; an empty cell is written as nothing.
    EXPECT_EQ(out, "plain|\"a,b\"|\"say \"\"x\"\"\"|\"two\nlines\"|\" padded\"||");
}

}  // namespace
}  // namespace exchange
