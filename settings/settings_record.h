// The runtime's settings record: 944 bytes of options at fixed offsets, shared by
// hxcard (which carries a built-in copy and loads HXSDK.CFG over it) and hxsdkcfg
// (which edits it). The record is copied as raw bytes everywhere; nobody converts
// or reorders its fields on the way in or out. Where a record is loaded, the
// fields that choose among a few values or index a table are checked
// (check_settings_fields).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace hx {

// An unsigned 16-bit number stored low byte first.
struct LeWord {
    uint8_t bytes[2];

    constexpr uint16_t get() const { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }
    constexpr void set(uint16_t value) {
        bytes[0] = static_cast<uint8_t>(value & 0xFF);
        bytes[1] = static_cast<uint8_t>(value >> 8);
    }
};
static_assert(sizeof(LeWord) == 2 && alignof(LeWord) == 1);

// The printer driver block: loaded as a whole from a driver file; the printer
// dialog then changes single bytes of it.
struct PrinterDriver {
    uint8_t driver_name[20];  // zero-terminated
    uint8_t printer_class;    // 0 9-pin, 1 24-pin, 2 page printer
    uint8_t paper_width;      // in Chinese characters
    uint8_t left_margin;      // in Chinese characters
    uint8_t right_margin;     // in Chinese characters
    // Zero-terminated within its first three bytes; the fourth byte is the setup
    // length used when printer_subclass and printer_class are both 2.
    uint8_t reset_sequence[4];
    uint8_t setup_sequence[10];           // nine bytes (zeros allowed), then their count
    uint8_t advance_format[8];            // paper advance by n dots, one %c argument
    uint8_t graphics_format[10];          // bit image, a two-byte column count
    uint8_t raster_row_format[8];         // raster row with its byte count
    uint8_t raster_end_sequence[6];       // end of raster graphics
    uint8_t position_format[8];           // horizontal position
    uint8_t vertical_position_format[8];  // vertical position
    uint8_t form_feed_sequence[6];        // page eject
    uint8_t paper_length;                 // default length in lines of 1/6 inch
    uint8_t top_margin;                   // in lines
    uint8_t bottom_margin;                // in lines
    uint8_t printer_subclass;             // variant within printer_class
    uint8_t spare[100];
};

struct SettingsRecord {
    uint8_t settings_marker[4];  // the three capital letters of the record, then 0
    LeWord settings_version;     // 301
    uint8_t reserved_6[54];
    uint8_t reserved_60[3];
    uint8_t screen_background;      // colour 0-15 of the work screen
    uint8_t input_line_background;  // colour of the bottom input line
    uint8_t error_message_color;
    uint8_t message_color;
    uint8_t reserved_67[2];
    uint8_t separator_color;  // line above the input line
    uint8_t reserved_70;
    uint8_t bottom_line_color;  // text on the input line
    uint8_t cursor_color;
    uint8_t font_memory;  // non-zero: cache glyphs in memory
    uint8_t vga_25_lines;
    uint8_t super_vga;  // start in 800x600x16
    uint8_t hide_mouse_typing;
    uint8_t mono_monitor;
    uint8_t dynamic_order;  // chosen PinYin candidates move forward
    uint8_t pure_chinese;
    uint8_t input_method;         // 0 Ascii 1 PinYin 2 GuoBiao 3 QuWei 4 table 5 ZhuYin
    uint8_t input_method_letter;  // table letter, or ZhuYin layout N/E/K
    uint8_t reserved_82;
    uint8_t fanti;  // traditional characters
    uint8_t reserved_84;
    uint8_t beep_on_error;
    LeWord beep_frequency;  // Hz
    uint8_t auto_save_dictionaries;
    uint8_t reserved_89;
    uint8_t reserved_90[5];
    uint8_t space_marker_mode;    // 3: the full-width space drawn as glyphs 27, 26
    uint8_t newline_marker_char;  // glyph drawn for a line-end byte
    uint8_t paper_feed;           // 0 single sheets, 1 continuous
    uint8_t double_strike;        // 9-pin printing in two passes
    uint8_t reserved_99;
    uint8_t printer_port;  // 0-3: LPT1-LPT4
    uint8_t line_spacing;  // dots between printed lines
    uint8_t feed_to_page_end;
    uint8_t screen_saver_minutes;  // 0: none
    uint8_t reserved_104;
    uint8_t dark_background;
    uint8_t hook_interval_minutes;  // period of the application's break callback
    uint8_t blinking_cursor;
    uint8_t enhanced_keyboard;
    uint8_t paper_length_adjust;    // dots of 1/30 line
    uint8_t candidate_number_char;  // 0: compact numbers
    uint8_t keyboard_country;       // 0 English 1 French 2 German 3 Swedish
    uint8_t reserved_112[2];
    LeWord svga_mode_ax;  // video BIOS call for the 800x600 mode
    LeWord svga_mode_bx;
    uint8_t no_auto_lianxiang;  // inverted: 1 = no automatic association
    uint8_t pinyin_no_tone;     // inverted: 1 = PinYin without tones
    uint8_t reserved_120;
    uint8_t pinyin_tolerance;
    uint8_t continuous_pinyin;
    uint8_t pinyin_symbols_ext_ascii;
    uint8_t reserved_124[24];
    PrinterDriver driver;
    uint8_t reserved_344[600];
};

inline constexpr size_t settings_record_size = 944;
static_assert(sizeof(SettingsRecord) == settings_record_size);
static_assert(alignof(SettingsRecord) == 1);

#define HX_AT(field, offset) static_assert(offsetof(SettingsRecord, field) == (offset), #field)
HX_AT(settings_marker, 0);
HX_AT(settings_version, 4);
HX_AT(reserved_6, 6);
HX_AT(reserved_60, 60);
HX_AT(screen_background, 63);
HX_AT(input_line_background, 64);
HX_AT(error_message_color, 65);
HX_AT(message_color, 66);
HX_AT(reserved_67, 67);
HX_AT(separator_color, 69);
HX_AT(reserved_70, 70);
HX_AT(bottom_line_color, 71);
HX_AT(cursor_color, 72);
HX_AT(font_memory, 73);
HX_AT(vga_25_lines, 74);
HX_AT(super_vga, 75);
HX_AT(hide_mouse_typing, 76);
HX_AT(mono_monitor, 77);
HX_AT(dynamic_order, 78);
HX_AT(pure_chinese, 79);
HX_AT(input_method, 80);
HX_AT(input_method_letter, 81);
HX_AT(reserved_82, 82);
HX_AT(fanti, 83);
HX_AT(reserved_84, 84);
HX_AT(beep_on_error, 85);
HX_AT(beep_frequency, 86);
HX_AT(auto_save_dictionaries, 88);
HX_AT(reserved_89, 89);
HX_AT(reserved_90, 90);
HX_AT(space_marker_mode, 95);
HX_AT(newline_marker_char, 96);
HX_AT(paper_feed, 97);
HX_AT(double_strike, 98);
HX_AT(reserved_99, 99);
HX_AT(printer_port, 100);
HX_AT(line_spacing, 101);
HX_AT(feed_to_page_end, 102);
HX_AT(screen_saver_minutes, 103);
HX_AT(reserved_104, 104);
HX_AT(dark_background, 105);
HX_AT(hook_interval_minutes, 106);
HX_AT(blinking_cursor, 107);
HX_AT(enhanced_keyboard, 108);
HX_AT(paper_length_adjust, 109);
HX_AT(candidate_number_char, 110);
HX_AT(keyboard_country, 111);
HX_AT(reserved_112, 112);
HX_AT(svga_mode_ax, 114);
HX_AT(svga_mode_bx, 116);
HX_AT(no_auto_lianxiang, 118);
HX_AT(pinyin_no_tone, 119);
HX_AT(reserved_120, 120);
HX_AT(pinyin_tolerance, 121);
HX_AT(continuous_pinyin, 122);
HX_AT(pinyin_symbols_ext_ascii, 123);
HX_AT(reserved_124, 124);
HX_AT(driver, 148);
HX_AT(reserved_344, 344);
#undef HX_AT

#define HX_AT(field, offset)                                                                     \
    static_assert(offsetof(SettingsRecord, driver) + offsetof(PrinterDriver, field) == (offset), \
                  #field)
HX_AT(driver_name, 148);
HX_AT(printer_class, 168);
HX_AT(paper_width, 169);
HX_AT(left_margin, 170);
HX_AT(right_margin, 171);
HX_AT(reset_sequence, 172);
HX_AT(setup_sequence, 176);
HX_AT(advance_format, 186);
HX_AT(graphics_format, 194);
HX_AT(raster_row_format, 204);
HX_AT(raster_end_sequence, 212);
HX_AT(position_format, 218);
HX_AT(vertical_position_format, 226);
HX_AT(form_feed_sequence, 234);
HX_AT(paper_length, 240);
HX_AT(top_margin, 241);
HX_AT(bottom_margin, 242);
HX_AT(printer_subclass, 243);
HX_AT(spare, 244);
#undef HX_AT
static_assert(sizeof(PrinterDriver) == 196);

// The version word that follows the marker.
inline constexpr uint16_t settings_format_version = 301;

// The record as shipped, in initialised data so that its bytes stand verbatim in
// hxcard's executable, where hxsdkcfg finds them when there is no settings file.
// This object is the one place in the program that holds the marker letters.
extern const SettingsRecord builtin_settings;

// Settings file HXSDK.CFG: a 64-byte text header, then the record.
inline constexpr size_t settings_file_header_size = 64;
inline constexpr const char* settings_file_name = "HXSDK.CFG";
// The name the temporary file of a save of HXSDK.CFG goes by.
inline constexpr const char* settings_temp_label = "HXSDK.$$$";

// The header hxsdkcfg writes: 62 printable characters naming the runtime, CR LF.
// Readers never look at it.
const std::array<uint8_t, settings_file_header_size>& settings_file_header();

// Raw byte views of a record.
inline uint8_t* record_bytes(SettingsRecord& record) { return reinterpret_cast<uint8_t*>(&record); }
inline const uint8_t* record_bytes(const SettingsRecord& record) {
    return reinterpret_cast<const uint8_t*>(&record);
}

// Copies at most one record's worth of `data` over the start of `record`; the
// rest of the record keeps what it held (a short settings file leaves the tail as
// it was). Returns the bytes copied.
size_t read_record_bytes(SettingsRecord& record, const uint8_t* data, size_t size);

// Replaces every enumerated or index field (colours, yes/no switches, the input
// method, the printer port, class and subclass, the font cache, paper feed,
// double strike, keyboard country) that holds a value outside its choices by the
// built-in record's value of that field, so no reader indexes past a table.
// Returns the number of fields replaced.
int check_settings_fields(SettingsRecord& record);

// Whether the first four bytes of `data` are the record's marker and a zero byte.
bool has_settings_marker(const uint8_t* data, size_t size);

// The offset of the built-in record inside an executable's bytes: the first place
// where the three marker letters and one more byte are followed by the version
// word. Returns -1 when the marker is absent, -2 when its first occurrence carries
// another version (stored in *version when not null).
int64_t find_settings_record(const uint8_t* data, size_t size, uint16_t* version = nullptr);

}  // namespace hx
