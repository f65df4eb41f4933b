#include "exchange/sync_files.h"

#include <memory>

namespace exchange {
namespace {

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash + 1);
}

}  // namespace

bool save_whole_file(pc::Dos& dos, const std::string& target, const char* label, std::string_view bytes) {
    const std::string temp = directory_of(target) + label;
    std::unique_ptr<pc::DosStream> out = dos.fopen(temp, "wb");
    if (!out) return false;
    bool ok = out->write(bytes.data(), bytes.size()) == bytes.size();
    if (out->close() != 0) ok = false;
    out.reset();
    if (ok && dos.rename(temp, target)) return true;
    dos.remove(temp);
    return false;
}

std::optional<std::string> read_whole_file(pc::Dos& dos, const std::string& path, size_t max_bytes,
                                           std::string& problem) {
    std::unique_ptr<pc::DosStream> in = dos.fopen(path, "rb");
    if (!in) {
        problem = "cannot be opened";
        return std::nullopt;
    }
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
        const size_t got = in->read(chunk, sizeof chunk);
        if (bytes.size() + got > max_bytes) {
            problem = "is larger than " + std::to_string(max_bytes >> 20) + " MB";
            return std::nullopt;
        }
        bytes.append(chunk, got);
        if (got < sizeof chunk) break;
    }
    if (in->error()) {
        problem = "cannot be read to its end";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace exchange
