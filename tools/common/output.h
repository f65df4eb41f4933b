// Writing a data file: into a temporary file beside it, flushed, then renamed
// over the old one, so a failed build never leaves a partial file in place.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tools {

// Stops the builder (naming the path) when the file cannot be written.
void write_file_atomic(const std::string& path, std::span<const std::uint8_t> bytes);
void write_file_atomic(const std::string& path, const std::string& bytes);

}  // namespace tools
