// Work done by a copy of the program while the program goes on: a child
// process forked from it, which sees the program's memory as it was when the
// work started, does the work, reports a few bytes and ends. The program takes
// the report when it next looks, or waits for it.
//
//   pc::BackgroundJob job;
//   if (!job.start(dos, [&](std::string& report) { ...; return done; })) -> do it here;
//   ... later, at every look for input:
//   if (std::optional<pc::BackgroundJob::Outcome> o = job.poll()) -> o->succeeded, o->report
//
// In the copy the DOS layer asks nothing and nothing ends it early (see
// Dos::become_background_copy): a critical error is answered fail, so the
// work fails and the program can do it again itself, where the question is
// asked. The faults injected into the DOS layer (HXPC_FAULT) count on in the
// copy; when the work succeeded, the program's counts go on from the copy's,
// as if the work had been done here; when it failed they stay, so that doing
// it again here meets the same faults.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/dos.h"

namespace pc {

class BackgroundJob {
public:
    struct Outcome {
        bool succeeded =
            false;           // the work said so (false when the copy ended before it could tell)
        std::string report;  // what the work reported
        // What the work told on its way (tell_early), kept when the copy
        // ended before its report (killed): the last one told, or empty.
        std::string early;
    };

    // In the copy, from inside the work: bytes the program gets even when the
    // copy ends before its report (for what the work is about to do that
    // cannot be taken back). Nothing outside a copy.
    static void tell_early(const std::string& bytes);

    BackgroundJob() = default;
    // Waits for a copy still at work.
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Runs `work` in a copy of the program; `work` fills its report and
    // returns whether it succeeded. False when no copy could be made, or one
    // is still at work: nothing was started.
    bool start(Dos& dos, const std::function<bool(std::string& report)>& work);
    bool running() const { return pid_ > 0; }
    // The outcome once the copy has ended, without waiting; nothing while it
    // is at work or when none was started.
    std::optional<Outcome> poll();
    // The outcome, waiting for the copy to end; nothing when none was started.
    std::optional<Outcome> wait();

private:
    std::optional<Outcome> finish(bool block);

    Dos* dos_ = nullptr;
    int pid_ = -1;
    int pipe_ = -1;         // the copy's report comes through it
    std::string received_;  // of the report so far
};

}  // namespace pc
