/*
 * Opens a data file from the first of four places that has it. The two public functions differ
 * only in the lambda they pass to the shared search, which leaves its result in a captured local.
 * After a failure the buffer holds the program directory's candidate.
 */
#include "runtime/core/dict_file.h"

#include "platform/dos.h"

namespace hx {
namespace {

// Tries the candidates in search order until `try_open` succeeds on one.
template <typename TryOpen>
bool search(const Directories& dirs, PathBuffer& buffer, std::string_view name,
            std::string_view directory, TryOpen try_open) {
    for (int place = 0; place < 4; ++place) {
        switch (place) {
        case 0: buffer.path = join_path(dirs.network, name); break;
        case 1: buffer.path = join_path(directory, name); break;
        // Not joined to an empty directory: join_path would make "/NAME" of it, a path in the
        // root.
        case 2: buffer.path = std::string(name); break;
        default: buffer.path = join_path(dirs.program, name); break;
        }
        if (try_open(buffer.path)) return true;
    }
    return false;
}

}  // namespace

int open_dict_file(pc::Dos& dos, const Directories& dirs, PathBuffer& buffer, std::string_view name,
                   std::string_view directory) {
    int handle = -1;
    search(dirs, buffer, name, directory, [&](const std::string& path) {
        handle = dos.open(path, pc::OpenMode::read);
        return handle >= 0;
    });
    return handle;
}

std::unique_ptr<pc::DosStream> fopen_dict_file(pc::Dos& dos, const Directories& dirs,
                                               PathBuffer& buffer, std::string_view name,
                                               std::string_view directory) {
    std::unique_ptr<pc::DosStream> stream;
    search(dirs, buffer, name, directory, [&](const std::string& path) {
        stream = dos.fopen(path, "rb");
        // A failed try leaves null in the captured stream, so after the fourth failure the caller
        // gets null.
        return stream != nullptr;
    });
    return stream;
}

}  // namespace hx
