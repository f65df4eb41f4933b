/*
 * Tests the list of cards: insertion in name order, merging, deletion, moves of the current card,
 * places counted from 1, and the cutting of a field's text. Most tests build cards with one helper
 * and read the list back with another, which checks links and places as it walks, so an expected
 * list of strings also tests the structure beneath it. Two tests draw random operations from a
 * fixed seed and compare the store with a reference: a second store filled card by card, or a
 * plain vector changed in step. Store and reference must see the same operations in the same
 * order, or the comparison means nothing.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cards/card_store.h"
#include "cards/dbs_format.h"

namespace book {
namespace {

// The name decides where a card goes. The note plays no part in the order, so tests use it to tell
// cards of equal name apart.
CardFields named(const std::string& name, const std::string& note = "") {
    CardFields card = blank_card();
    set_field(card, Field::name, name);
    set_field(card, Field::note1, note);
    return card;
}

// The list as "name/note" from the head, checking the links both ways and
// every card's place.
std::vector<std::string> list_of(const CardStore& store) {
    std::vector<std::string> out;
    const Card* previous = nullptr;
    for (const Card* c = store.head(); c != nullptr; c = c->next) {
        EXPECT_EQ(c->previous, previous);
        out.push_back(std::string(c->fields.field(Field::name)) + "/" +
                      c->fields.field(Field::note1));
        // The card's text is already in the list here, so the size is its place counted from 1:
        // the head must report 1.
        EXPECT_EQ(store.place_of(c), out.size());
        previous = c;
    }
    // After the walk this is the last card seen, or null for an empty store, whose tail must then
    // be null too.
    EXPECT_EQ(store.tail(), previous);
    EXPECT_EQ(out.size(), store.count());
    return out;
}

TEST(CardStoreInsert, KeepsNameOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> names;  // inserted in this order
        std::vector<std::string> list;   // the list afterwards
    };
    // The Chinese rows depend on the literals being GBK bytes. In UTF-8, 张 (E5h) would come before
    // 李 (E6h) and the third row would expect the wrong order.
    const Case cases[] = {
        {"reverse order", {"c", "b", "a"}, {"a/", "b/", "c/"}},
        // 啊 is B0A1, 阿 is B0A2: the second byte decides, as unsigned.
        {"second byte of a Chinese character", {"阿", "啊"}, {"啊/", "阿/"}},
        // Bytes from 80h up sort after ASCII; 李 is C0EE, 张 D5C5.
        {"Chinese after ASCII", {"张三", "Zhang", "李四"}, {"Zhang/", "李四/", "张三/"}},
        {"prefix first", {"ab", "a", "abc"}, {"a/", "ab/", "abc/"}},
        {"empty names last, in order", {"", "b", "", "a"}, {"a/", "b/", "/", "/"}},
        // A name greater than every other still goes before the empty ones.
        {"greatest name before empty ones", {"a", "", "z"}, {"a/", "z/", "/"}},
    };
    for (const Case& c : cases) {
        CardStore store;
        for (const std::string& name : c.names) store.insert(named(name));
        std::vector<std::string> expected = c.list;
        EXPECT_EQ(list_of(store), expected) << c.what;
    }
}

TEST(CardStoreInsert, EqualNamesKeepInsertionOrderAndNewCardIsCurrent) {
    CardStore store;
    store.insert(named("b", "1"));
    store.insert(named("a", "1"));
    // The pointer is used again after one more insertion, so a card must stay where it is in
    // memory while others are linked in.
    Card* card = store.insert(named("b", "2"));
    store.insert(named("a", "2"));
    EXPECT_EQ(list_of(store), (std::vector<std::string>{"a/1", "a/2", "b/1", "b/2"}));
    EXPECT_EQ(store.current()->fields.field(Field::note1), std::string("2"));
    // The card inserted last, a/2, goes behind a/1, which makes it current at place 2 of 4.
    EXPECT_EQ(store.position(), 2u);
    EXPECT_EQ(card->previous->next, card);
}

TEST(CardStoreInsert, MemoryShortageShowsTheMessageAndChangesNothing) {
    std::vector<std::string> shown;
    CardStore store([&](const char* text) { shown.push_back(text); });
    store.set_card_limit(2);
    store.insert(named("a"));
    Card* b = store.insert(named("b"));
    // With the limit of 2 reached, the insertion returns null, shows its message once, and leaves
    // both the list and the current card as they were.
    EXPECT_EQ(store.insert(named("c")), nullptr);
    EXPECT_EQ(list_of(store), (std::vector<std::string>{"a/", "b/"}));
    EXPECT_EQ(store.current(), b);
    EXPECT_EQ(shown, std::vector<std::string>{"纪录太多，内存不够！"});
}

// A merge must give the list that inserting the same cards one by one in name
// order gives, also over a list that is out of order (cards added during a run
// keep their place at the end).
TEST(CardStoreMerge, EqualsInsertingInNameOrder) {
    // The fixed seed gives the same cards on every run, so a round that fails can be repeated.
    std::mt19937 random(11);
    const char* pieces[] = {"", "a", "b", "ab", "啊", "阿", "Z", "abc"};
    for (int round = 0; round < 20; ++round) {
        CardStore merged, inserted;
        // Thirty cards share eight possible names, so equal names occur in every round; the
        // numbered notes show whether their order was kept.
        for (int i = 0; i < 30; ++i) {
            const CardFields card = named(pieces[random() % 8], "old" + std::to_string(i));
            merged.insert(card);
            inserted.insert(card);
        }
        std::vector<CardFields> incoming;
        for (int i = 0; i < 30; ++i)
            incoming.push_back(named(pieces[random() % 8], "new" + std::to_string(i)));
        std::vector<CardFields> sorted = incoming;
        // The sort must be stable: cards of equal name have to go in as they stand in the incoming
        // list, since that is the order the merge is held to.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const CardFields& a, const CardFields& b) {
                             return name_before(a.field(Field::name), b.field(Field::name));
                         });
        for (const CardFields& card : sorted) inserted.insert(card);

        // The merge is given the unsorted cards and has to order them itself. The current card
        // afterwards must be the one that the last insertion in name order leaves.
        EXPECT_EQ(merged.merge(incoming), incoming.size());
        ASSERT_EQ(list_of(merged), list_of(inserted)) << "round " << round;
        EXPECT_STREQ(merged.current()->fields.field(Field::note1),
                     inserted.current()->fields.field(Field::note1));
    }
}

TEST(CardStoreMerge, MemoryShortageStopsWithTheMessage) {
    std::vector<std::string> shown;
    CardStore store([&](const char* text) { shown.push_back(text); });
    store.set_card_limit(3);
    store.insert(named("m"));
    const std::vector<CardFields> incoming = {named("z"), named("a"), named("b")};
    // One card of the three allowed is there already, so two fit. They are a and b, though z comes
    // first in the list: the cards are taken in name order, and z is left out.
    EXPECT_EQ(store.merge(incoming), 2u);
    EXPECT_EQ(list_of(store), (std::vector<std::string>{"a/", "b/", "m/"}));
    EXPECT_EQ(shown, std::vector<std::string>{"纪录太多，内存不够！"});
}

TEST(CardStoreDelete, FollowsItsRules) {
    struct Case {
        const char* what;
        int cards;   // named "0", "1", ...
        int target;  // -1: a null card
        int result;
        std::vector<std::string> list;
        std::string current;
    };
    const Case cases[] = {
        {"only card", 1, 0, 0, {"0/"}, "0"},
        {"null card", 2, -1, 0, {"0/", "1/"}, "1"},
        {"first card: the second becomes current", 3, 0, 1, {"1/", "2/"}, "1"},
        {"last card: the one before becomes current", 3, 2, 1, {"0/", "1/"}, "1"},
        {"middle card: the next becomes current", 3, 1, 1, {"0/", "2/"}, "2"},
    };
    for (const Case& c : cases) {
        CardStore store;
        std::vector<Card*> cards;
        // Names go in ascending, so the index of a card is also its place in the list, and the
        // last card is current before the deletion. Deleting card 0 of 3 therefore moves the
        // current card from "2" to "1".
        for (int i = 0; i < c.cards; ++i) cards.push_back(store.insert(named(std::to_string(i))));
        EXPECT_EQ(store.delete_card(c.target < 0 ? nullptr : cards[c.target]), c.result) << c.what;
        EXPECT_EQ(list_of(store), c.list) << c.what;
        EXPECT_EQ(store.current()->fields.field(Field::name), c.current) << c.what;
    }
    CardStore empty;
    EXPECT_EQ(empty.delete_card(nullptr), 0);
}

TEST(CardStoreMoves, WalkTheListAndCountThePlace) {
    CardStore store;
    EXPECT_EQ(store.position(), 0u);
    // A move returns 0 when it succeeds and -1 when there is no card that way; the current card
    // then stays where it is.
    EXPECT_EQ(store.next(), -1);
    for (const char* name : {"d", "b", "c", "a"}) store.insert(named(name));
    EXPECT_EQ(store.position(), 1u);  // "a" was inserted last
    store.last();
    EXPECT_EQ(store.position(), 4u);
    EXPECT_EQ(store.next(), -1);
    EXPECT_EQ(store.position(), 4u);
    EXPECT_EQ(store.previous(), 0);
    EXPECT_EQ(store.current()->fields.field(Field::name), std::string("c"));
    EXPECT_EQ(store.position(), 3u);
    store.first();
    EXPECT_EQ(store.previous(), -1);
    EXPECT_EQ(store.position(), 1u);
    EXPECT_EQ(store.next(), 0);
    EXPECT_EQ(store.position(), 2u);
    // A deletion and an insertion in front move the places.
    store.delete_card(store.head());
    EXPECT_EQ(store.position(), 1u);
    // The current card goes from b to c; then "0" enters in front and becomes current. The list is
    // now 0, b, c, d, so the tail is at place 4.
    store.next();
    store.insert(named("0"));
    store.make_current(store.tail());
    EXPECT_EQ(store.position(), 4u);
}

// Inserts, deletions and changes in any order, over enough cards that the
// counted stretches of the list fill, split and empty: the list, its texts and
// every card's place are those of a plain list kept beside.
TEST(CardStorePlaces, StayRightThroughInsertsDeletesAndChanges) {
    std::mt19937 random(5);
    // Three of the seven names are empty, so many cards are added at the end of the list while the
    // others land further forward.
    const char* names[] = {"", "", "", "a", "m", "z", "啊"};
    CardStore store;
    std::vector<std::pair<std::string, std::string>> model;  // name, note
    std::vector<Card*> cards;                                // in the model's order
    for (int step = 0; step < 5000; ++step) {
        const unsigned what = random() % 10;
        // Six draws in ten insert, two delete and two change, so the list grows. Below two cards
        // an insertion is forced, because the store refuses to delete its only card and an empty
        // model has no index to draw.
        if (what < 6 || model.size() < 2) {
            const std::string name = names[random() % 7];
            const std::string note = std::to_string(step);
            size_t at = model.size();
            if (!name.empty()) {
                // The new entry goes before the first empty or greater name, hence behind equal
                // ones. Without such an entry, or with an empty name, it goes to the end.
                // std::string compares bytes as unsigned, which puts 啊 after the ASCII names.
                for (size_t i = 0; i < model.size(); ++i)
                    if (model[i].first.empty() || model[i].first > name) {
                        at = i;
                        break;
                    }
            }
            Card* card = store.insert(named(name, note));
            model.insert(model.begin() + static_cast<ptrdiff_t>(at), {name, note});
            cards.insert(cards.begin() + static_cast<ptrdiff_t>(at), card);
        } else if (what < 8) {
            const size_t i = random() % model.size();
            ASSERT_EQ(store.delete_card(cards[i]), 1);
            model.erase(model.begin() + static_cast<ptrdiff_t>(i));
            cards.erase(cards.begin() + static_cast<ptrdiff_t>(i));
        } else {
            // A change of any length keeps the card's place.
            const size_t i = random() % model.size();
            // Lengths run from 0 to 50, the most a field keeps, so the text is never cut and the
            // model can hold it as it is.
            model[i].second = std::string(random() % 51, static_cast<char>('a' + step % 26));
            ASSERT_TRUE(store.set_field(cards[i], Field::note1, model[i].second));
        }
        // A full comparison walks the whole list and asks for every place, so it is made only
        // every 500 steps and after the last one.
        if (step % 500 == 0 || step == 4999) {
            ASSERT_EQ(store.count(), model.size());
            std::vector<std::string> expected;
            for (const auto& [name, note] : model) expected.push_back(name + "/" + note);
            ASSERT_EQ(list_of(store), expected) << "step " << step;
        }
    }
    store.make_current(cards[cards.size() / 2]);
    EXPECT_EQ(store.position(), cards.size() / 2 + 1);
    // Emptied from the front, stretch after stretch, down to the last card.
    while (store.count() > 1) {
        ASSERT_EQ(store.delete_card(store.head()), 1);
        // Only the model follows the deletions from here on; the vector of pointers still names
        // deleted cards and must not be used any more.
        model.erase(model.begin());
        // Matches at 301 cards, for example, and finally at 1, so the last card left is compared
        // too.
        if (store.count() % 300 == 1) {
            std::vector<std::string> expected;
            for (const auto& [name, note] : model) expected.push_back(name + "/" + note);
            ASSERT_EQ(list_of(store), expected) << store.count() << " cards";
        }
    }
    EXPECT_EQ(store.position(), 1u);
}

TEST(CardFields, CutAtFiftyBytesOnACharacterBoundary) {
    struct Case {
        const char* what;
        std::string text;
        size_t kept;
    };
    // Fills 49 bytes, so that whatever a case appends begins at the 50th.
    const std::string a49(49, 'a');
    std::string rong25;
    for (int i = 0; i < 25; ++i) rong25 += "\xE9\x46";
    // A two-byte character is kept whole or not at all: 49 bytes and B0 A1 keep 49, while 49 bytes
    // and B0 before a space keep 50, since B0 is then no half of a pair. After "x", 24 pairs reach
    // byte 49 and the 25th no longer fits. The last case passes its length because the constructor
    // would otherwise stop at the zero.
    const Case cases[] = {
        {"short", "abc", 3},
        {"exactly 50", std::string(50, 'x'), 50},
        {"60 ASCII bytes", std::string(60, 'x'), 50},
        {"25 Chinese characters", std::string(25 * 2, '\xB0'), 50},
        {"a character over the 50th byte", a49 + "\xB0\xA1", 49},
        {"a high byte alone at the end", a49 + "\xB0", 50},
        {"a high byte before a byte that cannot trail",
         a49 + "\xB0"
               " ",
         50},
        // GBK characters whose trail byte looks like ASCII (镕 E946h, 乗 815Ch).
        {"a GBK character over the 50th byte", a49 + "\xE9\x46", 49},
        {"a trail byte 5Ch over the 50th byte", a49 + "\x81\x5C", 49},
        {"GBK characters past the 50th byte", "x" + rong25, 49},
        {"a lone lead before a GBK character", std::string(47, 'a') + "\xFF\xE9\x46\xE9\x46", 50},
        {"a zero ends the text", std::string("ab\0cd", 5), 2},
    };
    for (const Case& c : cases) {
        CardFields card = blank_card();
        set_field(card, Field::email, c.text);
        EXPECT_EQ(std::string(card.field(Field::email)), c.text.substr(0, c.kept)) << c.what;
        // The comparison above stops at the first zero byte; this loop checks that the rest of the
        // field is zero as well.
        for (size_t i = c.kept; i < field_size; ++i)
            ASSERT_EQ(card.field(Field::email)[i], 0) << c.what;
    }
}

}  // namespace
}  // namespace book
