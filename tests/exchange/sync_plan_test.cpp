// The sync's decisions from the state, the cards here and the vdir's files.
#include "exchange/sync_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace exchange {
namespace {

// Fields not given are left empty, so they are equal in these cards and only the given ones can
// differ.
book::CardFields card(const std::string& name, const std::string& telephone = "",
                      const std::string& email = "") {
    book::CardFields c = book::blank_card();
    book::set_field(c, book::Field::name, name);
    book::set_field(c, book::Field::telephone, telephone);
    book::set_field(c, book::Field::email, email);
    return c;
}

// A vcf file as the plan sees it. The hash stands for the file's bytes and is picked by hand,
// apart from the fields, so that a case can change one without the other.
struct Item {
    std::string uid, file;
    book::CardFields fields;
    uint64_t hash;
    bool readable = true;
};

// What the state remembers of a card: its fields and the file's hash as they were when last
// synced.
struct Entry {
    std::string uid, file;
    book::CardFields fields;
    uint64_t hash;
    Pending pending = Pending::none;
};

using Step = std::tuple<SyncStep, int, int, int>;  // step, entry, card, item

// The numbers in steps are positions in entries, here and vdir, in that order, with -1 where a
// side has nothing.
struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::vector<book::CardFields> here;
    std::vector<Item> vdir;
    std::vector<Step> steps;
};

// Turns a case into the three views plan_sync takes. Cards and files pass their name in clear
// besides the hashes; an entry has only hashes, so a former name cannot be read from the state.
std::vector<Step> plan(const Case& c) {
    std::vector<SyncEntry> entries;
    for (const Entry& e : c.entries)
        entries.push_back({e.uid, e.file, field_hashes(e.fields), e.hash, e.pending});
    std::vector<CardView> cards;
    for (const book::CardFields& f : c.here)
        cards.push_back({field_hashes(f), f.field(book::Field::name)});
    std::vector<VdirItemView> items;
    for (const Item& i : c.vdir)
        items.push_back({i.uid, i.file, i.hash, i.readable, field_hashes(i.fields),
                         i.fields.field(book::Field::name)});
    std::vector<Step> steps;
    for (const PlannedStep& s : plan_sync(entries, cards, items))
        steps.emplace_back(s.step, s.entry, s.card, s.item);
    // The order in which plan_sync lists its steps is not tested, so both lists are sorted the
    // same way before they are compared.
    std::sort(steps.begin(), steps.end());
    return steps;
}

std::vector<Step> sorted(std::vector<Step> steps) {
    std::sort(steps.begin(), steps.end());
    return steps;
}

using S = SyncStep;

// The card is compared with the entry's fields and the file with its hash, 10. Amy's number going
// from 1 to 2 here and to 3 there is a conflict, while 3 on both sides agrees. A hash of 11 with
// the same fields is no change. An edit outlives a deletion on the other side, giving resend or
// restore.
TEST(SyncPlan, EachSideUnchangedEditedOrDeleted) {
    const auto amy = card("Amy", "1");
    const auto amy2 = card("Amy", "2");
    const auto amy3 = card("Amy", "3");
    const Entry was{"u", "u.vcf", amy, 10};
    // A pending mark decides the direction even where the hashes show no change: with
    // Pending::vdir the file still has hash 10 and is pulled. An unreadable file has no UID, so
    // its file name ties it to the entry; a moved file is tied by its UID.
    const Case cases[] = {
        {"same on both sides", {was}, {amy}, {{"u", "u.vcf", amy, 10}}, {{S::unchanged, 0, 0, 0}}},
        {"changed there", {was}, {amy}, {{"u", "u.vcf", amy2, 11}}, {{S::pull_update, 0, 0, 0}}},
        {"other bytes, same fields",
         {was},
         {amy},
         {{"u", "u.vcf", amy, 11}},
         {{S::unchanged, 0, 0, 0}}},
        {"deleted there", {was}, {amy}, {}, {{S::pull_delete, 0, 0, -1}}},
        {"edited here", {was}, {amy2}, {{"u", "u.vcf", amy, 10}}, {{S::push_update, 0, 0, 0}}},
        {"edited on both", {was}, {amy2}, {{"u", "u.vcf", amy3, 11}}, {{S::conflict, 0, 0, 0}}},
        {"the same edit on both", {was}, {amy3}, {{"u", "u.vcf", amy3, 11}}, {{S::agree, 0, 0, 0}}},
        {"edited here, deleted there", {was}, {amy2}, {}, {{S::resend, 0, 0, -1}}},
        {"deleted here", {was}, {}, {{"u", "u.vcf", amy, 10}}, {{S::push_delete, 0, -1, 0}}},
        {"deleted here, changed there",
         {was},
         {},
         {{"u", "u.vcf", amy3, 11}},
         {{S::restore, 0, -1, 0}}},
        {"deleted on both", {was}, {}, {}, {{S::forget, 0, -1, -1}}},
        {"unreadable there",
         {was},
         {amy2},
         {{"", "u.vcf", {}, 12, false}},
         {{S::left_alone, 0, 0, 0}}},
        {"unreadable there, gone here",
         {was},
         {},
         {{"", "u.vcf", {}, 12, false}},
         {{S::left_alone, 0, -1, 0}}},
        {"moved to another file",
         {was},
         {amy},
         {{"u", "other.vcf", amy, 10}},
         {{S::unchanged, 0, 0, 0}}},
        {"the card here not yet sent",
         {{"u", "u.vcf", amy, 10, Pending::local}},
         {amy},
         {{"u", "u.vcf", amy, 10}},
         {{S::push_update, 0, 0, 0}}},
        {"the vdir's not yet taken",
         {{"u", "u.vcf", amy, 10, Pending::vdir}},
         {amy},
         {{"u", "u.vcf", amy2, 10}},
         {{S::pull_update, 0, 0, 0}}},
        {"new here", {}, {amy}, {}, {{S::push_new, -1, 0, -1}}},
        {"new there", {}, {}, {{"u", "u.vcf", amy, 10}}, {{S::pull_new, -1, -1, 0}}},
        {"new on both and equal", {}, {amy}, {{"u", "u.vcf", amy, 10}}, {{S::adopt, -1, 0, 0}}},
        {"new there, unreadable",
         {},
         {},
         {{"", "x.vcf", {}, 10, false}},
         {{S::left_alone, -1, -1, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(plan(c), sorted(c.steps)) << c.what;
}

TEST(SyncPlan, EditsAreTiedToTheirCardOnlyOnEvidence) {
    // A wrong tie would write one person's card over another's file. With two Amys, card 0 shares
    // the telephone 2 with entry b and card 1 shares a@x with entry a, so each is tied by likeness
    // and not by position. Where nothing is shared, or only an empty name, the change is a new
    // card and a deletion.
    const Case cases[] = {
        {"renamed, nothing else changed",
         {{"u", "u.vcf", card("Amy", "1", "a@x"), 10}},
         {card("Amie", "1", "a@x")},
         {{"u", "u.vcf", card("Amy", "1", "a@x"), 10}},
         {{S::push_update, 0, 0, 0}}},
        {"renamed and renumbered, a character of the name kept",
         {{"u", "u.vcf", card("王五", "138"), 10}},
         {card("王五一", "139")},
         {{"u", "u.vcf", card("王五", "138"), 10}},
         {{S::push_update, 0, 0, 0}}},
        {"another person in its place",
         {{"u", "u.vcf", card("Amy", "1"), 10}},
         {card("Bob", "2")},
         {{"u", "u.vcf", card("Amy", "1"), 10}},
         {{S::push_new, -1, 0, -1}, {S::push_delete, 0, -1, 0}}},
        {"the same name, most alike first",
         {{"a", "a.vcf", card("Amy", "1", "a@x"), 10}, {"b", "b.vcf", card("Amy", "2", "b@x"), 20}},
         {card("Amy", "2", "c@x"), card("Amy", "9", "a@x")},
         {{"a", "a.vcf", card("Amy", "1", "a@x"), 10}, {"b", "b.vcf", card("Amy", "2", "b@x"), 20}},
         {{S::push_update, 0, 1, 0}, {S::push_update, 1, 0, 1}}},
        {"equal cards each keep their own",
         {{"a", "a.vcf", card("Amy"), 10}, {"b", "b.vcf", card("Amy"), 20}},
         {card("Amy"), card("Amy")},
         {{"a", "a.vcf", card("Amy"), 10}, {"b", "b.vcf", card("Amy"), 20}},
         {{S::unchanged, 0, 0, 0}, {S::unchanged, 1, 1, 1}}},
        {"no name is no evidence",
         {{"u", "u.vcf", card("", "1"), 10}},
         {card("", "2")},
         {{"u", "u.vcf", card("", "1"), 10}},
         {{S::push_new, -1, 0, -1}, {S::push_delete, 0, -1, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(plan(c), sorted(c.steps)) << c.what;
}

TEST(SyncPlan, AUidIsOneCardWhateverFilesClaimIt) {
    const auto amy = card("Amy");
    // The entry keeps its own file even when that cannot be read, so b.vcf with the same UID is a
    // duplicate and not the card moved. Two files without a UID do not count as sharing one: a.vcf
    // is tied to the entry by its file name and b.vcf is new.
    const Case cases[] = {
        {"two new files with one UID",
         {},
         {},
         {{"u", "a.vcf", amy, 1}, {"u", "b.vcf", card("Bob"), 2}},
         {{S::pull_new, -1, -1, 0}, {S::duplicate, -1, -1, 1}}},
        {"the synced file unreadable, another with its UID",
         {{"u", "a.vcf", amy, 1}},
         {amy},
         {{"", "a.vcf", {}, 5, false}, {"u", "b.vcf", card("Bob"), 2}},
         {{S::left_alone, 0, 0, 0}, {S::duplicate, -1, -1, 1}}},
        {"a file without UID is known by its name",
         {{"", "a.vcf", amy, 1}},
         {amy},
         {{"", "a.vcf", card("Amy", "2"), 2}, {"", "b.vcf", card("Amy", "2"), 3}},
         {{S::pull_update, 0, 0, 0}, {S::pull_new, -1, -1, 1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(plan(c), sorted(c.steps)) << c.what;
}

}  // namespace
}  // namespace exchange
