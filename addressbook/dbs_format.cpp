/*
 * Moves card values between their quoted file form and CardFields. Both directions index
 * file_field_order, so a change to that table alters reading and writing together. Reading keeps
 * its place in field_ from one value to the next; writing keeps no state and only appends to the
 * caller's string.
 */
#include "addressbook/dbs_format.h"

namespace book {

bool DbsReader::finish_value(const char* value, size_t length) {
    set_field(record_, file_field_order[field_], std::string_view(value, length));
    if (++field_ < card_field_count) return false;
    // The next record overwrites record_ field by field, so it is not blanked here.
    field_ = 0;
    return true;
}

void append_database_line(std::string& out, const CardFields& card) {
    for (int i = 0; i < card_field_count; ++i) {
        if (i > 0) out.push_back(',');
        out.push_back('"');
        const char* text = card.field(file_field_order[i]);
        const auto* bytes = reinterpret_cast<const uint8_t*>(text);
        const size_t length = std::strlen(text);
        // Counts bytes written, not read, since a quotation mark grows to two: after 49 bytes it
        // would make 51, so the value ends at 49.
        size_t written = 0;
        for (size_t at = 0; at < length;) {
            if (is_gb_pair(bytes, at, length)) {
                if (written + 2 > field_max_bytes) break;
                out.append(text + at, 2);
                written += 2;
                at += 2;
            } else if (text[at] == '"') {
                if (written + 2 > field_max_bytes) break;
                out.append("\xA3\xA2", 2);  // the full-width quotation mark
                written += 2;
                ++at;
            } else {
                if (written + 1 > field_max_bytes) break;
                out.push_back(text[at] == '\x1A' ? ' ' : text[at]);
                ++written;
                ++at;
            }
        }
        out.push_back('"');
    }
    out.push_back('\n');
}

}  // namespace book
