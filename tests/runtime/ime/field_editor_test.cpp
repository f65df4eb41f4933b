#include <functional>

#include "ime_rig.h"

namespace {

using hxtest::bytes;
using hxtest::gb;
using hxtest::ImeRig;
using K = pc::PcKey;

// A field over the rig's buffer, for field_insert and field_insert_key alone.
void open_field(ImeRig& rig, const std::string& text, int width, int cursor) {
    // Zeroing the whole buffer first supplies the terminator: the copy below brings none, and the
    // tests read the buffer back as a C string.
    rig.buffer.fill(0);
    std::copy(text.begin(), text.end(), rig.buffer.begin());
    // A default-built state drops whatever an earlier field left in the context, so just the four
    // members set below differ from the defaults.
    rig.ctx.field = hx::FieldState{};
    rig.ctx.field.text = rig.buffer.data();
    rig.ctx.field.length = static_cast<int>(text.size());
    rig.ctx.field.width = width;
    rig.ctx.field.cursor = cursor;
}

TEST(FieldInsertKey, PureChineseTurnsTypedAsciiIntoFullWidth) {
    struct Case {
        uint16_t key;
        std::string inserted;
    };
    // The general rule is lead byte A3h followed by the ASCII code plus 80h: 'A' is 41h and gives
    // A3 C1, '5' is 35h and gives A3 B5. The entries that begin with A1h are exceptions with a
    // punctuation mark of their own, so '.' gives A1 A3 and not A3 AE.
    const Case cases[] = {
        {' ', bytes({0xA1, 0xA1})}, {'#', bytes({0xA1, 0xED})}, {'*', bytes({0xA1, 0xEF})},
        {'.', bytes({0xA1, 0xA3})}, {'_', bytes({0xA1, 0xAD})}, {'`', bytes({0xA1, 0xA2})},
        {'{', bytes({0xA1, 0xBE})}, {'}', bytes({0xA1, 0xBF})}, {'A', bytes({0xA3, 0xC1})},
        {'z', bytes({0xA3, 0xFA})}, {'5', bytes({0xA3, 0xB5})}, {'~', bytes({0xA3, 0xFE})},
        {139, bytes({0xA1, 0xA1})},  // Ctrl+Space is a space
        {179, bytes({0xA3, 0xAC})},  // ALT+"," a comma
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ImeRig rig;
        rig.settings.pure_chinese = 1;
        rig.ime.input_active = true;
        open_field(rig, "ab", 10, 1);
        EXPECT_EQ(hx::field_insert_key(rig.ctx, c.key), 0);
        EXPECT_EQ(std::string(rig.buffer.data()), "a" + c.inserted + "b");
        // The cursor starts between a and b at 1 and moves past both inserted bytes to 3.
        EXPECT_EQ(rig.ctx.field.cursor, 3);
    }
    // Without Chinese input, or without pure-Chinese mode, the byte goes in as typed.
    for (bool active : {false, true}) {
        // Each pass meets one of the two conditions and lacks the other: Chinese input off with
        // pure mode on, then the reverse. Either lack alone must leave '#' a single byte.
        ImeRig rig;
        rig.settings.pure_chinese = active ? 0 : 1;
        rig.ime.input_active = active;
        open_field(rig, "", 10, 0);
        hx::field_insert_key(rig.ctx, '#');
        EXPECT_EQ(std::string(rig.buffer.data()), "#");
    }
}

TEST(FieldInsertKey, QuotesAlternateAcrossFieldsForTheWholeRun) {
    ImeRig rig;
    rig.settings.pure_chinese = 1;
    rig.ime.input_active = true;
    rig.type("\"'");
    rig.key(K::enter);
    // Both marks are opening ones here, A1 B0 for the double and A1 AE for the single. Double and
    // single quotes alternate separately, so the single one opens although a double one came just
    // before it.
    EXPECT_EQ(rig.edit("").text, bytes({0xA1, 0xB0, 0xA1, 0xAE}));
    // A second field goes on with the closing marks, then opens again.
    rig.type("\"'\"");
    rig.key(K::enter);
    // The same rig is used on purpose: the open or closed state has to outlive the first edit. B1
    // and AF close the two marks left open there, and the last double quote opens again with B0.
    EXPECT_EQ(rig.edit("").text, bytes({0xA1, 0xB1, 0xA1, 0xAF, 0xA1, 0xB0}));
}

TEST(FieldInsertKey, InsertionsKeepTheTextAtMostWidthLessOneBytes) {
    struct Case {
        const char* name;
        bool pure;
        int length;  // of the text before the key, in a field of width 6 (5 bytes)
        bool inserted;
    };
    // The limit is 5 bytes. A plain key adds one, so 4 + 1 fits and 5 + 1 does not; a full-width
    // key adds two, so 3 + 2 fits and 4 + 2 does not. The last case shows that one free byte must
    // not take half a character.
    const Case cases[] = {
        {"plain, one byte left", false, 4, true},
        {"plain, at width - 1", false, 5, false},
        {"pure, two bytes left", true, 3, true},
        {"pure, one byte left", true, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImeRig rig;
        rig.settings.pure_chinese = c.pure ? 1 : 0;
        rig.ime.input_active = true;
        open_field(rig, std::string(static_cast<size_t>(c.length), 'x'), 6, c.length);
        EXPECT_EQ(hx::field_insert_key(rig.ctx, 'a'), c.inserted ? 0 : -1);
        // A refused key leaves the length as it was, besides returning -1 and sounding one beep.
        EXPECT_EQ(rig.ctx.field.length, c.length + (c.inserted ? (c.pure ? 2 : 1) : 0));
        EXPECT_EQ(rig.take_tones(), c.inserted ? 0 : 1);
    }
    // field_insert sets bit 7 of each byte, or copies unchanged with a negative
    // count, and refuses what would pass width - 1 bytes.
    ImeRig rig;
    // Width 7 allows 6 bytes, and the three insertions use that up in turn: 2 + 2 = 4, 4 + 2 = 6,
    // then one more byte is refused. The cursor moves from 1 to 3 to 5, which is why xy lands
    // behind the hanzi and before b.
    open_field(rig, "ab", 7, 1);
    // With bit 7 set, 56h 50h become D6h D0h, the GB2312 bytes of 中.
    const uint8_t stored[] = {0x56, 0x50};
    EXPECT_EQ(hx::field_insert(rig.ctx, stored, 2), 0);
    EXPECT_EQ(std::string(rig.buffer.data()), "a" + gb("中") + "b");
    const uint8_t plain[] = {'x', 'y'};
    EXPECT_EQ(hx::field_insert(rig.ctx, plain, -2), 0);
    EXPECT_EQ(std::string(rig.buffer.data()), "a" + gb("中") + "xyb");
    EXPECT_EQ(hx::field_insert(rig.ctx, plain, 1), -1);
    EXPECT_EQ(rig.ctx.field.length, 6);
}

TEST(FieldEdit, HostTextGoesInByWholeCharacters) {
    // Host input-method text comes as raw bytes; a character goes in only
    // when both of its bytes fit, and the rest of the text still does. A trail
    // byte that looks like a letter (镕 E946h: "F") is the character's, never
    // a letter of its own, and the beep of a refused lead never eats it.
    struct Case {
        const char* name;
        std::string text;  // in a field of width 6: 5 bytes
        std::string typed;
        std::string result;
        int tones;
    };
    const std::string rong = bytes({0xE9, 0x46});
    const Case cases[] = {
        {"room for both", "ab", gb("中") + "x", "ab" + gb("中") + "x", 0},
        {"one byte left: the character is refused, the letter goes in", "abcd", gb("中") + "x",
         "abcdx", 1},
        {"full", "abcde", gb("中") + "x", "abcde", 2},
        {"a GBK character", "ab", rong + "x", "ab" + rong + "x", 0},
        {"a GBK character refused with its trail byte", "abcd", rong + "x", "abcdx", 1},
        {"a backslash trail byte", "", bytes({0x81, 0x5C}) + "\\", bytes({0x81, 0x5C}) + "\\", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImeRig rig;
        rig.at(0, [&c](pc::Machine& m) {
            for (char b : c.typed) m.keyboard.put_text_byte(static_cast<uint8_t>(b));
        });
        rig.at(8, [](pc::Machine& m) { m.keyboard.press(K::enter, {}); });
        const auto e = rig.edit(c.text, 6);
        EXPECT_EQ(e.result, 0);
        EXPECT_EQ(e.text, c.result);
        EXPECT_EQ(rig.take_tones(), c.tones);
    }
}

TEST(FieldEdit, HostTextFedByteByByteStaysInStepPastARefusedCharacter) {
    // A long paste reaches the keyboard buffer a little at a time: the next
    // byte comes only when the program has taken the one before, so the
    // trail byte of a refused character can arrive during the refusal's beep.
    // It must not be used up by the beep, or the bytes after it pair wrongly
    // (镕's trail byte F went in as a letter) and the key after the paste
    // is eaten by a beep of their own.
    struct Case {
        const char* name;
        std::string text;  // in a field of width 6: 5 bytes
        std::string pasted;
        std::string result;
    };
    const std::string rong = bytes({0xE9, 0x46}), cheng = bytes({0x81, 0x5C});
    const Case cases[] = {
        {"one byte left", "abcd", gb("中") + rong, "abcd"},
        {"full, a backslash trail byte", "abcde", cheng + cheng, "abcde"},
        {"full, two characters", "abcde", gb("中中"), "abcde"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImeRig rig;
        auto rest = std::make_shared<std::string>(c.pasted);
        auto step = std::make_shared<std::function<void(pc::Machine&)>>();
        *step = [rest, step, &rig](pc::Machine& m) {
            if (m.keyboard.buffer_empty()) {
                m.keyboard.put_text_byte(static_cast<uint8_t>(rest->front()));
                rest->erase(0, 1);
            }
            if (!rest->empty()) {
                rig.at(1, *step);
                return;
            }
            // Then Enter at once, which must end the edit (Esc much later
            // only ends an edit whose Enter was lost).
            rig.at(1, [](pc::Machine& mm) { mm.keyboard.press(K::enter, {}); });
            rig.at(40, [](pc::Machine& mm) { mm.keyboard.press(K::esc, {}); });
        };
        rig.at(0, *step);
        const auto e = rig.edit(c.text, 6);
        EXPECT_EQ(e.result, 0);
        EXPECT_EQ(e.text, c.result);
        *step = nullptr;
    }
}

TEST(FieldEdit, AQuotationMarkInACardFieldIsTheFullWidthOneOnEveryPath) {
    const std::string mark = bytes({0xA3, 0xA2});
    struct Case {
        const char* name;
        bool card_field;
        bool pure;
        std::string text;  // before, in a field of width 6 (5 bytes)
        std::function<void(ImeRig&)> put;
        std::string result;
        int tones;
    };
    const auto typed = [](ImeRig& rig) { rig.type("\"b"); };
    const Case cases[] = {
        {"typed", true, false, "a", typed, "a" + mark + "b", 0},
        {"typed into another field", false, false, "a", typed, "a\"b", 0},
        {"pure Chinese keeps its own marks", true, true, "", typed, bytes({0xA1, 0xB0, 0xA3, 0xE2}),
         0},
        {"counted as two bytes: refused with one byte left", true, false, "abcd", typed, "abcdb",
         1},
        {"host text", true, false, "a",
         [](ImeRig& rig) { rig.at(0, [](pc::Machine& m) { m.keyboard.put_raw('"'); }); },
         "a" + mark, 0},
        {"pasted", true, false, "a",
         [](ImeRig& rig) {
             rig.fe->clipboard = "\"b";
             rig.at(0, [](pc::Machine& m) {
                 m.keyboard.key_down(K::lshift);
                 m.keyboard.press(K::ins, {});
             });
             rig.at(2, [](pc::Machine& m) { m.keyboard.key_up(K::lshift); });
         },
         "a" + mark + "b", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImeRig rig;
        rig.settings.pure_chinese = c.pure ? 1 : 0;
        rig.ime.input_active = true;
        c.put(rig);
        rig.at(12, [](pc::Machine& m) { m.keyboard.press(K::enter, {}); });
        EXPECT_EQ(rig.edit(c.text, 6, -1, 5, c.card_field).text, c.result);
        EXPECT_EQ(rig.take_tones(), c.tones);
    }
}

TEST(FieldEdit, ChineseCharactersStayWhole) {
    struct Case {
        const char* name;
        std::string text;
        int cursor;
        std::vector<std::pair<K, pc::KeyMods>> keys;
        std::string result;
        int cursor_after;
    };
    const std::string zhong = gb("中"), wen = gb("文");
    const std::string rong = bytes({0xE9, 0x46}), zhe = bytes({0x86, 0xB4});
    const std::string cheng = bytes({0x81, 0x5C}), yue = bytes({0xAB, 0x68});
    const Case cases[] = {
        {"Backspace after a hanzi", "a" + zhong, -1, {{K::backspace, {}}}, "a", 1},
        {"Backspace after ASCII", zhong + "b", -1, {{K::backspace, {}}}, zhong, 2},
        {"Del on a hanzi", "a" + zhong + "b", 1, {{K::del, {}}}, "ab", 1},
        {"Del on ASCII", zhong + "b", 2, {{K::del, {}}}, zhong, 2},
        {"Left over a hanzi", "a" + zhong, -1, {{K::left, {}}}, "a" + zhong, 1},
        {"Right over a hanzi", zhong + wen, 0, {{K::right, {}}}, zhong + wen, 2},
        {"Left then type", zhong + wen, -1, {{K::left, {}}, {K::x, {}}}, zhong + "x" + wen, 3},
        {"Home and End",
         "ab" + zhong,
         1,
         {{K::home, {}}, {K::q, {}}, {K::end, {}}, {K::w, {}}},
         "qab" + zhong + "w",
         6},
        {"Backspace at the start", "ab", 0, {{K::backspace, {}}}, "ab", 0},
        {"Ctrl+Backspace empties", "a" + zhong, 1, {{K::backspace, {.ctrl = true}}}, "", 0},
        // GBK characters whose trail bytes look like ASCII: 镕 E946h ("F"),
        // 喆 86B4h, 乗 815Ch (a backslash), 玥 AB68h ("h"), and the letters
        // beside them; a walk that guesses from one byte splits them.
        {"Backspace after E946h takes both bytes", "a" + rong, -1, {{K::backspace, {}}}, "a", 1},
        {"Backspace after a letter that follows E946h",
         rong + "F",
         -1,
         {{K::backspace, {}}},
         rong,
         2},
        {"Backspace after 815Ch", "x" + cheng, -1, {{K::backspace, {}}}, "x", 1},
        {"Del on AB68h", "a" + yue + "h", 1, {{K::del, {}}}, "ah", 1},
        {"Del on the letter after AB68h", yue + "h", 2, {{K::del, {}}}, yue, 2},
        {"Left over E946h", "F" + rong, -1, {{K::left, {}}}, "F" + rong, 1},
        {"Left over two GBK characters",
         rong + yue,
         -1,
         {{K::left, {}}, {K::left, {}}},
         rong + yue,
         0},
        {"Right over 86B4h and a letter",
         zhe + "b" + rong,
         0,
         {{K::right, {}}, {K::right, {}}},
         zhe + "b" + rong,
         3},
        {"Left then type between two",
         rong + cheng,
         -1,
         {{K::left, {}}, {K::x, {}}},
         rong + "x" + cheng,
         3},
        {"a cursor given inside a character starts at it",
         "a" + rong + "b",
         2,
         {{K::x, {}}},
         "ax" + rong + "b",
         2},
        {"a run of trail-like bytes",
         rong + rong + rong,
         -1,
         {{K::left, {}}, {K::backspace, {}}},
         rong + rong,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImeRig rig;
        auto list = c.keys;
        list.push_back({K::enter, {}});
        rig.keys(list);
        auto e = rig.edit(c.text, 20, c.cursor);
        EXPECT_EQ(e.result, 0);
        EXPECT_EQ(e.text, c.result);
        EXPECT_EQ(e.cursor, c.cursor_after);
    }
}

TEST(FieldEdit, AClickAndTheCutKeepGbkCharactersWhole) {
    const std::string rong = bytes({0xE9, 0x46}), cheng = bytes({0x81, 0x5C});
    // A click on the right half of 镕 puts the cursor before it.
    ImeRig click;
    click.click(0, 5, 12);
    click.at(4, [](pc::Machine& m) { m.keyboard.press(K::x, {}); });
    click.at(8, [](pc::Machine& m) { m.keyboard.press(K::enter, {}); });
    EXPECT_EQ(click.edit("F" + rong + "F", 40, 0).text, "Fx" + rong + "F");
    // The cut to the field's width never keeps half of one, wherever the
    // trail byte's value lies.
    struct Cut {
        std::string text;
        int width;
        std::string kept;
    };
    const Cut cuts[] = {
        {"ab" + rong + "c", 3, "ab"},  // 镕 would end past the third byte
        {"ab" + rong + "c", 4, "ab" + rong},
        {"a" + cheng + cheng, 4, "a" + cheng},
        {std::string(49, 'x') + rong, 50, std::string(49, 'x')},
    };
    for (const Cut& c : cuts) {
        ImeRig rig;
        rig.key(K::enter);
        EXPECT_EQ(rig.edit(c.text, c.width).text, c.kept) << c.width;
    }
}

TEST(FieldEdit, SelectAllReplacesOnAPrintableFirstKey) {
    struct Case {
        std::vector<K> keys;
        std::string result;
    };
    // Without the selection Left moves from 3 to 2, so x goes in before c. Backspace likewise
    // deletes one character, not the selected text.
    const Case cases[] = {
        {{K::x}, "x"},
        {{K::left, K::x}, "abxc"},  // an editing key first ends the selection
        {{K::backspace}, "ab"},
    };
    for (const Case& c : cases) {
        ImeRig rig;
        std::vector<std::pair<K, pc::KeyMods>> list;
        for (K k : c.keys) list.push_back({k, {}});
        list.push_back({K::enter, {}});
        rig.keys(list);
        EXPECT_EQ(rig.edit("abc", 20, -2).text, c.result);
    }
    // A raw character (typed through the host's input method) replaces too.
    ImeRig rig;
    rig.at(0, [](pc::Machine& m) {
        m.keyboard.put_raw(0xD6);
        m.keyboard.put_raw(0xD0);
    });
    rig.at(2, [](pc::Machine& m) { m.keyboard.press(K::enter, {}); });
    // Here -5 selects everything as -2 does above, while -1 just puts the cursor at the end. The
    // old text has to be cleared once for the pair of bytes: clearing again at the second would
    // leave half a character.
    EXPECT_EQ(rig.edit("abc", 20, -5).text, gb("中"));
}

TEST(FieldEdit, EndingKeysAndRefusedKeys) {
    struct Case {
        const char* name;
        K key;
        pc::KeyMods mods;
        bool input_active;
        int result;  // the return; 1 means the edit went on (ended by Enter)
        int tones;
    };
    // Enter returns 0 and Escape -1, while the other ending keys return their own key code.
    // Without Chinese input ALT+F2, ALT+Z and ALT+F9 are refused with a beep, but ALT+F11 is
    // handed to the caller as 267.
    const Case cases[] = {
        {"Escape", K::esc, {}, true, -1, 0},
        {"keypad Enter", K::kp_enter, {}, true, 0, 0},
        {"Tab", K::tab, {}, true, 137, 0},
        {"Up", K::up, {}, true, 200, 0},
        {"PgDn", K::pgdn, {}, true, 209, 0},
        {"ALT+F11 without Chinese input", K::f11, {.alt = true}, false, 267, 0},
        {"ALT+F2 without Chinese input", K::f2, {.alt = true}, false, 1, 1},
        {"ALT+Z without Chinese input", K::z, {.alt = true}, false, 1, 1},
        {"ALT+F9 without Chinese input", K::f9, {.alt = true}, false, 1, 1},
        {"ALT+A ends the edit", K::a, {.alt = true}, true, 158, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImeRig rig;
        rig.ime.input_active = c.input_active;
        rig.keys({{c.key, c.mods}, {K::enter, {}}});
        auto e = rig.edit("ab", 20, -1);
        // The marker 1 is no return value of the editor: such an edit goes on to the Enter queued
        // behind the key and returns 0.
        EXPECT_EQ(e.result, c.result == 1 ? 0 : c.result);
        EXPECT_EQ(e.text, "ab");
        EXPECT_EQ(rig.take_tones(), c.tones);
    }
    // A field holding width - 1 bytes is full: it refuses printable keys with
    // the beep; Backspace still works.
    ImeRig rig;
    rig.keys({{K::x, {}}, {K::backspace, {}}, {K::enter, {}}});
    auto e = rig.edit("abc", 4);
    EXPECT_EQ(e.text, "ab");
    EXPECT_EQ(rig.take_tones(), 1);
    // So are raw characters, whose byte values would otherwise end the edit.
    rig.at(0, [](pc::Machine& m) { m.keyboard.put_raw(0xB0); });
    rig.at(4, [](pc::Machine& m) { m.keyboard.press(K::enter, {}); });
    e = rig.edit("abc", 4);
    EXPECT_EQ(e.result, 0);
    EXPECT_EQ(e.text, "abc");
    EXPECT_EQ(rig.take_tones(), 1);
}

TEST(FieldEdit, ClickPlacesTheCursorInsideTheField) {
    ImeRig rig;
    // The field is row 5 from column 10; the text "中文ab" ends at column 16.
    rig.click(0, 5, 11);  // the second column of 中: the cursor stands before it
    rig.key(K::x);
    // With width 40 the field reaches column 49, so column 40 is past the text but still inside
    // the field and does not end the edit. After x the text is 7 bytes long, and y is appended
    // there.
    rig.click(6, 5, 40);  // past the text: the end
    rig.at(9, [](pc::Machine& m) { m.keyboard.press(K::y, {}); });
    rig.at(12, [](pc::Machine& m) { m.keyboard.press(K::enter, {}); });
    EXPECT_EQ(rig.edit(gb("中文") + "ab", 40, 0).text, "x" + gb("中文") + "aby");
    // A click outside the field ends the edit with the click's code.
    ImeRig other;
    other.click(0, 8, 11);
    EXPECT_EQ(other.edit("ab").result, hx::mouse_left);
}

TEST(FieldEdit, TextLongerThanTheWidthIsCutWithoutSplittingAHanzi) {
    ImeRig rig;
    rig.key(K::enter);
    // The text is 6 bytes and width 5 keeps 4 of them. A fifth byte would be the first half of 文.
    EXPECT_EQ(rig.edit("ab" + gb("中文"), 5).text, "ab" + gb("中"));
}

TEST(FieldEdit, WordMaintenanceGetsTheHanziRunBeforeTheCursor) {
    struct Case {
        std::string text;
        int start;  // expected start; equal to the cursor when there is no word
    };
    const Case cases[] = {
        {"abc", 3},
        {"abc" + gb("中文"), 3},
        {gb("中") + "ab", 4},
        {gb("，中文"), 2},  // a full-width comma (first byte A3h) is not a hanzi
        {gb("中文字"), 0},
        // A GBK character outside GB2312 ends the run (the word lists hold
        // none), and its trail byte never starts a pair of its own: 喆 86B4h.
        {gb("中") + bytes({0x86, 0xB4}) + gb("文"), 4},
        {gb("中") + bytes({0x86, 0xB4}), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hx::hanzi_run_start(c.text.c_str(), static_cast<int>(c.text.size())), c.start);
    }
    ImeRig rig;
    rig.ime.input_active = true;
    std::vector<std::array<int, 3>> calls;
    rig.ctx.hooks.maintain_words = [&](int direction, int start, int cursor) {
        calls.push_back({direction, start, cursor});
        // A nested prompt of the word maintenance edits a field of its own.
        rig.machine->keyboard.press(K::enter, {});
        std::array<char, 8> own{};
        int own_cursor = -1;
        hx::field_edit(rig.ctx, own.data(), 24, 20, 6, 15, -1, own_cursor);
    };
    rig.keys({{K::f11, {.alt = true}}, {K::f12, {.alt = true}}});
    rig.at(10, [](pc::Machine& m) { m.keyboard.press(K::x, {}); });
    rig.at(11, [](pc::Machine& m) { m.keyboard.press(K::enter, {}); });
    auto e = rig.edit("ab" + gb("中文"));
    EXPECT_EQ(calls, (std::vector<std::array<int, 3>>{{1, 2, 6}, {-1, 2, 6}}));
    EXPECT_EQ(e.text, "ab" + gb("中文") + "x");  // the outer field came back intact
}

TEST(FieldEdit, AltZShowsCodesAndReadings) {
    struct Case {
        const char* name;
        uint8_t method;
        bool quwei;
        std::string text;
        std::string shown;  // bar text from column 5 (6 for ZhuYin); "" for nothing
    };
    const Case cases[] = {
        {"ASCII in a code method", 2, false, "a", "ASCII:[a] -> Dec:97 Hex:61 Oct:141"},
        {"GuoBiao code", 2, false, gb("中"), hxtest::utf8(u8"d6d0 --> 中")},
        {"QuWei code", 2, true, gb("中"), hxtest::utf8(u8"5448 --> 中")},
        {"reading from the method", 1, false, gb("中"), hxtest::utf8(u8"zhong1 --> 中")},
        {"ZhuYin at column 6", 5, false, gb("中"), hxtest::utf8(u8"zhong1 --> 中")},
        {"nothing in the ASCII method", 0, false, gb("中"), ""},
        // A GBK character beyond GB2312 (镕 E946h, whose trail byte looks
        // like ASCII) has the method's reading where it has one, else its
        // GuoBiao code; it is in no table and has no QuWei code.
        {"GBK reading in PinYin", 1, false, bytes({0xE9, 0x46}), hxtest::utf8(u8"zhong1 --> 镕")},
        {"GBK code without a reading", 3, false, bytes({0xE9, 0x46}),
         hxtest::utf8(u8"e946 --> 镕")},
        {"GBK code in a table method", 4, false, bytes({0xE9, 0x46}),
         hxtest::utf8(u8"e946 --> 镕")},
        {"GBK code where QuWei has none", 2, true, bytes({0xE9, 0x46}) + "x",
         hxtest::utf8(u8"e946 --> 镕")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImeRig rig;
        rig.ime.input_active = true;
        rig.ime.quwei_code = c.quwei;
        for (int m = 1; m < hx::method_count; ++m) rig.stub(m);
        const auto reading = [](uint8_t, uint8_t, char* out, int size) {
            return std::snprintf(out, static_cast<size_t>(size), "zhong1");
        };
        rig.stub(1).on_reading = reading;
        rig.stub(4).on_reading = reading;
        rig.stub(5).on_reading = reading;
        rig.settings.input_method = c.method;
        hx::imode_redraw_bar(rig.ctx);
        std::string bar;
        const size_t col = c.method == 5 ? 6 : 5;
        rig.key(K::z, {.alt = true});
        rig.at(3, [&](pc::Machine&) { bar = rig.bar_at(static_cast<int>(col)); });
        rig.at(4, [](pc::Machine& m) { m.keyboard.press(K::enter, {}); });
        rig.edit(c.text, 20, 0);
        EXPECT_EQ(bar, c.shown);
    }
}

TEST(FieldEdit, HotKeysSwitchMethodsAndToggles) {
    ImeRig rig;
    rig.ime.input_active = true;
    for (int m = 1; m < hx::method_count; ++m) rig.stub(m);
    hx::imode_switch(rig.ctx, 1);
    rig.keys({{K::f4, {.alt = true}}, {K::f9, {.alt = true}}});
    std::string bar;
    rig.at(6, [&](pc::Machine&) { bar = rig.bar(); });
    rig.at(8, [](pc::Machine& m) { m.keyboard.press(K::f3, {.alt = true}); });
    rig.at(12, [](pc::Machine& m) { m.keyboard.press(K::enter, {}); });
    rig.edit("");
    EXPECT_EQ(bar.rfind(hxtest::utf8(u8"国标"), 0), 0u);
    EXPECT_NE(bar.find(hxtest::utf8(u8"纯中文")), std::string::npos);
    EXPECT_EQ(rig.settings.pure_chinese, 1);
    EXPECT_EQ(rig.settings.input_method, 3);

    // Without the PinYin dictionary ALT+F5, ALT+F7 and ALT+F2 only beep.
    rig.ime.pinyin_unavailable = true;
    rig.take_tones();
    rig.keys({{K::f5, {.alt = true}},
              {K::f7, {.alt = true}},
              {K::f2, {.alt = true}},
              {K::f6, {.alt = true}},
              {K::enter, {}}});
    rig.edit("");
    EXPECT_EQ(rig.take_tones(), 3);
    EXPECT_EQ(rig.settings.input_method, 0);

    // On the bar row the hot keys are refused even with Chinese input.
    rig.keys({{K::f9, {.alt = true}}, {K::enter, {}}});
    rig.edit("", 10, -1, 24);
    EXPECT_EQ(rig.settings.pure_chinese, 1);
    EXPECT_EQ(rig.take_tones(), 1);
}

TEST(FieldEdit, AltF10WithoutTheOtherFontKeepsFanti) {
    ImeRig rig;
    rig.ime.input_active = true;
    std::string bar;
    rig.key(K::f10, {.alt = true});
    rig.at(3, [&](pc::Machine&) { bar = rig.bar(); });
    rig.at(40, [](pc::Machine& m) { m.keyboard.press(K::enter, {}); });
    rig.edit("");
    EXPECT_EQ(bar, hxtest::utf8(u8"字库 CCLIBF 不存在"));
    EXPECT_EQ(rig.settings.fanti, 0);
    // With the traditional font present the switch takes it and redraws the bar.
    hxtest::write_file(rig.dir / "CCLIBF.16", hxtest::synthetic_font(82 * 94, 1));
    // The font file was written between two edits on one rig, so the earlier failure must not be
    // remembered: the key has to look for the file again.
    rig.key(K::f10, {.alt = true});
    rig.at(3, [](pc::Machine& m) { m.keyboard.press(K::enter, {}); });
    rig.edit("");
    EXPECT_EQ(rig.settings.fanti, 1);
    // The bar starts with the method's label again, so the message about the missing font is gone.
    EXPECT_EQ(rig.bar().rfind("ASCII", 0), 0u);
}

}  // namespace
