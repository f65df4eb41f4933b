// The record as shipped inside hxcard.
#include <cstring>

#include "settings/settings_record.h"

namespace hx {
namespace {

template <size_t N>
constexpr void put_bytes(uint8_t (&field)[N], std::initializer_list<uint8_t> bytes) {
    size_t i = 0;
    for (uint8_t b : bytes) field[i++] = b;
}

constexpr SettingsRecord make_builtin_settings() {
    SettingsRecord r{};
    // The marker is spelt byte by byte so that no other constant of the program
    // holds the three letters: hxsdkcfg finds this record by searching for them.
    put_bytes(r.settings_marker, {0x4F, 0x50, 0x54, 0x00});
    r.settings_version.set(settings_format_version);
    put_bytes(r.reserved_60, {1, 15, 10});
    r.screen_background = 1;
    r.input_line_background = 4;
    r.error_message_color = 14;
    r.message_color = 10;
    put_bytes(r.reserved_67, {11, 10});
    r.separator_color = 7;
    r.reserved_70 = 2;
    r.bottom_line_color = 15;
    r.cursor_color = 15;
    r.font_memory = 1;
    r.vga_25_lines = 1;
    r.super_vga = 0;
    r.hide_mouse_typing = 0;
    r.mono_monitor = 0;
    r.dynamic_order = 1;
    r.pure_chinese = 0;
    r.input_method = 1;
    r.input_method_letter = 1;
    r.reserved_82 = 1;
    r.fanti = 0;
    r.reserved_84 = 1;
    r.beep_on_error = 1;
    r.beep_frequency.set(400);
    r.auto_save_dictionaries = 1;
    r.reserved_89 = 1;
    r.space_marker_mode = 0;
    r.newline_marker_char = 20;
    r.paper_feed = 1;
    r.double_strike = 0;
    r.reserved_99 = 1;
    r.printer_port = 0;
    r.line_spacing = 12;
    r.feed_to_page_end = 1;
    r.screen_saver_minutes = 3;
    r.reserved_104 = 1;
    r.dark_background = 0;
    r.hook_interval_minutes = 10;
    r.blinking_cursor = 1;
    r.enhanced_keyboard = 1;
    r.paper_length_adjust = 0;
    r.candidate_number_char = 0;
    r.keyboard_country = 0;
    put_bytes(r.reserved_112, {1, 0});
    r.svga_mode_ax.set(0x0029);
    r.svga_mode_bx.set(0x0000);
    r.no_auto_lianxiang = 0;
    r.pinyin_no_tone = 1;
    r.reserved_120 = 0;
    r.pinyin_tolerance = 0;
    r.continuous_pinyin = 1;
    r.pinyin_symbols_ext_ascii = 0;
    // Reserved bytes 124-147: words 800 at 126, 98 at 128, 1000 at 132 and
    // bytes of 1 at 138, 140 and 144.
    put_bytes(r.reserved_124, {0, 0, 0x20, 0x03, 98, 0, 0, 0, 0xE8, 0x03, 0, 0,
                               0, 0, 1,    0,    1,  0, 0, 0, 1,    0,    0, 0});

    // The built-in EPSON-compatible 9-pin driver.
    PrinterDriver& d = r.driver;
    put_bytes(d.driver_name, {'E', 'P', 'S', 'O', 'N', 'F', 'X', ' ', '&', ' ', 'C', 'o', 'm', 'p',
                              'a', 't', '\'', 's', 0});
    d.printer_class = 0;
    d.paper_width = 40;
    d.left_margin = 0;
    d.right_margin = 0;
    put_bytes(d.reset_sequence, {0x1B, 0x40, 0, 0});                   // ESC @
    d.setup_sequence[9] = 0;                                           // no setup bytes
    put_bytes(d.advance_format, {0x1B, 'J', '%', 'c', 0x0D, 0});       // ESC J n, CR
    put_bytes(d.graphics_format, {0x1B, 'K', '%', 'c', '%', 'c', 0});  // ESC K n1 n2
    d.paper_length = 80;
    d.top_margin = 6;
    d.bottom_margin = 9;
    d.printer_subclass = 0;
    return r;
}

}  // namespace

constinit const SettingsRecord builtin_settings = make_builtin_settings();

}  // namespace hx
