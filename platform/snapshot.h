// Snapshots: the picture as a monitor shows the current mode, as PNG, and the
// screen text beside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

class Machine;

// 0x00RRGGBB pixels to an 8-bit RGB PNG file; false when it cannot be written.
bool write_png(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height);
// 0xAARRGGBB pixels to an 8-bit RGBA PNG file (pictures on a transparent ground).
bool write_png_rgba(const std::string& path, const std::vector<uint32_t>& pixels, int width,
                    int height);
// NAME.png and NAME.txt in dir.
bool write_snapshot(Machine& machine, const std::string& dir, const std::string& name);
// The screen text lines of the current mode (cells in graphics modes, text memory
// in text modes).
std::vector<std::string> current_screen_text(const Machine& machine);

}  // namespace pc
