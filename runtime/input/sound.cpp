/*
 * Plays tones on the PC speaker and darkens the screen after a time without input. A tone lasts as
 * long as input_wait_ticks, and the screen stays dark until input_poll gives a code or the mouse
 * leaves its cell, so both use up the event that ends them. screen_saver_due_ticks repeats the
 * time limits of screen_saver for a caller that sleeps until the next job; the two must change
 * together.
 */
#include "runtime/input/sound.h"

#include <algorithm>

#include "platform/machine.h"
#include "runtime/input/keyboard.h"

namespace hx {

namespace {

constexpr uint16_t pit_data_2 = 0x42;
constexpr uint16_t pit_command = 0x43;
constexpr uint16_t speaker_port = 0x61;
constexpr uint8_t pit_channel_2_square = 0xB6;  // channel 2, low then high byte, mode 3
constexpr uint8_t speaker_gate_and_data = 0x03;

constexpr uint32_t hot_corner_ticks = 30;
constexpr int fade_steps = 56;
constexpr int vga_colour_adapter = 6;

}  // namespace

uint16_t speaker_divisor(uint32_t frequency_hz) {
    // 0 Hz would divide by zero; a divisor of 0 is the PIT's longest period.
    if (frequency_hz == 0) return 0;
    // 200 Hz gives 1193280 / 200 = 5966. The quotient fits in 16 bits from 19 Hz up.
    return static_cast<uint16_t>((speaker_clock_hz / frequency_hz) & 0xFFFF);
}

void speaker_tone(InputIo& io, uint32_t frequency_hz, int32_t ticks) {
    pc::Machine& m = io.pc;
    const uint16_t divisor = speaker_divisor(frequency_hz);
    m.out(pit_command, pit_channel_2_square);
    m.out(pit_data_2, static_cast<uint8_t>(divisor & 0xFF));
    m.out(pit_data_2, static_cast<uint8_t>(divisor >> 8));
    // Reading the port first keeps the bits that do not belong to the speaker.
    m.out(speaker_port, static_cast<uint8_t>(m.in(speaker_port) | speaker_gate_and_data));
    input_wait_ticks(io, ticks);
    m.out(speaker_port, static_cast<uint8_t>(m.in(speaker_port) & ~speaker_gate_and_data));
}

void error_beep(InputIo& io) {
    if (io.settings.beep_on_error) speaker_tone(io, io.settings.beep_frequency.get(), 2);
}

// The 200 Hz part sounds even with beep_on_error off.
void warning_tone(InputIo& io) {
    speaker_tone(io, 200, 5);
    error_beep(io);
}

uint32_t screen_saver_due_ticks(const SettingsRecord& settings, int cell_row, int cell_col,
                                int columns) {
    if (settings.mono_monitor) return 0;
    // With 80 columns the corner is columns 78 and 79 of the top row; it works even when the
    // minutes are 0.
    if (cell_row == 0 && cell_col > columns - 3) return hot_corner_ticks + 1;
    const uint32_t minutes = settings.screen_saver_minutes;
    // The saver wants more idle ticks than the limit, hence the one added: 5 minutes give 5451.
    return minutes == 0 ? 0 : minutes * ticks_per_minute + 1;
}

int screen_saver(InputIo& io, int cell_row, int cell_col, uint16_t idle_ticks, int text_row) {
    if (io.settings.mono_monitor) return 0;
    const int columns = io.screen.geo.columns;
    const bool hot_corner =
        cell_row == 0 && cell_col > columns - 3 && idle_ticks > hot_corner_ticks;
    if (!hot_corner) {
        const uint32_t minutes = io.settings.screen_saver_minutes;
        if (minutes == 0 || idle_ticks <= minutes * ticks_per_minute) return 0;
    }
    // The ends of the input bar are places to park the mouse without the screen
    // going dark.
    if (text_row == io.screen.geo.bottom_row && (cell_col > columns - 3 || cell_col < 2)) return 1;

    pc::VideoBios& video = io.pc.video;
    const bool fade = io.screen.detected_adapter == vga_colour_adapter;
    if (fade) {
        std::array<uint8_t, 768>& copy = io.input.dac_copy;
        video.get_dac_block(0, 256, copy.data());
        std::array<uint8_t, 768> faded{};
        // Each step subtracts from the untouched copy, which later restores the colours. The last
        // step takes off 55, so a component of 63 ends at 8 and one of 55 or less at 0.
        for (int step = 0; step < fade_steps; ++step) {
            for (size_t i = 0; i < faded.size(); ++i)
                faded[i] = static_cast<uint8_t>(std::max(0, copy[i] - step));
            video.set_dac_block(0, 256, faded.data());
        }
    } else {
        screen_load_palette(io, io.screen.palettes.dimmed);
    }
    io.pc.present();

    // The event that wakes the screen is used up.
    for (;;) {
        int y = 0, x = 0;
        // Not input_poll_idle, which would run the saver check again from inside it.
        uint16_t code = input_poll(io, y, x);
        if (code != 0 || y / 8 != cell_row || x / 8 != cell_col) break;
        if (io.pc.quit_requested()) break;
    }

    if (fade) video.set_dac_block(0, 256, io.input.dac_copy.data());
    else screen_load_palette(io, io.screen.palettes.normal);
    io.pc.present();
    return 1;
}

}  // namespace hx
