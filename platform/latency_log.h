// Keystroke-to-screen latency, measured inside the process: for each host key
// the microseconds from its arrival to the end of the first picture shown
// after the program took it, one number a line (HXPC_LATENCY_LOG).
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

namespace pc {

class LatencyLog {
public:
    LatencyLog() = default;
    ~LatencyLog();
    LatencyLog(const LatencyLog&) = delete;
    LatencyLog& operator=(const LatencyLog&) = delete;

    // Creates the file (truncating it); false with an error text if it cannot.
    // An empty path keeps the log off.
    bool open(const std::string& path, std::string& error);
    bool on() const { return file_ != nullptr; }

    // A host key arrived at host time now_us.
    void key_received(int64_t now_us);
    // A picture has just been shown at now_us. keys_taken: the program has
    // taken every key given to it, so their effect is in this picture.
    void picture_shown(bool keys_taken, int64_t now_us);

private:
    // Keys kept waiting at most; older ones are dropped (a program that reads
    // no keys must not make the log grow without end).
    static constexpr std::size_t max_waiting = 256;
    std::FILE* file_ = nullptr;
    std::deque<int64_t> waiting_;
};

}  // namespace pc
