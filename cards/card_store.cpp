/*
 * Keeps the cards in three structures that have to agree: the doubly linked list, the arena that
 * holds cards and their packed texts, and the stretches that turn a card into its 1-based place. A
 * new card goes through allocate_card, which packs the image, then link_before, which sets the
 * links and has count_in enter it in a stretch; a deletion runs the other way through unlink and
 * count_out. Those helpers leave current_, changes_ and the cached position to their callers. The
 * functions at the end turn save notes and the outcome of a load into text for the user.
 */
#include "cards/card_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

namespace book {
namespace {

// Strictly greater: equal names give false, so the walks in insert and merge step past them and a
// new card lands behind its equals.
bool name_greater(const Card& card, const char* name) {
    return std::strcmp(card.fields.field(Field::name), name) > 0;
}

// An image's field lengths as a card keeps them, in file order.
struct PackedLengths {
    uint8_t length[card_field_count];
    // Starts at one zero per field, so a card with all eleven fields empty still takes 11 bytes.
    size_t total = card_field_count;  // with the zeros
};

PackedLengths packed_lengths(const CardFields& image) {
    PackedLengths p;
    for (size_t i = 0; i < card_field_count; ++i) {
        const char* text = image.text[static_cast<size_t>(file_field_order[i])];
        // The bound keeps the scan inside the field when it has no terminating zero.
        const size_t length = kept_length(text, strnlen(text, field_size));
        p.length[i] = static_cast<uint8_t>(length);
        p.total += length;
    }
    return p;
}

// Writes exactly lengths.total bytes, so `lengths` must come from the same image and `out` must
// have that room. Fields "Li", "" and "5" in a row become L i 0 0 5 0.
void pack(const CardFields& image, const PackedLengths& lengths, char* out) {
    for (size_t i = 0; i < card_field_count; ++i) {
        std::memcpy(out, image.text[static_cast<size_t>(file_field_order[i])], lengths.length[i]);
        out += lengths.length[i];
        *out++ = '\0';
    }
}

}  // namespace

CardStore::CardStore(ShowMessage show_message)
    : show_message_(std::move(show_message)), arena_(std::make_unique<CardArena>()) {}

CardStore::~CardStore() = default;

// The old arena goes first, so every pointer that could lead into it is reset here too. position_
// may keep its old number: position() returns 0 without a current card and counts again when
// position_card_ is not the current one.
void CardStore::clear() {
    arena_ = std::make_unique<CardArena>();
    head_ = tail_ = current_ = nullptr;
    count_ = 0;
    stretches_.clear();
    stretch_order_.clear();
    free_stretches_.clear();
    position_card_ = nullptr;
}

void CardStore::show(const char* text) const {
    if (show_message_) show_message_(text);
}

// The card comes back with text and lengths but without links or a stretch; link_before has to
// follow before it can be counted or walked to.
Card* CardStore::allocate_card(const CardFields& image) {
    if (count_ >= card_limit_) return nullptr;
    const PackedLengths lengths = packed_lengths(image);
    char* text = arena_->text(lengths.total);
    if (text == nullptr) return nullptr;
    Card* card = arena_->card();
    if (card == nullptr) return nullptr;
    pack(image, lengths, text);
    card->fields.text_ = text;
    std::memcpy(card->fields.length_, lengths.length, sizeof lengths.length);
    return card;
}

bool CardStore::set_fields(Card* card, const CardFields& image) {
    const PackedLengths lengths = packed_lengths(image);
    CardText& now = card->fields;
    const size_t size = now.size();
    // An unchanged text returns early without raising changes_, so it does not count as a change
    // still to be saved. Equal totals are not enough: "AB", "C" and "A", "BC" have the same sum,
    // so the single lengths are compared before the bytes.
    if (size == lengths.total &&
        std::memcmp(now.length_, lengths.length, sizeof lengths.length) == 0) {
        bool same = true;
        for (size_t i = 0; i < card_field_count && same; ++i)
            same = std::memcmp(now.at(i), image.text[static_cast<size_t>(file_field_order[i])],
                               lengths.length[i]) == 0;
        if (same) return true;
    }
    // The text is this card's own: a change that is no longer fits where it is.
    char* text = lengths.total <= size && now.text_ != CardText::blank_text
                     ? const_cast<char*>(now.text_)
                     : arena_->text(lengths.total);
    // Nothing of the card has been altered up to here, so a failure leaves its old text and
    // lengths intact. Past this point the text may be rewritten in place, and pointers taken from
    // the card earlier then see the new bytes.
    if (text == nullptr) return false;
    ++changes_;
    pack(image, lengths, text);
    now.text_ = text;
    std::memcpy(now.length_, lengths.length, sizeof lengths.length);
    return true;
}

// Works on an unpacked copy, because one longer field shifts all the packed fields behind it. The
// book:: prefix picks the free function; the member of the same name would hide it.
bool CardStore::set_field(Card* card, Field field, std::string_view text) {
    CardFields image = card->fields.image();
    book::set_field(image, field, text);
    return set_fields(card, image);
}

// Cards refer to a stretch by its number, which stays fixed, while its place may shift. A stretch
// put in the middle therefore renumbers places only and touches no card. The caller still has to
// set Card::stretch on the cards it covers. Growing stretches_ can move its elements, so no
// reference into it may be held across this call.
uint32_t CardStore::new_stretch(Card* first, uint32_t count, uint32_t place) {
    uint32_t number;
    if (!free_stretches_.empty()) {
        number = free_stretches_.back();
        free_stretches_.pop_back();
    } else {
        number = static_cast<uint32_t>(stretches_.size());
        stretches_.emplace_back();
    }
    stretches_[number] = Stretch{first, count, place};
    stretch_order_.insert(stretch_order_.begin() + place, number);
    for (size_t i = place + 1u; i < stretch_order_.size(); ++i)
        stretches_[stretch_order_[i]].place = static_cast<uint32_t>(i);
    return number;
}

// Cuts a stretch in two, the second half getting a number of its own: 1025 cards become 512 that
// stay and 513 that move. Both walks follow `next`, so the list has to be fully linked already.
void CardStore::split(uint32_t number) {
    const uint32_t keep = stretches_[number].count / 2;
    const uint32_t moved = stretches_[number].count - keep;
    Card* middle = stretches_[number].first;
    for (uint32_t i = 0; i < keep; ++i) middle = middle->next;
    stretches_[number].count = keep;
    const uint32_t other = new_stretch(middle, moved, stretches_[number].place + 1);
    Card* c = middle;
    for (uint32_t i = 0; i < moved; ++i, c = c->next) c->stretch = other;
}

// Expects the card's links to be set, since its neighbours decide which stretch it joins.
void CardStore::count_in(Card* card) {
    // A card joins the stretch of the card after it (or, at the end of the
    // list, of the card before it).
    uint32_t number;
    if (card->next != nullptr) {
        number = card->next->stretch;
        if (stretches_[number].first == card->next) stretches_[number].first = card;
    } else if (card->previous != nullptr) {
        number = card->previous->stretch;
    } else {
        // The card is alone in the list, so the numbering starts afresh. The stretch is made with
        // count 0 because the increment below counts the card.
        stretches_.clear();
        stretch_order_.clear();
        free_stretches_.clear();
        number = new_stretch(card, 0, 0);
    }
    card->stretch = number;
    if (++stretches_[number].count > stretch_most) split(number);
}

// Must run while the card is still linked: a stretch that loses its first card takes that card's
// `next` as the new one.
void CardStore::count_out(Card* card) {
    const uint32_t number = card->stretch;
    Stretch& s = stretches_[number];
    if (--s.count > 0) {
        // The rest of the stretch follows its first card.
        if (s.first == card) s.first = card->next;
        return;
    }
    const uint32_t place = s.place;
    // The places behind the gap move down by one: with order 4, 0, 2 and stretch 0 emptied, the
    // order becomes 4, 2 and stretch 2 goes from place 2 to 1. No card carries the emptied number
    // any more, so it can be given out again.
    stretch_order_.erase(stretch_order_.begin() + place);
    for (size_t i = place; i < stretch_order_.size(); ++i)
        stretches_[stretch_order_[i]].place = static_cast<uint32_t>(i);
    free_stretches_.push_back(number);
}

void CardStore::link_before(Card* card, Card* before) {
    if (before == nullptr) {
        card->next = nullptr;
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
    // Comes after the links, which count_in reads.
    count_in(card);
    ++count_;
}

void CardStore::unlink(Card* card) {
    count_out(card);
    if (card->previous != nullptr) card->previous->next = card->next;
    else head_ = card->next;
    if (card->next != nullptr) card->next->previous = card->previous;
    else tail_ = card->previous;
    --count_;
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
            // The empty name needs its own test: strcmp puts it below every other name, so the
            // walk would otherwise run past the empty cards. set_fields can change a name without
            // moving its card, so the list need not be strictly sorted; the first match from the
            // head decides.
            if (c->fields.length(Field::name) == 0 || name_greater(*c, name)) {
                before = c;
                break;
            }
        }
    }
    link_before(card, before);
    ++changes_;
    current_ = card;
    // At the end the place is simply the new count. Anywhere else the cache is dropped, and
    // position() counts when asked.
    if (before == nullptr) {
        position_card_ = card;
        position_ = count_;
    } else {
        position_card_ = nullptr;
    }
    return card;
}

// Sorts indices rather than the images, then walks list and order together. With A, C, E in the
// list, adding D and C takes C first: the walk stops at E, C goes in front of it, and D goes there
// too, giving A, C, C, D, E. This needs name_before to agree with name_greater and to put empty
// names last.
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
            // The cards linked so far stay in the list and are counted in `added`.
            break;
        }
        const char* name = card->fields.field(Field::name);
        if (name[0] == '\0') {
            // From the first empty name on, `before` stays null, so the remaining cards are
            // appended in the order given.
            before = nullptr;
        } else {
            while (before != nullptr && before->fields.length(Field::name) != 0 &&
                   !name_greater(*before, name))
                before = before->next;
        }
        link_before(card, before);
        ++changes_;
        ++added;
        current_ = card;
    }
    position_card_ = nullptr;
    return added;
}

int CardStore::delete_card(Card* card) {
    if (card == nullptr || head_ == nullptr) return 0;
    if (card->next == nullptr && card->previous == nullptr) return 0;
    // The head's successor, the last card's predecessor, else the successor.
    current_ = card->next != nullptr ? card->next : card->previous;
    unlink(card);
    ++changes_;
    // The last use of the card: its neighbours were read above, for current_ and for the
    // relinking.
    arena_->free_card(card);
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
    // Asked before the move: only when the cached place belongs to the current card can it be
    // stepped along, say from 7 to 8. make_current changes current_ without touching the cache, so
    // the two may differ.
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

// The card must be linked in this store, or the walk from the stretch's first card would not meet
// it. With a stretch of 512 before its own, the third card of a stretch is at 1 + 512 + 2 = 515.
size_t CardStore::place_of(const Card* card) const {
    const Stretch& s = stretches_[card->stretch];
    size_t place = 1;
    for (uint32_t i = 0; i < s.place; ++i) place += stretches_[stretch_order_[i]].count;
    for (const Card* c = s.first; c != card; c = c->next) ++place;
    return place;
}

size_t CardStore::position() const {
    if (current_ == nullptr) return 0;
    if (position_card_ != current_) {
        position_ = place_of(current_);
        position_card_ = current_;
    }
    return position_;
}

bool CardStore::autosave(pc::Dos& dos) {
    if (saving_) return true;
    show(autosave_text);
    const bool saved = save(dos);
    // Only the first note fits the line. The string behind c_str() lives until this statement
    // ends, so a callback that keeps the text has to copy it.
    show(notes_.empty() ? "" : save_note_message(notes_.front()).c_str());
    return saved;
}

// Only the last note of the run is compared, with its file and cause: A, A, B, A is kept as A, B,
// A.
void CardStore::note(SaveNote::Kind kind, const std::string& file, const std::string& cause) {
    const SaveNote n{kind, file, cause};
    notes_.push_back(n);
    // A note the run already has at its end (every autosave beside) is told once.
    if (run_notes_.empty() || !(run_notes_.back() == n)) run_notes_.push_back(n);
}

// A new kind needs a case here and in save_note_report; without one, both return an empty text.
std::string save_note_message(const SaveNote& note) {
    switch (note.kind) {
    case SaveNote::Kind::kept_changed:
        return "HXCARD.DBS已被另一程序改动，原文件另存为" + note.file;
    case SaveNote::Kind::kept_unread: return "未读完的原HXCARD.DBS已另存为" + note.file;
    case SaveNote::Kind::saved_beside: return "HXCARD.DBS正被另一程序使用，卡片已存入" + note.file;
    case SaveNote::Kind::saved_beside_bad_lock: return "HXCARD.LCK有误，卡片已存入" + note.file;
    case SaveNote::Kind::no_backup: return "存盘时未能写" + note.file;
    case SaveNote::Kind::listing_unwritten: return "卡片已存入HXCARD.DBS，但未能写" + note.file;
    case SaveNote::Kind::kept_original: return "UTF-8 原件已另存为" + note.file + "，不会被覆盖";
    }
    return "";
}

std::string save_note_report(const SaveNote& note) {
    switch (note.kind) {
    case SaveNote::Kind::kept_changed:
        return "HXCARD.DBS had been changed by another program; that version is kept as " +
               note.file;
    case SaveNote::Kind::kept_unread:
        return "HXCARD.DBS had not been read to its end; the file as it was is kept as " +
               note.file;
    case SaveNote::Kind::saved_beside:
        return "HXCARD.DBS is in use by another program; the cards were saved to " + note.file;
    case SaveNote::Kind::saved_beside_bad_lock:
        return note.cause + "; the cards were saved to " + note.file;
    case SaveNote::Kind::no_backup: return "the backup " + note.file + " could not be written";
    case SaveNote::Kind::listing_unwritten:
        return "the cards are saved to HXCARD.DBS, but " + note.file + " could not be written";
    case SaveNote::Kind::kept_original:
        return "the UTF-8 original of HXCARD.DBS is kept as " + note.file +
               ", which no later save replaces";
    }
    return "";
}

std::string load_notice_text(const CardFileStamp& stamp, bool short_of_memory, size_t cards,
                             const CardLock& lock) {
    char text[128];
    // An incomplete read takes precedence: when the lock is refused as well, only the read is
    // reported.
    if (!stamp.whole) {
        std::snprintf(text, sizeof text, "%s只读入%zu个纪录，原件将另存",
                      short_of_memory ? "纪录太多，内存不够！" : "HXCARD.DBS未能读完：", cards);
        return text;
    }
    switch (lock.refusal()) {
    case CardLock::Refusal::none: return "";
    case CardLock::Refusal::held: return "HXCARD.DBS正被另一程序使用，存盘时卡片另存";
    case CardLock::Refusal::unusable:
        // Nothing can be written into a read-only directory, not even a side file.
        if (lock.why().starts_with("the card directory is read-only"))
            return "卡片目录只读，不能存盘";
        // The reason is picked by words in CardLock's English text, so rewording that text changes
        // this notice. The read-only case also contains "directory" and therefore has to be tested
        // first.
        return "HXCARD.LCK有误（" +
               std::string(lock.why().find("directory") != std::string::npos ? "是目录"
                           : lock.why().find("link") != std::string::npos    ? "是链接"
                                                                             : "打不开") +
               "），存盘时卡片另存";
    }
    return "";
}

}  // namespace book
