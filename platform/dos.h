// DOS services (INT 21h) as the programs use them: file handles and buffered
// streams (binary and text mode), directory search, drive and directory, memory
// blocks in paragraphs, the environment, the program's own path, the Ctrl-C
// break state, critical errors, and running a program without a shell.
//
// Paths are host paths, and DOS paths as an old install's files write them:
// backslashes are separators, and drive C ("C:\HX\DICT") is a host directory
// (HXPC_DRIVE_C, the host root by default, so "C:\X" and "/X" are one file).
// Opening an existing file tries the exact name first and then a
// case-insensitive match of each part, so files copied from DOS media in upper
// case are found.
//
// One service to a file: dos.cpp (files and handles), dos_streams.cpp,
// dos_find.cpp, dos_paths.cpp (names, drive and directory, environment),
// dos_memory.cpp, dos_break.cpp, dos_critical.cpp (with injected faults) and
// dos_exec.cpp; the state they share is in dos_internal.h.
#pragma once

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pc {

class Keyboard;

// The longest path the host takes (its PATH_MAX less the terminating zero). The
// programs' path buffers take this much, not the 80 or 120 bytes of a DOS buffer.
inline constexpr size_t host_path_max = PATH_MAX - 1;

enum class OpenMode : uint8_t { read = 0, write = 1, read_write = 2 };  // AL of AH=3Dh
enum class SeekFrom : uint8_t { start = 0, current = 1, end = 2 };      // AL of AH=42h

// A critical error as DOS hands it to the INT 24h handler.
struct CriticalError {
    uint8_t code;   // low byte of DI: 0 write protect ... 12 general failure
    uint8_t drive;  // AL: 0 = A
    uint8_t flags;  // AH: bit 7 clear = disk error; bits 3-5 allowed answers
    std::string path;
};
// AL on return from the handler.
//   retry: the operation is attempted again (and the handler asked again if it
//          fails again);
//   fail:  the call returns its error (-1, a null stream, a short count);
//   abort: the call returns its error as with fail. DOS would end the program
//          inside the failed call; here the handler that wants the program ended
//          does that itself (save, shut down, Machine::exit) or lets the caller
//          see the error, so no file is written while a DOS call is half done;
//   ignore: taken as fail, so a failed write is never reported as done.
// A critical error raised while the handler itself runs (for example by the
// save of an abort path) is answered fail without asking, so it cannot loop.
// The handler sees the error in CriticalError: code (0-12), drive (2 = C) and
// flags (bit 0 set for a write, bits 3-5 fail/retry/ignore allowed).
enum class CriticalAction : uint8_t { ignore = 0, retry = 1, abort = 2, fail = 3 };

// A fault to inject: the nth operation of a kind on a file (matched by its name
// without directory, ignoring case) fails, either as a critical error with the
// given code (the handler is asked and may retry) or as a plain failure.
// Setting text (HXPC_FAULT): "NAME:OP:KIND[:NTH[:TIMES]]" entries separated by
// ";", OP one of open, create, read, write, close, rename (matched by the new
// name), any; KIND a critical-error code 0-12, "fail", or "kill" (the process
// is killed at that operation, as kill -9 would end it); NTH counts from 1
// (default 1); TIMES is how many times in a row the operation fails once it
// starts failing (default 1, 0 = always).
struct FaultSpec {
    enum class Op : uint8_t { open, create, read, write, close, rename, any };
    static constexpr int kill = -3;
    std::string name;
    Op op = Op::any;
    int code = -1;  // -1: plain failure; 0-12: critical error; kill
    int nth = 1;
    int times = 1;
};
// How far an injected fault has counted: the operations it matched, and the
// failures still to come once it started failing (-1: for ever).
struct FaultProgress {
    int count = 0;
    int remaining = 0;
    bool operator==(const FaultProgress&) const = default;
};
std::optional<std::vector<FaultSpec>> parse_faults(const std::string& text, std::string& error);

// A fault to inject with the count of the operations it matched: hit() for
// each one tells whether that one fails.
struct FaultCounter {
    FaultSpec fault;
    int count = 0;
    int remaining = 0;  // failures still to come; -1 always
    bool hit();
};

// A memory block from the DOS arena (AH=48h): segment and its bytes.
struct DosBlock {
    uint16_t segment = 0;
    uint8_t* data = nullptr;
    uint32_t paragraphs = 0;
};

// What the host tells of a file beyond DOS's date and time (AH=57h) and size: enough
// to see whether a name still holds the same file, unchanged.
struct FileInfo {
    bool regular = false;  // a plain file: no directory, device, FIFO or link
    uint64_t size = 0;
    int64_t modified_ns = 0;
    int64_t changed_ns = 0;  // the host's status change: also moves when the data do
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t mode = 0;  // the host's permission bits
};

struct FindData {
    std::string name;        // file name (no directory)
    uint8_t attributes = 0;  // 10h directory, 20h archive, 01h read-only
    uint32_t size = 0;
    // search state
    std::string dir;
    std::string pattern;
    uint8_t search_attributes = 0;
    std::vector<std::string> entries;
    size_t next = 0;
};

class Dos;

// A buffered stream over a DOS handle, as the C library's FILE. Text mode writes
// LF as CR LF, reads CR LF as LF and stops at a 1Ah byte. The buffers are large
// (256 KB) and getc/putc are inline, so a byte costs a compare and a copy; the
// stream calls DOS (and so meets the Ctrl-C check and injected faults) when a
// buffer is refilled or written out: when it fills, at flush, seek and close.
class DosStream {
public:
    ~DosStream();
    DosStream(const DosStream&) = delete;
    DosStream& operator=(const DosStream&) = delete;

    int getc();                                     // a byte or -1 at end / error
    char* gets(char* buffer, int size);             // fgets: null at end
    size_t read(void* buffer, size_t size);         // fread of bytes
    size_t write(const void* buffer, size_t size);  // fwrite of bytes
    int putc(int ch);
    int puts(const char* text);  // fputs (no added newline)
    int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int seek(int64_t offset, SeekFrom from);
    int64_t tell();
    int flush();  // 0 or -1
    bool eof() const { return eof_; }
    bool error() const { return error_; }
    int close();  // flush and close; 0 or -1 (also done by the destructor)
    int handle() const { return handle_; }  // the DOS handle, -1 once closed

    static constexpr size_t buffer_size = 256 * 1024;

private:
    friend class Dos;
    DosStream(Dos& dos, int handle, bool text, bool writable);
    int getc_slow();
    int putc_slow(int ch);
    bool refill();         // reads more after the unread bytes; false at end / error
    bool drop_input();     // gives the unread bytes back to the file position
    bool append_ = false;  // "a": every write goes to the end of the file
    bool readable_ = true;
    Dos& dos_;
    int handle_;
    bool text_;
    bool writable_;
    bool eof_ = false;
    bool error_ = false;
    bool pending_cr_ = false;
    std::vector<uint8_t> in_;
    size_t in_pos_ = 0;
    std::vector<uint8_t> out_;
};

inline int DosStream::getc() {
    if (in_pos_ < in_.size()) {
        uint8_t b = in_[in_pos_];
        if (!text_ || (b != '\r' && b != 0x1A)) {
            ++in_pos_;
            return b;
        }
    }
    return getc_slow();
}

inline int DosStream::putc(int ch) {
    auto b = static_cast<uint8_t>(ch);
    if (in_.empty() && out_.size() < buffer_size && (!text_ || b != '\n') && writable_) {
        out_.push_back(b);
        return b;
    }
    return putc_slow(ch);
}

// The host's interrupt signal (SIGINT) as DOS sees Ctrl-C: only sets a flag, so it
// is safe inside a signal handler; the next check point of any Dos takes it.
void note_host_interrupt();
// The host's SIGTERM and SIGHUP: only sets a flag. The machine takes it as a
// request to end; DOS calls that wait on something outside (a program it
// runs) stop waiting when it is set.
void note_host_quit();
bool host_quit_pending();

class Dos {
public:
    Dos(Keyboard& keyboard, uint32_t memory_kb);
    ~Dos();

    // --- handles (AH=3Ch, 3Dh, 3Eh, 3Fh, 40h, 42h) -----------------------------
    // Only plain files open: a directory, a device or a FIFO in a file's place
    // is refused at once, without waiting on it (for a writer, a reader).
    int open(const std::string& path, OpenMode mode);  // handle >= 5, or -1
    int create(const std::string& path);               // create or truncate; -1 (plain files only)
    int32_t read(int handle, void* buffer, uint32_t count);         // bytes, -1 on error
    int32_t write(int handle, const void* buffer, uint32_t count);  // bytes, -1 on error
    int64_t seek(int handle, int64_t offset, SeekFrom from);        // new position or -1
    int close(int handle);                                          // 0 or -1
    bool rename(const std::string& from, const std::string& to);    // AH=56h
    bool remove(const std::string& path);                           // AH=41h
    bool exists(const std::string& path);

    // AH=5Ah, the file that is to take the place of `target`: created beside it,
    // exclusively, under a new unique name made from `label` ("HXCARD.$DB.k3J9xQ"),
    // never through a link, with the mode and group of the target when that is a
    // plain file (else as any new file). Injected faults and critical errors
    // name it by `label`, the name the program knows its temporary file by.
    // Sets `path` to the host path made. Read-write; -1 on failure. With
    // `mode_of`, the mode and group are that file's when it is a plain file
    // (through links): for a file that holds what it holds.
    int create_replacement(const std::string& target, const std::string& label, std::string& path,
                           const std::string& mode_of = "");
    // AH=5Bh, create new file: fails when anything (a link too) has the name.
    // `mode`: the host's permission bits (less the umask).
    int create_new(const std::string& path, unsigned mode = 0666);
    // AH=6Ch, "open if it exists, else create": read-write, never truncating,
    // never through a link. For lock files.
    int open_or_create(const std::string& path);
    // AH=68h, commit file: what was written through the handle is on the disk.
    // 0 or -1.
    int commit(int handle);
    // The directory that holds `path` commits its entries (a rename is on the
    // disk). False when the host refuses.
    bool commit_directory(const std::string& path);
    // AH=5Ch, lock the file of the handle for this program alone: at once or not
    // at all. Advisory (programs that take the same lock exclude each other);
    // held until the handle closes.
    bool lock(int handle);
    // A second name for an existing file (the host's hard link; for a
    // symbolic link, of the file it stands for). Fails when
    // `new_path` exists or the file system has no such links.
    bool link(const std::string& existing, const std::string& new_path);
    // The same under a new unique name beside `existing` made from `label`, as
    // create_replacement makes one; sets `path`. False when no link can be made.
    bool link_beside(const std::string& existing, const std::string& label, std::string& path);
    // The file under a name (as open finds it: a link is followed) or of a handle.
    std::optional<FileInfo> file_info(const std::string& path);
    std::optional<FileInfo> file_info(int handle);

    // --- buffered streams -----------------------------------------------------------
    // mode as fopen's: "r", "w", "a", "r+", with "b" (binary) or "t" (text, the
    // default). Null when the file cannot be opened.
    std::unique_ptr<DosStream> fopen(const std::string& path, const char* mode);
    // A stream over a handle already open (fdopen): mode "rb", "wb", "rt", "wt",
    // "r+b"... The stream closes the handle. Null for an unknown handle or mode.
    std::unique_ptr<DosStream> fdopen(int handle, const char* mode);

    // The host path of the file a name finally stands for: resolve(path), and
    // when that is a symbolic link, where the links lead (the file may not
    // exist there yet).
    std::string link_target(const std::string& path) const;
    // The host path a DOS-style name resolves to (exact, else the case-insensitive
    // match in the same directory, else the name as given).
    std::string resolve(const std::string& path) const;
    // The host directory that drive C stands for (default "/").
    void set_drive_c(const std::string& host_dir);

    // --- directory search (AH=4Eh, 4Fh) ------------------------------------------
    bool find_first(const std::string& pattern, uint8_t attributes, FindData& data);
    bool find_next(FindData& data);

    // --- drive and directory (AH=19h, 0Eh, 47h, 3Bh) ----------------------------------
    int current_drive() const;         // 0 = A; the host file system is drive C (2)
    int set_current_drive(int drive);  // returns the number of drives
    std::string current_directory() const;
    bool change_directory(const std::string& path);

    // --- memory (AH=48h, 49h) ------------------------------------------------------
    std::optional<DosBlock> allocate(uint32_t paragraphs);
    bool release(uint16_t segment);
    uint32_t free_paragraphs() const;

    // --- environment and program ------------------------------------------------
    const char* getenv(const char* name) const;
    void set_program_path(const std::string& path);  // full path, as DOS supplies argv[0]
    const std::string& program_path() const { return program_path_; }
    // An installed program: its program directory is the data directory that
    // every user of the machine shares (platform/program_path.h).
    void set_program_installed(bool installed) { program_installed_ = installed; }
    bool program_installed() const { return program_installed_; }

    // --- Ctrl-C (INT 23h) ----------------------------------------------------------
    // The handler runs at check points (every DOS call and every input poll)
    // after Ctrl+Break or the host's interrupt signal.
    void set_ctrl_c_handler(std::function<void()> handler);
    // What a break does while no handler is installed: DOS ends the program
    // (the machine makes this its exit). Nothing happens without one.
    void set_unhandled_break(std::function<void()> end_program);
    void check_break();
    void raise_break();  // the host signal handler's flag, taken at the next check

    // --- critical errors (INT 24h) ---------------------------------------------------
    void set_critical_error_handler(std::function<CriticalAction(const CriticalError&)> handler);
    // Whether the handler is asking now (the program waits inside a failed call).
    bool answering_critical_error() const;
    void set_faults(std::vector<FaultSpec> faults);
    void add_fault(const FaultSpec& fault);
    // The progress of every fault in the order set, and the same given back:
    // for a copy of the program that did the work of this one.
    std::vector<FaultProgress> fault_progress() const;
    void set_fault_progress(const std::vector<FaultProgress>& progress);

    // In a copy of the program that works while the program goes on (a
    // background save): nothing is asked and nothing ends it: no Ctrl-C
    // handler, no end at a break, every critical error answered fail.
    void become_background_copy();

    // --- running a program (AH=4Bh) without a shell ----------------------------------
    // The program's standard output and error are passed to output (the console).
    // program is run directly (a name without "/" is looked up in PATH), with
    // argv[0] = program and args after it; standard input is /dev/null. When the
    // program is asked to end meanwhile (SIGTERM, SIGHUP) the one it runs is
    // ended (ended_here); lost: it ran, and how it ended cannot be learnt.
    struct ProgramEnd {
        enum class How : uint8_t { not_started, exited, signalled, ended_here, lost };
        How how = How::not_started;
        int number = 0;  // exited: the exit status; signalled: the signal
    };
    ProgramEnd run_program(const std::string& program, const std::vector<std::string>& args,
                           const std::function<void(const char* bytes, size_t count)>& output);
    // The same, for the exit status alone: -1 when it did not exit by itself.
    int exec(const std::string& program, const std::vector<std::string>& args,
             const std::function<void(const char* bytes, size_t count)>& output);

private:
    friend class DosStream;
    struct Impl;
    // Opens the resolved path with the host's flags as one DOS operation (the
    // Ctrl-C check, injected faults, critical errors); a handle or -1.
    int open_host(FaultSpec::Op op, const std::string& path, int flags, unsigned mode = 0666);
    std::unique_ptr<Impl> impl_;
    std::string program_path_;
    bool program_installed_ = false;
};

}  // namespace pc
