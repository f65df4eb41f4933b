#include "exchange/sync_plan.h"

#include <algorithm>
#include <unordered_map>

namespace exchange {
namespace {

constexpr size_t name_field = static_cast<size_t>(book::Field::name);
// An edit that changed at most this many fields is still the same card.
constexpr int most_fields_edited = 2;
// Beyond this many pairs of unknown cards and state entries only cards of the
// same name are compared, so that a mass change stays quick.
constexpr size_t most_pairs_compared = size_t{20} << 20;

struct FieldHashesHash {
    size_t operator()(const FieldHashes& h) const {
        uint64_t v = 0xCBF29CE484222325ull;
        for (const uint32_t x : h) v = (v ^ x) * 0x100000001B3ull;
        return static_cast<size_t>(v);
    }
};

// Cards here not yet tied to anything, found by their fields.
class FreeCards {
public:
    explicit FreeCards(const std::vector<FieldHashes>& cards) : taken_(cards.size(), false) {
        for (size_t i = 0; i < cards.size(); ++i) by_fields_[cards[i]].push_back(static_cast<int>(i));
        for (auto& [fields, list] : by_fields_) std::reverse(list.begin(), list.end());
    }

    // A free card with these fields (the first in the book's order), or -1.
    int take(const FieldHashes& fields) {
        auto found = by_fields_.find(fields);
        if (found == by_fields_.end()) return -1;
        std::vector<int>& list = found->second;
        while (!list.empty() && taken_[static_cast<size_t>(list.back())]) list.pop_back();
        if (list.empty()) return -1;
        const int card = list.back();
        list.pop_back();
        taken_[static_cast<size_t>(card)] = true;
        return card;
    }
    bool taken(int card) const { return taken_[static_cast<size_t>(card)]; }
    void mark(int card) { taken_[static_cast<size_t>(card)] = true; }

private:
    std::unordered_map<FieldHashes, std::vector<int>, FieldHashesHash> by_fields_;
    std::vector<bool> taken_;
};

enum class Here { unchanged, edited, agreed, deleted };
enum class There { unchanged, changed, deleted, unknown };

SyncStep decide(Here here, There there) {
    switch (here) {
    case Here::agreed: return SyncStep::agree;
    case Here::unchanged:
        return there == There::unchanged ? SyncStep::unchanged
               : there == There::changed ? SyncStep::pull_update
                                         : SyncStep::pull_delete;
    case Here::edited:
        return there == There::unchanged ? SyncStep::push_update
               : there == There::changed ? SyncStep::conflict
                                         : SyncStep::resend;
    case Here::deleted:
        return there == There::unchanged ? SyncStep::push_delete
               : there == There::changed ? SyncStep::restore
                                         : SyncStep::forget;
    }
    return SyncStep::unchanged;
}

}  // namespace

std::vector<PlannedStep> plan_sync(const std::vector<SyncEntry>& entries, const std::vector<FieldHashes>& cards,
                                   const std::vector<VdirItemView>& items) {
    std::vector<PlannedStep> steps;

    // The vdir's files by UID, those without one by file name; a second file
    // with a UID already seen is left alone.
    std::unordered_map<std::string, int> by_uid, by_file;
    std::vector<bool> item_used(items.size(), false);
    for (size_t i = 0; i < items.size(); ++i) {
        const VdirItemView& item = items[i];
        auto& index = item.uid.empty() ? by_file : by_uid;
        const std::string& key = item.uid.empty() ? item.file : item.uid;
        if (!index.emplace(key, static_cast<int>(i)).second) {
            steps.push_back({SyncStep::duplicate, -1, -1, static_cast<int>(i)});
            item_used[i] = true;
        }
    }

    // Each entry's file in the vdir.
    std::vector<int> entry_item(entries.size(), -1);
    for (size_t e = 0; e < entries.size(); ++e) {
        const SyncEntry& entry = entries[e];
        const auto& index = entry.uid.empty() ? by_file : by_uid;
        auto found = index.find(entry.uid.empty() ? entry.file : entry.uid);
        if (found == index.end() || item_used[static_cast<size_t>(found->second)]) continue;
        entry_item[e] = found->second;
        item_used[static_cast<size_t>(found->second)] = true;
    }

    // Each entry's card here: the same card first, then one both sides agree on.
    FreeCards free(cards);
    std::vector<int> entry_card(entries.size(), -1);
    std::vector<Here> here(entries.size(), Here::deleted);
    for (size_t e = 0; e < entries.size(); ++e) {
        entry_card[e] = free.take(entries[e].fields);
        if (entry_card[e] >= 0) here[e] = entries[e].pending == Pending::local ? Here::edited : Here::unchanged;
    }
    for (size_t e = 0; e < entries.size(); ++e) {
        const int i = entry_item[e];
        if (entry_card[e] >= 0 || i < 0 || !items[static_cast<size_t>(i)].readable) continue;
        if (items[static_cast<size_t>(i)].fields == entries[e].fields) continue;
        entry_card[e] = free.take(items[static_cast<size_t>(i)].fields);
        if (entry_card[e] >= 0) here[e] = Here::agreed;
    }
    // New files that equal a card here are that card.
    std::vector<int> item_card(items.size(), -1);
    for (size_t i = 0; i < items.size(); ++i)
        if (!item_used[i] && items[i].readable) item_card[i] = free.take(items[i].fields);

    // The cards left are edits of the entries left, most alike first.
    std::vector<size_t> open_entries;
    std::vector<int> open_cards;
    for (size_t e = 0; e < entries.size(); ++e)
        if (entry_card[e] < 0) open_entries.push_back(e);
    for (size_t c = 0; c < cards.size(); ++c)
        if (!free.taken(static_cast<int>(c))) open_cards.push_back(static_cast<int>(c));
    struct Pair {
        int differing;
        size_t entry;
        int card;
    };
    std::vector<Pair> pairs;
    const uint32_t empty_name = field_hashes(book::blank_card())[name_field];
    const auto consider = [&](size_t e, int c) {
        const FieldHashes& was = entries[e].fields;
        const FieldHashes& is = cards[static_cast<size_t>(c)];
        const int differing = fields_differing(was, is);
        const bool same_name = was[name_field] == is[name_field] && was[name_field] != empty_name;
        if (same_name || differing <= most_fields_edited) pairs.push_back({differing, e, c});
    };
    if (!open_entries.empty() && !open_cards.empty()) {
        if (open_entries.size() * open_cards.size() <= most_pairs_compared) {
            for (const size_t e : open_entries)
                for (const int c : open_cards) consider(e, c);
        } else {
            std::unordered_multimap<uint32_t, int> by_name;
            for (const int c : open_cards) by_name.emplace(cards[static_cast<size_t>(c)][name_field], c);
            for (const size_t e : open_entries) {
                auto [from, to] = by_name.equal_range(entries[e].fields[name_field]);
                for (auto it = from; it != to; ++it) consider(e, it->second);
            }
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.differing < b.differing; });
    for (const Pair& pair : pairs) {
        if (entry_card[pair.entry] >= 0 || free.taken(pair.card)) continue;
        entry_card[pair.entry] = pair.card;
        free.mark(pair.card);
        here[pair.entry] = Here::edited;
    }

    for (size_t e = 0; e < entries.size(); ++e) {
        const int i = entry_item[e];
        There there = There::deleted;
        if (i >= 0) {
            const VdirItemView& item = items[static_cast<size_t>(i)];
            if (!item.readable) there = There::unknown;
            else if (entries[e].pending == Pending::vdir) there = There::changed;
            else if (item.hash == entries[e].vcf || item.fields == entries[e].fields) there = There::unchanged;
            else there = There::changed;
        }
        const SyncStep step = there == There::unknown ? SyncStep::left_alone : decide(here[e], there);
        steps.push_back({step, static_cast<int>(e), entry_card[e], i});
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (item_used[i]) continue;
        if (!items[i].readable) steps.push_back({SyncStep::left_alone, -1, -1, static_cast<int>(i)});
        else if (item_card[i] >= 0) steps.push_back({SyncStep::adopt, -1, item_card[i], static_cast<int>(i)});
        else steps.push_back({SyncStep::pull_new, -1, -1, static_cast<int>(i)});
    }
    for (size_t c = 0; c < cards.size(); ++c)
        if (!free.taken(static_cast<int>(c))) steps.push_back({SyncStep::push_new, -1, static_cast<int>(c), -1});
    return steps;
}

}  // namespace exchange
