// Files that come in: a vCard or CSV file's bytes read into cards with their
// notes, and HXCARD.DBS files written in UTF-8 read through the same
// conversion.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_store.h"
#include "cards/dbs_format.h"
#include "exchange/card_text.h"
#include "exchange/vcard_card.h"
#include "platform/dos.h"

namespace exchange {

enum class InputFormat { detect, vcard, csv };

struct ReadCards {
    std::vector<IncomingCard> cards;   // values in UTF-8, notes on what they lack
    std::vector<SourceNote> problems;  // about the file, not one card
    InputFormat format = InputFormat::vcard;
    std::string encoding;
    std::string error;  // not empty: the file could not be read at all
};

// The cards of a file. The encoding is detected unless one is given (an
// iconv name or one of the names iconv_name() knows); the format is a vCard
// file when the text starts with BEGIN:VCARD, else CSV, unless one is given.
ReadCards read_cards(std::string_view bytes, InputFormat format = InputFormat::detect,
                     const std::string& encoding = {});

// The decoder for a HXCARD.DBS in UTF-8: each value converted into GB2312 as
// an import converts it. Counts the values it changed and those it could not
// keep whole.
class Utf8DatabaseDecoder {
public:
    book::RecordDecoder decoder();
    size_t simplified() const { return simplified_; }
    size_t lossy() const { return lossy_; }  // characters left out or values cut

private:
    CardTextConverter converter_;
    size_t simplified_ = 0;
    size_t lossy_ = 0;
};

// What loading the card files found.
struct LoadedCards {
    bool converted = false;  // HXCARD.DBS was UTF-8 text, converted on the way in
    size_t simplified = 0;   // values whose traditional forms were made simplified
    size_t lossy = 0;        // values that lost characters or were cut
    // Every byte of HXCARD.DBS was read: false when a read failed, or when the
    // file is there and does not open. The cards of such a read are not the book.
    bool whole = true;
};

// Loads the store from HXCARD.DBS. A file that is UTF-8 text and no GB2312 is
// loaded again through the conversion; the store's first save keeps the
// original as HXCARD.BAK, as every first save does, and when the conversion
// left characters out, under a name of its own that no later save replaces.
LoadedCards load_card_store(pc::Dos& dos, book::CardStore& store,
                            book::CardStore::Purpose purpose = book::CardStore::Purpose::saving);

// The same cards without the store: every record of HXCARD.DBS in file order,
// good for the call, a UTF-8 file converted; `whole` says whether they are all. When the file turns
// out to be UTF-8 text, `restart` is called and the records come again from the first, converted.
LoadedCards for_each_stored_record(pc::Dos& dos,
                                   const std::function<void(const book::DbsRecord&)>& on_record,
                                   const std::function<void()>& restart);
// The same records as cards.
LoadedCards for_each_stored_card(pc::Dos& dos,
                                 const std::function<void(const book::CardFields&)>& on_card,
                                 const std::function<void()>& restart);

}  // namespace exchange
