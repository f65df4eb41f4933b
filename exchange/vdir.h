// A vdir: a directory of .vcf files, one vCard each, as vdirsyncer keeps an
// address book of a CardDAV server. vdirsyncer reads every file whose name
// ends in ".vcf" and names the files it makes by the card's UID when that is
// made of safe characters, else at random, so a file's name says nothing sure
// about its card: the card is known by the UID inside.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card.h"
#include "exchange/card_text.h"
#include "exchange/vcard.h"
#include "exchange/vcard_card.h"

namespace exchange {

inline constexpr const char* vcf_extension = ".vcf";
// The largest .vcf read: room for a photo or two.
inline constexpr size_t max_vcf_bytes = size_t{32} << 20;

// A file of the vdir, as its listing gives it.
struct VdirFile {
    std::string name;
    bool regular = false;  // false: a link, directory or device, which is left alone
};

// The files of the directory whose names end in ".vcf", sorted by name; false
// when the directory cannot be listed.
bool list_vdir(const std::string& vdir, std::vector<VdirFile>& files, std::string& problem);

// A stamp of the .vcf files of a vdir (their names, sizes, change times and
// inodes): when two stamps are equal, no .vcf was written, made or removed in
// between. Empty when the directory cannot be listed.
std::optional<uint64_t> vdir_stamp(const std::string& vdir);

// One .vcf read.
struct VdirCard {
    bool readable = false;
    std::string problem;  // why it is not
    std::string uid;
    // The text parsed, which the properties of `card` point into.
    std::shared_ptr<const std::string> text;
    Vcard card;         // as parsed, to write it again with changes
    IncomingCard read;  // its values and what they lack
    std::string encoding;
};

// The card of a .vcf's bytes: readable when they hold exactly one whole vCard
// (one cut short by the end of the file is not acted on).
VdirCard read_vdir_card(std::string_view bytes);

// A new UID: a random UUID.
std::string new_card_uid();

// The file name for a card with this UID: the UID and ".vcf" when the UID is
// made only of letters, digits and "_.+-" (what vdirsyncer names files by), does
// not start with "." and is not long; else "hxcard-" and a hash of the UID, so
// that no UID from outside ever becomes a path of its own making.
std::string vcf_file_name(std::string_view uid);

// A new card's .vcf: vCard 3.0, which every CardDAV server takes.
std::string new_vcf(const CardValues& values, const std::string& uid);

}  // namespace exchange
