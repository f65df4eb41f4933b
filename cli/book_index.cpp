/*
 * Finds, for an incoming card, the stored card it equals or stands for, and lists what an update
 * would change. EqualCards sorts hashes of the stored fields, finds a run of equal hashes by
 * binary search and confirms a hit by comparing the text. MatchingCards files cards by name in
 * build and works out UIDs when find first gets one. Both keep pointers into the store, so a
 * caller that changes a card has to report it through forget or replaced.
 */
#include "cli/book_index.h"

#include <algorithm>
#include <cstring>

#include "exchange/card_text.h"
#include "exchange/vcard_card.h"

namespace cli {
namespace {

// The 64-bit FNV-1a start value and multiplier; hash_bytes takes one byte per step, xor first,
// then multiply.
constexpr uint64_t fnv_offset = 14695981039346656037u;
constexpr uint64_t fnv_prime = 1099511628211u;

uint64_t hash_bytes(uint64_t h, const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) h = (h ^ static_cast<uint8_t>(text[i])) * fnv_prime;
    // Without this mark the values "ab", "c" and "a", "bc" would hash alike.
    return (h ^ 0xFFu) * fnv_prime;  // a value's end
}

// Both overloads must take the same fields in the same order, or claim would look for a hash that
// build did not store.
uint64_t hash_of(const book::CardText& card) {
    uint64_t h = fnv_offset;
    for (size_t i = 0; i < book::card_field_count; ++i)
        h = hash_bytes(h, card.at(i), card.length_at(i));
    return h;
}

uint64_t hash_of(const book::CardFields& card) {
    uint64_t h = fnv_offset;
    for (const book::Field f : book::file_field_order)
        h = hash_bytes(h, card.field(f), std::strlen(card.field(f)));
    return h;
}

bool same(const book::CardText& stored, const book::CardFields& card) {
    for (const book::Field f : book::file_field_order)
        if (std::strcmp(stored.field(f), card.field(f)) != 0) return false;
    return true;
}

// A UID as export writes it, in any of its forms.
std::string uid_key(std::string uid) {
    // Lower-casing comes first so that the prefix is found in any case: "URN:UUID:AB12" becomes
    // "ab12".
    for (char& c : uid)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (uid.starts_with("urn:uuid:")) uid.erase(0, 9);
    return uid;
}

std::string digits_of(const char* text) {
    std::string digits;
    for (; *text != 0; ++text)
        if (*text >= '0' && *text <= '9') digits.push_back(*text);
    return digits;
}

}  // namespace

void EqualCards::build(const book::CardStore& store, const book::Card* leave_out) {
    entries_.clear();
    entries_.reserve(store.count());
    for (const book::Card* c = store.head(); c != nullptr; c = c->next)
        if (c != leave_out) entries_.push_back({hash_of(c->fields), c});
    // The binary searches in claim and forget rely on this order.
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.hash < b.hash; });
}

bool EqualCards::claim(const book::CardFields& card) {
    const uint64_t h = hash_of(card);
    auto at = std::lower_bound(entries_.begin(), entries_.end(), h,
                               [](const Entry& e, uint64_t value) { return e.hash < value; });
    // Different cards can share a hash, so the whole run is walked and the text decides.
    for (; at != entries_.end() && at->hash == h; ++at) {
        if (at->card != nullptr && same(at->card->fields, card)) {
            // The entry is emptied, not erased, which keeps the order and the iterators intact.
            // With two equal cards in the book, two claims succeed and a third returns false.
            at->card = nullptr;
            return true;
        }
    }
    return false;
}

// The hash is taken from the card's present fields, so the call has to come before they change;
// afterwards the search would miss the entry.
void EqualCards::forget(const book::Card* card) {
    const uint64_t h = hash_of(card->fields);
    auto at = std::lower_bound(entries_.begin(), entries_.end(), h,
                               [](const Entry& e, uint64_t value) { return e.hash < value; });
    for (; at != entries_.end() && at->hash == h; ++at)
        if (at->card == card) at->card = nullptr;
}

void MatchingCards::build(const book::CardStore& store, const book::Card* leave_out) {
    store_ = &store;
    leave_out_ = leave_out;
    by_name_.clear();
    by_uid_.clear();
    uid_of_.clear();
    uids_built_ = false;
    for (book::Card* c = store.head(); c != nullptr; c = c->next)
        if (c != leave_out && c->fields.length(book::Field::name) > 0)
            by_name_[c->fields.field(book::Field::name)].push_back(c);
}

void MatchingCards::build_uids() {
    // The UIDs export gives: equal cards told apart by their place among each
    // other in name order, the order of the list.
    std::unordered_map<std::string, size_t> seen;
    // Left-out and blank cards are skipped before the counting, so they take no place among equal
    // cards.
    for (book::Card* c = store_->head(); c != nullptr; c = c->next) {
        if (c == leave_out_ || c->fields.blank()) continue;
        const exchange::CardValues values = exchange::card_values(c->fields);
        std::string key;
        // The zero byte ends a value, so text shifted from one field to the next gives another
        // key.
        for (const std::string& v : values) key += v + '\0';
        std::string uid =
            uid_key(exchange::card_uid(values, seen[key]++, exchange::VcardVersion::v30));
        // emplace keeps the first card when two come out with the same UID.
        by_uid_.emplace(uid, c);
        uid_of_.emplace(c, std::move(uid));
    }
    uids_built_ = true;
}

book::Card* MatchingCards::find(const book::CardFields& card, const std::string& uid) {
    // An unknown UID is no failure: the search goes on by name.
    if (!uid.empty()) {
        if (!uids_built_) build_uids();
        if (const auto found = by_uid_.find(uid_key(uid)); found != by_uid_.end())
            return found->second;
    }
    const char* name = card.field(book::Field::name);
    if (name[0] == 0) return nullptr;
    const auto named = by_name_.find(name);
    if (named == by_name_.end()) return nullptr;
    const char* email = card.field(book::Field::email);
    // Comparing digits makes "010-555 12" and "01055512" the same number.
    const std::string telephone = digits_of(card.field(book::Field::telephone));
    for (book::Card* c : named->second) {
        // An empty e-mail address or a number without digits matches nothing; otherwise namesakes
        // lacking both would count as one card.
        if (email[0] != 0 && std::strcmp(c->fields.field(book::Field::email), email) == 0) return c;
        if (!telephone.empty() && digits_of(c->fields.field(book::Field::telephone)) == telephone)
            return c;
    }
    return nullptr;
}

// `old` serves just as a key and is not dereferenced; its former name comes from `old_fields`.
// `now` may be the same pointer, since the old entry is removed before the new one is added.
void MatchingCards::replaced(book::Card* old, const book::CardFields& old_fields, book::Card* now) {
    if (auto named = by_name_.find(old_fields.field(book::Field::name)); named != by_name_.end())
        std::erase(named->second, old);
    if (now->fields.length(book::Field::name) > 0)
        by_name_[now->fields.field(book::Field::name)].push_back(now);
    if (const auto uid = uid_of_.find(old); uid != uid_of_.end()) {
        // The text is moved out before erase destroys it. The card keeps its earlier UID although
        // its fields changed.
        std::string key = std::move(uid->second);
        uid_of_.erase(uid);
        by_uid_[key] = now;
        uid_of_.emplace(now, std::move(key));
    }
}

std::vector<FieldChange> update_changes(const book::CardFields& stored,
                                        const book::CardFields& incoming) {
    std::vector<FieldChange> changes;
    for (const book::Field f : book::file_field_order) {
        const char* after = incoming.field(f);
        // An empty incoming field is no change, so an update cannot clear a stored one.
        if (after[0] != 0 && std::strcmp(after, stored.field(f)) != 0)
            changes.push_back({f, stored.field(f), after});
    }
    // In card order, as the messages list the fields.
    std::sort(changes.begin(), changes.end(),
              [](const FieldChange& a, const FieldChange& b) { return a.field < b.field; });
    return changes;
}

}  // namespace cli
