// The memory of the card store: cards and their packed text in a few large
// blocks rather than one allocation each.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "cards/card.h"

namespace book {

// Cards and packed text in blocks. A deleted card's place is used again; the
// text of a deleted or changed card stays where it was until the arena goes.
// A block never moves, so a card stays where it is for the store's life.
class CardArena {
public:
    // One block each that holds `cards` cards and `text_bytes` bytes of text,
    // so that a load's cards lie in list order one after the other.
    bool reserve(size_t cards, size_t text_bytes);
    // A new card, or null when there is no memory for it.
    Card* card();
    void free_card(Card* card);
    // Room for `bytes` bytes of text, or null.
    char* text(size_t bytes);

private:
    bool add_card_block(size_t cards);
    bool add_text_block(size_t bytes);

    std::vector<std::unique_ptr<Card[]>> card_blocks_;
    Card* next_card_ = nullptr;
    Card* card_end_ = nullptr;
    Card* free_ = nullptr;  // deleted cards, linked through next
    size_t cards_made_ = 0;
    std::vector<std::unique_ptr<char[]>> text_blocks_;
    char* next_text_ = nullptr;
    char* text_end_ = nullptr;
    size_t text_made_ = 0;
};

}  // namespace book
