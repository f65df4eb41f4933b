#include "exchange/sync_plan.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace exchange {
namespace {

constexpr size_t name_field = static_cast<size_t>(book::Field::name);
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
    explicit FreeCards(const std::vector<CardView>& cards) : taken_(cards.size(), false) {
        for (size_t i = 0; i < cards.size(); ++i)
            by_fields_[cards[i].fields].push_back(static_cast<int>(i));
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

// The words of a GB2312 name: each Chinese character, and each run of ASCII
// letters and digits in lower case.
std::vector<std::string> words_of_name(std::string_view name) {
    std::vector<std::string> words;
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    std::string run;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (book::is_gb_pair(bytes, i, name.size())) {
            words.emplace_back(name.substr(i, 2));
            ++i;
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            run += c;
            continue;
        } else if (c >= 'A' && c <= 'Z') {
            run += static_cast<char>(c - 'A' + 'a');
            continue;
        }
        if (!run.empty()) words.push_back(std::move(run));
        run.clear();
    }
    if (!run.empty()) words.push_back(std::move(run));
    return words;
}

bool names_share_a_word(std::string_view a, std::string_view b) {
    const std::vector<std::string> words = words_of_name(a);
    for (const std::string& word : words_of_name(b))
        if (std::find(words.begin(), words.end(), word) != words.end()) return true;
    return false;
}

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

std::vector<PlannedStep> plan_sync(const std::vector<SyncEntry>& entries,
                                   const std::vector<CardView>& cards,
                                   const std::vector<VdirItemView>& items, bool tie_by_content) {
    std::vector<PlannedStep> steps;

    // Each entry's file in the vdir: the file of its name, when that still
    // holds its UID or cannot be read (vdirsyncer keeps a card's file name), else
    // the file that holds its UID (a .vcf without one is known by its name alone).
    std::unordered_map<std::string, int> by_file, by_uid;
    for (size_t i = 0; i < items.size(); ++i) {
        by_file.emplace(items[i].file, static_cast<int>(i));
        if (!items[i].uid.empty()) by_uid.emplace(items[i].uid, static_cast<int>(i));
    }
    std::vector<bool> item_used(items.size(), false);
    std::vector<int> entry_item(entries.size(), -1);
    const auto tie = [&](size_t e, int i) {
        entry_item[e] = i;
        item_used[static_cast<size_t>(i)] = true;
    };
    for (size_t e = 0; e < entries.size(); ++e) {
        auto found = by_file.find(entries[e].file);
        if (found == by_file.end()) continue;
        const VdirItemView& item = items[static_cast<size_t>(found->second)];
        if (item.uid == entries[e].uid || !item.readable) tie(e, found->second);
    }
    std::unordered_set<std::string> synced_uids;
    for (size_t e = 0; e < entries.size(); ++e) {
        if (entries[e].uid.empty()) continue;
        synced_uids.insert(entries[e].uid);
        if (entry_item[e] >= 0) continue;
        auto found = by_uid.find(entries[e].uid);
        if (found != by_uid.end() && !item_used[static_cast<size_t>(found->second)])
            tie(e, found->second);
    }
    // A further file with the UID of a card already known, or of a file before
    // it, is left alone.
    std::unordered_set<std::string> new_uids;
    for (size_t i = 0; i < items.size(); ++i) {
        if (item_used[i] || items[i].uid.empty()) continue;
        if (synced_uids.count(items[i].uid) > 0 || !new_uids.insert(items[i].uid).second) {
            steps.push_back({SyncStep::duplicate, -1, -1, static_cast<int>(i)});
            item_used[i] = true;
        }
    }

    // Each entry's card here: the same card first, then one both sides agree on.
    FreeCards free(cards);
    std::vector<int> entry_card(entries.size(), -1);
    std::vector<Here> here(entries.size(), Here::deleted);
    for (size_t e = 0; e < entries.size(); ++e) {
        entry_card[e] = free.take(entries[e].fields);
        if (entry_card[e] < 0) continue;
        here[e] = entries[e].pending == Pending::local || entries[e].pending == Pending::wait
                      ? Here::edited
                      : Here::unchanged;
        // Written here and then replaced by vdirsyncer with the server's
        // version: the card here is an edit the server has not had.
        const int i = entry_item[e];
        if (entries[e].pending == Pending::sent && i >= 0 &&
            items[static_cast<size_t>(i)].readable &&
            items[static_cast<size_t>(i)].hash != entries[e].vcf)
            here[e] = Here::edited;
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
    const uint32_t empty_field = field_hashes(book::blank_card())[name_field];
    // Whether a card here is an edit of a card that was (`was`, named `was_name`
    // when its .vcf can be read); pushes the pair.
    const auto alike = [&](const FieldHashes& was, const std::string* was_name, int c) {
        const CardView& card = cards[static_cast<size_t>(c)];
        const FieldHashes& is = card.fields;
        const int differing = fields_differing(was, is);
        if (was[name_field] == is[name_field])
            return was[name_field] != empty_field ? differing : -1;
        // A new name is the same card when nothing else changed and the card
        // has more to be known by, or when one other field changed and the
        // names share a word or a character (王五 and 王五一, not Amy and Bob):
        // taking a new card for an edit would hand one person's photo and
        // birthday to another, and an edit for a new card would drop them.
        if (differing == 1) {
            for (size_t f = 0; f < was.size(); ++f)
                if (f != name_field && was[f] != empty_field) return differing;
        } else if (differing == 2 && was_name != nullptr &&
                   names_share_a_word(*was_name, card.name)) {
            return differing;
        }
        return -1;
    };
    const auto consider = [&](size_t e, int c) {
        const int i = entry_item[e];
        const std::string* name = i >= 0 && items[static_cast<size_t>(i)].readable
                                      ? &items[static_cast<size_t>(i)].name
                                      : nullptr;
        const int differing = alike(entries[e].fields, name, c);
        if (differing >= 0) pairs.push_back({differing, e, c});
    };
    if (!open_entries.empty() && !open_cards.empty()) {
        if (open_entries.size() * open_cards.size() <= most_pairs_compared) {
            for (const size_t e : open_entries)
                for (const int c : open_cards) consider(e, c);
        } else {
            std::unordered_multimap<uint32_t, int> by_name;
            for (const int c : open_cards)
                by_name.emplace(cards[static_cast<size_t>(c)].fields[name_field], c);
            for (const size_t e : open_entries) {
                auto [from, to] = by_name.equal_range(entries[e].fields[name_field]);
                for (auto it = from; it != to; ++it) consider(e, it->second);
            }
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.differing < b.differing; });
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
            else if (item.hash == entries[e].vcf || item.fields == entries[e].fields)
                there = There::unchanged;
            else there = There::changed;
        }
        SyncStep step = there == There::unknown ? SyncStep::left_alone : decide(here[e], there);
        // Both sides made the same change: nothing to keep twice.
        if (step == SyncStep::conflict && items[static_cast<size_t>(i)].fields ==
                                              cards[static_cast<size_t>(entry_card[e])].fields)
            step = SyncStep::agree;
        if (step == SyncStep::push_update && entries[e].pending == Pending::wait)
            step = SyncStep::wait;
        steps.push_back({step, static_cast<int>(e), entry_card[e], i});
    }
    if (tie_by_content) {
        std::vector<Pair> ties;  // `entry` holds the item's index
        for (size_t i = 0; i < items.size(); ++i) {
            if (item_used[i] || !items[i].readable || !items[i].salvaged || item_card[i] >= 0)
                continue;
            for (size_t c = 0; c < cards.size(); ++c) {
                if (free.taken(static_cast<int>(c))) continue;
                const int differing = alike(items[i].fields, &items[i].name, static_cast<int>(c));
                if (differing >= 0) ties.push_back({differing, i, static_cast<int>(c)});
            }
        }
        std::stable_sort(ties.begin(), ties.end(),
                         [](const Pair& a, const Pair& b) { return a.differing < b.differing; });
        for (const Pair& pair : ties) {
            if (item_used[pair.entry] || free.taken(pair.card)) continue;
            item_used[pair.entry] = true;
            free.mark(pair.card);
            steps.push_back({SyncStep::push_update, -1, pair.card, static_cast<int>(pair.entry)});
        }
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (item_used[i]) continue;
        if (!items[i].readable)
            steps.push_back({SyncStep::left_alone, -1, -1, static_cast<int>(i)});
        else if (item_card[i] >= 0)
            steps.push_back({SyncStep::adopt, -1, item_card[i], static_cast<int>(i)});
        else steps.push_back({SyncStep::pull_new, -1, -1, static_cast<int>(i)});
    }
    for (size_t c = 0; c < cards.size(); ++c)
        if (!free.taken(static_cast<int>(c)))
            steps.push_back({SyncStep::push_new, -1, static_cast<int>(c), -1});
    return steps;
}

}  // namespace exchange
