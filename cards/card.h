// A card of the address book: eleven GBK text fields of up to 50 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/gbk.h"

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
    Field::name, Field::company,   Field::address1, Field::address2, Field::address3, Field::email,
    Field::fax,  Field::telephone, Field::note1,    Field::note2,    Field::note3,
};

// The text of a card without its place in the list: what insert copies in and
// what the loader fills. Bytes after each terminating zero are zero.
struct CardFields {
    char text[card_field_count][field_size];

    char* field(Field f) { return text[static_cast<size_t>(f)]; }
    const char* field(Field f) const { return text[static_cast<size_t>(f)]; }
};

// Where each field stands in a file's record (and in a card's packed text):
// the fax before the telephone.
inline constexpr size_t file_position(Field f) {
    switch (f) {
    case Field::telephone: return 7;
    case Field::fax: return 6;
    default: return static_cast<size_t>(f);
    }
}

static_assert([] {
    for (size_t i = 0; i < card_field_count; ++i)
        if (file_position(file_field_order[i]) != i) return false;
    return true;
}());

// The text of a card in the store: its eleven fields one after the other in
// file order, each with its terminating zero, in the store's text arena, with
// the length of each kept so that nothing has to count them again. Only the
// store changes it (CardStore::set_fields).
class CardText {
public:
    const char* field(Field f) const { return text_ + offset(file_position(f)); }
    size_t length(Field f) const { return length_[file_position(f)]; }
    // The field at place `i` (0-10) of the file's order, and its length.
    const char* at(size_t i) const { return text_ + offset(i); }
    size_t length_at(size_t i) const { return length_[i]; }
    // The bytes of the packed text, the eleven zeros included.
    size_t size() const {
        size_t n = card_field_count;
        for (const uint8_t l : length_) n += l;
        return n;
    }
    bool blank() const { return size() == card_field_count; }
    // The card as an image, for the code that works on images.
    CardFields image() const;
    operator CardFields() const { return image(); }  // NOLINT: an image wherever one is asked for

private:
    friend class CardStore;
    size_t offset(size_t i) const {
        size_t at = 0;
        for (size_t p = 0; p < i; ++p) at += length_[p] + 1u;
        return at;
    }
    const char* text_ = blank_text;
    uint8_t length_[card_field_count] = {};
    static constexpr const char blank_text[card_field_count] = {};
};

// A card in the store's list, in name order.
struct Card {
    CardText fields;
    Card* next = nullptr;
    Card* previous = nullptr;
    uint32_t stretch = 0;  // the stretch of the list it belongs to (the store's count of places)
};

// A blank card: every field empty.
CardFields blank_card();
// Whether every field is empty.
bool is_blank(const CardFields& card);
inline bool is_blank(const CardText& card) { return card.blank(); }

// The order of names in the list after a load: the bytes compared as unsigned
// values, an empty name after every other. Equal names keep their order.
bool name_before(const char* a, const char* b);

// Whether a double-byte GBK character starts at `text[i]`, i being the start
// of a character (text is walked by character from its start: a trail byte
// can look like ASCII).
inline bool is_gb_pair(const uint8_t* text, size_t i, size_t length) {
    return gbk::double_at(text, i, length);
}

// How many of the first `length` bytes of `text` fit in `limit` bytes without
// splitting a Chinese character: the cut falls before a character that would not fit.
inline size_t fit_whole_characters(const char* text, size_t length,
                                   size_t limit = field_max_bytes) {
    return gbk::fit(reinterpret_cast<const uint8_t*>(text), length, limit);
}

// How much of a value a field keeps: up to a zero byte in it, then at most
// 50 bytes, cut before a Chinese character that would not fit.
size_t kept_length(const char* text, size_t length);

// Stores `text` into a field, cut as kept_length() says; the rest of the field
// is zeroed.
void set_field(CardFields& card, Field field, std::string_view text);

}  // namespace book
