#include "platform/speaker.h"

namespace pc {

namespace {
constexpr uint8_t gate_bit = 0x01;     // port 61h bit 0: timer 2 gate
constexpr uint8_t speaker_bit = 0x02;  // port 61h bit 1: speaker data
constexpr double pit_hz = 1193182.0;
}  // namespace

Speaker::Speaker(const Clock& clock) : clock_(clock) {}

Speaker::~Speaker() { close_log(); }

void Speaker::close_log() {
    if (log_ != nullptr) {
        if (sounding())
            std::fprintf(log_, "%.0f %u\n", frequency_hz(), clock_.ticks() - tone_start_);
        std::fclose(log_);
        log_ = nullptr;
    }
}

bool Speaker::open_log(const std::string& path) {
    close_log();
    log_ = std::fopen(path.c_str(), "a");
    return log_ != nullptr;
}

bool Speaker::sounding() const {
    return (port61_ & (gate_bit | speaker_bit)) == (gate_bit | speaker_bit);
}

double Speaker::frequency_hz() const {
    // A divisor of 0 counts 65536.
    return pit_hz / (divisor_ == 0 ? 65536.0 : static_cast<double>(divisor_));
}

void Speaker::out(uint16_t port, uint8_t value) {
    bool was = sounding();
    double old_freq = frequency_hz();
    switch (port) {
    case 0x43:
        // Control word: only channel 2 (bits 7-6 = 10) with access "low then high"
        // (bits 5-4 = 11) matters here; it restarts the byte order.
        if ((value & 0xC0) == 0x80) low_next_ = true;
        return;
    case 0x42:
        if (low_next_) {
            latch_low_ = value;
            low_next_ = false;
            return;
        }
        low_next_ = true;
        divisor_ = static_cast<uint16_t>(value << 8 | latch_low_);
        if (was && frequency_hz() != old_freq) {
            // A new pitch while sounding: the tone so far is one line of the log.
            log_tone(old_freq);
            tone_start_ = clock_.ticks();
            if (on_change) on_change(true, frequency_hz());
        }
        return;
    case 0x61:
        port61_ = value;
        changed(was);
        return;
    default: return;
    }
}

uint8_t Speaker::in(uint16_t port) const { return port == 0x61 ? port61_ : 0xFF; }

void Speaker::log_tone(double freq) {
    if (log_ == nullptr) return;
    std::fprintf(log_, "%.0f %u\n", freq, clock_.ticks() - tone_start_);
    std::fflush(log_);
}

void Speaker::changed(bool was_sounding) {
    bool now = sounding();
    if (now == was_sounding) return;
    if (now) {
        tone_start_ = clock_.ticks();
    } else {
        log_tone(frequency_hz());
    }
    if (on_change) on_change(now, frequency_hz());
}

}  // namespace pc
