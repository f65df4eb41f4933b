#include "platform/clock.h"

#include <time.h>

#include <algorithm>

namespace pc {

int64_t monotonic_ns() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

namespace {

// ticks = seconds * 1193182 / 65536, in integers so it never drifts; the count
// runs on past midnight (a 32-bit count lasts about seven years).
uint64_t ticks_at(int64_t elapsed_ns) {
    auto t = static_cast<unsigned __int128>(elapsed_ns) * 1193182u / (65536ull * 1000000000ull);
    return static_cast<uint64_t>(t);
}

// The first nanosecond of a tick, counted from the clock's start.
int64_t start_of_tick(uint64_t tick) {
    const unsigned __int128 scaled =
        static_cast<unsigned __int128>(tick) * 65536ull * 1000000000ull;
    return static_cast<int64_t>((scaled + 1193182u - 1) / 1193182u);
}
}  // namespace

Clock::Clock(bool virtual_time) : virtual_(virtual_time), start_ns_(monotonic_ns()) {}

uint32_t Clock::ticks() const {
    if (virtual_) return virtual_ticks_;
    return static_cast<uint32_t>(ticks_at(monotonic_ns() - start_ns_));
}

int Clock::ms_until(uint32_t tick, int limit_ms) const {
    if (virtual_) return 0;
    const int64_t elapsed = monotonic_ns() - start_ns_;
    const uint64_t now = ticks_at(elapsed);
    const auto distance = static_cast<int32_t>(tick - static_cast<uint32_t>(now));
    if (distance <= 0) return 0;
    const int64_t wait_ns = start_of_tick(now + static_cast<uint64_t>(distance)) - elapsed;
    const int64_t ms = (wait_ns + 999999) / 1000000;
    return static_cast<int>(std::clamp<int64_t>(ms, 0, limit_ms));
}

void Clock::advance(uint32_t n) {
    if (virtual_) virtual_ticks_ += n;
}

}  // namespace pc
