/*
 * Carries whole files between the commands and the host, and hands the faults to inject to both
 * the emulated DOS and the host files. A command resolves a name against its start directory, then
 * reads that file into memory or writes finished output in one go. Failures are reported through
 * complain where they occur, so a caller only turns an empty optional or false into an exit code.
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

#include "cli/arguments.h"
#include "exchange/unicode.h"

namespace cli {

bool CardDos::take_fault_setting() {
    const char* setting = std::getenv("HXPC_FAULT");
    if (setting == nullptr || *setting == 0) return true;
    std::string error;
    std::optional<std::vector<pc::FaultSpec>> faults = pc::parse_faults(setting, error);
    if (!faults) {
        complain("HXPC_FAULT: " + error);
        return false;
    }
    // Both take the same list, so dos is served before the move gives the list away.
    dos.set_faults(*faults);
    host_files.set_faults(std::move(*faults));
    return true;
}

std::optional<std::string> read_input(const std::string& path) {
    const bool standard_input = path == "-";
    // Without O_NONBLOCK, opening a FIFO that nobody writes to would hang here, before the check
    // for a regular file can turn it down.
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
    if (!standard_input) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            complain("cannot read " + path + ": " + std::strerror(errno));
            if (!standard_input) ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        // Tested before the append, so bytes never grows past the limit; an input of exactly 256
        // MB still passes.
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

bool write_output(const std::string& path, std::string_view bytes) {
    if (path.empty() || path == "-") {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
            complain(std::string("cannot write the standard output: ") + std::strerror(errno));
            return false;
        }
        return true;
    }
    const std::filesystem::path target(path);
    const std::string directory = target.has_parent_path() ? target.parent_path().string() : ".";
    // rename works only within one file system, hence the same directory: "out/cards.vcf" gives
    // "out/.cards.vcf.XXXXXX", whose X's mkstemp replaces in place.
    std::string temp = directory + "/." + target.filename().string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        complain("cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    // The file replaced keeps its mode; a new one gets the one the umask leaves.
    struct stat old {};
    // mkstemp creates the file with mode 0600, so the mode is set explicitly below. umask() tells
    // the old mask only by setting a new one, so it is put back at once; a mask of 022 gives 0666
    // & ~022 = 0644.
    mode_t mode;
    if (::stat(path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // The data is synced before the rename, so that the final name does not come to stand for
    // contents still unwritten.
    bool ok = pc::write_all(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    const int saved = errno;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
    complain("cannot write " + path + ": " + std::strerror(ok ? errno : saved));
    ::unlink(temp.c_str());
    return false;
}

std::string from_start(const std::string& start_directory, const std::string& path) {
    // "-" and the empty path stay as they are, because read_input and write_output give them a
    // meaning of their own.
    if (path == "-" || path.empty() || path[0] == '/') return path;
    return start_directory + "/" + path;
}

std::string card_label(const book::CardFields& card) {
    const char* name = card.field(book::Field::name);
    return name[0] != 0 ? exchange::card_text_to_utf8(name) : "(no name)";
}

}  // namespace cli
