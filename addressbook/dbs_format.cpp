#include "addressbook/dbs_format.h"

namespace book {

bool DbsReader::finish_value() {
    set_field(record_, file_field_order[field_], std::string_view(value_, value_length_));
    if (++field_ < card_field_count) return false;
    field_ = 0;
    return true;
}

bool DosTextDecoder::decode(const char* data, size_t size, std::string& out) {
    if (ended_) return false;
    size_t i = 0;
    while (i < size) {
        if (pending_cr_) {
            pending_cr_ = false;
            if (data[i] != '\n') out.push_back('\r');
        }
        // A run of ordinary bytes goes over in one piece.
        size_t run = i;
        while (run < size && data[run] != '\r' && data[run] != '\x1A') ++run;
        out.append(data + i, run - i);
        if (run == size) break;
        if (data[run] == '\x1A') {
            ended_ = true;
            return false;
        }
        pending_cr_ = true;
        i = run + 1;
    }
    return true;
}

void DosTextDecoder::finish(std::string& out) {
    if (pending_cr_) out.push_back('\r');
    pending_cr_ = false;
}

void encode_dos_text(const std::string& text, std::string& out) {
    size_t at = 0;
    while (at < text.size()) {
        const void* lf = std::memchr(text.data() + at, '\n', text.size() - at);
        const size_t end = lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - text.data())
                                         : text.size();
        out.append(text, at, end - at);
        if (lf == nullptr) break;
        out.append("\r\n", 2);
        at = end + 1;
    }
}

void append_database_line(std::string& out, const CardFields& card) {
    for (int i = 0; i < card_field_count; ++i) {
        if (i > 0) out.push_back(',');
        out.push_back('"');
        const char* text = card.field(file_field_order[i]);
        const auto* bytes = reinterpret_cast<const uint8_t*>(text);
        const size_t length = std::strlen(text);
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
