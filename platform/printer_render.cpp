/*
 * Draws each print job as a PDF on a worker thread, then saves it in a folder or hands it to lp.
 * Bytes and text marks collect on the program's side; end_of_job(), a pause noticed by idle() or
 * the destructor turns them into one queued job. The worker takes jobs from the front of the
 * queue, renders and delivers them, and keeps a failed one for a retry. The program learns the
 * results through status(), trouble() and jobs(), which share queue, phase and failure with the
 * worker under one mutex.
 */
#include "platform/printer_render.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "platform/encoding.h"
#include "platform/host_command.h"
#include "platform/job_spool.h"
#include "platform/printrender/pdf_pages.h"

namespace pc {
namespace {

// 0x80 | 0x10 = 0x90: selected and not busy, with no error bit.
constexpr uint8_t ready = PrinterStatus::not_busy | PrinterStatus::selected;
// 0x20 | 0x08 | 0x10 = 0x38. not_busy stays clear. A failed job and a missing folder give this
// same byte; trouble() tells them apart.
constexpr uint8_t unreachable =
    PrinterStatus::paper_out | PrinterStatus::io_error | PrinterStatus::selected;

// Sizes are in PDF points, 72 to the inch, upright: the width of A4 is 210 mm / 25.4 * 72 =
// 595.276.
struct PaperName {
    const char* name;
    double width_pt, height_pt;
};
// Names must be in lower case here, because paper_named() lowers only the name it is asked for. b5
// is the ISO size, 176 by 250 mm, not the slightly larger JIS one.
constexpr PaperName papers[] = {
    {"a4", 595.276, 841.89},  {"letter", 612, 792},     {"legal", 612, 1008},
    {"a3", 841.89, 1190.551}, {"a5", 419.528, 595.276}, {"b5", 498.898, 708.661},
};

std::string lower(std::string s) {
    // tolower() is undefined for negative values, which a plain char above 0x7F may have, hence
    // the step through unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The first word of the first line that is no comment, as libpaper reads
// its file.
std::string paper_in_file(const std::string& path) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        // "  a4 # desk" gives "a4". The \r keeps a file with CRLF line ends from yielding "a4\r",
        // which would match no paper.
        const size_t end = line.find_first_of(" \t\r", start);
        return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    return {};
}

std::string time_stamp() {
    char stamp[32];
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // Workers of several ports may ask for the time at once; localtime_r fills our own struct
    // instead of one shared by the process.
    localtime_r(&t, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    return stamp;
}

// A file made exclusively in `dir` (no link followed, nothing replaced) under
// a name of its own; -1 when none can be made.
int create_unique(const std::string& dir, const std::string& prefix, std::string& path) {
    static std::minstd_rand random(static_cast<unsigned>(::getpid()) ^
                                   static_cast<unsigned>(std::time(nullptr)));
    // The generator is one for the whole process and changes with each draw, while every port has
    // a worker of its own.
    static std::mutex random_lock;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned n;
        {
            std::lock_guard<std::mutex> hold(random_lock);
            n = static_cast<unsigned>(random());
        }
        path = dir + "/" + prefix + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name already taken is worth another draw. Any other error returns at once with
        // errno intact, since deliver() puts it into the trouble text.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Gives a finished temporary file its name in the same directory, never over
// another file: NAME.pdf, else NAME-2.pdf, NAME-3.pdf ...
bool publish(const std::string& temp, const std::string& dir, const std::string& name,
             std::string& path) {
    for (int n = 1; n < 1000; ++n) {
        path = dir + "/" + name + (n == 1 ? "" : "-" + std::to_string(n)) + ".pdf";
        // link() fails with EEXIST when the name is taken, in one step; rename() would replace the
        // file there. Two jobs ended in the same second thus become labels-X.pdf and
        // labels-X-2.pdf.
        if (::link(temp.c_str(), path.c_str()) == 0) {
            ::unlink(temp.c_str());
            return true;
        }
        if (errno != EEXIST) break;
    }
    ::unlink(temp.c_str());
    return false;
}

// What stands in the way of writing into `dir`; none when nothing does.
PrinterTrouble folder_trouble(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        // ENOTDIR means that a part of the path is a plain file, so the folder cannot exist
        // either. Here the detail is the bare path; the other cases add the reason.
        if (errno == ENOENT || errno == ENOTDIR) return {PrinterTrouble::Kind::no_folder, dir};
        return {PrinterTrouble::Kind::folder_not_writable, dir + ": " + std::strerror(errno)};
    }
    if (!S_ISDIR(st.st_mode))
        return {PrinterTrouble::Kind::folder_not_writable, dir + ": not a folder"};
    // Making an entry in a directory takes both write and search permission.
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
        return {PrinterTrouble::Kind::folder_not_writable, dir + ": " + std::strerror(errno)};
    return {};
}

// UTF-8 to code points (the text layer's characters).
std::u32string code_points(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length n, and 0x7F >> n masks out its payload. E4 B8 AD: n = 3,
        // E4 & 0x0F = 4, then 0x138, then 0x4E2D.
        const int n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        char32_t c = n == 1 ? b : static_cast<char32_t>(b & (0x7F >> n));
        for (int k = 1; k < n && i + static_cast<size_t>(k) < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
        // A continuation byte without a lead byte counts as length 1 and becomes U+FFFD, so
        // decoding goes on with the next byte.
        out += n == 1 && b >= 0x80 ? U'\uFFFD' : c;
        i += static_cast<size_t>(n);
    }
    return out;
}

// The last line of what a command said, without its end of line.
std::string last_line(const std::string& text) {
    // Trailing blanks and line ends go first, or the last line would be the empty one after the
    // final line feed: "a\nb\n" gives "b".
    size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos) return {};
    const size_t start = text.find_last_of('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end + 1 - (start == std::string::npos ? 0 : start + 1));
}

// One job as the program ended it: its bytes, the text lines among them, the
// printer it was made for and the paper it goes onto.
struct LabelJob {
    std::unique_ptr<JobSpool> spool;
    // Positions count from the first byte of this job, so they still fit when the job is drawn
    // again on a retry.
    std::vector<printrender::StreamMark> marks;
    std::vector<std::string> texts;  // GBK, one for each mark
    PrinterModel model;
};

std::unique_ptr<JobSpool> new_spool() {
    return std::make_unique<JobSpool>(1LL << 40);
}  // the whole job, however large

// The worker reads target_ and where_ without the lock, so they must stay as constructed. The job
// being collected belongs to the program's thread alone; once end_of_job() has queued it, the
// worker may take it at any moment.
class RenderingPrinter final : public PrinterBackend {
public:
    enum class Target { directory, cups };
    RenderingPrinter(Target target, std::string where)
        : target_(target), where_(std::move(where)) {}
    // The order matters: a job the program never ended is queued first, finish_jobs() then waits
    // while the worker still runs, and only after that is the worker told to quit. quit_ is set
    // under the lock so that the worker cannot miss it between testing its condition and going to
    // sleep.
    ~RenderingPrinter() override {
        end_of_job();
        finish_jobs(lp_wait_at_end_ms);
        {
            std::lock_guard<std::mutex> hold(lock_);
            quit_ = true;
        }
        wake_.notify_all();
        // The thread exists only if a job was ever queued.
        if (worker_.joinable()) worker_.join();
    }
    RenderingPrinter(const RenderingPrinter&) = delete;
    RenderingPrinter& operator=(const RenderingPrinter&) = delete;

    // No byte is refused: drawing happens after the job's end, so a failure shows in a later
    // status() instead.
    bool write(uint8_t byte) override {
        pending_.push_back(byte);
        if (pending_.size() >= pending_bytes) take_pending();
        return true;
    }
    // A failed job takes two reads. The first reports it and leaves it waiting; the second, the
    // user's Retry, puts it back at the front of the queue, ahead of later jobs. The worker
    // already runs then, since it was the one that stored the failure. Either way the second read
    // goes on to check the folder or lp afresh.
    uint8_t status() override {
        std::unique_lock<std::mutex> hold(lock_);
        if (failed_) {
            if (!reported_) {
                reported_ = true;
                return unreachable;
            }
            // Retry: the job goes back to work, as it came.
            queue_.push_front(std::move(failed_));
            failed_.reset();
            reported_ = false;
            trouble_ = {};
            hold.unlock();
            wake_.notify_all();
            hold.lock();
        }
        PrinterTrouble now = reachability();
        if (now.kind != PrinterTrouble::Kind::none) {
            // Programs may poll the status often, so standard error gets a line only when the
            // reason differs from the last one.
            if (now.kind != trouble_.kind || now.detail != trouble_.detail) say(now);
            trouble_ = now;
            return unreachable;
        }
        trouble_ = {};
        return ready;
    }
    // Pending bytes must reach the spool before its size is tested. A job without bytes is not
    // queued, so calling this twice, or after idle() has ended the job, makes no empty PDF.
    void end_of_job() override {
        take_pending();
        if (collecting_->size() == 0) return;
        auto job = std::make_unique<LabelJob>();
        job->spool = std::move(collecting_);
        job->marks = std::move(marks_);
        job->texts = std::move(texts_);
        // A copy: a describe() that comes while this job waits applies to the next one.
        job->model = model_;
        collecting_ = new_spool();
        marks_.clear();
        texts_.clear();
        seen_bytes_ = 0;
        {
            std::lock_guard<std::mutex> hold(lock_);
            queue_.push_back(std::move(job));
            // The thread starts with the first job, so a port that never prints has none.
            if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
        }
        wake_.notify_all();
    }
    // Drops the job being sent and the one waiting for a retry. Jobs queued or at work are left to
    // stop_jobs().
    void cancel_job() override {
        pending_.clear();
        collecting_ = new_spool();
        marks_.clear();
        texts_.clear();
        seen_bytes_ = 0;
        std::lock_guard<std::mutex> hold(lock_);
        failed_.reset();
        reported_ = false;
    }
    // The pause is measured from the last call that saw the job's size change, not from the last
    // byte. With nothing sent, seen_bytes_ is 0 and no job is ended.
    void idle(uint32_t ticks) override {
        if (sent() != seen_bytes_) {
            seen_bytes_ = sent();
            quiet_since_ = ticks;
        } else if (seen_bytes_ > 0 && ticks - quiet_since_ >= job_pause_ticks) {
            end_of_job();
        }
    }
    void describe(const PrinterModel& model) override { model_ = model; }
    void begin_text(const std::string& text) override {
        end_text();
        // The mark opens empty at the count of bytes sent so far, and end_text() moves its end.
        // With 100 bytes sent before the text and 40 for it, the mark is 100 to 140.
        const auto at = static_cast<size_t>(sent());
        marks_.push_back({at, at});
        texts_.push_back(text);
        text_open_ = true;
    }
    void end_text() override {
        if (!text_open_) return;
        marks_.back().end = static_cast<size_t>(sent());
        text_open_ = false;
    }
    PrinterTrouble trouble() override {
        std::lock_guard<std::mutex> hold(lock_);
        return trouble_;
    }
    PrinterJobs jobs() override {
        std::lock_guard<std::mutex> hold(lock_);
        PrinterJobs j;
        j.phase = phase_;
        // Capped at 99, because the PDF still has to be finished after the last byte is read. 500
        // of 2000 bytes give 25.
        if (phase_ == PrinterJobs::Phase::drawing && total_ > 0)
            j.percent = static_cast<int>(std::min<size_t>(99, reached_.load() * 100 / total_));
        // A job queued but not yet picked up counts as drawing, so a caller sees no idle gap right
        // after end_of_job().
        if (phase_ == PrinterJobs::Phase::idle && !queue_.empty())
            j.phase = PrinterJobs::Phase::drawing;
        j.failed = failed_ != nullptr;
        j.delivered = delivered_;
        return j;
    }
    // Waiting jobs vanish here; the one at work sees stop_ while drawing or waiting for lp and is
    // dropped by work(), neither delivered nor failed. A job already kept for a retry stays.
    void stop_jobs() override {
        std::lock_guard<std::mutex> hold(lock_);
        queue_.clear();
        if (phase_ != PrinterJobs::Phase::idle) stop_ = true;
    }
    void finish_jobs(int wait_ms) override {
        std::unique_lock<std::mutex> hold(lock_);
        // The drawing always ends; lp is given `wait_ms`.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
        while (!queue_.empty() || phase_ != PrinterJobs::Phase::idle) {
            if (phase_ == PrinterJobs::Phase::sending &&
                std::chrono::steady_clock::now() >= deadline) {
                leave_lp_ = true;
                std::fprintf(stderr,
                             "cups printer: lp has not finished with the label job; it goes on "
                             "without hxcard, whose end does not wait for it\n");
                hold.unlock();
                wake_.notify_all();
                return;
            }
            // Waits in short steps because deliver() enters the sending phase without a
            // notification, and the deadline has to be looked at as well.
            done_.wait_for(hold, std::chrono::milliseconds(20));
        }
        // Said once per failure, though the program and then the destructor may both call this.
        if (failed_ && !failed_said_) {
            failed_said_ = true;
            std::fprintf(stderr, "%s: the last label job was not printed\n",
                         target_ == Target::cups ? "cups printer" : "pdf printer");
        }
    }

private:
    static constexpr int lp_wait_at_end_ms = 10000;
    // Bytes are kept in the spool in pieces of this size.
    static constexpr size_t pending_bytes = 64 * 1024;

    // Counts spooled and pending bytes together, so moving bytes into the spool changes no mark
    // position.
    long long sent() const { return collecting_->size() + static_cast<long long>(pending_.size()); }
    void take_pending() {
        if (pending_.empty()) return;
        collecting_->add(pending_.data(), pending_.size());
        pending_.clear();
    }

    // Looks only at what can be known beforehand; whether lp takes a job shows when one is sent.
    PrinterTrouble reachability() const {
        if (target_ == Target::directory) return folder_trouble(where_);
        if (!runnable("lp")) return {PrinterTrouble::Kind::no_lp, ""};
        return {};
    }
    void say(const PrinterTrouble& t) const {
        const char* what = "";
        switch (t.kind) {
        case PrinterTrouble::Kind::no_folder: what = "the folder does not exist: "; break;
        case PrinterTrouble::Kind::folder_not_writable:
            what = "the folder cannot be written: ";
            break;
        case PrinterTrouble::Kind::not_written: what = "the PDF could not be written: "; break;
        case PrinterTrouble::Kind::no_lp:
            what = "there is no lp command (is CUPS installed?)";
            break;
        case PrinterTrouble::Kind::lp_refused: what = "lp did not take the job: "; break;
        default: break;
        }
        std::fprintf(stderr, "%s: %s%s\n", target_ == Target::cups ? "cups printer" : "pdf printer",
                     what, t.detail.c_str());
    }

    // The worker: one job after the other, until the port goes.
    void work() {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, [&] { return quit_ || !queue_.empty(); });
            // quit_ alone does not end the loop: jobs still queued are worked off first.
            if (queue_.empty()) return;
            std::unique_ptr<LabelJob> job = std::move(queue_.front());
            queue_.pop_front();
            phase_ = PrinterJobs::Phase::drawing;
            total_ = static_cast<size_t>(job->spool->size());
            reached_ = 0;
            stop_ = false;
            // Drawing and lp run without the lock, or status() and jobs() would block the program
            // for the whole job.
            hold.unlock();
            PrinterTrouble trouble;
            const bool done = deliver(*job, trouble);
            hold.lock();
            phase_ = PrinterJobs::Phase::idle;
            // A stopped job falls through both branches and is freed. A failed one is kept whole,
            // with reported_ cleared so that the next status() shows it.
            if (done) {
                ++delivered_;
            } else if (!stop_) {
                say(trouble);
                trouble_ = trouble;
                failed_ = std::move(job);
                failed_said_ = false;
                reported_ = false;
            }
            stop_ = false;
            done_.notify_all();
        }
    }

    // The job drawn into a PDF written to `fd`; false when it was stopped or
    // the writing failed.
    bool render_into(LabelJob& job, int fd, const std::string& name) {
        const JobSpool::View view = job.spool->view();
        if (view.bytes().empty()) return false;
        printrender::PdfPages document(fd, paper());
        const int dpi = printrender::language_dpi(job.model.language);
        printrender::RenderControl control;
        // Through these pointers stop_jobs() reaches into a running drawing and jobs() reads its
        // progress, both without waiting for the worker.
        control.marks = job.marks;
        control.stop = &stop_;
        control.reached = &reached_;
        // The text of every line in one conversion (a line holds no line feed).
        std::string joined;
        // Each text gets its own line feed, the last one too, so the split below returns as many
        // pieces as there are marks and an empty text keeps its place: "AB" and "" join to
        // "AB\n\n".
        for (const std::string& t : job.texts) joined += t + "\n";
        std::vector<std::u32string> texts;
        texts.reserve(job.texts.size());
        const std::u32string all = code_points(gb_to_utf8(joined));
        for (size_t from = 0, end; (end = all.find(U'\n', from)) != std::u32string::npos;
             from = end + 1)
            texts.push_back(all.substr(from, end - from));
        std::vector<printrender::PlacedText> placed;
        const printrender::Summary r = printrender::render_pages(
            view.bytes(), job.model.language, job.model.paper,
            [&](printrender::Page& page) {
                placed.clear();
                for (const printrender::MarkBox& b : page.marks) {
                    const auto m = static_cast<size_t>(b.mark);
                    if (m < texts.size()) placed.push_back({b.x0, b.y0, b.x1, b.y1, texts[m]});
                }
                document.add(page, dpi, placed);
            },
            control);
        if (r.stopped) return false;
        // Problems in the data do not fail the job; the first is named on standard error and the
        // PDF still goes out.
        if (!r.problems.empty())
            std::fprintf(stderr, "%s: %s%s\n", name.c_str(), r.problems.front().c_str(),
                         r.problems.size() > 1 ? " (and more)" : "");
        // The data is forced to disk before the file gets its final name or goes to lp, so a late
        // write error still fails the job.
        return document.finish() && ::fsync(fd) == 0;
    }

    bool deliver(LabelJob& job, PrinterTrouble& trouble) {
        const std::string name = "labels-" + time_stamp();
        if (target_ == Target::directory) {
            // Checked again here, as the folder may have changed since the program's last status
            // read.
            trouble = folder_trouble(where_);
            if (trouble.kind != PrinterTrouble::Kind::none) return false;
            std::string temp, path;
            // The temporary file lies in the target folder because a hard link cannot cross file
            // systems. Its final name appears only once the PDF is complete.
            const int fd = create_unique(where_, ".labels-", temp);
            if (fd < 0) {
                trouble = {PrinterTrouble::Kind::not_written, where_ + ": " + std::strerror(errno)};
                return false;
            }
            const bool drawn = render_into(job, fd, name + ".pdf");
            // close() and unlink() may change errno, so the reason for a failed drawing is kept
            // first.
            const int saved = errno;
            if (::close(fd) != 0 || !drawn) {
                ::unlink(temp.c_str());
                trouble = {PrinterTrouble::Kind::not_written, where_ + ": " + std::strerror(saved)};
                return false;
            }
            if (!publish(temp, where_, name, path)) {
                trouble = {PrinterTrouble::Kind::not_written, where_ + ": " + std::strerror(errno)};
                return false;
            }
            return true;
        }
        // For CUPS the PDF is a file without a name, which lp reads as its
        // standard input: it is gone once lp and we have let go of it,
        // however lp ends.
        const char* tmp = std::getenv("TMPDIR");
        const std::string dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        // Not every file system supports O_TMPFILE; where it fails, a named file is made and its
        // name removed at once.
        int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) {
            std::string temp;
            fd = create_unique(dir, ".hxcard-print-", temp);
            if (fd >= 0) {
                ::close(fd);
                // create_unique() opens for writing only, but lp must read through this
                // descriptor.
                fd = ::open(temp.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
                ::unlink(temp.c_str());
            }
        }
        if (fd < 0) {
            trouble = {PrinterTrouble::Kind::not_written, dir + ": " + std::strerror(errno)};
            return false;
        }
        // lp inherits the file offset along with the descriptor. Without the rewind it would start
        // at the end of the PDF and read nothing.
        if (!render_into(job, fd, name + ".pdf") || ::lseek(fd, 0, SEEK_SET) != 0) {
            trouble = {PrinterTrouble::Kind::not_written, dir + ": " + std::strerror(errno)};
            ::close(fd);
            return false;
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            // From here on finish_jobs() may give up waiting at its deadline; it does not do so
            // while drawing.
            phase_ = PrinterJobs::Phase::sending;
        }
        // fit-to-page: a queue whose printable area is smaller than the page
        // scales the page down rather than cut it.
        std::vector<std::string> argv{"lp"};
        // Without a printer name -d is left out, and lp picks its default destination.
        if (!where_.empty()) argv.insert(argv.end(), {"-d", where_});
        argv.insert(argv.end(), {"-o", "fit-to-page", "-t", name});
        HostCommand lp;
        const bool started = lp.start(argv, fd, true);
        ::close(fd);
        if (!started) {
            trouble = {PrinterTrouble::Kind::no_lp, lp.outcome()};
            return false;
        }
        // However long lp takes: the program goes on meanwhile.
        while (lp.running()) {
            if (stop_) {
                lp.stop();
                // trouble stays unset, since work() does not look at it for a stopped job.
                return false;
            }
            // Counts as delivered: lp has the PDF open as its standard input and needs nothing
            // more from us.
            if (leave_lp_) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Standard error has all lp said (a first line may be the one that
        // tells why); the message line takes its last.
        const std::string& words = lp.errors();
        const size_t end = words.find_last_not_of(" \t\r\n");
        if (end != std::string::npos)
            std::fprintf(stderr, "%.*s\n", static_cast<int>(end + 1), words.c_str());
        const std::string said = last_line(words);
        if (lp.succeeded()) return true;
        // An lp that failed without a word is described by how it ended.
        trouble = {PrinterTrouble::Kind::lp_refused, said.empty() ? "lp: " + lp.outcome() : said};
        return false;
    }

    Target target_;
    std::string where_;
    PrinterModel model_;
    // The job the program is sending.
    std::unique_ptr<JobSpool> collecting_ = new_spool();
    std::vector<uint8_t> pending_;  // sent, not yet in the spool
    std::vector<printrender::StreamMark> marks_;
    std::vector<std::string> texts_;
    bool text_open_ = false;
    long long seen_bytes_ = 0;  // the job's size at the last idle call
    uint32_t quiet_since_ = 0;  // tick of the last idle call that saw it grow

    // Shared with the worker, under lock_ (the atomics are read without it).
    std::mutex lock_;
    // wake_ tells the worker of new jobs or of quitting; done_ tells finish_jobs() that a job is
    // over.
    std::condition_variable wake_, done_;
    std::deque<std::unique_ptr<LabelJob>> queue_;
    std::unique_ptr<LabelJob> failed_;  // waits for a retry
    bool reported_ = false;             // its failure has been shown once
    bool failed_said_ = false;
    PrinterTrouble trouble_;
    PrinterJobs::Phase phase_ = PrinterJobs::Phase::idle;
    size_t total_ = 0;
    // Bytes of the current job drawn so far, set by the renderer; total_ is the matching whole.
    std::atomic<size_t> reached_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> leave_lp_{false};
    uint32_t delivered_ = 0;
    bool quit_ = false;
    std::thread worker_;
};

}  // namespace

// Upper and lower case are alike, "Letter" finds letter, but the rest must match exactly. An
// unknown or empty name gives nullopt.
std::optional<printrender::PaperPoints> paper_named(const std::string& name) {
    const std::string n = lower(name);
    for (const PaperName& p : papers)
        if (n == p.name) return printrender::PaperPoints{p.width_pt, p.height_pt};
    return std::nullopt;
}

// Read anew for every PDF, so a changed paper file counts from the next job. An unknown name in a
// variable is reported and the next source tried; one in the file falls through silently to
// letter, 8.5 by 11 inches.
printrender::PaperPoints paper() {
    // HXPC_PAPER first, then the system's choice as libpaper makes it.
    for (const char* variable : {"HXPC_PAPER", "PAPERSIZE"}) {
        const char* v = std::getenv(variable);
        if (v == nullptr || *v == '\0') continue;
        if (auto p = paper_named(v)) return *p;
        std::fprintf(stderr,
                     "%s=\"%s\" is no paper size known here (a4, letter, legal, a3, a5, b5)\n",
                     variable, v);
    }
    const char* conf = std::getenv("PAPERCONF");
    const std::string name =
        paper_in_file(conf != nullptr && *conf != '\0' ? conf : "/etc/papersize");
    if (auto p = paper_named(name)) return *p;
    return {612, 792};
}

// An empty name is refused here, although make_cups_printer() accepts one for the default
// destination.
bool valid_cups_printer(const std::string& name) {
    if (name.empty() || name[0] == '-') return false;
    for (char ch : name) {
        // As a signed char, the bytes of a UTF-8 name would be negative and fail the test against
        // the blank; unsigned, they pass.
        const auto c = static_cast<unsigned char>(ch);
        if (c <= ' ' || c == 0x7F || c == '/' || c == '#') return false;
    }
    return true;
}

std::unique_ptr<PrinterBackend> make_pdf_printer(const std::string& dir) {
    return std::make_unique<RenderingPrinter>(RenderingPrinter::Target::directory, dir);
}

std::unique_ptr<PrinterBackend> make_cups_printer(const std::string& printer) {
    return std::make_unique<RenderingPrinter>(RenderingPrinter::Target::cups, printer);
}

}  // namespace pc
