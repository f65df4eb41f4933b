// PIT channel 2 (ports 42h, 43h) and the speaker gate bits of port 61h.
// A tone sounds while both bit 0 (gate) and bit 1 (speaker data) are set; its
// frequency is 1193182 / divisor.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/clock.h"

namespace pc {

class Speaker {
public:
    explicit Speaker(const Clock& clock);
    ~Speaker();

    void out(uint16_t port, uint8_t value);  // 42h, 43h, 61h
    uint8_t in(uint16_t port) const;         // 61h

    bool sounding() const;
    double frequency_hz() const;  // of the current divisor
    uint16_t divisor() const { return divisor_; }

    // Tone log (HXPC_SOUND): one line per tone, "FREQUENCY_HZ DURATION_TICKS".
    bool open_log(const std::string& path);
    // Ends the log (a tone still sounding is written with its length so far).
    void close_log();
    // Front-ends that play sound listen here (on = tone starts at freq).
    std::function<void(bool on, double freq)> on_change;

private:
    void changed(bool was_sounding);
    void log_tone(double freq);
    const Clock& clock_;
    uint8_t port61_ = 0;
    uint16_t divisor_ = 0;
    uint8_t latch_low_ = 0;
    bool low_next_ = true;
    uint32_t tone_start_ = 0;
    std::FILE* log_ = nullptr;
};

}  // namespace pc
