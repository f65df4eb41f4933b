// HXCARD.DBS, the card database: one line per card of eleven values, each between
// quotation marks, commas between them. The reader does not depend on lines:
// everything outside quotation marks is skipped, so eleven quoted values in a row
// make one card wherever the line ends fall.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cards/card.h"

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

// The first byte `Byte` in [p, end), or end. The values and the commas between
// them are a few bytes each: eight bytes are looked at in one step, without a
// library call for each.
template <char Byte>
const char* find_byte(const char* p, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t ones = 0x0101010101010101u;
        constexpr uint64_t highs = 0x8080808080808080u;
        constexpr uint64_t pattern = ones * static_cast<uint8_t>(Byte);
        for (; end - p >= 8; p += 8) {
            uint64_t word;
            std::memcpy(&word, p, sizeof word);
            word ^= pattern;
            // The lowest byte flagged is the first one sought.
            if (const uint64_t marks = (word - ones) & ~word & highs)
                return p + (std::countr_zero(marks) >> 3);
        }
    }
    while (p < end && *p != Byte) ++p;
    return p;
}

// The quotation marks of a piece, found in order. Where the processor compares
// sixteen bytes at once, a block of 64 bytes is looked at in one step and its
// marks kept as bits, so that finding the next one costs a few instructions:
// the values are short and the marks close together.
class QuoteFinder {
public:
    explicit QuoteFinder(const char* end) : end_(end) {}

    // The first quotation mark at or after p, or the end; p never goes back.
    const char* next(const char* p) {
#if defined(__SSE2__)
        for (;;) {
            if (block_ != nullptr && p - block_ < block_bytes) {
                const uint64_t marks = marks_ & (~uint64_t{0} << (p - block_));
                if (marks != 0) return block_ + std::countr_zero(marks);
                p = block_ + block_bytes;
            }
            if (end_ - p < block_bytes) break;
            block_ = p;
            marks_ = marks_at(p);
        }
#endif
        return find_byte<'"'>(p, end_);
    }

private:
    static constexpr ptrdiff_t block_bytes = 64;
#if defined(__SSE2__)
    // Bit i: byte i of the 64 at p is a quotation mark.
    static uint64_t marks_at(const char* p) {
        const __m128i quote = _mm_set1_epi8('"');
        uint64_t marks = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            const auto found =
                static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quote)));
            marks |= static_cast<uint64_t>(found) << (16 * i);
        }
        return marks;
    }
#endif

    const char* end_;
    const char* block_ = nullptr;  // the block whose marks are kept
    uint64_t marks_ = 0;
};

template <size_t Capacity>
template <typename OnValue>
void DbsValueReader<Capacity>::feed(const char* data, size_t size, OnValue&& on_value) {
    const char* p = data;
    const char* const end = data + size;
    QuoteFinder quotes(end);
    while (p < end) {
        const char* quote = quotes.next(p);
        if (!inside_) {
            if (quote == end) return;
            inside_ = true;
            cut_ = false;
            length_ = 0;
            p = quote + 1;
            continue;
        }
        const size_t run = static_cast<size_t>(quote - p);
        if (length_ == 0 && quote != end) {
            // The whole value lies in this piece: it is handed on where it is.
            inside_ = false;
            const char* value = p;
            p = quote + 1;
            on_value(value, run < Capacity ? run : Capacity, run > Capacity);
            continue;
        }
        const size_t room = Capacity - length_;
        const size_t take = run < room ? run : room;
        std::memcpy(value_ + length_, p, take);
        length_ += take;
        if (take < run) cut_ = true;
        if (quote == end) return;
        inside_ = false;
        p = quote + 1;
        on_value(static_cast<const char*>(value_), length_, cut_);
    }
}

// A record of HXCARD.DBS as it is read.
struct DbsRecord {
    // The eleven values in file order, each as a field keeps it.
    std::span<const std::string_view, card_field_count> values;
    // The record's text from the start of its first value to the end of its
    // last (the values and what stands between them) when it lies whole in
    // the read piece, else empty: whatever a value holds lies in it.
    std::string_view text;
};

// Reads the text of HXCARD.DBS in pieces of any size into records: the eleven
// values of each in file order, each as a field keeps it (up to a zero byte,
// then at most 50 bytes, cut before a Chinese character that would not fit).
// Values are handed on where they lie in the piece; only those of a record that
// a piece's end cuts in two are copied. A record that the end of the file cuts
// short, including one whose last value never gets its closing quotation mark,
// is never delivered.
class DbsRecordReader {
public:
    using Values = std::span<const std::string_view, card_field_count>;

    // Calls on_record(const DbsRecord&) for every complete record in `data`;
    // its text is good until the call returns.
    template <typename OnRecord>
    void feed(const char* data, size_t size, OnRecord&& on_record);

private:
    // Keeps value `f` of the record in a copy of its own.
    const char* keep_copy(int f, const char* value, size_t length) {
        std::memcpy(kept_[f], value, length);
        return kept_[f];
    }

    // One byte more than a field holds, to see whether the 50th byte starts a
    // Chinese character that the cut must leave out.
    DbsValueReader<field_size> values_;
    std::string_view record_[card_field_count];
    int field_ = 0;       // index into file_field_order of the value being read
    bool whole_ = false;  // the record so far lies in the piece, as it was read
    char kept_[card_field_count][field_max_bytes];
};

template <typename OnRecord>
void DbsRecordReader::feed(const char* data, size_t size, OnRecord&& on_record) {
    const std::less<const char*> before;
    const auto in_piece = [&](const char* p) { return !before(p, data) && before(p, data + size); };
    // A zero byte ends a value. Text files hold none: one look at the piece
    // spares looking into each of its values.
    const bool zeros = size > 0 && std::memchr(data, 0, size) != nullptr;
    values_.feed(data, size, [&](const char* value, size_t length, bool) {
        // A value that began in an earlier piece comes from the value reader's
        // own room, which the next such value takes over.
        const bool here = in_piece(value);
        size_t keep = zeros || !here
                          ? static_cast<size_t>(find_byte<'\0'>(value, value + length) - value)
                          : length;
        // Only a value longer than a field needs the cut to a character boundary.
        if (keep > field_max_bytes) keep = fit_whole_characters(value, keep);
        if (!here) value = keep_copy(field_, value, keep);
        record_[field_] = std::string_view(value, keep);
        whole_ = here && (field_ == 0 || whole_);
        if (++field_ < card_field_count) return;
        field_ = 0;
        const char* start = record_[0].data();
        const std::string_view& last = record_[card_field_count - 1];
        const size_t text_size =
            whole_ ? static_cast<size_t>(last.data() + last.size() - start) : 0;
        on_record(DbsRecord{Values(record_), std::string_view(start, text_size)});
    });
    // The next read replaces this piece: the values of a record not yet
    // complete move to copies of their own.
    whole_ = false;
    for (int f = 0; f < field_; ++f)
        if (record_[f].data() != kept_[f])
            record_[f] = std::string_view(keep_copy(f, record_[f].data(), record_[f].size()),
                                          record_[f].size());
}

// Reads the text of HXCARD.DBS in pieces of any size into cards, the values
// kept as DbsRecordReader keeps them.
class DbsReader {
public:
    // Calls on_card(const CardFields&) for every complete record in `data`.
    template <typename OnCard>
    void feed(const char* data, size_t size, OnCard&& on_card) {
        records_.feed(data, size, [&](const DbsRecord& record) {
            fill(record_, record.values);
            on_card(static_cast<const CardFields&>(record_));
        });
    }

    // The card of a record's values.
    static void fill(CardFields& card, DbsRecordReader::Values values);

private:
    DbsRecordReader records_;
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
