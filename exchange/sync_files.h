// The sync's own file beside the cards, HXCARD.UID, read and written whole
// through the DOS layer and the cards' own safe save (pc::FileReplacement): the
// new bytes go to a file of their own beside the old one, which is renamed over
// it only once complete on the disk, so a failed write leaves the old file.
// (The .vcf files of the vdir are host files, platform/host_file.h.)
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace exchange {

// The name the temporary files of a .vcf's write start with. They do not end
// in ".vcf", so vdirsyncer never takes one for a card.
inline constexpr const char* vcf_temp_label = "HXCARD.$VC";

// Replaces (or makes) the file `target` (a DOS path) with `bytes`. `label`
// names the temporary file beside it (and the faults injected into it). False
// when anything failed; the old file is then as it was.
bool save_whole_file(pc::Dos& dos, const std::string& target, const char* label,
                     std::string_view bytes);

// The bytes of a file, at most `max_bytes`; empty with `problem` set when it
// cannot be opened or read to its end, or is larger.
std::optional<std::string> read_whole_file(pc::Dos& dos, const std::string& path, size_t max_bytes,
                                           std::string& problem);

}  // namespace exchange
