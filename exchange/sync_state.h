// HXCARD.UID, what the last sync with a vdir left: HXCARD.DBS holds no identity
// for a card, so this file ties each card to its vCard in the vdir. For every
// card that was on both sides it keeps the card's UID, the name of its .vcf
// file, a hash of each of its eleven fields then, and a hash of the .vcf's
// bytes then. A card whose fields no longer hash the same was edited here; a
// .vcf whose bytes no longer hash the same was changed in the vdir (by
// vdirsyncer, from the server).
//
// The file is text, one line each, fields separated by one blank:
//
//   hxcard-sync 1
//   vdir PATH
//   card UID FILE FIELD-HASHES VCF-HASH PENDING
//   left FILE VCF-HASH
//
// UID, FILE and PATH have every byte below 21h, from 7Fh, and "%" written as
// "%" and two hex digits ("-" stands for an empty UID); FIELD-HASHES is eleven
// 32-bit hashes in card order, 88 hex digits; VCF-HASH 16 hex digits; PENDING
// "=" when both sides held the same card at the end of the sync, "L" when the
// card here is newer (its .vcf could not be written), "V" when the .vcf is
// newer (HXCARD.DBS could not be saved), so that the next sync finishes the
// work instead of taking the difference for an edit or a deletion; "S" when
// the .vcf was written from the card here in a round with vdirsyncer that
// has not yet seen vdirsyncer take it: a .vcf other than the one written is
// then the server's version put in its place by vdirsyncer's conflict
// resolution, and both versions are kept; "W" when the card here is newer
// but its .vcf was put back as it was, because vdirsyncer found the card
// changed on the server too and has no conflict resolution: the card waits
// for the server's version, which vdirsyncer then brings, and both are kept.
// A "left" line names a .vcf that
// was left alone (it could not be read), so that one put into the vdir
// since is known as new.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card.h"

namespace exchange {

inline constexpr const char* sync_state_file_name = "HXCARD.UID";
// The name the temporary file of its save goes by.
inline constexpr const char* sync_state_temp_label = "HXCARD.$ID";

// A hash of each of the eleven fields (FNV-1a, 32 bits), in card order: equal
// for equal cards, and telling which fields an edit changed.
using FieldHashes = std::array<uint32_t, book::card_field_count>;
FieldHashes field_hashes(const book::CardFields& card);
// How many fields differ.
int fields_differing(const FieldHashes& a, const FieldHashes& b);

// A hash of a file's bytes (FNV-1a, 64 bits).
uint64_t bytes_hash(std::string_view bytes);

enum class Pending : char { none = '=', local = 'L', vdir = 'V', sent = 'S', wait = 'W' };

struct SyncEntry {
    std::string uid;   // the vCard's UID; empty for a .vcf without one
    std::string file;  // its file name in the vdir
    FieldHashes fields{};
    uint64_t vcf = 0;
    Pending pending = Pending::none;
};

struct SyncState {
    // The vdir of the last sync, as it was named then: told in a note only.
    // The state is tied to the vdir's cards by their UIDs, not to its path, so
    // that a vdir moved elsewhere keeps its state.
    std::string vdir;
    std::vector<SyncEntry> entries;
    // The .vcf files left alone, and the hashes of their bytes.
    std::vector<std::pair<std::string, uint64_t>> left_alone;
};

struct ParsedState {
    SyncState state;
    std::vector<std::string> problems;  // lines left out, with their numbers
    // The UIDs and files of damaged lines that could still be read.
    std::vector<std::pair<std::string, std::string>> salvaged;
    bool known_format = true;  // false: not a file of this kind at all
};

// Reads the text of HXCARD.UID. Lines that are not well-formed are left out and
// named in `problems`: a card the state does not know is never taken for one
// deleted, so the sync that follows only adds or ties up cards for them.
ParsedState parse_sync_state(std::string_view text);
std::string format_sync_state(const SyncState& state);

// HXCARD.VCF, beside HXCARD.UID: the last .vcf of every card the state knows,
// as the vdir held it at the end of the last sync, so that a card sent back
// after a deletion in the vdir carries what the phone had (a birthday, a
// photo, a second number, a name GB2312 cannot hold), and that a state with
// damaged lines ties its cards again by their UIDs.
//
//   hxcard-vcf 1
//   FILE UID LENGTH        (escaped as in HXCARD.UID; LENGTH in decimal)
//   the LENGTH bytes of the .vcf, and a line end
inline constexpr const char* sync_vcf_file_name = "HXCARD.VCF";
inline constexpr const char* sync_vcf_temp_label = "HXCARD.$VF";

struct KeptVcf {
    std::string file;
    std::string uid;
    std::string bytes;
};

struct ParsedVcfs {
    std::vector<KeptVcf> vcfs;
    std::string problem;  // not empty: the rest of the file from there was left out
};

ParsedVcfs parse_kept_vcfs(std::string_view text);
std::string format_kept_vcfs(const std::vector<KeptVcf>& vcfs);

}  // namespace exchange
