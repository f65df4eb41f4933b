/*
 * Hands out cards and text by moving a pointer through the newest block, and adds a block when the
 * rest is too small. Freed cards form a list that is used up before fresh places are taken.
 * Running out of memory comes back as false or null, not as an exception.
 */
#include "cards/card_arena.h"

#include <algorithm>
#include <new>

namespace book {
namespace {

// The size of a block made as the store grows: at least this, and more as the
// store gets larger, so that a large store has few blocks.
constexpr size_t least_block_cards = 256;
constexpr size_t least_text_block = 16 * 1024;

}  // namespace

bool CardArena::reserve(size_t cards, size_t text_bytes) {
    return add_card_block(cards) && add_text_block(text_bytes);
}

Card* CardArena::card() {
    if (free_ != nullptr) {
        Card* c = free_;
        // The link is read before the reset below wipes it.
        free_ = c->next;
        *c = Card{};
        return c;
    }
    // With 1024 cards made the next block holds 512; up to 512 made, the minimum of 256 applies.
    if (next_card_ == card_end_ && !add_card_block(std::max(least_block_cards, cards_made_ / 2)))
        return nullptr;
    return next_card_++;
}

void CardArena::free_card(Card* card) {
    card->next = free_;
    free_ = card;
}

char* CardArena::text(size_t bytes) {
    // A request that does not fit leaves the old block's tail unused.
    if (static_cast<size_t>(text_end_ - next_text_) < bytes &&
        !add_text_block(std::max({bytes, least_text_block, text_made_ / 4})))
        return nullptr;
    char* at = next_text_;
    next_text_ += bytes;
    return at;
}

bool CardArena::add_card_block(size_t cards) {
    std::unique_ptr<Card[]> block(new (std::nothrow) Card[cards]);
    if (!block) return false;
    try {
        card_blocks_.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Set only after the push succeeded, so a failed call leaves the current block in use.
    next_card_ = card_blocks_.back().get();
    card_end_ = next_card_ + cards;
    cards_made_ += cards;
    return true;
}

bool CardArena::add_text_block(size_t bytes) {
    std::unique_ptr<char[]> block(new (std::nothrow) char[bytes]);
    if (!block) return false;
    try {
        text_blocks_.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
        return false;
    }
    next_text_ = text_blocks_.back().get();
    text_end_ = next_text_ + bytes;
    text_made_ += bytes;
    return true;
}

}  // namespace book
