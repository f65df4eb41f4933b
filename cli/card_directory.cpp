/*
 * Moves whole files and output between the commands and the host system, and words a few shared
 * messages. Input is read into memory up to a limit. Output takes one of three ways: standard
 * output through stdio, other descriptors and devices directly, regular files through a staged
 * replacement. On each way TrackedOutput separates a failed write, which is reported here, from a
 * producer that gave up and has already spoken.
 */
#include "cli/card_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "cards/dbs_format.h"
#include "cli/arguments.h"
#include "exchange/unicode.h"
#include "platform/user_dirs.h"

namespace cli {

bool CardDos::take_fault_setting() {
    const char* setting = std::getenv("HXPC_FAULT");
    // An unset or empty setting means no faults and is no error.
    if (setting == nullptr || *setting == 0) return true;
    std::string error;
    std::optional<std::vector<pc::FaultSpec>> faults = pc::parse_faults(setting, error);
    if (!faults) {
        complain("HXPC_FAULT: " + error);
        return false;
    }
    // The DOS side gets a copy first, because the next line moves the list away.
    dos.set_faults(*faults);
    host_files.set_faults(std::move(*faults));
    return true;
}

std::optional<std::string> read_input(const std::string& path) {
    const bool standard_input = path == "-";
    // O_NONBLOCK keeps the open of a FIFO without a writer from hanging before the file type can
    // be checked.
    const int fd = standard_input ? 0 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        complain("cannot open " + path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    struct stat info {};
    if (!standard_input && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        complain(path + " is not a regular file");
        ::close(fd);
        return std::nullopt;
    }
    // The file is known to be regular now, so reads go back to the ordinary blocking mode.
    if (!standard_input) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The message is made before close, which could change errno. Descriptor 0 is left
            // open.
            complain("cannot read " + path + ": " + std::strerror(errno));
            if (!standard_input) ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        // The size is checked before appending, so `bytes` stays within the limit; a file of
        // exactly max_input_bytes is accepted.
        if (bytes.size() + static_cast<size_t>(n) > max_input_bytes) {
            complain(path + " is larger than " + std::to_string(max_input_bytes >> 20) + " MB");
            if (!standard_input) ::close(fd);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    if (!standard_input) ::close(fd);
    return bytes;
}

namespace {

// The descriptor a name of one of this process's own stands for
// (/dev/stdout, /dev/fd/3, /proc/self/fd/3, as ">(...)" gives), or -1.
int own_descriptor(const std::string& path) {
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::string_view p(prefix);
        // At most six digits are taken, so the number built below fits an int.
        if (!path.starts_with(p) || path.size() == p.size() || path.size() > p.size() + 6) continue;
        int fd = 0;
        for (size_t i = p.size(); i < path.size(); ++i) {
            if (path[i] < '0' || path[i] > '9') return -1;
            // For "/dev/fd/12" this gives 1, then 1 * 10 + 2 = 12.
            fd = fd * 10 + (path[i] - '0');
        }
        return fd;
    }
    return -1;
}

// The producer's pieces through `put`, with what a failed write said kept
// for the message (a producer that gives up has said why itself).
class TrackedOutput {
public:
    // Just a reference is kept, so the producer has to outlive this object.
    explicit TrackedOutput(const OutputProducer& produce) : produce_(produce) {}
    bool run(const pc::HostFiles::Put& put) {
        return produce_([&](std::string_view piece) {
            if (put(piece)) return true;
            // This flag is what tells a failed put from a producer that stopped by itself; errno
            // is taken at once, before another call can change it.
            failed_ = true;
            error_ = errno;
            return false;
        });
    }
    void fail(int error) {
        failed_ = true;
        error_ = error;
    }
    bool failed() const { return failed_; }
    std::string reason() const {
        // Zero means that no system reason is known, and the message then ends without one.
        return error_ != 0 ? std::string(": ") + std::strerror(error_) : std::string();
    }

private:
    const OutputProducer& produce_;
    bool failed_ = false;
    int error_ = 0;
};

bool write_standard_output(const OutputProducer& produce) {
    TrackedOutput out(produce);
    bool ok = out.run([](std::string_view piece) {
        return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
    });
    // stdio may hold bytes back until here, so a full disk can first show in the flush. An earlier
    // failure keeps its own errno.
    if (std::fflush(stdout) != 0 && ok) {
        out.fail(errno);
        ok = false;
    }
    if (!ok && out.failed()) complain("cannot write the standard output" + out.reason());
    return ok;
}

// Writes to what is no regular file (a pipe, a FIFO, a terminal, a device)
// as it is, the way a shell's redirection would.
bool write_directly(const std::string& path, const OutputProducer& produce) {
    const int own = own_descriptor(path);
    // Standard output goes through stdio so that it stays in order with text already printed
    // there.
    if (own == 1) return write_standard_output(produce);
    // The open has no O_CREAT, so a missing path is an error, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    const int fd = own >= 0 ? own : ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    TrackedOutput out(produce);
    bool ok = false;
    if (fd < 0) out.fail(errno);
    else ok = out.run([fd](std::string_view piece) { return pc::write_all(fd, piece); });
    // Close can report a late write error. A descriptor the process already had is not closed
    // here.
    if (own < 0 && fd >= 0 && ::close(fd) != 0 && ok) {
        out.fail(errno);
        ok = false;
    }
    if (!ok && out.failed()) complain("cannot write " + path + out.reason());
    return ok;
}

}  // namespace

bool write_output(const std::string& path, std::string_view bytes) {
    const OutputProducer whole = [bytes](const pc::HostFiles::Put& put) { return put(bytes); };
    if (path.empty() || path == "-") return write_standard_output(whole);
    // take_fault_setting is not called on this one, so HXPC_FAULT has no effect on the write.
    CardDos plain;
    return write_output(plain, path, whole);
}

bool write_output(CardDos& card_dos, const std::string& path, std::string_view bytes) {
    return write_output(card_dos, path,
                        [bytes](const pc::HostFiles::Put& put) { return put(bytes); });
}

// The checks run from the name to the file behind it: standard output, a descriptor's name, then
// the type of the link's target. A target that stat cannot find goes on to the staged write as a
// new file.
bool write_output(CardDos& card_dos, const std::string& path, const OutputProducer& produce) {
    if (path.empty() || path == "-") return write_standard_output(produce);
    // /dev/stdout and the like are the descriptor they name.
    if (own_descriptor(path) >= 0) return write_directly(path, produce);
    // Through links to what they stand for: a link into a synced folder is
    // saved through.
    const std::filesystem::path target = pc::follow_links(path);
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            complain("cannot write " + path + ": it is a directory");
            return false;
        }
        // A link can also lead to a descriptor's name, so the target is tested again.
        if (!S_ISREG(info.st_mode) || own_descriptor(target.string()) >= 0)
            return write_directly(target.string(), produce);
    }
    // A regular file (or a new one) is replaced whole, so that a failure
    // leaves any old file as it was.
    TrackedOutput out(produce);
    bool gave_up = false;
    // Cleared so that a staging failure that sets no errno does not show the reason of some
    // earlier call.
    errno = 0;
    const bool staged = card_dos.host_files.stage(target.string(), output_temp_label,
                                                  [&](const pc::HostFiles::Put& put) {
                                                      const bool ok = out.run(put);
                                                      // run failed without a failed put, so the producer
                                                      // has given its own message and none is added below.
                                                      gave_up = !ok && !out.failed();
                                                      return ok;
                                                  });
    if (!staged && !out.failed()) out.fail(errno);
    // The commit runs just when staging succeeded; front() is the result for the single file
    // staged here.
    if (!staged || !card_dos.host_files.commit_staged().front()) {
        if (staged) out.fail(errno);
        if (!gave_up) complain("cannot write " + path + out.reason());
        return false;
    }
    return true;
}

bool say_when_no_cards(pc::Dos& dos) {
    if (dos.exists(dos.link_target(book::database_file_name))) return false;
    std::error_code error;
    // With an error_code current_path does not throw; if the directory is gone, the message merely
    // lacks its name.
    std::string text = "there are no cards here: no HXCARD.DBS in " +
                       std::filesystem::current_path(error).string();
    const std::string data = pc::user_data_directory(dos);
    if (!data.empty())
        text += " (hxcard started from the desktop keeps its cards in " + data +
                "/cards: hxcardctl -C " + data + "/cards ...)";
    complain(text);
    return true;
}

std::string from_start(const std::string& start_directory, const std::string& path) {
    // "-", an empty path and an absolute one stay as given; "a.vcf" started from "/home/u" becomes
    // "/home/u/a.vcf".
    if (path == "-" || path.empty() || path[0] == '/') return path;
    return start_directory + "/" + path;
}

std::string card_label(const book::CardFields& card) {
    const char* name = card.field(book::Field::name);
    // Stored names are GB text, so they are converted before they go into a message.
    return name[0] != 0 ? exchange::card_text_to_utf8(name) : "(no name)";
}

}  // namespace cli
