// Cards as CSV rows in the column sets that Thunderbird and Google Contacts
// export and import, by the one mapping of card_mapping.h, and rows of such
// files (or of Outlook's, or of a file without a header in the eleven fields'
// file order) read back into cards.
#pragma once

#include <string>
#include <vector>

#include "exchange/card_text.h"
#include "exchange/csv.h"
#include "exchange/vcard_card.h"

namespace exchange {

enum class CsvColumns { thunderbird, google };

// The header row and one row per card, with CR LF line ends.
void append_csv_header(std::string& out, CsvColumns columns);
void append_csv_card(std::string& out, const CardValues& values, CsvColumns columns);

// The cards of a parsed file. The first record is a header when one of its
// cells names a column these readers know (any letter case); without one, the
// cells are the eleven fields in HXCARD.DBS order, or abook's five (name,
// e-mail addresses, telephone, notes, nickname) when every record has five
// cells and the second holds e-mail addresses or nothing (an address in
// one record at least). Cells no field takes are named in notes with their
// column.
std::vector<IncomingCard> cards_from_csv(const CsvText& csv);

}  // namespace exchange
