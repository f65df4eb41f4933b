// HXCARD.DBS, the card database: one line per card of eleven values, each between
// quotation marks, commas between them. The reader does not depend on lines:
// everything outside quotation marks is skipped, so eleven quoted values in a row
// make one card wherever the line ends fall.
#pragma once

#include <cstring>
#include <string>

#include "addressbook/card.h"

namespace book {

inline constexpr const char* database_file_name = "HXCARD.DBS";

// Splits the text of HXCARD.DBS (after the text-mode translation), given in
// pieces of any size, into its quoted values. Each value keeps its first
// `Capacity` bytes; `cut` tells that there were more. A value whose closing
// quotation mark never comes is never delivered.
template <size_t Capacity>
class DbsValueReader {
public:
    // Calls on_value(const char* bytes, size_t length, bool cut) for every value.
    template <typename OnValue>
    void feed(const char* data, size_t size, OnValue&& on_value);

private:
    bool inside_ = false;  // between an opening and a closing quotation mark
    bool cut_ = false;
    size_t length_ = 0;
    char value_[Capacity];
};

template <size_t Capacity>
template <typename OnValue>
void DbsValueReader<Capacity>::feed(const char* data, size_t size, OnValue&& on_value) {
    const char* p = data;
    const char* const end = data + size;
    while (p < end) {
        const auto* quote = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(end - p)));
        if (!inside_) {
            if (quote == nullptr) return;
            inside_ = true;
            cut_ = false;
            length_ = 0;
            p = quote + 1;
            continue;
        }
        const size_t run = static_cast<size_t>((quote != nullptr ? quote : end) - p);
        const size_t room = Capacity - length_;
        const size_t take = run < room ? run : room;
        std::memcpy(value_ + length_, p, take);
        length_ += take;
        if (take < run) cut_ = true;
        if (quote == nullptr) return;
        inside_ = false;
        p = quote + 1;
        on_value(static_cast<const char*>(value_), length_, cut_);
    }
}

// Reads the text of HXCARD.DBS in pieces of any size into cards. Each value
// keeps its first 50 bytes, cut before a Chinese character that would not fit.
// A record that the end of the file cuts short, including one whose last value
// never gets its closing quotation mark, is dropped.
class DbsReader {
public:
    // Calls on_card(const CardFields&) for every complete record in `data`.
    template <typename OnCard>
    void feed(const char* data, size_t size, OnCard&& on_card) {
        values_.feed(data, size, [&](const char* value, size_t length, bool) {
            if (finish_value(value, length)) on_card(static_cast<const CardFields&>(record_));
        });
    }

private:
    bool finish_value(const char* value, size_t length);  // true when that value completed a record

    // One byte more than a field holds, to see whether the 50th byte starts a
    // Chinese character that the cut must leave out.
    DbsValueReader<field_size> values_;
    int field_ = 0;  // index into file_field_order of the value being read
    CardFields record_ = blank_card();
};

// A database line for one card, appended to `out`: the values in file order,
// quoted, with a line feed at the end. A quotation mark inside a value is
// written as the full-width one (A3A2h) and a 1Ah byte, which would end the file
// for every reader, as a blank; when the wider mark does not fit in 50 bytes
// the value is cut before it.
void append_database_line(std::string& out, const CardFields& card);
void append_database_line(std::string& out, const CardText& card);

}  // namespace book
