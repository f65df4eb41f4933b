// Source files of the data builders, read whole (bzip2 and gzip files are
// unpacked on the way in) and walked line by line. Every builder stops on the
// first thing it cannot use, naming the file and the line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tools {

// Prints "PROGRAM: FILE:LINE: MESSAGE" (or without LINE when it is 0) on
// standard error and ends the builder with exit code 1.
[[noreturn]] void fail_at(const std::string& file, std::size_t line, const std::string& message);
[[noreturn]] void fail(const std::string& message);
// The program name used in messages (set once by main).
void set_program_name(const char* argv0);

struct SourceFile {
    std::string path;
    std::string bytes;  // unpacked content
};

// Reads a file; ".bz2" and ".gz" files are unpacked. Stops the builder when
// the file cannot be read or unpacked.
SourceFile read_source(const std::string& path);

// Walks the lines of a source: each call gives the next line without its line
// end (LF or CR LF) and its 1-based number.
class LineReader {
public:
    explicit LineReader(const SourceFile& source) : source_(source) {}
    bool next(std::string_view& line);
    std::size_t line_number() const { return line_; }
    [[noreturn]] void fail(const std::string& message) const;

private:
    const SourceFile& source_;
    std::size_t pos_ = 0;
    std::size_t line_ = 0;
};

// Splits on one separator character.
std::size_t split(std::string_view s, char sep, std::string_view* out, std::size_t max_out);
// Parses a whole decimal (or 0x hexadecimal) unsigned number; false on anything else.
bool parse_number(std::string_view s, unsigned long& value);

// Decodes one UTF-8 character at s[pos], advancing pos; returns 0xFFFFFFFF on
// a malformed sequence.
char32_t next_utf8(std::string_view s, std::size_t& pos);
std::string utf8_of(char32_t c);

}  // namespace tools
