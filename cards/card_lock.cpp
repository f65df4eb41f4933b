#include "cards/card_lock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>

#include "platform/safe_save.h"

namespace book {
namespace {

constexpr uint64_t prime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t prime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t prime3 = 0x165667B19E3779F9ull;
constexpr uint64_t prime4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t prime5 = 0x27D4EB2F165667C5ull;

constexpr uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

uint64_t read64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
uint32_t read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint64_t round64(uint64_t acc, uint64_t input) { return rotl(acc + input * prime2, 31) * prime1; }
uint64_t merge(uint64_t h, uint64_t lane) { return (h ^ round64(0, lane)) * prime1 + prime4; }

// Names HXCARD.001 to HXCARD.999.
constexpr int beside_names = 999;
std::string beside_name(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "HXCARD.%03d", n);
    return name;
}

// Copies the bytes of `from` into a stream; false when either side fails.
bool copy_bytes(pc::Dos& dos, const std::string& from, pc::DosStream& to) {
    std::unique_ptr<pc::DosStream> in = dos.fopen(from, "rb");
    if (!in) return false;
    std::vector<uint8_t> chunk(1 << 20);
    for (;;) {
        const size_t got = in->read(chunk.data(), chunk.size());
        if (got > 0 && to.write(chunk.data(), got) != got) return false;
        if (got < chunk.size()) break;
    }
    return !in->error();
}

// What keeps the lock file from being opened, in English.
std::string unusable_lock(pc::Dos& dos) {
    const std::string path = dos.resolve(lock_file_name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return "HXCARD.LCK is a directory, not the lock file";
        if (S_ISLNK(st.st_mode))
            return ::stat(path.c_str(), &st) == 0
                       ? "HXCARD.LCK is a symbolic link, which the lock never follows"
                       : "HXCARD.LCK is a symbolic link that leads nowhere";
        if (!S_ISREG(st.st_mode)) return "HXCARD.LCK is no plain file";
        return "HXCARD.LCK cannot be opened for writing";
    }
    if (::access(".", W_OK) != 0)
        return "the card directory is read-only: no file can be written there";
    return "HXCARD.LCK cannot be made";
}

}  // namespace

bool CardLock::acquire(pc::Dos& dos) {
    if (held()) return true;
    refusal_ = Refusal::none;
    why_.clear();
    int handle = -1;
    bool locked = false;
    // A program that leaves nothing behind removes the lock file it made
    // while it holds the lock (release_removing): a lock got on a file no
    // longer under the name excludes nobody, so the name is opened again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        handle = dos.open_or_create(lock_file_name);
        if (handle < 0) {
            refusal_ = Refusal::unusable;
            why_ = unusable_lock(dos);
            return false;
        }
        locked = dos.lock(handle);
        if (!locked) break;
        const std::optional<pc::FileInfo> mine = dos.file_info(handle);
        const std::optional<pc::FileInfo> named = dos.file_info(lock_file_name);
        if (mine && named && mine->device == named->device && mine->inode == named->inode) break;
        dos.close(handle);
        handle = -1;
        locked = false;
    }
    if (handle < 0) {
        refusal_ = Refusal::unusable;
        why_ = "HXCARD.LCK keeps being replaced";
        return false;
    }
    if (!locked) {
        // The holder wrote who it is.
        char text[128] = {};
        const int32_t got = dos.read(handle, text, sizeof text - 1);
        std::string holder(text, got > 0 ? static_cast<size_t>(got) : 0);
        if (const size_t end = holder.find('\n'); end != std::string::npos) holder.resize(end);
        for (char& c : holder)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
                c = '?';
        dos.close(handle);
        refusal_ = Refusal::held;
        why_ = holder;
        return false;
    }
    dos_ = &dos;
    handle_ = handle;
    // Who holds it, for the others' messages (read up to the line end, so
    // what a longer line of an earlier holder left after it does not count);
    // a lock file that cannot take it still locks.
    char me[96];
    std::snprintf(me, sizeof me, "%s, process %ld\n", program_invocation_short_name,
                  static_cast<long>(::getpid()));
    dos.seek(handle, 0, pc::SeekFrom::start);
    dos.write(handle, me, static_cast<uint32_t>(std::strlen(me)));
    return true;
}

void CardLock::look(pc::Dos& dos) {
    if (held()) return;
    if (dos.exists(lock_file_name)) {
        acquire(dos);
        return;
    }
    refusal_ = Refusal::none;
    why_.clear();
    if (::access(".", W_OK) == 0) return;
    refusal_ = Refusal::unusable;
    why_ = unusable_lock(dos);
}

std::string CardLock::refusal_text() const {
    switch (refusal_) {
    case Refusal::none: return "";
    case Refusal::held:
        return "another program (" + (why_.empty() ? std::string("an hxcard or hxcardctl") : why_) +
               ") holds the cards of this directory (HXCARD.LCK)";
    case Refusal::unusable: return "the lock of the card directory cannot be taken: " + why_;
    }
    return "";
}

void CardLock::release() {
    if (!held()) return;
    dos_->close(handle_);
    handle_ = -1;
}

void CardLock::release_removing() {
    if (!held()) return;
    dos_->remove(lock_file_name);
    release();
}

void ContentHash::add(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    total_ += size;
    auto stripe = [this](const uint8_t* s) {
        for (int i = 0; i < 4; ++i) lanes_[i] = round64(lanes_[i], read64(s + 8 * i));
    };
    if (pending_size_ > 0) {
        const size_t take = std::min(size, sizeof pending_ - pending_size_);
        std::memcpy(pending_ + pending_size_, p, take);
        pending_size_ += take;
        p += take;
        size -= take;
        if (pending_size_ < sizeof pending_) return;
        stripe(pending_);
        pending_size_ = 0;
    }
    for (; size >= 32; p += 32, size -= 32) stripe(p);
    std::memcpy(pending_, p, size);
    pending_size_ = size;
}

uint64_t ContentHash::value() const {
    uint64_t h;
    if (total_ >= 32) {
        h = rotl(lanes_[0], 1) + rotl(lanes_[1], 7) + rotl(lanes_[2], 12) + rotl(lanes_[3], 18);
        for (uint64_t lane : lanes_) h = merge(h, lane);
    } else {
        h = lanes_[2] + prime5;  // the seed, 0
    }
    h += total_;
    const uint8_t* p = pending_;
    size_t left = pending_size_;
    for (; left >= 8; p += 8, left -= 8) h = rotl(h ^ round64(0, read64(p)), 27) * prime1 + prime4;
    if (left >= 4) {
        h = rotl(h ^ (static_cast<uint64_t>(read32(p)) * prime1), 23) * prime2 + prime3;
        p += 4;
        left -= 4;
    }
    for (; left > 0; ++p, --left) h = rotl(h ^ (*p * prime5), 11) * prime1;
    h ^= h >> 33;
    h *= prime2;
    h ^= h >> 29;
    h *= prime3;
    h ^= h >> 32;
    return h;
}

bool text_hash_of(pc::Dos& dos, const char* name, uint64_t& hash) {
    std::unique_ptr<pc::DosStream> in = dos.fopen(name, "rt");
    if (!in) return false;
    ContentHash h;
    std::vector<char> chunk(1 << 20);
    for (;;) {
        const size_t got = in->read(chunk.data(), chunk.size());
        h.add(chunk.data(), got);
        if (got < chunk.size()) break;
    }
    if (in->error()) return false;
    hash = h.value();
    return true;
}

int64_t stamp_clock_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool stamp_is_racy(const CardFileStamp& stamp) {
    constexpr int64_t second = 1'000'000'000;
    // Only the modification time: FAT's status change time is not moved by a
    // write on every kernel.
    const int64_t modified = stamp.info.modified_ns;
    const int64_t margin = modified % second == 0 ? 3 * second : second / 10;
    return modified > stamp.taken_ns - margin;
}

namespace {

// The check of unchanged_since; `renewed` gets the stamp to keep instead,
// when one is to be kept.
bool check_unchanged(pc::Dos& dos, const char* name, const CardFileStamp& stamp,
                     std::optional<CardFileStamp>* renewed) {
    const int64_t looked_ns = renewed ? stamp_clock_ns() : 0;
    const std::optional<pc::FileInfo> now = dos.file_info(name);
    if (!stamp.present) return !now.has_value();
    if (!now || !stamp.whole || !now->regular || now->size != stamp.info.size) return false;
    const pc::FileInfo& then = stamp.info;
    const bool same_times = now->device == then.device && now->inode == then.inode &&
                            now->modified_ns == then.modified_ns &&
                            now->changed_ns == then.changed_ns;
    if (same_times && !stamp_is_racy(stamp)) return true;
    // Touched, copied back or written again with the same text: the same cards.
    // So also a file whose times were taken too soon to tell.
    uint64_t hash = 0;
    if (!text_hash_of(dos, name, hash) || hash != stamp.text_hash) return false;
    if (renewed) {
        // The text read is the one of the times looked at before it; those
        // times tell the next change when they are safely older than the look.
        CardFileStamp next = stamp;
        next.info = *now;
        next.taken_ns = looked_ns;
        if (!stamp_is_racy(next)) *renewed = next;
    }
    return true;
}

}  // namespace

bool unchanged_since(pc::Dos& dos, const char* name, const CardFileStamp& stamp) {
    return check_unchanged(dos, name, stamp, nullptr);
}

bool confirm_unchanged(pc::Dos& dos, const char* name, CardFileStamp& stamp) {
    std::optional<CardFileStamp> renewed;
    if (!check_unchanged(dos, name, stamp, &renewed)) return false;
    if (renewed) stamp = *renewed;
    return true;
}

std::string keep_beside(pc::Dos& dos, const char* name) {
    for (int n = 1; n <= beside_names; ++n) {
        const std::string kept = beside_name(n);
        if (dos.exists(kept)) continue;
        if (dos.link(name, kept)) {
            dos.commit_directory(kept);
            return kept;
        }
        if (dos.exists(kept)) continue;  // another program took the name meanwhile
        // No links here: a copy, in a file made new under that name.
        // Made no more open than the file it copies.
        const std::optional<pc::FileInfo> info = dos.file_info(name);
        const int handle = dos.create_new(kept, info ? info->mode & 0777 : 0600);
        if (handle < 0) continue;
        std::unique_ptr<pc::DosStream> out = dos.fdopen(handle, "wb");
        const bool copied =
            out && copy_bytes(dos, name, *out) && out->flush() == 0 && dos.commit(handle) == 0;
        if (out) {
            if (out->close() == 0 && copied) {
                dos.commit_directory(kept);
                return kept;
            }
        } else {
            dos.close(handle);
        }
        dos.remove(kept);
        return "";
    }
    return "";
}

int create_beside(pc::Dos& dos, const std::string& directory, unsigned mode, std::string& name) {
    for (int n = 1; n <= beside_names; ++n) {
        name = directory.empty() ? beside_name(n) : directory + "/" + beside_name(n);
        if (dos.exists(name)) continue;
        const int handle = dos.create_new(name, mode);
        if (handle >= 0) return handle;
        if (!dos.exists(name)) break;  // not taken meanwhile: nothing can be made here
    }
    name.clear();
    return -1;
}

std::string reserve_beside(pc::Dos& dos) {
    std::string name;
    const int handle = create_beside(dos, "", 0666, name);
    if (handle < 0) return "";
    dos.close(handle);
    return name;
}

bool keep_backup(pc::Dos& dos, const char* name) {
    std::string linked;
    if (dos.link_beside(name, backup_temp_label, linked)) {
        if (dos.rename(linked, backup_file_name)) {
            dos.commit_directory(backup_file_name);
            return true;
        }
        dos.remove(linked);
        return false;
    }
    pc::FileReplacement copy(dos, backup_file_name, backup_temp_label, name);
    return copy.open("wb") && copy_bytes(dos, name, *copy.stream()) && copy.commit();
}

}  // namespace book
