// Path-file text: any bytes give directories without the cut bytes (none is a
// byte of 32 or less as a signed byte).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/core/directories.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hx::Directories dirs;
    hx::set_program_directory(dirs, "/opt/hx/hxcard");
    hx::apply_path_file_text(dirs, std::string_view(reinterpret_cast<const char*>(data), size));
    hx::remove_trailing_separators(dirs);
    for (const std::string* dir : {&dirs.font, &dirs.dictionary, &dirs.network}) {
        if (dir->size() > hx::path_file_line_bytes) std::abort();
        for (char c : *dir) {
            if (static_cast<signed char>(c) <= 32) std::abort();
        }
    }
    return 0;
}
