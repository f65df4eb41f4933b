/*
 * Pins down the byte layout of the settings record and the functions that read it. The shipped
 * values are compared at fixed offsets, then come the two-byte word, the file header line, copying
 * from data of another length, and the search for the marker. Most of this works on raw bytes,
 * since a moved field would go unnoticed if it were read by name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "settings/settings_record.h"

namespace hx {
namespace {

struct Expected {
    size_t offset;
    std::vector<uint8_t> bytes;
};

// The shipped values, byte by byte at their offsets in the record.
TEST(BuiltinSettings, HoldsTheShippedValuesAtTheirOffsets) {
    // Only the listed bytes are compared, so gaps such as 90 to 94 and whatever follows a string's
    // closing zero are not checked. Words stand low byte first: 0x90, 0x01 is 0x0190, or 400.
    const Expected table[] = {
        {0, {0x4F, 0x50, 0x54, 0}},
        {4, {0x2D, 0x01}},  // 301
        {60, {1, 15, 10, 1, 4, 14, 10, 11, 10, 7, 2, 15, 15}},
        {73, {1, 1, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1, 1}},
        {86, {0x90, 0x01, 1, 1}},  // 400 Hz
        {95, {0, 20, 1, 0, 1, 0, 12, 1, 3, 1, 0, 10, 1, 1, 0, 0, 0, 1, 0}},
        {114, {0x29, 0, 0, 0, 0, 1, 0, 0, 1, 0}},
        {124,
         {0, 0, 0x20, 0x03, 98, 0, 0, 0, 0xE8, 0x03, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
        {148,
         {'E', 'P', 'S', 'O', 'N', 'F', 'X', ' ', '&', ' ', 'C', 'o', 'm', 'p', 'a', 't', '\'', 's',
          0}},
        {168, {0, 40, 0, 0, 0x1B, 0x40, 0}},
        {185, {0}},
        {186, {0x1B, 'J', '%', 'c', 0x0D, 0}},
        {194, {0x1B, 'K', '%', 'c', '%', 'c', 0}},
        {204, {0}},
        {212, {0}},
        {218, {0}},
        {226, {0}},
        {234, {0}},
        {240, {80, 6, 9, 0}},
    };
    const uint8_t* record = record_bytes(builtin_settings);
    for (const Expected& e : table) {
        for (size_t i = 0; i < e.bytes.size(); ++i) {
            EXPECT_EQ(record[e.offset + i], e.bytes[i]) << "offset " << e.offset + i;
        }
    }
    // The last entry ends at byte 243, and the rest of the record must be zero.
    for (size_t i = 244; i < settings_record_size; ++i) ASSERT_EQ(record[i], 0) << "offset " << i;

    // The word wrappers read what the bytes say.
    EXPECT_EQ(builtin_settings.settings_version.get(), 301);
    EXPECT_EQ(builtin_settings.beep_frequency.get(), 400);
    EXPECT_EQ(builtin_settings.svga_mode_ax.get(), 0x29);
}

TEST(LeWord, StoresLowByteFirst) {
    LeWord w{};
    w.set(0xA1B2);
    EXPECT_EQ(w.bytes[0], 0xB2);
    EXPECT_EQ(w.bytes[1], 0xA1);
    EXPECT_EQ(w.get(), 0xA1B2);
}

TEST(SettingsFileHeader, IsOnePrintableLineOf62Characters) {
    const auto& header = settings_file_header();
    for (size_t i = 0; i < 62; ++i) {
        EXPECT_TRUE(header[i] >= 0x20 && header[i] < 0x7F) << "byte " << i;
    }
    // With the line end the header is 64 bytes long.
    EXPECT_EQ(header[62], '\r');
    EXPECT_EQ(header[63], '\n');
}

TEST(ReadRecordBytes, ShortDataKeepsTheTail) {
    SettingsRecord record = builtin_settings;
    std::vector<uint8_t> data(100, 0xEE);
    // The result is the number of bytes copied.
    EXPECT_EQ(read_record_bytes(record, data.data(), data.size()), 100u);
    const uint8_t* bytes = record_bytes(record);
    EXPECT_EQ(bytes[99], 0xEE);
    // From byte 100 on, the record keeps what it held before the call.
    EXPECT_EQ(0, std::memcmp(bytes + 100, record_bytes(builtin_settings) + 100,
                             settings_record_size - 100));

    std::vector<uint8_t> longer(2000, 0x11);
    // Data longer than the record is cut at the record's size, so nothing is written past its end.
    EXPECT_EQ(read_record_bytes(record, longer.data(), longer.size()), settings_record_size);
    EXPECT_EQ(bytes[settings_record_size - 1], 0x11);
}

std::vector<uint8_t> bytes_of(std::initializer_list<int> list) {
    std::vector<uint8_t> v;
    for (int b : list) v.push_back(static_cast<uint8_t>(b));
    return v;
}

TEST(FindSettingsRecord, FirstMarkerDecides) {
    const int O = 0x4F, P = 0x50, T = 0x54;
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        // The marker's offset, -1 when there is no marker, or -2 when the first one is not
        // followed by version 301.
        int64_t result;
        // The version found after the marker, even a wrong one; it stays 0 when there was none to
        // read.
        uint16_t version;
    };
    // In the second case the O at offset 2 is a false start, and the search must still find the
    // marker at 3. In the fourth, 0x2C, 0x01 is version 300, and the good marker at offset 6 is
    // not tried.
    const Case cases[] = {
        {"at the start", bytes_of({O, P, T, 0, 0x2D, 0x01}), 0, 301},
        {"after other bytes", bytes_of({1, 2, O, O, P, T, 7, 0x2D, 0x01, 9}), 3, 301},
        {"any fourth byte", bytes_of({O, P, T, 'X', 0x2D, 0x01}), 0, 301},
        {"first has another version", bytes_of({O, P, T, 0, 0x2C, 0x01, O, P, T, 0, 0x2D, 0x01}),
         -2, 300},
        {"no version word after it", bytes_of({9, O, P, T, 0, 0x2D}), -2, 0},
        {"absent", bytes_of({O, P, 0, T, 0x2D, 0x01}), -1, 0},
        {"empty", {}, -1, 0},
    };
    for (const Case& c : cases) {
        uint16_t version = 0;
        EXPECT_EQ(find_settings_record(c.data.data(), c.data.size(), &version), c.result) << c.what;
        EXPECT_EQ(version, c.version) << c.what;
    }
}

// Stricter than the search above, which takes any fourth byte. Three bytes are too short even when
// the letters match.
TEST(HasSettingsMarker, NeedsTheLettersAndAZero) {
    EXPECT_TRUE(has_settings_marker(bytes_of({0x4F, 0x50, 0x54, 0}).data(), 4));
    EXPECT_FALSE(has_settings_marker(bytes_of({0x4F, 0x50, 0x54, 1}).data(), 4));
    EXPECT_FALSE(has_settings_marker(bytes_of({0x4F, 0x50, 0x54}).data(), 3));
}

}  // namespace
}  // namespace hx
