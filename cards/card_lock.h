// One writer per card directory, and no card file replaced that changed since
// it was read. The pieces a program needs that writes HXCARD.DBS beside hxcard:
//
//   book::CardLock lock;
//   if (!lock.acquire(dos)) -> another program holds the cards: do not write;
//   book::CardFileStamp stamp = ... (what was read, with its text hash);
//   if (!book::unchanged_since(dos, book::database_file_name, stamp))
//       -> someone else wrote it: keep_beside() their version first;
//
// All names are in the current directory, beside HXCARD.DBS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dos.h"

namespace book {

inline constexpr const char* lock_file_name = "HXCARD.LCK";
inline constexpr const char* backup_file_name = "HXCARD.BAK";
// The name the temporary second name of a backup goes by.
inline constexpr const char* backup_temp_label = "HXCARD.$BK";

// The advisory lock on HXCARD.LCK: the programs that take it exclude each
// other, and a program that cannot get it leaves HXCARD.DBS alone. The lock
// file is made when missing and stays, except that a program that wrote
// nothing may remove it while it holds the lock (release_removing); acquire
// then sees that the file it locked is no longer the one under the name, so
// two programs never each lock a file of that name. Held until release or
// the end of the process.
class CardLock {
public:
    CardLock() = default;
    ~CardLock() { release(); }
    CardLock(const CardLock&) = delete;
    CardLock& operator=(const CardLock&) = delete;

    // True when this program holds the lock, now or from before; false when
    // another one holds it or the lock file cannot be opened. The holder
    // writes its name and process into the file, for the messages of others.
    bool acquire(pc::Dos& dos);
    bool held() const { return handle_ >= 0; }
    void release();
    // Removes HXCARD.LCK, then lets the lock go: for a program that leaves
    // nothing behind in the card directory.
    void release_removing();
    // For a program that only looks (a dry run) and makes nothing: takes the
    // lock when its file is there (as acquire); else notes, as a refusal,
    // whether the lock file could not be made.
    void look(pc::Dos& dos);

    // Why the last acquire failed: another program holds the lock, or the
    // lock file cannot be had (a read-only card directory, a directory or a
    // link in its place).
    enum class Refusal : uint8_t { none, held, unusable };
    Refusal refusal() const { return refusal_; }
    // For `held`, the holder as it wrote itself ("hxcard, process 4242"; ""
    // when it did not); for `unusable`, what is wrong, in English.
    const std::string& why() const { return why_; }
    // "another program (hxcard, process 4242) holds ..." and the like: the
    // refusal for a program's messages, in English; "" when none.
    std::string refusal_text() const;

private:
    pc::Dos* dos_ = nullptr;
    int handle_ = -1;
    Refusal refusal_ = Refusal::none;
    std::string why_;
};

// A 64-bit hash (the XXH64 function, seed 0) of bytes given in pieces of any size.
class ContentHash {
public:
    void add(const void* data, size_t size);
    uint64_t value() const;

private:
    uint64_t lanes_[4] = {0x60EA27EEADC0B5D6ull, 0xC2B2AE3D27D4EB4Full, 0, 0x61C8864E7A143579ull};
    uint64_t total_ = 0;
    uint8_t pending_[32] = {};
    size_t pending_size_ = 0;
};

// What HXCARD.DBS was when the program read or wrote it last.
struct CardFileStamp {
    bool present = false;  // a file of that name was there
    bool whole = true;     // all of it was read (false: it could not be opened or read to its end)
    pc::FileInfo info;     // the file then
    uint64_t text_hash =
        0;  // of its text as a text-mode read gives it (line ends as LF, up to a 1Ah)
    // The host's clock (ns since 1970) just before the read or the write that
    // the stamp records. A file whose modification time is not safely older
    // than this may be changed again within the same tick of the file system's
    // clock, leaving its size and times as they were: then only its text tells.
    int64_t taken_ns = 0;
};

// The host's clock, for taken_ns.
int64_t stamp_clock_ns();

// Whether the stamp's times cannot tell a later change: the file's
// modification time lies within the granularity of its file system's times
// (guessed from the time: whole seconds, as on FAT, ext3 or an older NFS,
// give 3 s; finer ones 100 ms, beyond a clock tick or exFAT's 10 ms) of
// taken_ns, or after it.
bool stamp_is_racy(const CardFileStamp& stamp);

// The hash of a file's text as a text-mode read gives it; false when the file
// cannot be read to its end.
bool text_hash_of(pc::Dos& dos, const char* name, uint64_t& hash);

// Whether `name` still holds the file of the stamp: there was none and there is
// none; or the stamp's file was read whole and the name holds a file of the same
// size that is the same host file with the same times (trusted only when the
// stamp is not racy), or has the same text.
bool unchanged_since(pc::Dos& dos, const char* name, const CardFileStamp& stamp);
// The same, and a racy stamp whose file is found unchanged by its text is
// renewed when the file's times have become safely old meanwhile, so that the
// checks after it need not read the file again.
bool confirm_unchanged(pc::Dos& dos, const char* name, CardFileStamp& stamp);

// Gives the file `name` a second name, the first free of HXCARD.001 to
// HXCARD.999 (created exclusively: nothing is overwritten), so that it survives
// the save that replaces it: a link, or a copy where the file system has none.
// Returns the name given, or "" when none could be.
std::string keep_beside(pc::Dos& dos, const char* name);

// The first free of HXCARD.001 to HXCARD.999 made as a new empty file, for cards
// that cannot go to HXCARD.DBS; "" when none could be made.
std::string reserve_beside(pc::Dos& dos);
// The same in `directory` ("" the current one), with the host permission bits
// `mode`, left open: its handle (and `name` set), or -1 when none could be made.
int create_beside(pc::Dos& dos, const std::string& directory, unsigned mode, std::string& name);

// Makes the file `name` the backup HXCARD.BAK: a second name made under a
// unique temporary name, then renamed over the old backup, so HXCARD.BAK is
// always one whole file. A copy where the file system has no links.
bool keep_backup(pc::Dos& dos, const char* name);

}  // namespace book
