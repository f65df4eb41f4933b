/*
 * Drives an emulated PC keyboard, mouse and tick clock, and checks what the input code makes of
 * them at two levels. The lower one, kbd_read_key, turns a key press into a 16-bit code and runs
 * periodic work such as the break callback and the cursor blink on the way. Above it,
 * input_get_key and input_wait_ticks handle help lines, clicks, Escape and timed waits before the
 * caller sees a key. Tests schedule events at ticks counted from the present, make a blocking
 * call, then look at the returned code, the flags in the input state and the time that passed.
 */
#include "runtime/input/keyboard.h"

#include <optional>

#include "../rig.h"
#include "runtime/input/mouse.h"

namespace {

using hxtest::Rig;
using pc::PcKey;

// Everything defaults to false, so a table row names just the modifiers it holds.
struct Held {
    bool shift = false, ctrl = false, alt = false;
};

// Types one key with modifiers held down until the key has been read, as a
// user holds them.
uint16_t read_one(Rig& rig, PcKey key, Held held = {}) {
    auto& kb = rig.machine->keyboard;
    if (held.shift) kb.key_down(PcKey::lshift);
    if (held.ctrl) kb.key_down(PcKey::lctrl);
    if (held.alt) kb.key_down(PcKey::lalt);
    kb.key_down(key);
    // The key is already up when the read happens, so its code has to come from what the press
    // left in the buffer. The modifiers stay down until after the read.
    kb.key_up(key);
    uint16_t code = hx::kbd_read_key(*rig.io);
    if (held.alt) kb.key_up(PcKey::lalt);
    if (held.ctrl) kb.key_up(PcKey::lctrl);
    if (held.shift) kb.key_up(PcKey::lshift);
    return code;
}

TEST(KeyCodes, EveryKindOfKey) {
    struct Case {
        const char* name;
        PcKey key;
        Held held;
        uint16_t code;
        // No row below sets this, so each one also checks that the flag stays false, even for
        // keypad 8 when it acts as Up. The true case needs NumLock and has its own test.
        bool keypad_digit = false;
    };
    const Case cases[] = {
        {"a", PcKey::a, {}, 'a'},
        {"A", PcKey::a, {.shift = true}, 'A'},
        {"Enter", PcKey::enter, {}, 141},
        {"keypad Enter", PcKey::kp_enter, {}, 130},
        {"Shift+Enter", PcKey::enter, {.shift = true}, 326},
        {"Ctrl+Enter", PcKey::enter, {.ctrl = true}, 138},
        {"Ctrl+keypad Enter", PcKey::kp_enter, {.ctrl = true}, 140},
        {"Ctrl+M", PcKey::m, {.ctrl = true}, 13},
        {"Backspace", PcKey::backspace, {}, 136},
        {"Ctrl+H", PcKey::h, {.ctrl = true}, 8},
        {"Shift+Backspace", PcKey::backspace, {.shift = true}, 325},
        {"Ctrl+Backspace", PcKey::backspace, {.ctrl = true}, 127},
        {"Tab", PcKey::tab, {}, 137},
        {"Shift+Tab", PcKey::tab, {.shift = true}, 143},
        {"Ctrl+I", PcKey::i, {.ctrl = true}, 9},
        {"Esc", PcKey::esc, {}, 27},
        {"Alt+Esc", PcKey::esc, {.alt = true}, 129},
        {"Ctrl+Space", PcKey::space, {.ctrl = true}, 139},
        {"Space", PcKey::space, {}, 32},
        {"Ctrl+C", PcKey::c, {.ctrl = true}, 3},
        {"F1", PcKey::f1, {}, 187},
        {"F10", PcKey::f10, {}, 196},
        {"Alt+F1", PcKey::f1, {.alt = true}, 232},
        {"Alt+F11", PcKey::f11, {.alt = true}, 267},
        {"Alt+F12", PcKey::f12, {.alt = true}, 268},
        {"Alt+Z", PcKey::z, {.alt = true}, 172},
        {"Alt+X", PcKey::x, {.alt = true}, 173},
        {"Alt+1", PcKey::d1, {.alt = true}, 248},
        {"Alt+0", PcKey::d0, {.alt = true}, 257},
        {"Home", PcKey::home, {}, 199},
        {"Up", PcKey::up, {}, 200},
        {"Shift+Up", PcKey::up, {.shift = true}, 328},
        {"Shift+Home", PcKey::home, {.shift = true}, 327},
        {"Shift+Del", PcKey::del, {.shift = true}, 337},
        {"PgDn", PcKey::pgdn, {}, 209},
        {"keypad +", PcKey::kp_plus, {}, 132},
        {"keypad -", PcKey::kp_minus, {}, 133},
        {"keypad *", PcKey::kp_star, {}, 134},
        {"keypad /", PcKey::kp_slash, {}, 135},
        {"Shift+keypad /", PcKey::kp_slash, {.shift = true}, 324},
        {"keypad 8 as Up", PcKey::kp8, {}, 200},
        {"keypad centre", PcKey::kp5, {}, 204},
        {"main 8", PcKey::d8, {}, '8'},
        {"Ctrl+Break", PcKey::brk, {}, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row, so no modifier, buffered key or flag carries over from the row
        // before.
        Rig rig;
        EXPECT_EQ(read_one(rig, c.key, c.held), c.code);
        EXPECT_EQ(rig.input.keypad_digit, c.keypad_digit);
        EXPECT_FALSE(rig.input.raw_character);
    }
}

TEST(KeyCodes, KeypadDigitsWithNumLock) {
    Rig rig;
    rig.machine->keyboard.set_num_lock(true);
    // The keypad's decimal point sets the flag as well, not just the digits.
    for (auto [key, code] :
         {std::pair{PcKey::kp8, '8'}, std::pair{PcKey::kp0, '0'}, std::pair{PcKey::kp_dot, '.'}}) {
        EXPECT_EQ(read_one(rig, key), code);
        EXPECT_TRUE(rig.input.keypad_digit);
    }
    // The code is the same '8' as from the keypad, so the flag is the one thing that tells a
    // caller which key it was.
    EXPECT_EQ(read_one(rig, PcKey::d8), '8');
    EXPECT_FALSE(rig.input.keypad_digit);  // cleared by the next read
}

TEST(KeyCodes, EnhancedOnlyKeysNeedTheEnhancedFunctions) {
    Rig rig;
    // With the enhanced functions off, ALT+F11 and ALT+F12 read as 0, while ALT+F1 keeps its code
    // because it does not depend on them.
    rig.settings.enhanced_keyboard = 0;
    EXPECT_EQ(read_one(rig, PcKey::f11, {.alt = true}), 0);
    EXPECT_EQ(read_one(rig, PcKey::f12, {.alt = true}), 0);
    EXPECT_EQ(read_one(rig, PcKey::f1, {.alt = true}), 232);
}

TEST(KeyCodes, RawCharactersFromAltAndTheKeypad) {
    Rig rig;
    auto& kb = rig.machine->keyboard;
    // The BIOS builds the number digit by digit and stores the character when Alt is released, so
    // the digits must fall between Alt going down and coming up.
    auto alt_number = [&](std::initializer_list<PcKey> digits) {
        kb.key_down(PcKey::lalt);
        for (PcKey d : digits) {
            kb.key_down(d);
            kb.key_up(d);
        }
        kb.key_up(PcKey::lalt);
    };
    alt_number({PcKey::kp2, PcKey::kp2, PcKey::kp5});
    EXPECT_EQ(hx::kbd_read_key(*rig.io), 225);
    EXPECT_TRUE(rig.input.raw_character);
    alt_number({PcKey::kp0, PcKey::kp2, PcKey::kp6});
    EXPECT_EQ(hx::kbd_read_key(*rig.io), 0);  // a raw 26 is dropped
    // A result of 0 alone could also mean that the character was left waiting; the empty buffer
    // shows it was consumed.
    EXPECT_TRUE(kb.buffer_empty());
    // GB2312 bytes from another program pass unchanged.
    kb.put_raw(0xD6);
    kb.put_raw(0xD0);
    EXPECT_EQ(hx::kbd_read_key(*rig.io), 0xD6);
    EXPECT_EQ(hx::kbd_read_key(*rig.io), 0xD0);
    // input_get_key turns the raw 225 into 158.
    alt_number({PcKey::kp2, PcKey::kp2, PcKey::kp5});
    EXPECT_EQ(hx::input_get_key(*rig.io), 158);
}

TEST(KeyCodes, EmergencyMessageIsStoredWithTopBits) {
    const uint8_t* stored = hx::emergency_message_stored();
    size_t n = 0;
    // Zero ends the stored text. A byte with its top bit set cannot be zero, so the terminator
    // stays unambiguous, and n is the length the readable form must have.
    for (; stored[n]; ++n) EXPECT_TRUE(stored[n] & 0x80) << n;
    std::string text = hx::emergency_message();
    EXPECT_EQ(text.size(), n);
    for (char c : text) EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 32 && c < 127));
}

TEST(EmergencyExitDeathTest, CallbackShutdownAndCode99) {
    Rig rig;
    // EXPECT_EXIT runs its statement in a child process, whose memory the parent never sees, so
    // the order of calls is recorded in a file. Each mark opens and closes the stream, which puts
    // the text on disk before the process ends.
    const auto marks = rig.dir / "marks";
    auto mark = [marks](const char* what) { std::ofstream(marks, std::ios::app) << what << "\n"; };
    hx::input_set_break_callback(*rig.io, [&](hx::BreakCall call) {
        mark(call == hx::BreakCall::ending ? "callback" : "callback at the wrong time");
    });
    rig.input.shutdown = [&] { mark("shutdown"); };
    EXPECT_EXIT(read_one(rig, PcKey::esc, {.ctrl = true, .alt = true}), testing::ExitedWithCode(99),
                "");
    std::ifstream in(marks);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The callback has to come first, with BreakCall::ending, and the shutdown after it.
    EXPECT_EQ(all, "callback\nshutdown\n");
}

TEST(PeriodicJobs, BreakCallbackRunsOnTimeWhileTyping) {
    Rig rig;
    rig.settings.hook_interval_minutes = 10;
    rig.settings.blinking_cursor = 0;
    std::vector<uint32_t> runs;
    hx::kbd_enhanced_present(*rig.io);  // starts the callback's clock
    const uint32_t start = rig.now();
    hx::input_set_break_callback(*rig.io, [&](hx::BreakCall call) {
        EXPECT_EQ(call, hx::BreakCall::interval);
        runs.push_back(rig.now() - start);
    });
    hx::input_set_break_callback(*rig.io, nullptr);  // an empty one changes nothing
    // A key on every tick: typing never puts the autosave off.
    int keys = 0;
    // Ten minutes count as 10900 ticks, and the callback runs once more than that have passed: at
    // 10901, then 10901 later at 21802. The loop's last read is at tick 21804, just late enough to
    // include the second run.
    while (rig.now() - start < 2 * 10900 + 5) {
        rig.machine->keyboard.press(PcKey::a, {});
        if (hx::kbd_read_key(*rig.io) == 'a') ++keys;
        rig.machine->clock.advance(1);
    }
    // One key for each tick, so the reads in which the callback ran delivered their key too.
    EXPECT_EQ(keys, 2 * 10900 + 5);
    EXPECT_EQ(runs, (std::vector<uint32_t>{10901, 2 * 10901}));
}

TEST(PeriodicJobs, CursorBlinksEveryFourTicks) {
    Rig rig;
    rig.settings.hook_interval_minutes = 0;
    rig.start_video_with_mouse(6);
    hx::cursor_move(*rig.io, 3, 3);
    std::vector<bool> seen;
    for (int t = 0; t < 12; ++t) {
        // No key is waiting; the read is made for the blink job it runs. The state is sampled
        // before the clock moves, so entry t belongs to tick t, and the cursor changes at ticks 4
        // and 8.
        hx::kbd_read_key(*rig.io);
        seen.push_back(rig.screen.cursor_shown);
        rig.machine->clock.advance(1);
    }
    EXPECT_EQ(seen, (std::vector<bool>{false, false, false, false, true, true, true, true, false,
                                       false, false, false}));
}

TEST(PeriodicJobs, IdleSleepEndsByTheNextJob) {
    struct Case {
        const char* what;
        uint8_t hook_minutes, blinking, saver_minutes, mono;
        uint32_t last_break, last_blink, last_input;
        int mouse_row, mouse_col;  // 8-pixel cells
        // Empty when no timed wait is running. A plain 0 could not say that, since the tick count
        // wraps and 0 is a real tick.
        std::optional<uint32_t> wait_end;
        uint32_t now, wake;
        bool host_blinks = false;
    };
    // The earliest job wins, with now + 18 as the upper limit. A blink is due 4 ticks after the
    // last: 100 gives 104, while 90 gives 94, already past, so the answer is now. Three saver
    // minutes are 3 * 1090 ticks, and one more makes it due: 1000 + 3270 + 1 = 4271. Across the
    // wrap, 0xFFFFFFFE + 4 is 2, which must still count as later than 0xFFFFFFFF.
    const Case cases[] = {
        {"nothing to do: about a second", 0, 0, 0, 0, 0, 0, 0, 5, 5, {}, 100, 118},
        {"the next blink", 0, 1, 0, 0, 0, 100, 0, 5, 5, {}, 101, 104},
        {"a blink already due", 0, 1, 0, 0, 0, 90, 0, 5, 5, {}, 101, 101},
        {"the autosave", 10, 0, 0, 0, 0, 0, 0, 5, 5, {}, 10895, 10901},
        {"the screen saver's minutes", 0, 0, 3, 0, 0, 0, 1000, 5, 5, {}, 4260, 4271},
        {"the hot corner", 0, 0, 0, 0, 0, 0, 1000, 0, 79, {}, 1020, 1031},
        {"no saver on a monochrome monitor", 0, 0, 3, 1, 0, 0, 1000, 0, 79, {}, 4265, 4283},
        {"the end of a timed wait", 0, 1, 0, 0, 0, 100, 0, 5, 5, 102, 101, 102},
        {"across the wrap of the count", 0, 1, 0, 0, 0, 0xFFFFFFFEu, 0, 5, 5, {}, 0xFFFFFFFFu, 2},
        {"a terminal blinks the cursor itself", 0, 1, 0, 0, 0, 100, 0, 5, 5, {}, 101, 119, true},
    };
    for (const Case& c : cases) {
        hx::SettingsRecord s = hx::builtin_settings;
        s.hook_interval_minutes = c.hook_minutes;
        s.blinking_cursor = c.blinking;
        s.screen_saver_minutes = c.saver_minutes;
        s.mono_monitor = c.mono;
        hx::InputState in;
        in.last_break_tick = c.last_break;
        in.last_blink_tick = c.last_blink;
        in.last_input_tick = c.last_input;
        in.wait_end = c.wait_end;
        EXPECT_EQ(hx::next_job_tick(in, s, c.now, c.mouse_row, c.mouse_col, 80, c.host_blinks),
                  c.wake)
            << c.what;
    }
}

struct BarRig : Rig {
    BarRig() {
        start_video_with_mouse(6);
        open_font();
        input.hooks.imode_redraw_bar = [this] { ++redraws; };
        input.hooks.imode_cancel_entry = [this] {
            ++cancels;
            // The entry has to be cleared here, as input_get_key looks at this state again for the
            // next Escape; left set, that Escape would be taken as another cancel and never
            // delivered.
            ime.entry_state = hx::EntryState::none;
            ime.key_count = 0;
        };
        input.hooks.imode_switch = [this](int m) { switches.push_back(m); };
        input.hooks.cand_click_key = [](int column) {
            // The digit shows which column reached the hook: a click in column 23 comes back as
            // '3'.
            return static_cast<uint16_t>('0' + column % 10);
        };
    }
    void click(uint32_t after, int button, int x, int y) {
        // The action runs later, inside the blocking call, so the arguments are captured by value.
        // Press and release fall in the same tick.
        at(after, [=](pc::Machine& m) {
            m.mouse.move_to(x, y);
            m.mouse.button(button, true);
            m.mouse.button(button, false);
        });
    }
    void key(uint32_t after, PcKey k, pc::KeyMods mods = {}) {
        at(after, [=](pc::Machine& m) { m.keyboard.press(k, mods); });
    }
    std::string bar() const { return pc::screen_text(machine->cells)[24]; }
    int redraws = 0, cancels = 0;
    std::vector<int> switches;
    // Text rows are 19 pixels high here, so row 24 covers 456 to 474 and 466 lies inside it.
    const int bar_y = 24 * 19 + 10;
};

TEST(GetKey, HelpLinesEndedByAKeyThatIsNotDelivered) {
    BarRig rig;
    std::string first, second;
    rig.key(0, PcKey::f1, {.alt = true});
    rig.at(5, [&](pc::Machine&) { first = rig.bar(); });
    rig.key(10, PcKey::x);  // ends the first wait and is used up
    rig.at(20, [&](pc::Machine&) { second = rig.bar(); });
    // Must come after the second line has run out: that wait starts at tick 10 and lasts about
    // 250, ending near 260. A key before then would end the wait and be used up like the x, and
    // the call would have nothing to return.
    rig.key(300, PcKey::y);
    const uint32_t start = rig.now();
    EXPECT_EQ(hx::input_get_key(*rig.io), 'y');
    EXPECT_EQ(first.rfind(hxtest::utf8(u8"ALT+F1帮助 2其它方法"), 0), 0u);
    EXPECT_EQ(second.rfind(hxtest::utf8(u8"ALT+F11 增加字词"), 0), 0u);
    // The bar is redrawn once after both lines, not once for each.
    EXPECT_EQ(rig.redraws, 1);
    EXPECT_GE(rig.now() - start, 10u + 250u);
    EXPECT_LT(rig.now() - start, 300u + 5u);
}

TEST(GetKey, ClicksOnTheBarAndElsewhere) {
    struct Case {
        const char* name;
        int button;
        int column;
        bool on_bar;
        uint8_t method;
        hx::EntryState entry;
        uint16_t code;  // 0: the click is used up and a key "z" follows
        // Tells the caller that a digit picks from the list. ZhuYin needs it for association lists
        // too, because digits are also layout keys there; with method 1 the same click leaves it
        // false.
        bool selection_flag = false;
    };
    using E = hx::EntryState;
    const Case cases[] = {
        {"right click elsewhere", 1, 10, false, 1, E::none, 298},
        {"left click elsewhere", 0, 10, false, 1, E::none, 297},
        {"right click on the bar", 1, 10, true, 1, E::none, 0},
        {"pure-Chinese corner", 0, 74, true, 1, E::none, 240},
        {"association label", 0, 8, true, 1, E::none, 173},
        {"association label in ASCII", 0, 8, true, 0, E::none, 0},
        {"candidate list", 0, 23, true, 1, E::candidates, '3', true},
        {"association list", 0, 23, true, 1, E::association, '3', false},
        {"ZhuYin association list", 0, 23, true, 5, E::association, '3', true},
        {"no entry", 0, 23, true, 1, E::none, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BarRig rig;
        rig.settings.input_method = c.method;
        rig.ime.entry_state = c.entry;
        rig.click(0, c.button, c.column * 8 + 3, c.on_bar ? rig.bar_y : 100);
        // A delivered click ends the call long before this key is pressed, so z is returned just
        // in the rows whose code is 0.
        rig.key(600, PcKey::z);
        EXPECT_EQ(hx::input_get_key(*rig.io), c.code ? c.code : 'z');
        EXPECT_EQ(rig.ime.candidate_selection_flag, c.selection_flag);
        EXPECT_EQ(rig.redraws, c.button == 1 && c.on_bar ? 1 : 0);
    }
}

TEST(GetKey, MethodLabelClickSwitchesUnlessPinyinIsMissing) {
    for (bool missing : {false, true}) {
        BarRig rig;
        rig.ime.pinyin_unavailable = missing;
        rig.settings.input_method = 0;
        // Column 2 lies on the method label. From method 0 the click asks for method 1, and z is
        // delivered whether or not the switch took place.
        rig.click(0, 0, 2 * 8, rig.bar_y);
        rig.key(2, PcKey::z);
        EXPECT_EQ(hx::input_get_key(*rig.io), 'z');
        EXPECT_EQ(rig.switches, missing ? std::vector<int>{} : std::vector<int>{1});
    }
}

TEST(GetKey, EscapeAndAltDigitsWithAndWithoutAnEntry) {
    BarRig rig;
    rig.ime.entry_state = hx::EntryState::candidates;
    rig.key(0, PcKey::d3, {.alt = true});
    EXPECT_EQ(hx::input_get_key(*rig.io), '3');
    EXPECT_TRUE(rig.ime.candidate_selection_flag);
    // Reading '3' did not end the entry, as the caller is the one to act on the choice, so a
    // second ALT+digit still selects.
    rig.key(0, PcKey::d0, {.alt = true});
    EXPECT_EQ(hx::input_get_key(*rig.io), '0');
    rig.key(0, PcKey::esc);                // cancels the entry, not delivered
    rig.key(1, PcKey::d5, {.alt = true});  // no entry now: dropped
    rig.key(2, PcKey::esc);
    EXPECT_EQ(hx::input_get_key(*rig.io), 27);
    EXPECT_EQ(rig.cancels, 1);
    // Keys typed that found nothing (no list, entry state 0) are an unfinished
    // entry too: Escape clears them instead of reaching the field.
    rig.ime.key_count = 3;
    // The first Escape goes to the cancel hook, which sets key_count back to 0; with nothing left
    // to clear, the second one is returned as 27.
    rig.key(0, PcKey::esc);
    rig.key(1, PcKey::esc);
    EXPECT_EQ(hx::input_get_key(*rig.io), 27);
    EXPECT_EQ(rig.cancels, 2);
}

TEST(WaitTicks, EndsAfterNTicksOrAtTheFirstEvent) {
    Rig rig;
    rig.settings.screen_saver_minutes = 0;
    uint32_t start = rig.now();
    // 0 means the time ran out; a key ends the wait early and is returned instead.
    EXPECT_EQ(hx::input_wait_ticks(*rig.io, 90), 0);
    EXPECT_EQ(rig.now() - start, 90u);
    rig.at(7, [](pc::Machine& m) { m.keyboard.press(PcKey::q, {}); });
    start = rig.now();
    EXPECT_EQ(hx::input_wait_ticks(*rig.io, 90), 'q');
    EXPECT_EQ(rig.now() - start, 7u);
    // The key that ended the wait was taken from the buffer, so a later read will not see it
    // again.
    EXPECT_TRUE(rig.machine->keyboard.buffer_empty());
}

}  // namespace
