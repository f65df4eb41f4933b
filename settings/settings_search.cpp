// Reading records out of settings files and executables.
#include <cstring>

#include "settings/settings_record.h"

namespace hx {

size_t read_record_bytes(SettingsRecord& record, const uint8_t* data, size_t size) {
    const size_t count = size < settings_record_size ? size : settings_record_size;
    if (count > 0) std::memcpy(record_bytes(record), data, count);
    return count;
}

// The marker is compared against the built-in record's own bytes rather than
// against constants, so that the executable holds its letters only once.
bool has_settings_marker(const uint8_t* data, size_t size) {
    return size >= sizeof builtin_settings.settings_marker &&
           std::memcmp(data, builtin_settings.settings_marker,
                       sizeof builtin_settings.settings_marker) == 0;
}

int64_t find_settings_record(const uint8_t* data, size_t size, uint16_t* version) {
    const uint8_t* letters = builtin_settings.settings_marker;
    // Three letters, one more byte, then the version word.
    for (size_t i = 0; i + 6 <= size; ++i) {
        if (data[i] != letters[0] || data[i + 1] != letters[1] || data[i + 2] != letters[2])
            continue;
        const uint16_t found = static_cast<uint16_t>(data[i + 4] | (data[i + 5] << 8));
        if (version != nullptr) *version = found;
        return found == settings_format_version ? static_cast<int64_t>(i) : -2;
    }
    // The letters may stand so close to the end that no version word follows.
    for (size_t i = size >= 6 ? size - 5 : 0; i + 3 <= size; ++i) {
        if (data[i] == letters[0] && data[i + 1] == letters[1] && data[i + 2] == letters[2])
            return -2;
    }
    return -1;
}

}  // namespace hx
