// DOS buffered streams (the C library's FILE over a handle): binary and text
// mode, CR LF for LF and the 1Ah end of a text file.
#include "platform/dos.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dos_internal.h"

namespace pc {

// --- streams ------------------------------------------------------------------

std::unique_ptr<DosStream> Dos::fopen(const std::string& path, const char* mode) {
    if (mode == nullptr) return nullptr;
    char kind = mode[0];
    bool plus = std::strchr(mode, '+') != nullptr;
    bool text = std::strchr(mode, 'b') == nullptr;
    int handle = -1;
    bool readable = true, writable = true;
    switch (kind) {
    case 'r':
        handle = open(path, plus ? OpenMode::read_write : OpenMode::read);
        writable = plus;
        break;
    case 'w':
        handle = create(path);
        readable = plus;
        break;
    case 'a':
        // Opening a file that exists, rather than creating it, keeps its contents. The position is
        // not moved here: flush seeks to the end before each write of an append stream.
        handle =
            exists(path) ? open(path, plus ? OpenMode::read_write : OpenMode::write) : create(path);
        readable = plus;
        break;
    default: return nullptr;
    }
    if (handle < 0) return nullptr;
    std::unique_ptr<DosStream> s(new DosStream(*this, handle, text, writable));
    s->readable_ = readable;
    s->append_ = kind == 'a';
    return s;
}

std::unique_ptr<DosStream> Dos::fdopen(int handle, const char* mode) {
    // The handle must already be open, and 'a' is refused. On null the caller still owns the
    // handle; otherwise the stream does, and closes it.
    if (mode == nullptr || impl_->file(handle) == nullptr) return nullptr;
    const char kind = mode[0];
    if (kind != 'r' && kind != 'w') return nullptr;
    const bool plus = std::strchr(mode, '+') != nullptr;
    const bool text = std::strchr(mode, 'b') == nullptr;
    std::unique_ptr<DosStream> s(new DosStream(*this, handle, text, kind == 'w' || plus));
    s->readable_ = kind == 'r' || plus;
    return s;
}

DosStream::DosStream(Dos& dos, int handle, bool text, bool writable)
    : dos_(dos), handle_(handle), text_(text), writable_(writable) {
    out_.reserve(buffer_size);
}

// A failure to write the last bytes goes unreported here, so a caller who must know calls close()
// first; this second close then finds handle_ at -1 and does nothing.
DosStream::~DosStream() { close(); }

bool DosStream::drop_input() {
    // The handle stands after everything read ahead, so it goes back by the unread bytes and
    // writing starts where the reader stopped: with 512 bytes read and 100 taken, by 412.
    size_t unread = in_.size() - in_pos_;
    in_.clear();
    in_pos_ = 0;
    if (unread > 0 && dos_.seek(handle_, -static_cast<int64_t>(unread), SeekFrom::current) < 0) {
        error_ = true;
        return false;
    }
    return true;
}

bool DosStream::refill() {
    if (handle_ < 0 || !readable_) return false;
    // Pending output goes out first, since it belongs at the handle's current place, which the
    // read is about to move.
    if (!out_.empty() && flush() != 0) return false;
    // Keep the unread bytes (a CR waiting for its LF) and read more after them.
    in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(in_pos_));
    in_pos_ = 0;
    size_t have = in_.size();
    in_.resize(buffer_size);
    int32_t n = dos_.read(handle_, in_.data() + have, static_cast<uint32_t>(buffer_size - have));
    if (n < 0) {
        // Cut off the space made for the read, or its zero bytes would be taken for input.
        in_.resize(have);
        error_ = true;
        return false;
    }
    in_.resize(have + static_cast<size_t>(n));
    return n > 0;
}

int DosStream::getc_slow() {
    if (handle_ < 0 || !readable_) {
        error_ = true;
        return -1;
    }
    if (in_pos_ >= in_.size() && !refill()) {
        if (!error_) eof_ = true;
        return -1;
    }
    uint8_t b = in_[in_pos_];
    if (text_) {
        if (b == 0x1A) {  // end of a DOS text file; stays at the mark
            eof_ = true;
            return -1;
        }
        if (b == '\r') {
            // refill moves the CR to the front and resets in_pos_, so the test below must index
            // afresh. If nothing follows, the CR is returned as an ordinary byte.
            if (in_pos_ + 1 >= in_.size()) refill();  // look at the next byte
            if (in_pos_ + 1 < in_.size() && in_[in_pos_ + 1] == '\n') {
                in_pos_ += 2;
                return '\n';
            }
        }
    }
    ++in_pos_;
    return b;
}

int DosStream::putc_slow(int ch) {
    if (handle_ < 0 || !writable_ || error_) {
        error_ = true;
        return -1;
    }
    if (!in_.empty() && !drop_input()) return -1;
    auto b = static_cast<uint8_t>(ch);
    // Room for two bytes, because one line feed may become CR LF.
    if (out_.size() + 2 > buffer_size && flush() != 0) return -1;
    if (text_ && b == '\n') out_.push_back('\r');
    out_.push_back(b);
    return b;
}

char* DosStream::gets(char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return nullptr;
    int n = 0;
    // One byte is kept for the terminator: size 4 takes "abc" of "abcdef". The line feed is stored
    // too, and a null result means that nothing was.
    while (n < size - 1) {
        int c = getc();
        if (c < 0) break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    return n == 0 ? nullptr : buffer;
}

size_t DosStream::read(void* buffer, size_t size) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < size) {
        if (in_pos_ < in_.size()) {
            // Copy the run up to the next byte that text mode translates.
            size_t n = std::min(size - done, in_.size() - in_pos_);
            const uint8_t* from = in_.data() + in_pos_;
            size_t run = n;
            if (text_) {
                // Up to the next CR, and within that up to a 1Ah.
                if (const void* cr = std::memchr(from, '\r', n))
                    run = static_cast<size_t>(static_cast<const uint8_t*>(cr) - from);
                if (const void* end = std::memchr(from, 0x1A, run))
                    run = static_cast<size_t>(static_cast<const uint8_t*>(end) - from);
            }
            // An empty run means the next byte is a CR or 1Ah, which getc_slow settles. In text
            // mode "ab", CR LF, "cd" is copied as "ab", a line feed from getc_slow, then "cd":
            // five bytes from six.
            if (run > 0) {
                std::memcpy(out + done, from, run);
                in_pos_ += run;
                done += run;
                continue;
            }
        }
        int c = getc_slow();
        if (c < 0) break;
        out[done++] = static_cast<uint8_t>(c);
    }
    return done;
}

size_t DosStream::write(const void* buffer, size_t size) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    if (handle_ < 0 || !writable_ || error_) {
        error_ = true;
        return 0;
    }
    if (!in_.empty() && !drop_input()) return 0;
    size_t done = 0;
    while (done < size) {
        // Room for a run and the CR LF that may end it.
        if (buffer_size - out_.size() < 3 && flush() != 0) return done;
        // Two bytes stay free for the CR LF: with 10 free, at most 8 are copied.
        size_t n = std::min(size - done, buffer_size - out_.size() - 2);
        size_t run = n;
        if (text_) {
            const void* nl = std::memchr(in + done, '\n', n);
            if (nl != nullptr)
                run = static_cast<size_t>(static_cast<const uint8_t*>(nl) - (in + done));
        }
        out_.insert(out_.end(), in + done, in + done + run);
        done += run;
        if (run < n) {  // a line feed in text mode
            out_.push_back('\r');
            out_.push_back('\n');
            // done counts the caller's bytes, so a line feed counts once though two bytes went
            // into the buffer.
            ++done;
        }
    }
    return size;
}

int DosStream::puts(const char* text) {
    if (text == nullptr) return -1;
    for (; *text != '\0'; ++text)
        if (putc(static_cast<uint8_t>(*text)) < 0) return -1;
    return 0;
}

int DosStream::printf(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up args, so the second pass for long text needs its own copy.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(copy);
        return -1;
    }
    std::vector<char> big;
    const char* text = small;
    // n leaves out the terminator: 511 characters fit in small, 512 need a big of 513.
    if (static_cast<size_t>(n) >= sizeof small) {
        big.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, copy);
        text = big.data();
    }
    va_end(copy);
    size_t written = write(text, static_cast<size_t>(n));
    return written == static_cast<size_t>(n) ? n : -1;
}

int DosStream::flush() {
    if (handle_ < 0) return -1;
    if (out_.empty()) return error_ ? -1 : 0;
    if (append_ && dos_.seek(handle_, 0, SeekFrom::end) < 0) {
        error_ = true;
        return -1;
    }
    int32_t n = dos_.write(handle_, out_.data(), static_cast<uint32_t>(out_.size()));
    // A short count is a failure too: DOS reports a full disk that way, not as an error.
    if (n < 0 || static_cast<size_t>(n) != out_.size()) {
        // Keep what was not written off the buffer: the error is reported, and the
        // bytes are not silently taken as saved.
        if (n > 0) out_.erase(out_.begin(), out_.begin() + n);
        error_ = true;
        return -1;
    }
    out_.clear();
    return 0;
}

int DosStream::seek(int64_t offset, SeekFrom from) {
    if (handle_ < 0) return -1;
    if (!out_.empty() && flush() != 0) return -1;
    // The caller counts from the byte it would read next, but the handle is ahead by the unread
    // ones: 10 forward with 100 unread is 90 back.
    if (from == SeekFrom::current) offset -= static_cast<int64_t>(in_.size() - in_pos_);
    in_.clear();
    in_pos_ = 0;
    if (dos_.seek(handle_, offset, from) < 0) return -1;
    eof_ = false;
    return 0;
}

int64_t DosStream::tell() {
    if (handle_ < 0) return -1;
    int64_t pos = dos_.seek(handle_, 0, SeekFrom::current);
    if (pos < 0) return -1;
    // With the handle at 512, 100 unread bytes give 412 and 20 pending ones give 532. In text mode
    // the pending bytes include the added CRs.
    return pos - static_cast<int64_t>(in_.size() - in_pos_) + static_cast<int64_t>(out_.size());
}

int DosStream::close() {
    if (handle_ < 0) return -1;
    // The handle is closed even when the flush fails, and an error remembered from earlier still
    // makes the result -1.
    int r = out_.empty() ? 0 : flush();
    if (error_) r = -1;
    if (dos_.close(handle_) != 0) r = -1;
    handle_ = -1;
    return r;
}

}  // namespace pc
