// Printer driver files as the configuration program installs them, and their
// command strings as the printing engine formats them: any bytes, no fault.
#include <cstddef>
#include <cstdint>
#include <span>

#include "runtime/print/command_format.h"
#include "runtime/print/driver_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> file(data, size);
    print::DriverBlock block{};
    if (print::install_driver_block(file, block) < 0) return 0;
    (void)print::driver_file_name(file);
    (void)print::driver_format_problem(block);
    (void)print::decode_driver_block(block);
    // Every command field formatted with values, whatever its conversions are.
    for (size_t at = 0; at + 8 <= block.size(); at += 8) {
        std::span<const uint8_t> format = hx::driver_string(block.data() + at, 8);
        (void)hx::format_command(format, {0x41, 0x1FF, -7});
        (void)hx::format_command(format, {});
    }
    return 0;
}
