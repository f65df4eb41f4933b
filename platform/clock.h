// The BIOS time-of-day count (INT 1Ah AH=00h), about 18.2065 ticks a second.
// Real: from the host's monotonic clock, never wrapping at midnight.
// Virtual: advanced only by the machine (one tick per empty input poll and one
// between script events), so runs are exact and repeatable.
#pragma once

#include <cstdint>

namespace pc {

// The host's monotonic time in nanoseconds, for front-ends, ports and
// benchmarks that measure host time. (<chrono> is kept out of the headers: its
// micro sign does not convert to the GB2312 literals.)
int64_t monotonic_ns();

class Clock {
public:
    static constexpr double ticks_per_second = 1193182.0 / 65536.0;

    explicit Clock(bool virtual_time);

    uint32_t ticks() const;
    bool is_virtual() const { return virtual_; }
    void advance(uint32_t n = 1);  // virtual clock only
    // Milliseconds, rounded up, until the count reaches `tick` (0 when it has,
    // read as a signed 32-bit distance), at most limit_ms. Real clock only:
    // 0 on the virtual one.
    int ms_until(uint32_t tick, int limit_ms) const;

private:
    bool virtual_;
    uint32_t virtual_ticks_ = 0;
    // Host monotonic time at construction, in nanoseconds.
    int64_t start_ns_ = 0;
};

}  // namespace pc
