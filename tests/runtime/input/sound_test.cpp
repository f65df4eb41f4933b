/*
 * Checks the tones of the PC speaker and the screen saver that runs inside hx::input_wait_ticks,
 * both on a simulated machine. Tones are read back from the timer divisor and from a log the
 * simulated speaker writes. For the saver, SaverRig queues looks at the palette at chosen ticks,
 * and a single long wait then plays them all while the code under test is busy. Actions must
 * therefore be queued before the wait starts, and results are compared after it returns.
 */
#include "runtime/input/sound.h"

#include "../rig.h"
#include "runtime/input/keyboard.h"

namespace {

using hxtest::Rig;

TEST(Speaker, DivisorsOf1193280) {
    // The divisor is 1193280 / hz with the fraction dropped: 1193280 / 500 = 2386.56 gives 2386.
    // At 18 Hz the quotient 66293 is too large for 16 bits and becomes 66293 - 65536 = 757. Zero
    // hertz gives 0 instead of a division by zero.
    const std::pair<uint32_t, uint16_t> cases[] = {
        {400, 2983},
        {1000, 1193},
        {200, 5966},
        {500, 2386},
        {18, static_cast<uint16_t>(66293 & 0xFFFF)},  // only the low 16 bits fit
        {0, 0},
    };
    for (auto [hz, divisor] : cases) EXPECT_EQ(hx::speaker_divisor(hz), divisor) << hz;
}

// Reads pairs of frequency and length in ticks until one cannot be parsed. A file that cannot be
// opened gives an empty list, which the size check in the caller then reports.
std::vector<std::pair<double, int>> read_tones(const std::filesystem::path& path) {
    std::vector<std::pair<double, int>> tones;
    std::ifstream in(path);
    double f;
    int d;
    while (in >> f >> d) tones.emplace_back(f, d);
    return tones;
}

TEST(Speaker, TonesGoToTheTimerAndAreLogged) {
    Rig rig;
    rig.settings.screen_saver_minutes = 0;
    const auto log = rig.dir / "tones.log";
    ASSERT_TRUE(rig.machine->speaker.open_log(log.string()));
    rig.settings.beep_on_error = 1;
    rig.settings.beep_frequency.set(400);
    hx::error_beep(*rig.io);
    EXPECT_EQ(rig.machine->speaker.divisor(), 2983);
    EXPECT_FALSE(rig.machine->speaker.sounding());
    hx::warning_tone(*rig.io);
    rig.settings.beep_on_error = 0;
    hx::error_beep(*rig.io);  // silent
    hx::speaker_tone(*rig.io, 1000, 5);
    // The log is closed before it is read, so that no tone is still waiting in a buffer.
    rig.machine->speaker.close_log();
    auto tones = read_tones(log);
    ASSERT_EQ(tones.size(), 4u);
    // The list is in calling order: the error beep, the two tones of warning_tone, then the direct
    // tone. The beep made with beep_on_error off would show up as a fifth entry. Frequencies may
    // differ by 1 Hz, which leaves room for the rounding of the divisor: 1193280 / 2983 is about
    // 400.03.
    const std::pair<double, int> want[] = {{400, 2}, {200, 5}, {400, 2}, {1000, 5}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(tones[i].first, want[i].first, 1.0) << i;
        EXPECT_EQ(tones[i].second, want[i].second) << i;
    }
}

TEST(Speaker, AKeyEndsATone) {
    Rig rig;
    rig.at(3, [](pc::Machine& m) { m.keyboard.press(pc::PcKey::a, {}); });
    // The tone is asked for 10 ticks but the key comes at tick 3, so the call must return after
    // exactly 3.
    const uint32_t start = rig.now();
    hx::speaker_tone(*rig.io, 500, 10);
    EXPECT_EQ(rig.now() - start, 3u);
    EXPECT_TRUE(rig.machine->keyboard.buffer_empty());  // the key was used up
    EXPECT_FALSE(rig.machine->speaker.sounding());
}

// Runs input_wait_ticks over a saver situation and looks at the screen while
// it waits: whether the screen was dark at a few moments.
struct SaverRig : Rig {
    // Sets the idle time to 3 minutes and restarts the idle clock last, so that ticks passed to
    // look and at also measure the idle time. At the PC's 18.2 ticks a second, 3 minutes are about
    // 3277 ticks, which is why the tests look shortly before and well after that.
    explicit SaverRig(pc::AdapterKind adapter = pc::AdapterKind::vga) : Rig({.adapter = adapter}) {
        settings.screen_saver_minutes = 3;
        settings.screen_background = 1;
        start_video_with_mouse(adapter == pc::AdapterKind::vga ? 6
                                                               : 3);  // no 480-line modes on an EGA
        screen.detected_adapter = adapter == pc::AdapterKind::vga ? 6 : 3;
        input.last_input_tick = now();
    }
    // Whether the screen looks dark now: DAC faded, or the dimmed palette loaded.
    bool dark() const {
        // Entry 63 of the DAC is full white at 63, so a lower value means a fade. Adapters without
        // a DAC fade are caught by palette register 1, which holds 0x01 while the normal palette
        // is loaded.
        return machine->vga.dac(63)[0] < 63 || machine->vga.palette_register(1) != 0x01;
    }
    // The queued action keeps a pointer to this rig, so the rig must stay in place until the wait
    // has run.
    void look(uint32_t after) {
        at(after, [this, after](pc::Machine&) { seen.emplace_back(after, dark()); });
    }
    // Pairs of the requested tick and whether the screen was dark then, in the order the looks
    // took place.
    std::vector<std::pair<uint32_t, bool>> seen;
};

TEST(ScreenSaver, DarkensAfterTheIdleMinutesAndWakesOnAKey) {
    SaverRig rig;
    rig.look(3260);
    rig.look(3300);
    rig.at(3400, [](pc::Machine& m) { m.keyboard.press(pc::PcKey::a, {}); });
    rig.look(3402);
    // The key at tick 3400 only wakes the screen and does not end the wait, so the wait runs its
    // full 3500 ticks and returns 0.
    EXPECT_EQ(hx::input_wait_ticks(*rig.io, 3500), 0);  // the waking key is used up
    EXPECT_EQ(rig.seen,
              (std::vector<std::pair<uint32_t, bool>>{{3260, false}, {3300, true}, {3402, false}}));
    EXPECT_EQ(rig.machine->vga.dac(63), (std::array<uint8_t, 3>{63, 63, 63}));
}

TEST(ScreenSaver, HotCornerNoSaveCornersAndSmallMoves) {
    struct Case {
        const char* name;
        int x, y;
        uint32_t look_at;
        bool dark;
    };
    // Text row 24 with 19 pixels a row, 8 pixels into it: 24 * 19 + 8 = 464. At both ends of this
    // row the saver stays off even at tick 3400, while in the middle it starts as usual.
    const int bar_y = 24 * 19 + 8;
    const Case cases[] = {
        {"hot corner", 632, 3, 40, true},
        {"not yet in the hot corner", 632, 3, 25, false},
        {"top-left is no hot corner", 0, 0, 100, false},
        {"bar row, right end", 632, bar_y, 3400, false},
        {"bar row, left end", 4, bar_y, 3400, false},
        {"bar row, middle", 300, bar_y, 3400, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaverRig rig;
        rig.machine->mouse.move_to(c.x, c.y);
        int y, x;
        hx::input_poll(*rig.io, y, x);  // the mouse cell is known; restarts the clock
        rig.input.last_input_tick = rig.now();
        rig.look(c.look_at);
        // A move inside the cell does not wake the screen; a key does.
        rig.at(c.look_at + 1, [&](pc::Machine& m) { m.mouse.move_to(c.x + 1, c.y + 1); });
        // The move one tick after the first look stays inside the cell: x from 632 to 633 is still
        // cell 79 of 8 pixels. The second look must find the same state as the first.
        rig.look(c.look_at + 3);
        rig.at(c.look_at + 5, [](pc::Machine& m) { m.keyboard.press(pc::PcKey::a, {}); });
        rig.look(c.look_at + 7);
        // When the screen was not dark, the key ends a wait: wait on.
        const uint32_t end = rig.now() + c.look_at + 10;
        while (rig.now() < end)
            hx::input_wait_ticks(*rig.io, static_cast<int32_t>(end - rig.now()));
        ASSERT_EQ(rig.seen.size(), 3u);
        EXPECT_EQ(rig.seen[0].second, c.dark);
        EXPECT_EQ(rig.seen[1].second, c.dark);
        EXPECT_FALSE(rig.seen[2].second);
    }
}

TEST(ScreenSaver, CellMoveWakesItAndMonoNeverDarkens) {
    SaverRig rig;
    rig.machine->mouse.move_to(632, 3);
    rig.look(50);
    // From x = 632 to x = 600 is a move from cell 79 to cell 75, which counts as input and lights
    // the screen again.
    rig.at(60, [](pc::Machine& m) { m.mouse.move_to(600, 3); });
    rig.look(62);
    hx::input_wait_ticks(*rig.io, 70);
    EXPECT_EQ(rig.seen, (std::vector<std::pair<uint32_t, bool>>{{50, true}, {62, false}}));

    SaverRig mono;
    mono.settings.mono_monitor = 1;
    // The mouse is in the hot corner and the look comes after the idle time too, so either reason
    // would darken a colour screen by then.
    mono.machine->mouse.move_to(632, 3);
    mono.look(3400);
    hx::input_wait_ticks(*mono.io, 3500);
    EXPECT_EQ(mono.seen, (std::vector<std::pair<uint32_t, bool>>{{3400, false}}));
}

TEST(ScreenSaver, OtherAdaptersLoadTheDimmedPalette) {
    SaverRig rig(pc::AdapterKind::ega);
    rig.machine->mouse.move_to(632, 3);
    std::array<uint8_t, 16> during{};
    // The registers are copied while the wait is still running, because the key at tick 55 brings
    // the normal palette back before it returns.
    rig.at(50, [&](pc::Machine& m) {
        for (uint8_t i = 0; i < 16; ++i) during[i] = m.vga.palette_register(i);
    });
    rig.at(55, [](pc::Machine& m) { m.keyboard.press(pc::PcKey::a, {}); });
    hx::input_wait_ticks(*rig.io, 60);
    // A palette register has six bits, so the table entry is masked with 0x3F before comparing.
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(during[i], rig.screen.palettes.dimmed[i] & 0x3F) << i;
    EXPECT_EQ(rig.machine->vga.palette_register(1), 0x01);
}

}  // namespace
