// DOS critical errors (the program's handler answering retry or fail) and the
// faults injected into file operations (HXPC_FAULT).
#include "platform/dos.h"

#include <unistd.h>

#include <csignal>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_internal.h"

namespace pc {

using dos_internal::base_name;
using dos_internal::equal_nocase;

// -2: no fault; -1: plain failure; 0-12: a critical error with that code.
int Dos::Impl::injected_fault(FaultSpec::Op op, const std::string& path) {
    // With no faults set, the path is not even split. guarded() then runs the real operation.
    if (faults.empty()) return -2;
    const std::string name = base_name(path);
    int result = -2;
    // The loop does not stop at a match, so every fault that fits this operation advances its own
    // count. When two hit at once, the first in the list gives the result.
    for (auto& f : faults) {
        // "any" is every operation on the file itself; a rename is asked by name.
        if (f.fault.op != op && (f.fault.op != FaultSpec::Op::any || op == FaultSpec::Op::rename))
            continue;
        if (!equal_nocase(f.fault.name, name)) continue;
        // The program killed at this very operation, as a crash or a
        // kill -9 would end it there.
        if (!f.hit()) continue;
        // SIGKILL cannot be caught, so no destructor runs and no buffered output is flushed before
        // the end.
        if (f.fault.code == FaultSpec::kill) ::kill(::getpid(), SIGKILL);
        if (result == -2) result = f.fault.code;
    }
    return result;
}

// guarded() calls this after a fault or a disk error. On retry it goes round again and asks
// injected_fault() anew, so a fault that hits once fails the first try and lets the second reach
// the host.
CriticalAction Dos::Impl::ask(int code, bool writing, const std::string& path) {
    // A file operation made by the handler itself fails at once here instead of calling the
    // handler inside itself.
    if (!critical_handler || in_critical) return CriticalAction::fail;
    CriticalError e;
    e.code = static_cast<uint8_t>(code);
    // The same number current_drive() gives for drive C.
    e.drive = 2;
    // Disk error (bit 7 clear); fail, retry and ignore allowed (bits 3-5).
    e.flags = static_cast<uint8_t>(0x38 | (writing ? 0x01 : 0x00));
    e.path = path;
    in_critical = true;
    CriticalAction a = critical_handler(e);
    in_critical = false;
    return a;
}

// --- critical errors -------------------------------------------------------------

void Dos::set_critical_error_handler(std::function<CriticalAction(const CriticalError&)> handler) {
    impl_->critical_handler = std::move(handler);
}

bool Dos::answering_critical_error() const { return impl_->in_critical; }

// Replaces the whole list, and every count starts again from zero. Progress to be restored must
// therefore be set after this call.
void Dos::set_faults(std::vector<FaultSpec> faults) {
    impl_->faults.clear();
    for (auto& f : faults) impl_->faults.push_back({std::move(f), 0, 0});
}

// Appends without touching the progress of the faults already there.
void Dos::add_fault(const FaultSpec& fault) { impl_->faults.push_back({fault, 0, 0}); }

std::vector<FaultProgress> Dos::fault_progress() const {
    std::vector<FaultProgress> out;
    for (const auto& f : impl_->faults) out.push_back({f.count, f.remaining});
    return out;
}

// Progress is matched by position, not by name, so the same faults must already be set in the same
// order. Surplus entries on either side are left alone.
void Dos::set_fault_progress(const std::vector<FaultProgress>& progress) {
    for (size_t i = 0; i < progress.size() && i < impl_->faults.size(); ++i) {
        impl_->faults[i].count = progress[i].count;
        impl_->faults[i].remaining = progress[i].remaining;
    }
}

// With these empty, check_break() takes a break and drops it, and ask() answers fail without
// calling anyone.
void Dos::become_background_copy() {
    impl_->ctrl_c_handler = {};
    impl_->unhandled_break = {};
    impl_->critical_handler = {};
}

// Counts one matching operation and tells whether the fault strikes it. With nth 3 and times 2,
// calls 1 and 2 miss, call 3 hits and leaves remaining at 1, call 4 hits and leaves 0, and call 5
// misses because count has passed nth.
bool FaultCounter::hit() {
    ++count;
    if (remaining != 0) {
        if (remaining > 0) --remaining;
        return true;
    }
    if (count != fault.nth) return false;
    // A times of 0 becomes -1, which is never counted down, so the fault hits from the nth
    // operation on.
    remaining = fault.times == 0 ? -1 : fault.times - 1;
    return true;
}

// Reads entries such as "A.DAT:write:10:2:3;B.DAT:open:fail": the first gives error 10 on the
// second, third and fourth writes of A.DAT. One bad entry rejects the whole text with a message in
// error; an empty text gives an empty list.
std::optional<std::vector<FaultSpec>> parse_faults(const std::string& text, std::string& error) {
    std::vector<FaultSpec> out;
    size_t pos = 0;
    // The last entry sets pos to one past the size, which ends the loop. Empty entries, as after a
    // trailing semicolon, are skipped.
    while (pos <= text.size()) {
        size_t end = text.find(';', pos);
        std::string entry =
            text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() + 1 : end + 1;
        if (entry.empty()) continue;
        std::vector<std::string> f;
        size_t a = 0;
        for (;;) {
            size_t c = entry.find(':', a);
            f.push_back(entry.substr(a, c == std::string::npos ? std::string::npos : c - a));
            if (c == std::string::npos) break;
            a = c + 1;
        }
        // This check makes f[1] and f[2] present for the code below. Empty fields are kept by the
        // split, so "A::5" passes here and fails as an unknown operation.
        if (f.size() < 3 || f.size() > 5 || f[0].empty()) {
            error = "entry \"" + entry + "\" is not NAME:OP:KIND[:NTH[:TIMES]]";
            return std::nullopt;
        }
        FaultSpec s;
        s.name = f[0];
        static const std::pair<const char*, FaultSpec::Op> ops[] = {
            {"open", FaultSpec::Op::open},   {"create", FaultSpec::Op::create},
            {"read", FaultSpec::Op::read},   {"write", FaultSpec::Op::write},
            {"close", FaultSpec::Op::close}, {"rename", FaultSpec::Op::rename},
            {"any", FaultSpec::Op::any}};
        bool found = false;
        for (auto& [n, op] : ops)
            if (f[1] == n) {
                s.op = op;
                found = true;
            }
        if (!found) {
            error =
                "operation \"" + f[1] + "\" is not open, create, read, write, close, rename or any";
            return std::nullopt;
        }
        // Digits only, so a sign or a space is refused. Six digits at most keep n from
        // overflowing, and v is unchanged on failure.
        auto number = [](const std::string& t, int lo, int hi, int& v) {
            if (t.empty() || t.size() > 6) return false;
            int n = 0;
            for (char c : t) {
                if (c < '0' || c > '9') return false;
                n = n * 10 + (c - '0');
            }
            if (n < lo || n > hi) return false;
            v = n;
            return true;
        };
        if (f[2] == "fail") s.code = -1;
        else if (f[2] == "kill") s.code = FaultSpec::kill;
        else if (!number(f[2], 0, 12, s.code)) {
            error = "kind \"" + f[2] + "\" is not a critical-error code 0-12, fail or kill";
            return std::nullopt;
        }
        // Starts at 1 because hit() raises count before comparing it; 0 would never match.
        if (f.size() > 3 && !number(f[3], 1, 999999, s.nth)) {
            error = "count \"" + f[3] + "\" is not a number from 1";
            return std::nullopt;
        }
        if (f.size() > 4 && !number(f[4], 0, 999999, s.times)) {
            error = "times \"" + f[4] + "\" is not a number from 0";
            return std::nullopt;
        }
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace pc
