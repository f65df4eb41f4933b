#include "cli/streamed_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cli/arguments.h"

namespace cli {

bool StreamedOutput::send() {
    if (ok_ && !text.empty()) ok_ = put_(text);
    text.clear();
    return ok_;
}

bool write_streamed(CardDos& card_dos, const std::string& path,
                    const std::function<bool(StreamedOutput& out)>& produce) {
    bool gave_up = false;  // produce said why
    const auto run = [&](const pc::HostFiles::Put& put) {
        StreamedOutput out(put);
        gave_up = !produce(out) && out.send_full();
        return !gave_up && out.send();
    };
    if (path.empty() || path == "-") {
        const pc::HostFiles::Put to_stdout = [](std::string_view piece) {
            return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
        };
        const bool ok = run(to_stdout) && std::fflush(stdout) == 0;
        if (!ok && !gave_up) complain(std::string("cannot write the standard output: ") + std::strerror(errno));
        return ok;
    }
    // A FIFO or a device (/dev/stdout, a named pipe a program reads) is
    // written to as it is: a file renamed over it would take its place.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode))) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            complain("cannot write " + path + ": " + std::strerror(errno));
            return false;
        }
        const pc::HostFiles::Put to_file = [fd](std::string_view piece) { return pc::write_all(fd, piece); };
        bool ok = run(to_file);
        const int error = errno;
        if (::close(fd) != 0) ok = false;
        if (!ok && !gave_up) complain("cannot write " + path + ": " + std::strerror(error));
        return ok;
    }
    const std::filesystem::path target(path);
    const std::string label = "." + target.filename().string();
    errno = 0;
    bool ok = card_dos.host_files.stage(path, label, run);
    if (ok) {
        const std::vector<bool> placed = card_dos.host_files.commit_staged();
        ok = !placed.empty() && placed.front();
    }
    if (!ok && !gave_up) {
        const int error = errno;
        complain("cannot write " + path + (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
    }
    return ok;
}

}  // namespace cli
