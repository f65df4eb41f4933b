/*
 * Queues key arrival times and turns them into delays once a picture reflects them; a null file_
 * makes both steps no-ops.
 */
#include "platform/latency_log.h"

#include <cerrno>
#include <cstring>

namespace pc {

LatencyLog::~LatencyLog() {
    if (file_ != nullptr) std::fclose(file_);
}

bool LatencyLog::open(const std::string& path, std::string& error) {
    if (path.empty()) return true;
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
        error = "HXPC_LATENCY_LOG: cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void LatencyLog::key_received(int64_t now_us) {
    if (file_ == nullptr) return;
    if (waiting_.size() >= max_waiting) waiting_.pop_front();
    waiting_.push_back(now_us);
}

void LatencyLog::picture_shown(bool keys_taken, int64_t now_us) {
    // Untaken keys stay queued for a later picture.
    if (file_ == nullptr || !keys_taken || waiting_.empty()) return;
    // Keys at 1000 and 4000 with a picture at 9000 give 8000 and 5000.
    for (const int64_t at : waiting_)
        std::fprintf(file_, "%lld\n", static_cast<long long>(now_us - at));
    waiting_.clear();
    // Flushed here so written lines outlast a crash of the process.
    std::fflush(file_);
}

}  // namespace pc
