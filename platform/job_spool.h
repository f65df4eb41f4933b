// The bytes of a print job kept in an unnamed temporary file: for a job that
// must be given again whole (a print command's retry), or read whole once it
// is complete (a rendering back-end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace pc {

class JobSpool {
public:
    // A job larger than `limit_bytes` is not kept (whole() turns false).
    explicit JobSpool(long long limit_bytes) : limit_(limit_bytes) {}
    ~JobSpool() { clear(); }
    JobSpool(const JobSpool&) = delete;
    JobSpool& operator=(const JobSpool&) = delete;

    void add(const uint8_t* data, size_t size);
    bool whole() const { return !dropped_; }
    long long size() const { return size_; }
    // Sends everything kept to a socket; false when it fails.
    bool replay(int fd);
    void clear();

    // The kept bytes mapped for reading, for as long as the view lives (an
    // empty span when nothing is kept or the mapping failed).
    class View {
    public:
        View() = default;
        View(void* base, size_t size) : base_(base), size_(size) {}
        ~View();
        View(View&& o) noexcept : base_(o.base_), size_(o.size_) {
            o.base_ = nullptr;
            o.size_ = 0;
        }
        View(const View&) = delete;
        View& operator=(const View&) = delete;
        View& operator=(View&&) = delete;
        std::span<const uint8_t> bytes() const {
            return {static_cast<const uint8_t*>(base_), base_ != nullptr ? size_ : 0};
        }

    private:
        void* base_ = nullptr;
        size_t size_ = 0;
    };
    View view();

private:
    long long limit_;
    std::FILE* file_ = nullptr;
    long long size_ = 0;
    bool dropped_ = false;
};

// Writes all of a buffer to a descriptor; false on any failure. Sockets are
// written with MSG_NOSIGNAL, so a reader that went away is an error, not a
// SIGPIPE that ends the program.
bool write_all(int fd, const uint8_t* data, size_t size, bool socket);

}  // namespace pc
