#include "cards/dbs_format.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace book {

void DbsReader::fill(CardFields& card, DbsRecordReader::Values values) {
    for (size_t i = 0; i < card_field_count; ++i) {
        char* out = card.field(file_field_order[i]);
        std::memcpy(out, values[i].data(), values[i].size());
        std::memset(out + values[i].size(), 0, field_size - values[i].size());
    }
}

namespace {

// The longest database line: eleven values of at most 50 bytes, their
// quotation marks, the commas and the line end.
constexpr size_t line_most_bytes = card_field_count * (field_max_bytes + 3);

// Writes one value at `out` as the file can hold it; returns the end.
char* put_value(char* out, const char* text, size_t length) {
    *out++ = '"';
    // Most values hold nothing to replace and go as they are.
    if (length <= field_max_bytes && std::memchr(text, '"', length) == nullptr &&
        std::memchr(text, '\x1A', length) == nullptr) {
        std::memcpy(out, text, length);
        out += length;
        *out++ = '"';
        return out;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    size_t written = 0;
    for (size_t at = 0; at < length;) {
        if (is_gb_pair(bytes, at, length)) {
            if (written + 2 > field_max_bytes) break;
            std::memcpy(out, text + at, 2);
            out += 2;
            written += 2;
            at += 2;
        } else if (text[at] == '"') {
            if (written + 2 > field_max_bytes) break;
            std::memcpy(out, "\xA3\xA2", 2);  // the full-width quotation mark
            out += 2;
            written += 2;
            ++at;
        } else {
            if (written + 1 > field_max_bytes) break;
            *out++ = text[at] == '\x1A' ? ' ' : text[at];
            ++written;
            ++at;
        }
    }
    *out++ = '"';
    return out;
}

template <typename Value>
void append_line(std::string& out, Value&& value) {
    char line[line_most_bytes];
    char* p = line;
    for (size_t i = 0; i < card_field_count; ++i) {
        if (i > 0) *p++ = ',';
        const auto [text, length] = value(i);
        p = put_value(p, text, length);
    }
    *p++ = '\n';
    out.append(line, static_cast<size_t>(p - line));
}

}  // namespace

void append_database_line(std::string& out, const CardFields& card) {
    append_line(out, [&card](size_t i) {
        const char* text = card.field(file_field_order[i]);
        return std::pair<const char*, size_t>(text, strnlen(text, field_size));
    });
}

void append_database_line(std::string& out, const CardText& card) {
    const char* text = card.at(0);
    append_line(out, [&card, &text](size_t i) {
        // The fields follow one another, each after the zero of the one before.
        const std::pair<const char*, size_t> value(text, card.length_at(i));
        text += value.second + 1;
        return value;
    });
}

}  // namespace book
