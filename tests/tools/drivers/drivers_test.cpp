// The built printer drivers: each opens as a driver, its command strings hold
// what the engine formats them with, and the 9-pin driver is the runtime's
// shipped printer.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/print/driver_file.h"

namespace {

std::vector<std::uint8_t> read_file(const std::string& name) {
    std::ifstream in(std::string(HX_PROGRAM_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Drivers, EachDriverIsSoundForItsClass) {
    struct Case {
        const char* file;
        std::uint8_t cls, sub;
        const char* graphics;
    } cases[] = {{"epsonfx.drv", 0, 0, "\033K%c%c"},
                 {"epsonlq.drv", 1, 0, "\033*\047%c%c"},
                 {"ibmx24.drv", 1, 1, "\033[g%c%c\013"},
                 {"toshiba.drv", 1, 2, "\033;%04d"},
                 {"laserjet.drv", 2, 0, "\033*r1A"}};
    for (const Case& c : cases) {
        auto file = read_file(c.file);
        ASSERT_EQ(file.size(), print::driver_file_bytes) << c.file;
        print::DriverBlock block{};
        ASSERT_EQ(print::install_driver_block(file, block), 196) << c.file;
        EXPECT_EQ(print::driver_format_problem(block), "") << c.file;
        print::DriverFields s = print::decode_driver_block(block);
        EXPECT_EQ(s.printer_class, c.cls) << c.file;
        EXPECT_EQ(s.printer_subclass, c.sub) << c.file;
        EXPECT_EQ(s.graphics_format, c.graphics) << c.file;
        EXPECT_FALSE(print::driver_file_name(file).empty()) << c.file;
    }
}

// The shipped record's driver block: the 9-pin EPSON FX driver with filler
// after each string's zero left as zeros.
TEST(Drivers, NinePinDriverIsTheShippedBlock) {
    print::DriverBlock want{};
    const std::string name = "EPSONFX & Compat's";
    std::copy(name.begin(), name.end(), want.begin());
    want[21] = 40;  // paper width
    want[24] = 0x1B;
    want[25] = '@';
    const std::string advance = "\033J%c\r";
    std::copy(advance.begin(), advance.end(), want.begin() + 38);
    const std::string graphics = "\033K%c%c";
    std::copy(graphics.begin(), graphics.end(), want.begin() + 46);
    want[92] = 80;
    want[93] = 6;
    want[94] = 9;
    auto file = read_file("epsonfx.drv");
    print::DriverBlock got{};
    ASSERT_EQ(print::install_driver_block(file, got), 196);
    EXPECT_EQ(got, want);
}

}  // namespace
