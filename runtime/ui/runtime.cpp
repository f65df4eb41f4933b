#include "runtime/ui/runtime.h"

#include "platform/machine.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/mouse.h"

namespace hx {

Runtime::Runtime(pc::Machine& machine)
    : pc(machine),
      font_sources(runtime_font_sources(machine.dos, dirs, paths, blocks)),
      io{{machine, settings, font, screen}, input, mouse, ime},
      ime_context{io, font_sources} {
    input.shutdown = [this] { runtime_shutdown(*this); };
}

int choose_video_type(SettingsRecord& settings, bool vga_colour) {
    if (settings.super_vga != 0 && vga_colour) {
        settings.mono_monitor = 0;
        return 7;
    }
    if (settings.vga_25_lines != 0 && vga_colour) return settings.mono_monitor != 0 ? 5 : 6;
    if (settings.mono_monitor != 0) return 4;
    return 3;
}

namespace {

// A dictionary message in the user area, then up to 90 ticks or an event.
void dictionary_message(Runtime& rt, const char* text) {
    const int column = 12 + rt.screen.geo.message_col_offset;
    screen_set_colors(rt.io, rt.settings.message_color, -1);
    screen_draw_text(rt.io, text, 3, column);
    rt.pc.present();
    input_wait_ticks(rt.io, dictionary_message_ticks);
}

void start_video(Runtime& rt) {
    const auto dcc = rt.pc.video.read_display_combination();
    const bool vga_colour = dcc.al == 0x1A && dcc.bl == 0x08;
    rt.screen.detected_adapter = vga_colour ? 6 : 3;
    int type = choose_video_type(rt.settings, vga_colour);
    // A card that refuses the chosen mode (a Super VGA pair it does not take)
    // leaves the program on the 640x350 screen rather than on no screen at all.
    if (!screen_start_video(rt.io, type, rt.font_sources)) {
        type = 3;
        screen_start_video(rt.io, type, rt.font_sources);
    }
    rt.screen.video_type = type;
    rt.video_started = true;
    mouse_reset(rt.io);
}

void load_dictionaries(Runtime& rt) {
    dict::Dictionaries& d = rt.dictionaries;
    uint8_t* shared = allocate_block(rt.pc.dos, rt.blocks, shared_buffer_paragraphs);
    if (shared != nullptr) d.pinyin.buffer = {shared, dict::kSharedBufferSize};

    if (!rt.ime.pinyin_unavailable) {
        const bool loaded =
            shared != nullptr &&
            dict::load_pinyin_dictionary(rt.pc.dos, rt.dirs, rt.paths, d, timer_ticks(rt.io)) >= 0;
        if (!loaded) {
            rt.ime.pinyin_unavailable = true;
            rt.settings.input_method = 0;
            rt.ime.association_unavailable = true;
            dictionary_message(rt, pinyin_unavailable_text);
        }
    }
    if (!rt.ime.association_unavailable) {
        if (dict::load_association_dictionary(rt.pc.dos, rt.dirs, rt.paths, rt.blocks, d) < 0) {
            rt.ime.association_unavailable = true;
            dictionary_message(rt, association_unavailable_text);
        }
    }
    d.pinyin.pinyin_unavailable = rt.ime.pinyin_unavailable;
    d.pinyin.association_unavailable = rt.ime.association_unavailable;
    d.assoc.unavailable = rt.ime.association_unavailable || d.assoc.unavailable;
}

}  // namespace

void runtime_start(Runtime& rt, const std::string& program_path) {
    set_program_directory(rt.dirs, program_path);
    install_break_handlers(rt);
    ime_bind_hooks(rt.ime_context);
    const bool path_file = read_path_file_and_environment(rt.dirs, rt.pc.dos);
    const bool own_network_dir = use_user_data_directory(rt.dirs, rt.pc.dos, path_file);
    // The built-in record speaks here, before the settings file is read.
    if (kbd_enhanced_present(rt.io) == 0) rt.settings.enhanced_keyboard = 0;
    load_settings(rt.pc.dos, rt.dirs, rt.paths, rt.settings, rt.settings_file);
    if (own_network_dir) keep_settings_in_network_directory(rt.dirs, rt.settings_file);
    start_video(rt);

    if (font_open(rt.font, rt.pc.dos, rt.settings, rt.font_sources) < 0) {
        screen_text_mode(rt.io);
        rt.pc.console.write(font_missing_text);
        rt.pc.exit(1);
    }
    load_dictionaries(rt);
    rt.dictionaries_loaded = true;
    // The methods whose dictionaries loaded plug into the input bar; the others
    // stay unavailable and switching to them falls back.
    if (!rt.ime.pinyin_unavailable) pinyin_install(rt.ime_context, rt.pinyin);
    if (!rt.ime.association_unavailable)
        association_install(rt.ime_context, rt.dictionaries.assoc, &rt.dictionaries.words);
    rt.started = true;
}

void runtime_shutdown(Runtime& rt) {
    // Each step runs when what it ends was started: an abort during the
    // start-up ends with the settings saved and the text mode back as well.
    if (rt.shut_down) return;
    rt.shut_down = true;
    if (rt.dictionaries_loaded) {
        dict::Dictionaries& d = rt.dictionaries;
        if (!rt.ime.association_unavailable)
            dict::save_association_dictionary(rt.pc.dos, rt.dirs, d);
        if (!rt.ime.pinyin_unavailable && d.pinyin.active_table == 0 && !rt.ime.table_loaded)
            dict::save_pinyin_dictionary(rt.pc.dos, rt.dirs, d, timer_ticks(rt.io));
        // A table method gives the shared buffer back to PinYin.
        MethodHandler* table = rt.ime_context.methods[static_cast<size_t>(InputMethod::table)];
        if (rt.ime.table_loaded && table) {
            table->leave(rt.ime_context);
            rt.ime.table_loaded = false;
        }
    }
    save_settings(rt.pc.dos, rt.settings, rt.settings_file);
    font_close(rt.font);
    release_blocks(rt.pc.dos, rt.blocks);
    if (rt.video_started) {
        screen_text_mode(rt.io);
        rt.video_started = false;
    }
}

ScreenDescription runtime_screen_description(const Runtime& rt) {
    ScreenDescription s;
    s.video_type = static_cast<uint16_t>(rt.screen.video_type);
    s.bottom_row = static_cast<uint16_t>(rt.screen.geo.bottom_row);
    s.columns = static_cast<uint16_t>(rt.screen.geo.columns);
    s.line_pitch = static_cast<uint16_t>(rt.screen.geo.pitch);
    s.mono = rt.screen.geo.mono ? 1 : 0;
    return s;
}

}  // namespace hx
