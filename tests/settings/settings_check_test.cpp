/*
 * Checks that check_settings_fields replaces a field outside its choices with the built-in value
 * and leaves the rest of the record alone. One table gives the offset and upper limit of the
 * checked fields, and both tests walk it over the record's raw bytes.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "settings/settings_record.h"

namespace hx {
namespace {

struct Checked {
    const char* name;
    size_t offset;
    uint8_t high;  // the largest value of its choices (the smallest is 0)
};
// Takes the name and offset from the field itself, so the table follows a change of layout. The
// tests read one byte at that offset, so only single-byte fields belong here.
#define FIELD(f, high) \
    Checked { #f, offsetof(SettingsRecord, f), high }
const Checked checked[] = {
    FIELD(screen_background, 15),
    FIELD(input_line_background, 15),
    FIELD(error_message_color, 15),
    FIELD(message_color, 15),
    FIELD(separator_color, 15),
    FIELD(bottom_line_color, 15),
    FIELD(cursor_color, 15),
    FIELD(font_memory, 2),
    FIELD(input_method, 5),
    FIELD(paper_feed, 1),
    FIELD(double_strike, 1),
    FIELD(printer_port, 3),
    FIELD(keyboard_country, 3),
    FIELD(driver.printer_class, 2),
    FIELD(driver.printer_subclass, 2),
    FIELD(vga_25_lines, 1),
    FIELD(super_vga, 1),
    FIELD(hide_mouse_typing, 1),
    FIELD(mono_monitor, 1),
    FIELD(dynamic_order, 1),
    FIELD(pure_chinese, 1),
    FIELD(fanti, 1),
    FIELD(beep_on_error, 1),
    FIELD(auto_save_dictionaries, 1),
    FIELD(dark_background, 1),
    FIELD(blinking_cursor, 1),
    FIELD(enhanced_keyboard, 1),
    FIELD(no_auto_lianxiang, 1),
    FIELD(pinyin_no_tone, 1),
    FIELD(pinyin_tolerance, 1),
    FIELD(continuous_pinyin, 1),
    FIELD(pinyin_symbols_ext_ascii, 1),
};
#undef FIELD

bool is_checked(size_t offset) {
    for (const Checked& c : checked)
        if (c.offset == offset) return true;
    return false;
}

TEST(CheckSettingsFields, OutOfRangeFieldsTakeTheBuiltInValueAndNothingElseChanges) {
    // 0xFF is over every limit. 16 is just over the colours' 15, and 6 is a good colour but just
    // over input_method's 5, so it stays in one field and is replaced in the other.
    for (uint8_t junk : {uint8_t{0xFF}, uint8_t{16}, uint8_t{6}}) {
        SettingsRecord record;
        std::memset(&record, junk, sizeof record);
        check_settings_fields(record);
        const uint8_t* bytes = record_bytes(record);
        const uint8_t* shipped = record_bytes(builtin_settings);
        for (const Checked& c : checked) {
            const uint8_t want = junk <= c.high ? junk : shipped[c.offset];
            EXPECT_EQ(bytes[c.offset], want) << c.name << " from " << int(junk);
        }
        for (size_t i = 0; i < settings_record_size; ++i) {
            if (is_checked(i)) continue;
            // A field that the function checks but the table lacks fails here, because its junk
            // byte was changed.
            ASSERT_EQ(bytes[i], junk) << "byte " << i;
        }
    }
}

TEST(CheckSettingsFields, ValuesWithinTheirChoicesStay) {
    // Sets the checked fields to 0 and then to their limits, so both ends must count as valid.
    for (bool highest : {false, true}) {
        SettingsRecord record = builtin_settings;
        for (const Checked& c : checked) record_bytes(record)[c.offset] = highest ? c.high : 0;
        const SettingsRecord before = record;
        // The result is 0 when no field had to be replaced.
        EXPECT_EQ(check_settings_fields(record), 0);
        EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
    }
    SettingsRecord shipped = builtin_settings;
    EXPECT_EQ(check_settings_fields(shipped), 0);
}

}  // namespace
}  // namespace hx
