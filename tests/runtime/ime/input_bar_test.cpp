/*
 * Drives input-method switching, key routing and the settings prompt on a simulated machine, then
 * checks the text on the bar, the returned method number and the shared settings. Stub methods
 * stand in for the real ones: they record what reaches them and answer with whatever the test
 * chose. Prompts run inside the call under test, so their keys must be scheduled before that call;
 * the keys are replayed while it waits, and the bar is sampled just ahead of each one.
 */
#include "ime_rig.h"

namespace {

using hxtest::gb;
using hxtest::ImeRig;
using hxtest::utf8;
using K = pc::PcKey;

// Every method built, with key handlers that record what they get.
struct MethodsRig : ImeRig {
    // Installs stubs for the methods from 1 up; method 0, ASCII, has none, so its keys go straight
    // to the field. The lambdas capture this, so a rig must stay where it was built and not be
    // copied or moved.
    MethodsRig() {
        for (int m = 1; m < hx::method_count; ++m) {
            stub(m).on_key = [this](uint16_t k) {
                handled.push_back(k);
                return reply;
            };
        }
        // Method 4 plays a table loader. The letter is logged before the X check, so a refused
        // load still appears in loads. Success sets the loaded flag and the name that the bar
        // shows as the label, whatever the letter was.
        stub(4).on_enter = [this](uint8_t letter) {
            loads.push_back(static_cast<char>(letter));
            if (letter == 'X') return -1;  // no such table file
            ime.table_loaded = true;
            std::snprintf(ime.table_name.data(), ime.table_name.size(), "%s", gb("五笔").c_str());
            return 0;
        };
        stub(4).on_leave = [this] { ++leaves; };
    }
    // Reads the bar text after each prompt key, then presses it.
    void answer(const std::vector<K>& prompt_keys) {
        // Look and press share one tick, with the look queued first, so seen[i] is the bar as it
        // stood before key i took effect. The looks append to seen, which a second round in the
        // same test has to clear if it counts from zero.
        uint32_t after = 0;
        for (K k : prompt_keys) {
            at(after, [this](pc::Machine&) { seen.push_back(bar()); });
            at(after, [k](pc::Machine& m) { m.keyboard.press(k, {}); });
            after += key_gap;
        }
    }
    // Key codes in the order in which the stubs received them, across all methods of this rig.
    std::vector<uint16_t> handled;
    // What a stub returns for a key: 0 means it used the key, any other value is handed on to the
    // field.
    uint16_t reply = 0;
    std::string loads;
    int leaves = 0;
    std::vector<std::string> seen;
};

// Prompt texts are held as UTF-8 because the bar is read back from the screen cells in that
// encoding, with trailing blanks removed.
const std::string table_line_1 =
    utf8(u8"请选择： A五划 B五笔 C仓颉 D电报 E双拼 F全拼 G音意 H首尾 I粤语 J简易 K简仓 →");
const std::string table_line_2 =
    utf8(u8"请选择： L日语 N用户词典 Q钱码 S四角 Yale耶鲁 Wade-Giles威翟   A-Z用户定义 →");
const std::string zhuyin_line =
    utf8(u8"注音方式： Veldor-天鹤  Eten-倚天式  KuoChiao-国乔式  (N/E/K/Esc) ?");

TEST(ImodeSwitch, BarLabelsAndMarks) {
    struct Case {
        int method;
        uint8_t letter;
        bool pure;
        std::string label;  // bar columns 0-4
    };
    const Case cases[] = {
        {0, 0, false, "ASCII"},          {1, 0, true, utf8(u8"拼音")},
        {2, 0, false, utf8(u8"国标")},   {3, 0, false, utf8(u8"区位")},
        {4, 'B', false, utf8(u8"五笔")}, {5, 'K', true, utf8(u8"注音K")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        MethodsRig rig;
        rig.settings.pure_chinese = c.pure ? 1 : 0;
        EXPECT_EQ(hx::imode_switch(rig.ctx, c.method, c.letter), c.method);
        EXPECT_EQ(rig.settings.input_method, c.method);
        const std::string bar = rig.bar();
        // Finding the label at position 0 is a prefix test, so other text may follow it on the
        // bar. The pure-Chinese mark is three double-width characters from column 74, which fills
        // the row exactly to column 79.
        EXPECT_EQ(bar.rfind(c.label, 0), 0u);
        EXPECT_EQ(rig.bar_at(74), c.pure ? utf8(u8"纯中文") : "");
        EXPECT_EQ(rig.machine->cells.at(24, 0).fg, rig.settings.bottom_line_color);
    }
    // The GuoBiao label reads 区位 while a QuWei code is typed.
    MethodsRig rig;
    hx::imode_switch(rig.ctx, 2);
    rig.ime.quwei_code = true;
    hx::imode_redraw_bar(rig.ctx);
    EXPECT_EQ(rig.bar().rfind(utf8(u8"区位"), 0), 0u);
}

TEST(ImodeSwitch, TablePromptAlternatesItsLinesAndEscKeepsTheMethod) {
    MethodsRig rig;
    hx::imode_switch(rig.ctx, 1);
    // Neither 1 nor F5 is a letter, so each one only flips the line: first, second, then first
    // again when ESC is pressed. The empty loads shows that a cancelled prompt never tries to
    // enter the table method.
    rig.answer({K::d1, K::f5, K::esc});
    EXPECT_EQ(hx::imode_switch(rig.ctx, 4), 1);
    EXPECT_EQ(rig.seen, (std::vector<std::string>{table_line_1, table_line_2, table_line_1}));
    EXPECT_EQ(rig.loads, "");
    EXPECT_EQ(rig.bar().rfind(utf8(u8"拼音"), 0), 0u);

    // A letter (in either case) loads its table; PinYin later takes the buffer back.
    rig.answer({K::b});
    EXPECT_EQ(hx::imode_switch(rig.ctx, 4), 4);
    EXPECT_EQ(rig.loads, "B");
    EXPECT_EQ(rig.settings.input_method_letter, 'B');
    EXPECT_EQ(rig.ime.table_letter, 'B');
    EXPECT_EQ(hx::imode_switch(rig.ctx, 2), 2);  // GuoBiao leaves the table where it is
    EXPECT_EQ(rig.leaves, 0);
    EXPECT_EQ(hx::imode_switch(rig.ctx, 1), 1);
    // The stub's leave only counts, so the loaded flag checked next has to be cleared by the
    // runtime and not by the method. Going from the table to GuoBiao left the count at 0, so this
    // 1 belongs to PinYin alone.
    EXPECT_EQ(rig.leaves, 1);
    EXPECT_FALSE(rig.ime.table_loaded);
}

// A failed switch normally returns to the method that was on. If that is the very one that failed,
// it falls to ASCII: a refused X table gives 1 from PinYin but 0 when table X was current. ESC at
// the table prompt is the exception, since the loaded table is still usable and method 4 stays.
TEST(ImodeSwitch, FailedStepFallsBack) {
    struct Case {
        const char* name;
        int current;
        uint8_t current_letter;
        int requested;
        std::vector<K> answers;  // to the prompt
        int result;
    };
    const Case cases[] = {
        {"ESC at ZhuYin's prompt while ZhuYin is on", 5, 'E', 5, {K::esc}, 0},
        {"ESC at ZhuYin's prompt from PinYin", 1, 0, 5, {K::esc}, 1},
        {"ZhuYin prompt waits for E, K or N", 1, 0, 5, {K::a, K::n}, 5},
        {"ESC at the table prompt while a table is on", 4, 'B', 4, {K::esc}, 4},
        {"missing table, same letter as the current", 4, 'X', 4, {K::x}, 0},
        {"missing table from PinYin", 1, 0, 4, {K::x}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MethodsRig rig;
        // The starting method is written straight into the settings, so no prompt or load runs
        // before the scheduled answers and loads holds only what the tested call did.
        rig.settings.input_method = static_cast<uint8_t>(c.current);
        rig.settings.input_method_letter = c.current_letter;
        rig.answer(c.answers);
        EXPECT_EQ(hx::imode_switch(rig.ctx, c.requested), c.result);
        EXPECT_EQ(rig.settings.input_method, c.result);
        if (c.requested == 5) {
            EXPECT_EQ(rig.seen.front(), zhuyin_line);
        }
    }
    // A quit request (the window closed) cancels every prompt like ESC.
    for (int m : {4, 5}) {
        MethodsRig quitting;
        hx::imode_switch(quitting.ctx, 1);
        // No keys are scheduled here, so each of the following calls can end only by noticing the
        // quit request; one that kept waiting for a key would hang the test.
        quitting.machine->request_quit();
        EXPECT_EQ(hx::imode_switch(quitting.ctx, m), 1);
        hx::imode_settings_dialog(quitting.ctx);
        int cursor = -1;
        EXPECT_EQ(hx::field_edit(quitting.ctx, quitting.buffer.data(), 5, 0, 10, 15, 1, cursor),
                  hx::quit_request);
    }
    // ZhuYin's letter given: no prompt, and the layout number follows the letter.
    MethodsRig rig;
    // The lower-case letter is stored as upper case, and N selects layout 2.
    EXPECT_EQ(hx::imode_switch(rig.ctx, 5, 'n'), 5);
    EXPECT_EQ(rig.ime.zhuyin_layout, 2);
    EXPECT_EQ(rig.settings.input_method_letter, 'N');
}

TEST(ImodeSwitch, MethodsNotBuiltOrWithoutPinyinFallBack) {
    struct Case {
        const char* name;
        int current;
        int requested;
        bool pinyin_missing;
        int result;
    };
    const Case cases[] = {
        {"GuoBiao not built, from PinYin", 1, 2, false, 1},
        {"table not built", 0, 4, false, 0},
        {"PinYin without its dictionary", 2, 1, true, 2},
        {"PinYin asked again without its dictionary", 1, 1, true, 0},
        {"ZhuYin without the PinYin dictionary", 3, 5, true, 3},
        {"out of range", 1, 9, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain ImeRig with three stubs leaves methods 2 and 4 without a handler. Passing the
        // letter E keeps the table and ZhuYin requests from prompting, so each result comes from
        // the availability check. ZhuYin falls back with PinYin because it needs the same
        // dictionary.
        ImeRig rig;
        rig.stub(1);
        rig.stub(3);
        rig.stub(5);
        rig.settings.input_method = static_cast<uint8_t>(c.current);
        rig.ime.pinyin_unavailable = c.pinyin_missing;
        EXPECT_EQ(hx::imode_switch(rig.ctx, c.requested, 'E'), c.result);
    }
}

TEST(ImodeSwitch, RedrawKeepsTheEntryAndCancelClearsIt) {
    MethodsRig rig;
    hx::imode_switch(rig.ctx, 1);
    rig.ime.entry_state = hx::EntryState::candidates;
    rig.ime.key_count = 2;
    rig.ime.key_buffer[0] = 'd';
    rig.ime.key_buffer[1] = 'e';
    // Candidates are stored as GB2312 byte pairs with the high bits cleared: 35h 44h stands for
    // B5h C4h. The length passed on is in bytes, so 4 means two characters.
    std::vector<uint8_t> list = {0x35, 0x44, 0x35, 0x58};
    hx::cand_show(rig.ctx, list.data(), 4, hx::CandMode::plain);
    const std::string shown = rig.bar();
    // Clearing wipes only the row on the screen; the keys, the state and the list survive, which
    // is why the redraw can restore identical text. Cancelling resets all three and leaves just
    // the label.
    hx::imode_clear_bar(rig.ctx);
    EXPECT_EQ(rig.bar(), "");
    hx::imode_redraw_bar(rig.ctx);
    EXPECT_EQ(rig.bar(), shown);
    hx::imode_cancel_entry(rig.ctx);
    EXPECT_EQ(rig.bar(), utf8(u8"拼音"));
    EXPECT_EQ(rig.ime.entry_state, hx::EntryState::none);
    EXPECT_EQ(rig.ime.key_count, 0);
    EXPECT_EQ(rig.ime.candidate_length, 0);
    // The keyboard layer reaches the bar through the hooks: ESC with an entry open.
    rig.ime.entry_state = hx::EntryState::candidates;
    // ESC is spent on cancelling the entry and never reaches the caller, so the first key returned
    // is the q typed after it.
    rig.keys({{K::esc, {}}, {K::q, {}}});
    EXPECT_EQ(hx::input_get_key(*rig.io), 'q');
    EXPECT_EQ(rig.ime.entry_state, hx::EntryState::none);
}

// A result of 0 means the key was dealt with, by the handler or by the field; another value goes
// back to the caller, as 199 does. Backspace shows the full path: the handler receives 136, hands
// it back, and the field deletes the b, leaving "ab" as "a".
TEST(ImodeKey, RoutesKeysToTheMethodOrTheField) {
    struct Case {
        const char* name;
        int method;
        uint16_t key;
        bool raw;
        uint16_t reply;  // of the method handler
        bool to_handler;
        std::string field;  // the field's text afterwards (it starts as "ab", cursor at 2)
        uint16_t result;
    };
    const Case cases[] = {
        {"letter to PinYin", 1, 'a', false, 0, true, "ab", 0},
        {"handler hands a key back", 1, 'A', false, 'A', true, "abA", 0},
        {"Backspace to the handler", 1, 136, false, 136, true, "a", 0},
        {"raw character straight in", 1, 0xD6, true, 0, false, "ab\xD6", 0},
        {"Ctrl+Space", 1, 139, false, 0, false, "ab ", 0},
        {"ALT+comma", 1, 179, false, 0, false, "ab,", 0},
        {"ALT+period", 1, 180, false, 0, false, "ab.", 0},
        {"ASCII types into the field", 0, 'a', false, 0, false, "aba", 0},
        {"ASCII Backspace", 0, 136, false, 0, false, "a", 0},
        {"an editing key is not taken", 1, 199, false, 0, false, "ab", 199},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MethodsRig rig;
        rig.settings.input_method = static_cast<uint8_t>(c.method);
        rig.reply = c.reply;
        rig.io->input.raw_character = c.raw;
        // The rest of the array is zero, so the text stays terminated after an insertion and can
        // be read back as a C string.
        std::array<char, 16> text{'a', 'b'};
        rig.ctx.field.text = text.data();
        rig.ctx.field.length = 2;
        rig.ctx.field.cursor = 2;
        rig.ctx.field.width = 10;
        EXPECT_EQ(hx::imode_key(rig.ctx, c.key), c.result);
        EXPECT_EQ(rig.handled,
                  c.to_handler ? std::vector<uint16_t>{c.key} : std::vector<uint16_t>{});
        EXPECT_EQ(std::string(text.data()), c.field);
    }
}

TEST(ImodeKey, SelectionModeTwoTablesSwapCommaAndPeriod) {
    MethodsRig rig;
    hx::imode_switch(rig.ctx, 4, 'B');
    // Mode 2 gives the plain comma and period to the field and makes their ALT forms reach the
    // method as ordinary punctuation: 179 is recorded as a comma, not as 179. It is set after the
    // switch, since it describes the loaded table.
    rig.ime.table_selection_mode = 2;
    std::array<char, 16> text{};
    rig.ctx.field.text = text.data();
    rig.ctx.field.width = 10;
    hx::imode_key(rig.ctx, ',');  // into the field
    hx::imode_key(rig.ctx, '.');
    hx::imode_key(rig.ctx, 179);  // to the method as ","
    hx::imode_key(rig.ctx, 180);
    EXPECT_EQ(std::string(text.data()), ",.");
    EXPECT_EQ(rig.handled, (std::vector<uint16_t>{',', '.'}));
    // Space with keys typed and nothing listed: refused, and the next key starts anew.
    rig.ime.key_count = 2;
    rig.ime.candidate_length = 0;
    EXPECT_EQ(hx::imode_key(rig.ctx, ' '), 0);
    EXPECT_EQ(rig.ime.entry_state, hx::EntryState::association);
    EXPECT_EQ(rig.take_tones(), 1);
    // Still two keys recorded: the refused Space was stopped before the method saw it.
    EXPECT_EQ(rig.handled.size(), 2u);
    // Other selection modes leave the keys alone.
    rig.ime.table_selection_mode = 1;
    hx::imode_key(rig.ctx, ',');
    EXPECT_EQ(rig.handled.back(), ',');
    EXPECT_EQ(std::string(text.data()), ",.");
}

// T and L display the opposite of their settings, which are stored as "no" flags: pinyin_no_tone
// at 0 shows a ticked T, and no_auto_lianxiang at 1 an empty L. F and D show theirs directly. X
// belongs to no switch, so it must change nothing and leave the dialog open.
TEST(SettingsDialog, LettersToggleTheirSwitches) {
    MethodsRig rig;
    rig.settings.pinyin_no_tone = 0;
    rig.settings.no_auto_lianxiang = 1;
    rig.settings.pinyin_tolerance = 0;
    rig.settings.continuous_pinyin = 1;
    hx::imode_switch(rig.ctx, 1);
    rig.answer({K::t, K::l, K::x, K::f, K::d, K::esc});
    hx::imode_settings_dialog(rig.ctx);
    // Stops the test if the dialog ended early, because the lines below index seen up to 5.
    ASSERT_EQ(rig.seen.size(), 6u);
    EXPECT_EQ(rig.seen[0], utf8(u8"输入设置：[*]T_带调 [ ]L_联想 [ ]F_容错/模糊 [*]D_整句连拼 ?"));
    EXPECT_EQ(rig.seen[2], utf8(u8"输入设置：[ ]T_带调 [*]L_联想 [ ]F_容错/模糊 [*]D_整句连拼 ?"));
    EXPECT_EQ(rig.seen[5], utf8(u8"输入设置：[ ]T_带调 [*]L_联想 [*]F_容错/模糊 [ ]D_整句连拼 ?"));
    EXPECT_EQ(rig.settings.pinyin_no_tone, 1);
    EXPECT_EQ(rig.settings.no_auto_lianxiang, 0);
    EXPECT_EQ(rig.settings.pinyin_tolerance, 1);
    EXPECT_EQ(rig.settings.continuous_pinyin, 0);
    EXPECT_EQ(rig.bar(), utf8(u8"拼音"));  // the bar is back
    // Enter ends it too.
    rig.seen.clear();
    rig.answer({K::enter});
    hx::imode_settings_dialog(rig.ctx);
    EXPECT_EQ(rig.seen.size(), 1u);
}

}  // namespace
