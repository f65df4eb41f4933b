/*
 * Keeps the cards in one doubly linked list, linked in by name with empty names last, together
 * with their count and the current card. Single inserts and merges both get a card from
 * allocate_card and pass it to link_before, which touches only the links. The place of the current
 * card is remembered while it can be followed cheaply, and counted from the head otherwise. Notes
 * gathered by a save become text for the message line or a report.
 */
#include "addressbook/card_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <numeric>
#include <vector>

namespace book {
namespace {

bool name_greater(const Card& card, const char* name) {
    return std::strcmp(card.fields.field(Field::name), name) > 0;
}

}  // namespace

CardStore::CardStore(ShowMessage show_message) : show_message_(std::move(show_message)) {}

CardStore::~CardStore() { clear(); }

void CardStore::clear() {
    for (Card* card = head_; card != nullptr;) {
        Card* next = card->next;
        delete card;
        card = next;
    }
    head_ = tail_ = current_ = nullptr;
    count_ = 0;
    position_card_ = nullptr;
}

void CardStore::show(const char* text) const {
    if (show_message_) show_message_(text);
}

Card* CardStore::allocate_card(const CardFields& image) {
    if (count_ >= card_limit_) return nullptr;
    Card* card = new (std::nothrow) Card;
    if (card != nullptr) card->fields = image;
    return card;
}

// The card must arrive with a null next, as allocate_card gives it, because linking at the tail
// does not write that field. The count and the current card are left to the caller.
void CardStore::link_before(Card* card, Card* before) {
    if (before == nullptr) {
        card->previous = tail_;
        if (tail_ != nullptr) tail_->next = card;
        else head_ = card;
        tail_ = card;
    } else {
        card->next = before;
        card->previous = before->previous;
        if (before->previous != nullptr) before->previous->next = card;
        else head_ = card;
        before->previous = card;
    }
}

Card* CardStore::insert(const CardFields& image) {
    Card* card = allocate_card(image);
    if (card == nullptr) {
        show("纪录太多，内存不够！");
        return nullptr;
    }
    const char* name = card->fields.field(Field::name);
    Card* before = nullptr;  // the card the new one goes in front of; null: at the end
    if (name[0] != '\0') {
        for (Card* c = head_; c != nullptr; c = c->next) {
            if (c->fields.field(Field::name)[0] == '\0' || name_greater(*c, name)) {
                before = c;
                break;
            }
        }
    }
    link_before(card, before);
    ++count_;
    current_ = card;
    // At the end the place equals the new count, so it is known for free; elsewhere the walk did
    // not count, and position finds it when asked.
    if (before == nullptr) {
        position_card_ = card;
        position_ = count_;
    } else {
        position_card_ = nullptr;
    }
    return card;
}

// Sorts indices, not the cards, then walks the list once for the whole batch. With A, C and E in
// the list, adding D and B links B before C, then goes on from C and links D before E. When a card
// cannot be allocated, those already linked stay and are counted in the result.
size_t CardStore::merge(std::span<const CardFields> cards) {
    std::vector<size_t> order(cards.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return name_before(cards[a].field(Field::name), cards[b].field(Field::name));
    });
    // The place each card takes only moves forward: a greater name never goes
    // in front of a card that a smaller one passed.
    Card* before = head_;
    size_t added = 0;
    for (const size_t i : order) {
        Card* card = allocate_card(cards[i]);
        if (card == nullptr) {
            show("纪录太多，内存不够！");
            break;
        }
        const char* name = card->fields.field(Field::name);
        // name_before sorts empty names last, so once one comes up the remaining cards go to the
        // end too.
        if (name[0] == '\0') {
            before = nullptr;
        } else {
            // Cards with an equal name are passed as well, so the added one lands behind them.
            while (before != nullptr && before->fields.field(Field::name)[0] != '\0' &&
                   !name_greater(*before, name))
                before = before->next;
        }
        link_before(card, before);
        ++count_;
        ++added;
        current_ = card;
    }
    position_card_ = nullptr;
    return added;
}

int CardStore::delete_card(Card* card) {
    if (card == nullptr || head_ == nullptr) return 0;
    // A card with no neighbours is the only one and stays. Past this test, a deleted head or tail
    // has a neighbour to take its place.
    if (card->next == nullptr && card->previous == nullptr) return 0;
    if (card == head_) {
        head_ = card->next;
        head_->previous = nullptr;
        current_ = head_;
    } else if (card == tail_) {
        tail_ = card->previous;
        tail_->next = nullptr;
        current_ = tail_;
    } else {
        card->previous->next = card->next;
        card->next->previous = card->previous;
        current_ = card->next;
    }
    delete card;
    --count_;
    // The remembered place may belong to the freed card or have shifted by one, so it is dropped.
    position_card_ = nullptr;
    return 1;
}

void CardStore::first() {
    current_ = head_;
    position_card_ = head_;
    position_ = head_ != nullptr ? 1 : 0;
}

void CardStore::last() {
    current_ = tail_;
    position_card_ = tail_;
    position_ = count_;
}

int CardStore::next() {
    if (current_ == nullptr || current_->next == nullptr) return -1;
    // Tested before the move: only a place known for the old card can be carried over by adding
    // one.
    const bool known = position_card_ == current_;
    current_ = current_->next;
    if (known) {
        position_card_ = current_;
        ++position_;
    }
    return 0;
}

int CardStore::previous() {
    if (current_ == nullptr || current_->previous == nullptr) return -1;
    const bool known = position_card_ == current_;
    current_ = current_->previous;
    if (known) {
        position_card_ = current_;
        --position_;
    }
    return 0;
}

size_t CardStore::position() const {
    if (current_ == nullptr) return 0;
    // make_current moves the current card without its place, and the mismatch brings on a recount.
    // For the third card the walk passes two others, taking place from 1 to 3.
    if (position_card_ != current_) {
        size_t place = 1;
        for (const Card* c = head_; c != nullptr && c != current_; c = c->next) ++place;
        position_card_ = current_;
        position_ = place;
    }
    return position_;
}

bool CardStore::autosave(pc::Dos& dos) {
    show("Autosaving DataBase...");
    const bool saved = save(dos);
    // save clears the notes before it starts, so these come from this save alone. The first is
    // shown; with none, the empty text clears the line.
    show(notes_.empty() ? "" : save_note_message(notes_.front()).c_str());
    return saved;
}

// The run's list is compared only at its end, so a note that returns after a different one is
// added again.
void CardStore::note(SaveNote::Kind kind, const std::string& file) {
    const SaveNote n{kind, file};
    notes_.push_back(n);
    // A note the run already has at its end (every autosave beside) is told once.
    if (run_notes_.empty() || !(run_notes_.back() == n)) run_notes_.push_back(n);
}

std::string save_note_message(const SaveNote& note) {
    switch (note.kind) {
    case SaveNote::Kind::kept_changed: return "HXCARD.DBS已被另一程序改动，原文件已另存为" + note.file;
    case SaveNote::Kind::kept_unread: return "未读完的原HXCARD.DBS已另存为" + note.file;
    case SaveNote::Kind::saved_beside: return "HXCARD.DBS正被另一程序使用，卡片已存入" + note.file;
    case SaveNote::Kind::no_backup: return "存盘时未能写" + note.file;
    }
    return "";
}

std::string save_note_report(const SaveNote& note) {
    switch (note.kind) {
    case SaveNote::Kind::kept_changed:
        return "HXCARD.DBS had been changed by another program; that version is kept as " + note.file;
    case SaveNote::Kind::kept_unread:
        return "HXCARD.DBS had not been read to its end; the file as it was is kept as " + note.file;
    case SaveNote::Kind::saved_beside:
        return "HXCARD.DBS is in use by another program; the cards were saved to " + note.file;
    case SaveNote::Kind::no_backup: return "the backup " + note.file + " could not be written";
    }
    return "";
}

std::string load_notice_text(const CardFileStamp& stamp, bool short_of_memory, size_t cards,
                             bool lock_held) {
    char text[128];
    // An incomplete read is told before a missing lock; when both apply, the lock goes
    // unmentioned.
    if (!stamp.whole) {
        std::snprintf(text, sizeof text, "%s只读入%zu个纪录，存盘时原文件另存",
                      short_of_memory ? "纪录太多，内存不够！" : "HXCARD.DBS未能读完：", cards);
        return text;
    }
    if (!lock_held) return "HXCARD.DBS正被另一程序使用，存盘时卡片另存";
    return "";
}

}  // namespace book
