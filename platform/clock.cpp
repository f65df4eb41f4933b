#include "platform/clock.h"

#include <time.h>

namespace pc {
namespace {
int64_t monotonic_ns() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
}  // namespace

Clock::Clock(bool virtual_time) : virtual_(virtual_time), start_ns_(monotonic_ns()) {}

uint32_t Clock::ticks() const {
    if (virtual_) return virtual_ticks_;
    auto ns = static_cast<unsigned __int128>(monotonic_ns() - start_ns_);
    // ticks = seconds * 1193182 / 65536, in integers so it never drifts; the count
    // runs on past midnight (a 32-bit count lasts about seven years).
    auto t = ns * 1193182u / (65536ull * 1000000000ull);
    return static_cast<uint32_t>(t);
}

void Clock::advance(uint32_t n) {
    if (virtual_) virtual_ticks_ += n;
}

}  // namespace pc
