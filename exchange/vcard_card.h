// Cards as vCards, by the one mapping of card_mapping.h: a card written as a
// vCard 2.1, 3.0 or 4.0, a parsed vCard read into a card's values, and a
// parsed vCard written again with only the properties the address book owns
// replaced.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "exchange/card_text.h"
#include "exchange/vcard.h"

namespace exchange {

struct IncomingCard {
    CardValues values;
    size_t line = 0;  // where the card starts in its file
    // What the card could not take, or a change made to it, with the line of
    // the file it came from.
    std::vector<SourceNote> notes;
    // The properties (indexes into Vcard::properties) that gave the fields:
    // the ones a writer replaces when the card changes.
    std::vector<size_t> owned;
    std::string uid;  // the vCard's UID, empty when it has none (or it is a CSV row)
    // What values without a CHARSET of their own are read as (see value_utf8).
    std::string file_encoding;
    // The line each field's value starts on: of the property that gave it
    // (its first line, when it is folded); 0 for the card's own line.
    std::array<size_t, book::card_field_count> field_lines{};

    // The line a remark about the field names. A note line that no property
    // started holds what a longer note line before it went on with (the note
    // lines are one text): that line's property is named.
    size_t line_of(book::Field field) const {
        constexpr auto first_note = static_cast<size_t>(book::Field::note1);
        size_t f = static_cast<size_t>(field);
        while (field_lines[f] == 0 && f > first_note && f < first_note + 3) --f;
        const size_t at = field_lines[f];
        return at != 0 ? at : line;
    }
};

// A parsed vCard as a card's values. FN gives the name, else N; ORG the
// company; one ADR the address (the preferred one, else the first; LABEL when
// there is no ADR); the preferred or first EMAIL; of the TEL properties the
// first fax and the first other one (a preferred one first); every NOTE the
// notes. The other TEL, EMAIL and ADR properties and every property the card
// has no field for (PHOTO, BDAY, URL, X-...) are named in notes; VERSION,
// PRODID, REV, UID and KIND are not. `file_encoding` reads values that have
// no CHARSET and are no UTF-8.
IncomingCard card_from_vcard(const Vcard& card, const std::string& file_encoding);

// One card in the writer's version; the fields that are empty give no
// property, except FN and N. A UID goes first when one is given.
void write_card(VcardWriter& writer, const CardValues& values, const std::string& uid = {});

// A UID for a card that has none of its own (HXCARD.DBS keeps no identity):
// a UUID made from the FNV-1a 128-bit hash of its eleven fields and of
// `occurrence`, which tells equal cards apart (0 for the first). The same card
// is given the same UID at every export; a changed card a new one. In vCard
// 4.0 written as a "urn:uuid:" URI.
std::string card_uid(const CardValues& values, size_t occurrence, VcardVersion version);

// Which fields a rewrite gives new properties (index = book::Field).
using FieldMask = std::array<bool, book::card_field_count>;
inline constexpr FieldMask all_fields = {true, true, true, true, true, true,
                                         true, true, true, true, true};

// The card again in the writer's version with the owned properties replaced
// by what `values` gives (at the place of the first of each kind, new ones
// before END) and every other property's lines exactly as they were. Only the
// properties of the fields in `fields` are replaced (the name's FN and N, the
// address's ADR and LABEL ...); those of the other fields stay as they were,
// so that text the card could not hold (a character GB2312 lacks, a region of
// its own in ADR) survives an edit of another field. A property replaced keeps
// its group and parameters (TEL;TYPE=CELL stays a mobile number), and an ADR
// keeps its parts for each address line that did not change (the postcode and
// region of the city line when only the street changed). A kind of property
// the card did not have is added only when it carries a field the card did
// not give before (no LABEL beside an ADR of its own). A `uid` replaces the
// card's UID (or comes first when it has none).
std::string update_vcard(const Vcard& original, const IncomingCard& read, const CardValues& values,
                         VcardVersion version, const FieldMask& fields = all_fields,
                         const std::string& uid = {});

// The card's UID (unfolded, blanks at its ends taken off), empty when it has none.
std::string vcard_uid(const Vcard& card);
// The version a card is written in again: its own, else 3.0.
VcardVersion version_of(const Vcard& card);

}  // namespace exchange
