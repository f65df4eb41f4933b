// The text line at the start of HXSDK.CFG.
#include "settings/settings_record.h"

namespace hx {
namespace {

constexpr std::array<uint8_t, settings_file_header_size> make_header() {
    constexpr char text[] = "HX Chinese display and input runtime 3.01 - settings HXSDK.CFG";
    std::array<uint8_t, settings_file_header_size> header{};
    size_t i = 0;
    // Stops at 62 of the 64 bytes, keeping two for CR LF; a longer text would be cut.
    for (; i < settings_file_header_size - 2 && text[i] != 0; ++i) {
        header[i] = static_cast<uint8_t>(text[i]);
    }
    // The present text fills all 62, so spaces are added only if it gets shorter.
    for (; i < settings_file_header_size - 2; ++i) header[i] = ' ';
    header[settings_file_header_size - 2] = '\r';
    header[settings_file_header_size - 1] = '\n';
    return header;
}

constexpr std::array<uint8_t, settings_file_header_size> header = make_header();

}  // namespace

// The array has static storage, so the reference stays valid after the call.
const std::array<uint8_t, settings_file_header_size>& settings_file_header() { return header; }

}  // namespace hx
