/*
 * Replaces a file whole through pc::replace_file, and reads one whole into memory up to a limit,
 * with the reason for a failed read left in `problem`.
 */
#include "exchange/sync_files.h"

#include <memory>
#include <span>

#include "platform/safe_save.h"

namespace exchange {

bool save_whole_file(pc::Dos& dos, const std::string& target, const char* label,
                     std::string_view bytes) {
    const std::span<const uint8_t> piece(reinterpret_cast<const uint8_t*>(bytes.data()),
                                         bytes.size());
    return pc::replace_file(dos, target, label,
                            std::span<const std::span<const uint8_t>>(&piece, 1));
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
        // Tested before the chunk is added, so `bytes` never exceeds the limit; a file of exactly
        // max_bytes passes.
        if (bytes.size() + got > max_bytes) {
            problem = "is larger than " + std::to_string(max_bytes >> 20) + " MB";
            return std::nullopt;
        }
        bytes.append(chunk, got);
        if (got < sizeof chunk) break;
    }
    // A short read ends the loop at the end of the file and on a fault alike; only this tells them
    // apart.
    if (in->error()) {
        problem = "cannot be read to its end";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace exchange
