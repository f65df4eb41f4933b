/*
 * Turns the HXPC_ settings into a PlatformConfig, or into an error text that names the setting,
 * its value and what is allowed. Each setting is fetched through a lookup function and checked in
 * turn, and the first bad one ends the reading without a config. Relative paths are completed
 * last, from the current directory, so the settings must be read before the program changes
 * directory. The help text comes from a separate table, which does not follow the checks by
 * itself: a new setting or value has to be entered in both.
 */
#include "platform/config.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string_view>

#include "platform/dos.h"
#include "platform/printer_port.h"
#include "platform/printer_render.h"
#include "platform/serial.h"

namespace pc {
namespace {

const char* host_lookup(const char* name) { return std::getenv(name); }

std::string bad_value(const char* name, const std::string& value, const char* allowed) {
    return std::string(name) + "=\"" + value + "\" is not a valid value; allowed: " + allowed;
}

// The programs change into the card or program directory as they start, so a
// relative path given in a setting is named here from the directory the
// program was started in, as a user who typed it means it.
std::string from_start(const std::string& path) {
    // An empty path means the setting was not given and has to stay empty; joined to the start
    // directory it would look like a path that was set.
    if (path.empty() || path[0] == '/') return path;
    std::error_code error;
    const std::filesystem::path start = std::filesystem::current_path(error);
    // Without a known current directory the path is kept as written rather than failing the whole
    // configuration.
    if (error) return path;
    return path == "." ? start.string() : (start / path).string();
}

// The path of a port's `file:`, `device:` or `pdf:` back-end, named from the
// start; other back-ends (a command, a host and port) are kept as written.
std::string port_from_start(const std::string& setting) {
    // Started in /home/u, "file:out.txt" becomes "file:/home/u/out.txt", while "tcp:host:23"
    // matches no prefix and passes through unchanged.
    for (const char* prefix : {"file:", "device:", "pdf:"}) {
        const size_t n = std::strlen(prefix);
        if (setting.compare(0, n, prefix) == 0) return prefix + from_start(setting.substr(n));
    }
    return setting;
}

// Takes decimal digits only: a sign, a space or an empty text is refused, and out is written only
// on success. The limit of 10 digits keeps the sum within a 64-bit unsigned long (at most
// 9999999999) before it is compared with max.
bool parse_unsigned(const std::string& text, unsigned long max, unsigned long& out) {
    if (text.empty() || text.size() > 10) return false;
    unsigned long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned long>(c - '0');
    }
    if (v > max) return false;
    out = v;
    return true;
}

}  // namespace

ConfigResult read_platform_config() { return read_platform_config(host_lookup); }

// The lookup returns null for a setting that is not there, so a caller can supply settings from
// somewhere other than the environment.
ConfigResult read_platform_config(const char* (*lookup)(const char* name)) {
    ConfigResult result;
    PlatformConfig c;
    // An empty value counts as not set, and out then keeps its old content. As v is shared by all
    // the settings below, it may be read only after get returned true; it is then never empty,
    // which v[0] and v.back() rely on.
    auto get = [&](const char* name, std::string& out) {
        const char* v = lookup(name);
        if (v == nullptr || *v == '\0') return false;
        out = v;
        return true;
    };
    // Fills only the error; the config built so far in c is dropped, as it reaches the result only
    // at the very end.
    auto fail = [&](std::string error) {
        result.error = std::move(error);
        return result;
    };
    std::string v;

    if (get("HXPC_FRONTEND", v)) {
        if (v == "sdl") c.frontend = FrontendKind::sdl;
        else if (v == "term") c.frontend = FrontendKind::term;
        else if (v == "headless") c.frontend = FrontendKind::headless;
        else return fail(bad_value("HXPC_FRONTEND", v, "sdl, term, headless"));
    }
    if (get("HXPC_SCRIPT", v)) c.script = v;
    if (get("HXPC_OUT", v)) c.out_dir = v;
    if (get("HXPC_SCREEN", v)) c.screen_file = v;
    if (get("HXPC_SCALE", v)) {
        unsigned long n = 0;
        if (!parse_unsigned(v, 16, n))
            return fail(bad_value("HXPC_SCALE", v, "0 (fit the display) to 16"));
        c.scale = static_cast<int>(n);
    }
    if (get("HXPC_ADAPTER", v)) {
        if (v == "vga") c.adapter = AdapterKind::vga;
        else if (v == "ega") c.adapter = AdapterKind::ega;
        else if (v == "vga-mono") c.adapter = AdapterKind::vga_mono;
        else if (v == "ega-mono") c.adapter = AdapterKind::ega_mono;
        else return fail(bad_value("HXPC_ADAPTER", v, "vga, ega, vga-mono, ega-mono"));
    }
    if (get("HXPC_MOUSE", v)) {
        // Whole strings are compared, so v is a single digit by the time it is turned into a
        // number.
        if (v == "0" || v == "2" || v == "3") c.mouse_buttons = v[0] - '0';
        else return fail(bad_value("HXPC_MOUSE", v, "0 (no mouse), 2, 3"));
    }
    if (get("HXPC_KEYBOARD", v)) {
        if (v == "enhanced") c.keyboard = KeyboardKind::enhanced;
        else if (v == "basic") c.keyboard = KeyboardKind::basic;
        else return fail(bad_value("HXPC_KEYBOARD", v, "enhanced, basic"));
    }
    // The names count from 1 and the arrays from 0: HXPC_COM1 goes into com[0]. The back-end's own
    // check supplies the reason, and the port's name is put before it.
    for (int i = 0; i < 4; ++i) {
        std::string name = "HXPC_COM" + std::to_string(i + 1);
        if (get(name.c_str(), v)) {
            std::string error;
            if (!valid_serial_backend(v, error)) return fail(name + ": " + error);
            c.com[static_cast<size_t>(i)] = v;
        }
        name = "HXPC_LPT" + std::to_string(i + 1);
        if (get(name.c_str(), v)) {
            std::string error;
            if (!valid_printer_backend(v, error)) return fail(name + ": " + error);
            c.lpt[static_cast<size_t>(i)] = v;
        }
    }
    if (get("HXPC_DOS_MEMORY", v)) {
        // parse_unsigned checks only the upper bound, so 0 has to be refused separately.
        unsigned long kb = 0;
        if (!parse_unsigned(v, 1048576, kb) || kb < 1)
            return fail(bad_value("HXPC_DOS_MEMORY", v, "1 to 1048576 (KB)"));
        c.dos_memory_kb = static_cast<uint32_t>(kb);
    }
    if (get("HXPC_SOUND", v)) c.sound_log = v;
    if (get("HXPC_MODEM_LOG", v)) c.modem_log = v;
    // Only checked here: the value is not stored in the config.
    if (get("HXPC_PAPER", v) && !paper_named(v))
        return fail(bad_value("HXPC_PAPER", v, "a4, letter (or legal, a3, a5, b5)"));
    if (get("HXPC_LATENCY_LOG", v)) {
        // The name of a file to create; a directory name is refused here.
        if (v.find('\n') != std::string::npos || v.back() == '/')
            return fail(bad_value("HXPC_LATENCY_LOG", v, "the path of a file to create"));
        c.latency_log = v;
    }
    if (get("HXPC_DRIVE_C", v)) {
        // Paths are opened from whatever the current directory becomes, so the
        // drive's directory is named from the root; and it must be there.
        struct stat st {};
        if (v[0] != '/' || ::stat(v.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return fail(bad_value("HXPC_DRIVE_C", v, "the absolute path of a host directory"));
        c.drive_c = v;
    }
    if (get("HXPC_TEXT", v)) {
        const std::optional<gbk::Repertoire> text = gbk::parse_repertoire(v);
        if (!text) return fail(bad_value("HXPC_TEXT", v, "gbk, gb2312"));
        c.text = *text;
    }
    // Parsed here only to report a mistake at the start; the config keeps the text itself, not the
    // parsed entries.
    if (get("HXPC_FAULT", v)) {
        std::string error;
        if (!parse_faults(v, error))
            return fail(
                "HXPC_FAULT=\"" + v + "\" is not valid (" + error +
                "); allowed: NAME:OP:KIND[:NTH[:TIMES]] entries separated by \";\", "
                "OP open, create, read, write, close, rename or any, KIND 0-12, fail or kill");
        c.fault = v;
    }
    // Done after the checks, so error messages quote the values as they were typed. drive_c needs
    // no such step, since only an absolute path was accepted for it.
    c.script = from_start(c.script);
    c.out_dir = from_start(c.out_dir);
    c.screen_file = from_start(c.screen_file);
    c.sound_log = from_start(c.sound_log);
    c.modem_log = from_start(c.modem_log);
    c.latency_log = from_start(c.latency_log);
    for (std::string& port : c.com) port = port_from_start(port);
    for (std::string& port : c.lpt) port = port_from_start(port);
    result.config = std::move(c);
    return result;
}

// Printed in this order by platform_settings_help. The defaults and ranges are plain text here, so
// a change to a check or a default above must be repeated by hand.
const SettingDoc platform_setting_docs[] = {
    {"HXPC_FRONTEND", "sdl, term, headless (unset: sdl on a display, else term)"},
    {"HXPC_SCRIPT", "input script of the headless front-end"},
    {"HXPC_OUT", "directory for snapshots (default .)"},
    {"HXPC_SCREEN", "file that receives the final screen text"},
    {"HXPC_SCALE", "window scale 0-16 (default 0: fit the display)"},
    {"HXPC_ADAPTER", "vga (default), ega, vga-mono, ega-mono"},
    {"HXPC_MOUSE", "0 (no mouse), 2 (default) or 3 buttons"},
    {"HXPC_KEYBOARD", "enhanced (default) or basic"},
    {"HXPC_COM1..HXPC_COM4", "none, file:PATH, pty, tcp:HOST:PORT, device:PATH, modem:CMD"},
    {"HXPC_LPT1..HXPC_LPT4", "none, file:PATH, pipe:CMD, device:PATH, pdf:DIR, cups[:NAME]"},
    {"HXPC_MODEM_LOG", "file that receives the AT dialogue of modem: ports"},
    {"HXPC_PAPER", "a4 or letter: paper of pdf: and cups (default: libpaper)"},
    {"HXPC_DRIVE_C", "host directory that DOS drive C stands for (default /)"},
    {"HXPC_DOS_MEMORY", "DOS memory in KB, 1-1048576 (default 16384)"},
    {"HXPC_SOUND", "log file of the tones played"},
    {"HXPC_LATENCY_LOG", "file of keystroke-to-screen times in microseconds"},
    {"HXPC_TEXT", "gbk (default) or gb2312: the characters text may take in"},
    {"HXPC_FAULT", "critical errors to inject: NAME:OP:KIND[:NTH[:TIMES]];..."},
};
const size_t platform_setting_doc_count = std::size(platform_setting_docs);

std::string platform_settings_help() {
    // Names longer than this (the ranges) put their text on a line of its own.
    constexpr size_t widest = 16;
    // The first pass finds the column width from the names that fit. HXPC_LATENCY_LOG, with 16
    // characters, sets it to 16, so the descriptions start after 2 + 16 + 2 = 20 characters.
    size_t width = 0;
    for (const SettingDoc& d : platform_setting_docs) {
        const size_t n = std::strlen(d.name);
        if (n <= widest) width = std::max(width, n);
    }
    std::string text;
    for (const SettingDoc& d : platform_setting_docs) {
        const size_t n = std::strlen(d.name);
        text += "  ";
        text += d.name;
        // HXPC_COM1..HXPC_COM4 has 20 characters, more than the width, so its text goes on the
        // next line behind 20 spaces. Taking that case first also keeps width + 2 - n from going
        // below zero in the unsigned arithmetic.
        if (n > width) text += "\n" + std::string(2 + width + 2, ' ');
        else text.append(width + 2 - n, ' ');
        text += d.text;
        text += '\n';
    }
    return text;
}

}  // namespace pc
