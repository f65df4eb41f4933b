#include "platform/printer_render.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

#include "platform/host_command.h"
#include "platform/job_spool.h"
#include "platform/printrender/pdf_pages.h"

namespace pc {
namespace {

constexpr uint8_t ready = PrinterStatus::not_busy | PrinterStatus::selected;
constexpr uint8_t unreachable = PrinterStatus::paper_out | PrinterStatus::io_error | PrinterStatus::selected;
// How long lp may take to hand a job to the spooler.
constexpr int lp_wait_ms = 30000;

std::string time_stamp() {
    char stamp[32];
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    return stamp;
}

// A file made exclusively in `dir` (no link followed, nothing replaced) under
// a name of its own; -1 when none can be made.
int create_unique(const std::string& dir, const std::string& prefix, std::string& path) {
    static std::minstd_rand random(static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(std::time(nullptr)));
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = dir + "/" + prefix + std::to_string(::getpid()) + "-" + std::to_string(random()) + ".tmp";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Gives a finished temporary file its name in the same directory, never over
// another file: NAME.pdf, else NAME-2.pdf, NAME-3.pdf ...
bool publish(const std::string& temp, const std::string& dir, const std::string& name, std::string& path) {
    for (int n = 1; n < 1000; ++n) {
        path = dir + "/" + name + (n == 1 ? "" : "-" + std::to_string(n)) + ".pdf";
        if (::link(temp.c_str(), path.c_str()) == 0) {
            ::unlink(temp.c_str());
            return true;
        }
        if (errno != EEXIST) break;
    }
    ::unlink(temp.c_str());
    return false;
}

bool writable_dir(const std::string& dir) {
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

class RenderingPrinter final : public PrinterBackend {
public:
    enum class Target { directory, cups };
    RenderingPrinter(Target target, std::string where) : target_(target), where_(std::move(where)) {}
    ~RenderingPrinter() override { end_of_job(); }
    RenderingPrinter(const RenderingPrinter&) = delete;
    RenderingPrinter& operator=(const RenderingPrinter&) = delete;

    bool write(uint8_t byte) override {
        spool_.add(&byte, 1);
        return true;
    }
    uint8_t status() override {
        if (failed_) {
            if (!reported_) {
                reported_ = true;
                return unreachable;
            }
            if (!deliver()) return unreachable;
            reset_job();
        }
        return reachable() ? ready : unreachable;
    }
    void end_of_job() override {
        if (failed_ || spool_.size() == 0) return;
        if (deliver()) {
            reset_job();
        } else {
            failed_ = true;
            reported_ = false;
        }
    }
    void cancel_job() override { reset_job(); }
    void idle(uint32_t ticks) override {
        if (spool_.size() != seen_bytes_) {
            seen_bytes_ = spool_.size();
            quiet_since_ = ticks;
        } else if (seen_bytes_ > 0 && ticks - quiet_since_ >= job_pause_ticks) {
            end_of_job();
        }
    }
    void describe(const PrinterModel& model) override { model_ = model; }

private:
    bool reachable() const {
        return target_ == Target::directory ? writable_dir(where_) : runnable("lp");
    }
    void reset_job() {
        spool_.clear();
        failed_ = reported_ = false;
        seen_bytes_ = 0;
    }

    // The job drawn into a PDF written to `fd`.
    bool render_into(int fd, const std::string& name) {
        const JobSpool::View view = spool_.view();
        if (view.bytes().empty()) return false;
        printrender::PdfPages document(fd);
        const int dpi = printrender::language_dpi(model_.language);
        const printrender::Summary r = printrender::render_pages(
            view.bytes(), model_.language, model_.paper, [&](printrender::Page& page) { document.add(page, dpi); });
        if (!r.problems.empty())
            std::fprintf(stderr, "%s: %s%s\n", name.c_str(), r.problems.front().c_str(),
                         r.problems.size() > 1 ? " (and more)" : "");
        return document.finish() && ::fsync(fd) == 0;
    }

    // The PDF of the job, made under a temporary name in `dir` and given its
    // labels-DATE-TIME name there; its path in `path`.
    bool make_pdf(const std::string& dir, std::string& path) {
        std::string temp;
        const int fd = create_unique(dir, ".labels-", temp);
        if (fd < 0) return false;
        const std::string name = "labels-" + time_stamp();
        const bool drawn = render_into(fd, name + ".pdf");
        if (::close(fd) != 0 || !drawn) {
            ::unlink(temp.c_str());
            return false;
        }
        return publish(temp, dir, name, path);
    }

    bool deliver() {
        std::string path;
        if (target_ == Target::directory) {
            if (!make_pdf(where_, path)) {
                std::fprintf(stderr, "pdf printer: cannot write a PDF into \"%s\"\n", where_.c_str());
                return false;
            }
            return true;
        }
        // For CUPS the PDF lives in a private directory of its own until lp
        // has handed it to the spooler.
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/hxcard-print-XXXXXX";
        if (::mkdtemp(dir.data()) == nullptr) return false;
        bool ok = make_pdf(dir, path);
        bool finished = true;
        if (ok) {
            std::vector<std::string> argv{"lp"};
            if (!where_.empty()) argv.insert(argv.end(), {"-d", where_});
            argv.push_back(path);
            HostCommand lp;
            ok = lp.start(argv);
            finished = !ok || lp.wait(lp_wait_ms);
            ok = ok && (!finished || lp.succeeded());
            if (!ok) std::fprintf(stderr, "cups printer: lp could not take the job\n");
        }
        // A run of lp that has not ended may still be reading the file.
        if (finished) {
            if (!path.empty()) ::unlink(path.c_str());
            ::rmdir(dir.c_str());
        }
        return ok;
    }

    Target target_;
    std::string where_;
    PrinterModel model_;
    JobSpool spool_{1LL << 40};  // the whole job, however large
    long long seen_bytes_ = 0;   // the job's size at the last idle call
    uint32_t quiet_since_ = 0;   // tick of the last idle call that saw it grow
    bool failed_ = false;        // the job waits for a retry
    bool reported_ = false;      // the failure has been shown once
};

}  // namespace

bool valid_cups_printer(const std::string& name) {
    if (name.empty() || name[0] == '-') return false;
    for (char ch : name) {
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
