// The one mapping between the eleven fields of a card and what vCard and CSV
// hold, shared by every format so that each says the same thing:
//
//   name        FN (Display Name, Name) as it is; N (Last/First Name) derived:
//               a name that starts with a Chinese character has the leading
//               run of Chinese characters (blanks between them taken in, as
//               in 张 三) split into family name (the first character, or two
//               for a compound surname such as 欧阳) and given name; any other
//               name has its last word as family name and the words before it
//               as given name, or, written "Wong, Alice", what comes before the
//               comma as family name.
//   company     ORG (Organization)
//   address 1   ADR street            } with LABEL (Address - Formatted) the
//   address 2   ADR locality (city)   } three lines; the second line, "city,
//   address 3   ADR country           } province, postal code", stays whole
//   e-mail      EMAIL
//   telephone   TEL;TYPE=work,voice (Work Phone)
//   fax         TEL;TYPE=fax (Fax Number)
//   notes 1-3   NOTE (Notes): the three lines joined by line ends, empty lines
//               at the end left off
//
// Coming in, the name is the formatted name when there is one, else the N
// parts joined (without a blank between Chinese parts, given name first
// otherwise); address 1 is the PO box, extended address and street joined by
// blanks, address 2 the locality, region and postal code joined by blanks,
// address 3 the country; a note of more than three lines has the lines after
// the third joined onto it with blanks.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "exchange/card_text.h"

namespace exchange {

struct NameParts {
    std::string family;
    std::string given;
};

// N of a card's name (UTF-8).
NameParts split_name(std::string_view name);
// A name from N's parts when nothing gives it whole.
std::string join_name(std::string_view family, std::string_view given);

// The parts of ADR.
struct AddressParts {
    std::string po_box, extended, street, locality, region, postal_code, country;
};

AddressParts address_parts(const CardValues& values);
// Address 1, 2 and 3 from the parts.
std::array<std::string, 3> address_lines(const AddressParts& parts);
// The three lines as one text (LABEL), empty lines at the end left off.
std::string address_label(const CardValues& values);

// The three note lines as one text, and back.
std::string joined_notes(const CardValues& values);
std::array<std::string, 3> split_lines(std::string_view text);

// Puts address and note lines into a card's values.
void set_address_lines(CardValues& values, const std::array<std::string, 3>& lines);
void set_note_lines(CardValues& values, const std::array<std::string, 3>& lines);

// Texts joined by blanks, the empty ones left out.
std::string join_words(std::initializer_list<std::string_view> parts);

}  // namespace exchange
