// The state the DOS service files share (open files, the memory arena, break
// and critical-error state, injected faults) and the path helpers they use.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace pc {

namespace dos_internal {

char lower(char c);  // ASCII only
bool equal_nocase(const std::string& a, const std::string& b);
std::string base_name(const std::string& path);  // the name without its directory
// A DOS path as the host names it (backslashes, drive C as drive_c).
std::string host_form(const std::string& path, const std::string& drive_c);
std::string directory_of(const std::string& path);  // "." for a bare name
bool path_exists(const std::string& p);             // anything, a dangling link too

}  // namespace dos_internal

struct Dos::Impl {
    explicit Impl(Keyboard& kb, uint32_t memory_kb)
        : keyboard(kb), arena_paragraphs(memory_kb * 64u) {}

    struct OpenFile {
        int fd = -1;
        std::string path;  // host path, for fault matching and error reports
    };

    Keyboard& keyboard;
    std::map<int, OpenFile> files;
    std::string drive_c = "/";  // host directory of drive C, without a trailing "/"

    uint32_t arena_paragraphs;
    uint32_t used_paragraphs = 0;
    struct Block {
        std::unique_ptr<uint8_t[]> data;
        uint32_t paragraphs;
    };
    std::map<uint16_t, Block> blocks;
    uint16_t next_segment = 0x1000;

    std::function<void()> ctrl_c_handler;
    std::function<void()> unhandled_break;
    bool in_ctrl_c = false;
    bool break_raised = false;

    std::function<CriticalAction(const CriticalError&)> critical_handler;
    bool in_critical = false;
    std::vector<FaultCounter> faults;
    uint64_t names_made = 0;  // temporary names asked for

    // -2: no fault; -1: plain failure; 0-12: a critical error with that code.
    int injected_fault(FaultSpec::Op op, const std::string& path);
    // The critical-error handler's answer (fail with none, or while it runs).
    CriticalAction ask(int code, bool writing, const std::string& path);

    // Runs a host operation (>= 0 success, < 0 failure with errno) with injected
    // faults and the critical-error handler deciding retry or fail.
    template <class F>
    int64_t guarded(FaultSpec::Op op, const std::string& path, F&& f) {
        const bool writing = op == FaultSpec::Op::write || op == FaultSpec::Op::create;
        for (;;) {
            int code = injected_fault(op, path);
            if (code == -1) return -1;
            if (code == -2) {
                int64_t r = f();
                if (r >= 0) return r;
                // Host errors that a disk would report through INT 24h.
                if (errno == EIO) code = writing ? 10 : 11;
                else if (errno == EROFS) code = 0;
                else return -1;
            }
            if (ask(code, writing, path) != CriticalAction::retry) return -1;
        }
    }

    OpenFile* file(int handle);  // null for a handle that is not open
    // A handle for a host descriptor, or -1 (the descriptor closed) when all are taken.
    int add_file(int fd, const std::string& path);
};

}  // namespace pc
