// A card of the address book: eleven GB2312 text fields of up to 50 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace book {

inline constexpr int card_field_count = 11;
inline constexpr size_t field_max_bytes = 50;
inline constexpr size_t field_size = field_max_bytes + 1;  // with the terminating zero

// The fields in the order a card holds them.
enum class Field : uint8_t {
    name,
    company,
    address1,
    address2,
    address3,
    email,
    telephone,
    fax,
    note1,
    note2,
    note3,
};

// The order of the values in HXCARD.DBS and HXCARD.GB: the fax before the telephone.
inline constexpr Field file_field_order[card_field_count] = {
    Field::name,  Field::company, Field::address1,  Field::address2,
    Field::address3, Field::email, Field::fax,      Field::telephone,
    Field::note1, Field::note2,   Field::note3,
};

// The text of a card without its place in the list: what insert copies in and
// what the loader fills. Bytes after each terminating zero are zero.
struct CardFields {
    char text[card_field_count][field_size];

    char* field(Field f) { return text[static_cast<size_t>(f)]; }
    const char* field(Field f) const { return text[static_cast<size_t>(f)]; }
};

// A card in the store's list, in name order.
struct Card {
    CardFields fields;
    Card* next = nullptr;
    Card* previous = nullptr;
};

// A blank card: every field empty.
CardFields blank_card();
// Whether every field is empty.
bool is_blank(const CardFields& card);

// The order of names in the list after a load: the bytes compared as unsigned
// values, an empty name after every other. Equal names keep their order.
bool name_before(const char* a, const char* b);

// Whether the bytes at `text[i]` and `text[i + 1]` form one Chinese character:
// a byte of A1h or above followed by another.
inline bool is_gb_pair(const uint8_t* text, size_t i, size_t length) {
    return text[i] >= 0xA1 && i + 1 < length && text[i + 1] >= 0xA1;
}

// How many of the first `length` bytes of `text` fit in `limit` bytes without
// splitting a Chinese character: the cut falls before a character that would not fit.
size_t fit_whole_characters(const char* text, size_t length, size_t limit = field_max_bytes);

// Stores `text` into a field, cut to 50 bytes on a character boundary; the rest of
// the field is zeroed. A zero byte in `text` ends it.
void set_field(CardFields& card, Field field, std::string_view text);

}  // namespace book
