// The fields whose values name one of a few choices or index a table: a value
// outside them, from a damaged or foreign settings file, is replaced by the
// shipped value of that field before anything reads it.
#include <cstddef>

#include "settings/settings_record.h"

namespace hx {
namespace {

struct FieldRange {
    size_t offset;
    uint8_t low;
    uint8_t high;
};

#define HX_RANGE(field, low, high) \
    FieldRange { offsetof(SettingsRecord, field), low, high }
constexpr FieldRange checked_fields[] = {
    // Colours: an index into the 16 colours of the palette.
    HX_RANGE(screen_background, 0, 15),
    HX_RANGE(input_line_background, 0, 15),
    HX_RANGE(error_message_color, 0, 15),
    HX_RANGE(message_color, 0, 15),
    HX_RANGE(separator_color, 0, 15),
    HX_RANGE(bottom_line_color, 0, 15),
    HX_RANGE(cursor_color, 0, 15),
    HX_RANGE(font_memory, 0, 2),
    // An index into the table of input methods.
    HX_RANGE(input_method, 0, 5),
    HX_RANGE(paper_feed, 0, 1),
    HX_RANGE(double_strike, 0, 1),
    HX_RANGE(printer_port, 0, 3),
    HX_RANGE(keyboard_country, 0, 3),
    HX_RANGE(driver.printer_class, 0, 2),
    HX_RANGE(driver.printer_subclass, 0, 2),
    // Yes/no switches.
    HX_RANGE(vga_25_lines, 0, 1),
    HX_RANGE(super_vga, 0, 1),
    HX_RANGE(hide_mouse_typing, 0, 1),
    HX_RANGE(mono_monitor, 0, 1),
    HX_RANGE(dynamic_order, 0, 1),
    HX_RANGE(pure_chinese, 0, 1),
    HX_RANGE(fanti, 0, 1),
    HX_RANGE(beep_on_error, 0, 1),
    HX_RANGE(auto_save_dictionaries, 0, 1),
    HX_RANGE(dark_background, 0, 1),
    HX_RANGE(blinking_cursor, 0, 1),
    HX_RANGE(enhanced_keyboard, 0, 1),
    HX_RANGE(no_auto_lianxiang, 0, 1),
    HX_RANGE(pinyin_no_tone, 0, 1),
    HX_RANGE(pinyin_tolerance, 0, 1),
    HX_RANGE(continuous_pinyin, 0, 1),
    HX_RANGE(pinyin_symbols_ext_ascii, 0, 1),
};
#undef HX_RANGE

}  // namespace

int check_settings_fields(SettingsRecord& record) {
    uint8_t* bytes = record_bytes(record);
    const uint8_t* shipped = record_bytes(builtin_settings);
    int replaced = 0;
    for (const FieldRange& f : checked_fields) {
        if (bytes[f.offset] >= f.low && bytes[f.offset] <= f.high) continue;
        bytes[f.offset] = shipped[f.offset];
        ++replaced;
    }
    return replaced;
}

}  // namespace hx
