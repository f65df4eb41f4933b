// A program of its own: the other settings tests hold the marker letters in
// their test data, which would spoil the count.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings_record.h"

namespace hx {
namespace {

// hxsdkcfg finds the built-in record by its letters, so a program that carries
// the record must hold them exactly once: this test program is such a program.
TEST(BuiltinSettings, MarkerStandsOnceInTheExecutable) {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string text = read.str();
    const std::vector<uint8_t> exe(text.begin(), text.end());
    ASSERT_FALSE(exe.empty());
    size_t count = 0;
    for (size_t i = 0; i + 3 <= exe.size(); ++i) {
        if (exe[i] == builtin_settings.settings_marker[0] &&
            exe[i + 1] == builtin_settings.settings_marker[1] &&
            exe[i + 2] == builtin_settings.settings_marker[2])
            ++count;
    }
    EXPECT_EQ(count, 1u);
    const int64_t at = find_settings_record(exe.data(), exe.size());
    ASSERT_GE(at, 0);
    EXPECT_EQ(0,
              std::memcmp(exe.data() + at, record_bytes(builtin_settings), settings_record_size));
}

}  // namespace
}  // namespace hx
