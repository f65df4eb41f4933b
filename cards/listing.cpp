/*
 * Writes a card as labelled text lines at the end of a string. Both block functions walk the same
 * table of label, field and line end, so the layout is the same; one appends piece by piece, the
 * other fills a stack buffer and appends once.
 */
#include "cards/listing.h"

#include <cstring>

namespace book {
namespace {

struct ListingLine {
    const char* label;  // 7 bytes: a label and a blank, or 7 blanks
    Field field;
    const char* end;
};

// The order here is the order in the listing. Eleven rows give thirteen lines, because the last
// two each end with an extra blank line.
const ListingLine listing_lines[card_field_count] = {
    {"姓名： ", Field::name, "\n"},     {"公司： ", Field::company, "\n"},
    {"地址： ", Field::address1, "\n"}, {"       ", Field::address2, "\n"},
    {"       ", Field::address3, "\n"}, {"EMAIL: ", Field::email, "\n"},
    {"传真： ", Field::fax, "\n"},      {"电话： ", Field::telephone, "\n"},
    {"备注： ", Field::note1, "\n"},    {"       ", Field::note2, "\n\n"},
    {"       ", Field::note3, "\n\n"},
};

}  // namespace

void append_listing_title(std::string& out) { out.append("              『天 鹤』 通 讯 录\n\n"); }

void append_listing_block(std::string& out, const CardFields& card) {
    for (const ListingLine& line : listing_lines) {
        out.append(line.label);
        out.append(card.field(line.field));
        out.append(line.end);
    }
}

void append_listing_block(std::string& out, const CardText& card) {
    // The labels are 7 bytes, the line ends at most 2.
    char block[card_field_count * (7 + field_max_bytes + 2)];
    char* p = block;
    for (const ListingLine& line : listing_lines) {
        // Copies exactly 7 bytes: three two-byte GB2312 characters and a blank. A label of another
        // length would be cut or read past its end.
        std::memcpy(p, line.label, 7);
        p += 7;
        const size_t length = card.length(line.field);
        std::memcpy(p, card.field(line.field), length);
        p += length;
        // The byte after the first line feed is the closing zero for "\n" and a second line feed
        // for "\n\n".
        const size_t end = line.end[1] == '\0' ? 1 : 2;
        std::memcpy(p, line.end, end);
        p += end;
    }
    out.append(block, static_cast<size_t>(p - block));
}

}  // namespace book
