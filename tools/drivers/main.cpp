// Builds printer driver files (*.drv) from their text definitions in
// data/drivers: one "field value" a line, "#" starts a comment; numbers are
// decimal, strings are in double quotes with C escapes (\033, \x1b, \r, \n,
// \\, \", \0 for a zero byte inside the setup sequence).
// Usage: hx_drivers OUT_DIR DEFINITION...   (each NAME.def becomes NAME.drv)
#include <cctype>
#include <map>
#include <string>

#include "runtime/print/driver_file.h"
#include "tools/common/output.h"
#include "tools/common/source.h"

namespace {

// Takes the value with its quotes still on and returns the bytes between them, escapes resolved.
// The result may hold zero bytes, so its length counts, not a terminator.
std::string parse_string(std::string_view v, const tools::LineReader& lines) {
    if (v.size() < 2 || v.front() != '"' || v.back() != '"')
        lines.fail("expected a string in double quotes");
    std::string out;
    // Runs from the character after the opening quote to the one before the closing quote.
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
        char c = v[i];
        if (c != '\\') {
            if (c == '"') lines.fail("a double quote inside a string must be written \\\"");
            out += c;
            continue;
        }
        // v.size() - 1 is the closing quote; an escape may not use it up. In "ab\" the backslash
        // is the last inner character, so the string is refused.
        if (++i + 1 > v.size() - 1) lines.fail("the string ends in the middle of an escape");
        char e = v[i];
        switch (e) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 'f': out += '\f'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'x': {
            unsigned value = 0;
            int digits = 0;
            // Two digits at most, so \x1b3 is the byte 1Bh followed by the character 3.
            while (digits < 2 && i + 1 < v.size() - 1 &&
                   std::isxdigit(static_cast<unsigned char>(v[i + 1]))) {
                char h = v[++i];
                // Setting bit 20h turns A-F into a-f: for \x1B, 1 * 16 + 11 = 27.
                value =
                    value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h))
                                                           ? h - '0'
                                                           : (h | 0x20) - 'a' + 10);
                ++digits;
            }
            if (!digits) lines.fail("\\x needs hex digits");
            out += static_cast<char>(value);
            break;
        }
        default:
            // One to three octal digits: \033 gives 0, 3, then 3 * 8 + 3 = 27. \0 is a zero byte
            // only when no other octal digit follows, as \01 is the single byte 1.
            if (e >= '0' && e <= '7') {
                unsigned value = static_cast<unsigned>(e - '0');
                int digits = 1;
                while (digits < 3 && i + 1 < v.size() - 1 && v[i + 1] >= '0' && v[i + 1] <= '7') {
                    value = value * 8 + static_cast<unsigned>(v[++i] - '0');
                    ++digits;
                }
                // Three digits reach 511, more than a byte holds: \377 is 255, \400 would be 256.
                if (value > 255) lines.fail("octal escape above \\377");
                out += static_cast<char>(value);
            } else {
                lines.fail(std::string("unknown escape \\") + e);
            }
        }
    }
    return out;
}

std::uint8_t parse_byte(std::string_view v, const tools::LineReader& lines) {
    unsigned long n = 0;
    if (!tools::parse_number(v, n) || n > 255) lines.fail("expected a number from 0 to 255");
    return static_cast<std::uint8_t>(n);
}

// Fills one set of driver fields from a definition file. Two tables map field names to the members
// they set, so a new field needs a line in the table of its type; a field given twice keeps its
// last value, and one left out keeps the default of DriverFields.
print::DriverFields read_definition(const std::string& path) {
    tools::SourceFile src = tools::read_source(path);
    tools::LineReader lines(src);
    print::DriverFields fields;
    // These pointers lead into the local fields object, so both tables are good only while it
    // stays in place, which covers the loop below.
    std::map<std::string, std::string*, std::less<>> strings = {
        {"name", &fields.name},
        {"reset", &fields.reset_sequence},
        {"setup", &fields.setup_sequence},
        {"advance", &fields.advance_format},
        {"graphics", &fields.graphics_format},
        {"raster_row", &fields.raster_row_format},
        {"raster_end", &fields.raster_end_sequence},
        {"position", &fields.position_format},
        {"vertical_position", &fields.vertical_position_format},
        {"form_feed", &fields.form_feed_sequence},
    };
    std::map<std::string, std::uint8_t*, std::less<>> numbers = {
        {"class", &fields.printer_class},       {"subclass", &fields.printer_subclass},
        {"paper_width", &fields.paper_width},   {"left_margin", &fields.left_margin},
        {"right_margin", &fields.right_margin}, {"paper_length", &fields.paper_length},
        {"top_margin", &fields.top_margin},     {"bottom_margin", &fields.bottom_margin},
    };
    bool named = false;
    std::string_view line;
    while (lines.next(line)) {
        auto first = line.find_first_not_of(" \t");
        // Only a "#" that is the first character after the blanks makes a comment. After a value
        // it is part of the value, so "paper_width 80 # wide" is refused as a number.
        if (first == std::string_view::npos || line[first] == '#') continue;
        line.remove_prefix(first);
        auto gap = line.find_first_of(" \t");
        if (gap == std::string_view::npos) lines.fail("expected \"field value\"");
        std::string_view key = line.substr(0, gap);
        std::string_view value = line.substr(line.find_first_not_of(" \t", gap));
        // Blanks at the end go, since parse_string needs the closing quote to be the last
        // character; blanks inside the quotes stay.
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        if (auto s = strings.find(key); s != strings.end()) {
            *s->second = parse_string(value, lines);
            named = named || key == "name";
        } else if (auto n = numbers.find(key); n != numbers.end()) {
            *n->second = parse_byte(value, lines);
        } else {
            lines.fail("unknown field \"" + std::string(key) + "\"");
        }
    }
    // Known only once the whole file is read, so the message carries no line number.
    if (!named) tools::fail_at(path, 0, "the driver has no name");
    return fields;
}

}  // namespace

// Handles the definitions one after another, from text to fields to block to file. An error ends
// the program at once: files already written stay, and later definitions are not looked at.
int main(int argc, char** argv) {
    tools::set_program_name(argv[0]);
    if (argc < 3) tools::fail("usage: hx_drivers OUT_DIR DEFINITION...");
    std::string out_dir = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::string path = argv[i];
        print::DriverFields fields = read_definition(path);
        // A fresh zeroed block for each definition, so nothing carries over from the one before.
        print::DriverBlock block{};
        std::string problem;
        if (!print::encode_driver_block(fields, block, &problem)) tools::fail_at(path, 0, problem);
        // Directory and last extension go: "data/drivers/a.b.def" becomes "a.b" and is written as
        // "a.b.drv" in the output directory. Two definitions with the same base name would write
        // the same file, and the later one would remain.
        auto slash = path.find_last_of('/');
        std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
        auto dot = base.rfind('.');
        if (dot != std::string::npos) base.erase(dot);
        tools::write_file_atomic(out_dir + "/" + base + ".drv", print::driver_file_bytes_of(block));
    }
    return 0;
}
