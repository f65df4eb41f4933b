/*
 * Shows candidate lists on the bottom text row of an emulated machine, then pages, picks, clicks
 * and inserts entries from them. Lists are packed bytes: one-character entries first, then words
 * marked by bit 7. cand_show has to come first, since it lays out a page and leaves its byte
 * offsets, label count and label columns in the shared ime state that paging, picking and clicking
 * work from. Picking a key gives the byte offset of an entry, and cand_select goes on to put that
 * entry in the input field and move the entry state along.
 */
#include "ime_rig.h"

namespace {

using hxtest::gb;
using hxtest::ImeRig;
using hxtest::utf8;

// A list in stored form (bit 7 cleared) from GB2312 text: one-character
// entries, or words when `words` is set (first character kept whole).
std::vector<uint8_t> chars(const std::string& text) {
    std::vector<uint8_t> out;
    for (char c : text) out.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) & 0x7F));
    return out;
}
void add_word(std::vector<uint8_t>& list, const std::string& text) {
    const size_t at = list.size();
    for (char c : text) list.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) & 0x7F));
    // Bit 7 on both bytes of the first character marks where a word begins, and the clear bits
    // after it let the word run on. 中国 is stored as D6 D0 39 7A.
    list[at] |= 0x80;
    list[at + 1] |= 0x80;
}

// Starts each test with method 1 active and the keys "de" typed, which are the letters expected at
// column 5 of the bar. A test that needs another state or key count must set it before show(),
// because the layout of the page depends on both.
struct ListRig : ImeRig {
    ListRig() {
        stub(1);
        hx::imode_switch(ctx, 1);
        ime.entry_state = hx::EntryState::candidates;
        ime.key_count = 2;
        ime.key_buffer[0] = 'd';
        ime.key_buffer[1] = 'e';
    }
    void show(std::vector<uint8_t>& list) {
        // The length is in bytes, not entries.
        hx::cand_show(ctx, list.data(), static_cast<int>(list.size()), hx::CandMode::plain);
    }
    std::vector<int> columns() const {
        // Cut to label_count, as the columns behind it do not belong to the page on show.
        return {ime.candidate_columns.begin(), ime.candidate_columns.begin() + ime.label_count};
    }
};

TEST(CandPage, LabelsWithAndWithoutSeparator) {
    struct Case {
        uint8_t separator;
        std::vector<int> columns;
        std::string bar;  // from column 5
    };
    // An entry takes its label, the optional separator, the text and a blank. Without a separator
    // 的 fills 1 + 2 + 1 = 4 columns, so labels stand at 16, 20 and 24. With ':' the first label
    // moves to 15 and keeps no separator of its own, while "1:地 " takes five columns, from 19 to
    // 24.
    const Case cases[] = {
        {0, {16, 20, 24}, utf8(u8"de         _的 1地 2得")},
        {':', {15, 19, 24}, utf8(u8"de        _的 1:地 2:得")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.separator);
        ListRig rig;
        rig.settings.candidate_number_char = c.separator;
        auto list = chars(gb("的地得"));
        rig.show(list);
        EXPECT_EQ(rig.columns(), c.columns);
        EXPECT_EQ(rig.bar_at(5), c.bar);
        EXPECT_EQ(rig.bar().rfind(utf8(u8"拼音")), 0u);
        // page_next is the byte offset behind the last entry shown, so it equals the list size
        // when the whole list fits on one page.
        EXPECT_EQ(rig.ime.page_next, list.size());
    }
}

TEST(CandPage, ElevenEntriesAPageAndPagingRoundTheEnd) {
    ListRig rig;
    auto list = chars(gb("一二三四五六七八九十百千"));  // 12 entries
    rig.show(list);
    // The labels are the space, drawn as "_", then 1 to 9 and 0, which makes eleven. The twelfth
    // entry is what brings up the '>' at column 14.
    EXPECT_EQ(rig.ime.label_count, 11);
    EXPECT_EQ(rig.bar_at(14), utf8(u8"> _一 1二 2三 3四 4五 5六 6七 7八 8九 9十 0百"));
    // A paging key that was used gives 0. Another key is handed back unchanged, as 'x' is at the
    // end, so the caller can go on with it.
    EXPECT_EQ(hx::cand_page_key(rig.ctx, '.'), 0);
    EXPECT_EQ(rig.ime.page_number, 1);
    EXPECT_EQ(rig.bar_at(13), utf8(u8"<  _千"));
    EXPECT_EQ(hx::cand_page_key(rig.ctx, '.'), 0);  // past the last page: the first
    EXPECT_EQ(rig.ime.page_number, 0);
    EXPECT_EQ(rig.ime.page_first, 0);
    EXPECT_EQ(rig.bar_at(13), utf8(u8" > _一 1二 2三 3四 4五 5六 6七 7八 8九 9十 0百"));
    hx::cand_page_key(rig.ctx, ',');  // back on the first page: the first page again
    EXPECT_EQ(rig.ime.page_first, 0);
    EXPECT_EQ(hx::cand_page_key(rig.ctx, 'x'), 'x');
}

TEST(CandPage, FiftyPagesAtMost) {
    ListRig rig;
    // 60 pages' worth of entries: after page 49 "." goes back to the first.
    std::vector<uint8_t> list;
    // Makes 660 two-byte entries by running through the 94 cells of a row, 0x21 to 0x7E, before
    // moving on to the next row.
    for (int i = 0; i < 11 * 60; ++i) {
        list.push_back(static_cast<uint8_t>(0x30 + i / 94));
        list.push_back(static_cast<uint8_t>(0x21 + i % 94));
    }
    rig.show(list);
    for (int i = 0; i < 49; ++i) hx::cand_page_key(rig.ctx, '.');
    EXPECT_EQ(rig.ime.page_number, 49);
    // A full page is eleven entries of two bytes, so page 49 starts at byte 1078.
    EXPECT_EQ(rig.ime.page_first, 49 * 11 * 2);
    hx::cand_page_key(rig.ctx, '.');
    EXPECT_EQ(rig.ime.page_number, 0);
    EXPECT_EQ(rig.ime.page_first, 0);
    // Two pages forward and one back from the start must land on page 1, at byte 22. This shows
    // that the way back still works after paging has gone round.
    hx::cand_page_key(rig.ctx, '.');
    hx::cand_page_key(rig.ctx, '.');
    hx::cand_page_key(rig.ctx, ',');
    EXPECT_EQ(rig.ime.page_first, 11 * 2);
}

TEST(CandPage, WordsEndThePageBeforeTheRightEnd) {
    ListRig rig;
    std::vector<uint8_t> list = chars(gb("中"));
    const std::string long_word = gb("中华人民共和国中央人民政府国务院办公厅秘书局文件处理中心");
    add_word(list, long_word);       // label 1 is always drawn, cut before column 70
    add_word(list, gb("中国人民"));  // no room left: the next page
    rig.show(list);
    // The long word has 28 characters. Its label stands at column 20 and its text would run from
    // 21 to 76, past the limit, yet it still counts as shown: page_next moves over all its 56
    // bytes, and the cut part is not carried to the next page.
    EXPECT_EQ(rig.ime.label_count, 2);
    EXPECT_EQ(rig.ime.page_next, 2 + long_word.size());
    const std::string shown = rig.bar_at(5);
    EXPECT_NE(shown.find(utf8(u8"1中华人民共和国")), std::string::npos);
    EXPECT_EQ(rig.machine->cells.at(24, 70).kind, pc::TextCell::Kind::blank);
    // The '>' tells the user that 中国人民 is waiting on a further page.
    EXPECT_EQ(rig.machine->cells.at(24, 14).ch, '>');
    // Words that fit share the page with characters.
    std::vector<uint8_t> fits = chars(gb("中"));
    add_word(fits, gb("中国"));
    add_word(fits, gb("人民"));
    rig.show(fits);
    EXPECT_EQ(rig.ime.label_count, 3);
    EXPECT_EQ(rig.bar_at(16), utf8(u8"_中 1中国 2人民"));
    // JianTi shows zone AFh as a white square.
    std::vector<uint8_t> odd = {0x2F, 0x21};
    rig.show(odd);
    EXPECT_EQ(rig.bar_at(16), utf8(u8"_□"));
}

TEST(CandPick, KeysToEntriesAndMissingEntriesBeep) {
    ListRig rig;
    // One-character entries come first: a word runs up to the next byte with
    // bit 7 set, so only words can follow it.
    std::vector<uint8_t> list = chars(gb("的地得"));
    add_word(list, gb("中国"));
    add_word(list, gb("人民"));
    rig.show(list);
    struct Case {
        uint16_t key;
        int offset;
    };
    // The results are byte offsets into the list: three characters of two bytes put the first word
    // at 6, and its four bytes put the next at 10. '5' and '0' are labels without an entry here,
    // and 'x' is no label.
    const Case cases[] = {{' ', 0},  {'1', 2},  {'2', 4},  {'3', 6},
                          {'4', 10}, {'5', -1}, {'0', -1}, {'x', -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(hx::cand_pick(rig.ctx, c.key), c.offset);
        // A key without an entry sounds one tone and a good pick sounds none.
        EXPECT_EQ(rig.take_tones(), c.offset < 0 ? 1 : 0);
    }
    // From a word level the pick returns to state 1 and drops the association base.
    rig.ime.entry_state = hx::EntryState::third_syllable;
    rig.ime.assoc_base = list.data();
    rig.ime.assoc_base_length = 4;
    EXPECT_EQ(hx::cand_pick(rig.ctx, ' '), 0);
    EXPECT_EQ(rig.ime.entry_state, hx::EntryState::delivered);
    EXPECT_EQ(rig.ime.assoc_base_length, 0);
}

TEST(CandPick, UsedContinuationMovesToTheFrontOfItsAssociationList) {
    ListRig rig;
    auto base = chars(gb("国家人"));
    auto list = chars(gb("人们"));
    rig.show(list);
    rig.ime.assoc_base = base.data();
    rig.ime.assoc_base_length = static_cast<uint16_t>(base.size());
    // Points at 人, byte 4 of the association list, which is also the entry picked below. After the
    // pick it comes first and 国家 moves back by two bytes, inside the same buffer.
    rig.ime.assoc_memo = base.data() + 4;
    EXPECT_EQ(hx::cand_pick(rig.ctx, ' '), 0);
    EXPECT_EQ(base, chars(gb("人国家")));
    // Base and memo are dropped together, so a later pick cannot move anything in a list that is
    // no longer in use.
    EXPECT_EQ(rig.ime.assoc_base_length, 0);
    EXPECT_EQ(rig.ime.assoc_memo, nullptr);
}

TEST(CandSelect, IntoTheFieldThenAssociationOrClose) {
    struct Case {
        const char* name;
        hx::EntryState state;
        bool flag;
        uint16_t key;
        std::string inserted;
        int assoc_calls;
        hx::EntryState after;
    };
    using E = hx::EntryState;
    const Case cases[] = {
        {"one character starts association", E::candidates, false, ' ', gb("的"), 1,
         E::association},
        {"a word closes the entry", E::candidates, false, '1', gb("中国"), 0, E::none},
        {"from an association list", E::association, false, ' ', gb("的"), 0, E::none},
        {"flagged keeps the list", E::words, true, '1', gb("中国"), 0, E::delivered},
        {"no entry behind the key", E::candidates, false, '5', "", 0, E::candidates},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListRig rig;
        std::vector<uint8_t> list = chars(gb("的"));
        add_word(list, gb("中国"));
        // Set before the list is shown, since the state helps decide where the labels go.
        rig.ime.entry_state = c.state;
        rig.show(list);
        rig.ime.candidate_selection_flag = c.flag;
        int calls = 0;
        // Receives the character with bit 7 restored: the stored 35 44 arrives as B5 C4. The hook
        // sets the association state itself, and that is the state the first case expects
        // afterwards.
        rig.ctx.hooks.assoc_show = [&](uint8_t first, uint8_t second) {
            EXPECT_EQ(first, 0xB5);
            EXPECT_EQ(second, 0xC4);
            ++calls;
            rig.ime.entry_state = hx::EntryState::association;
            return 0;
        };
        std::array<char, 16> text{};
        rig.ctx.field.text = text.data();
        rig.ctx.field.width = 10;
        // An empty expected text stands for a refused key, which gives -1 and leaves the entry
        // state alone.
        EXPECT_EQ(hx::cand_select(rig.ctx, c.key), c.inserted.empty() ? -1 : 0);
        EXPECT_EQ(std::string(text.data()), c.inserted);
        EXPECT_EQ(calls, c.assoc_calls);
        EXPECT_EQ(rig.ime.entry_state, c.after);
    }
    // A field without room for the entry refuses it and keeps the list: two
    // columns hold one byte.
    ListRig rig;
    std::vector<uint8_t> list = chars(gb("的"));
    rig.show(list);
    std::array<char, 16> text{};
    rig.ctx.field.text = text.data();
    rig.ctx.field.width = 2;
    EXPECT_EQ(hx::cand_select(rig.ctx, ' '), -1);
    EXPECT_EQ(rig.ime.entry_state, hx::EntryState::candidates);
    EXPECT_EQ(rig.take_tones(), 1);
    // A method's own selection step replaces the generic one.
    int mine = 0;
    // With this callback set, the method decides what follows a selection. It is told the length
    // in bytes, two for 的, and the state the entry was picked from.
    rig.stub(1).on_selected = [&](const hx::Selection& s) {
        mine = s.length;
        EXPECT_EQ(s.from, hx::EntryState::candidates);
    };
    // The list is not shown again: the refusal above kept it, so the same key works once the field
    // is wide enough.
    rig.ctx.field.width = 10;
    EXPECT_EQ(hx::cand_select(rig.ctx, ' '), 0);
    EXPECT_EQ(mine, 2);
}

TEST(CandClickKey, ColumnsToKeys) {
    ListRig rig;
    auto list = chars(gb("一二三四五六七八九十百千"));
    rig.show(list);
    hx::cand_page_key(rig.ctx, '.');
    // Back to the first page, as the last one has a single label and could not answer the columns
    // below.
    hx::cand_page_key(rig.ctx, ',');
    struct Case {
        int column;
        uint16_t key;
    };
    // Labels at 16, 20, ... 56; the page ends at 60; "<" at 13 and ">" at 14.
    const Case cases[] = {{16, ' '}, {19, ' '}, {20, '1'}, {23, '1'}, {55, '9'}, {56, '0'},
                          {59, '0'}, {60, 0},   {13, ','}, {14, '.'}, {15, 0},   {8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(hx::cand_click_key(rig.ctx, c.column), c.key);
    }
    rig.settings.input_method = 5;  // ZhuYin pages with "<" and ">"
    EXPECT_EQ(hx::cand_click_key(rig.ctx, 13), '<');
    EXPECT_EQ(hx::cand_click_key(rig.ctx, 14), '>');
    // Through the keyboard layer: a click on a label gives its key and sets the flag.
    rig.settings.input_method = 1;
    rig.ime.candidate_selection_flag = false;
    rig.at(0, [&](pc::Machine& m) {
        // Text cells are 8 by 19 pixels, so this point lies in column 21 of row 24, inside the
        // label that starts at column 20.
        m.mouse.move_to(21 * 8 + 3, 24 * 19 + 10);
        m.mouse.button(0, true);
        m.mouse.button(0, false);
    });
    EXPECT_EQ(hx::input_get_key(*rig.io), '1');
    EXPECT_TRUE(rig.ime.candidate_selection_flag);
}

TEST(CandPage, LabelColumnFollowsTheTypedKeys) {
    struct Case {
        uint8_t method;
        hx::EntryState state;
        int keys;
        int first_column;
    };
    using E = hx::EntryState;
    // The typed keys start at column 5, and for method 1 the labels follow four columns behind
    // them but not before 16: nine keys give 5 + 9 + 4 = 18, while six would give 15 and are moved
    // to 16. An association list ignores the key count, and method 5 needs one column more.
    const Case cases[] = {
        {1, E::candidates, 6, 16},   {1, E::candidates, 9, 18}, {1, E::words, 12, 21},
        {1, E::association, 12, 16}, {5, E::candidates, 9, 19},
    };
    for (const Case& c : cases) {
        ListRig rig;
        rig.stub(5);
        if (c.method == 5) hx::imode_switch(rig.ctx, 5, 'E');
        // State and key count come after the method switch and before show(), which reads them to
        // place the first label.
        rig.ime.entry_state = c.state;
        rig.ime.key_count = c.keys;
        auto list = chars(gb("的地"));
        rig.show(list);
        EXPECT_EQ(rig.ime.candidate_columns[0], c.first_column);
    }
}

}  // namespace
