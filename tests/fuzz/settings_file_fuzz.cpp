// HXSDK.CFG of any content and length, read through the emulated DOS as at
// start-up: the record takes the file's bytes from offset 64 and keeps the
// built-in values beyond them.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/dos.h"
#include "platform/keyboard.h"
#include "runtime/core/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        char pattern[] = "/tmp/hxcard-fuzz-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    {
        std::ofstream out(dir + "/HXSDK.CFG", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    pc::Keyboard keyboard(true);
    pc::Dos dos(keyboard, 640);
    hx::Directories dirs;
    hx::set_program_directory(dirs, dir + "/hxcard");
    hx::PathBuffer buffer;
    hx::SettingsRecord record = hx::builtin_settings;
    hx::SettingsFile file;
    if (!hx::load_settings(dos, dirs, buffer, record, file)) std::abort();
    const uint8_t* bytes = hx::record_bytes(record);
    const uint8_t* builtin = hx::record_bytes(hx::builtin_settings);
    const size_t from_file = size > 64 ? std::min(size - 64, hx::settings_record_size) : 0;
    if (std::memcmp(bytes, data + 64 * (from_file > 0), from_file) != 0) std::abort();
    if (std::memcmp(bytes + from_file, builtin + from_file, hx::settings_record_size - from_file) != 0) {
        std::abort();
    }
    return 0;
}
