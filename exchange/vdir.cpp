/*
 * Finds the .vcf files of a directory, tells by a hash whether they changed, and turns the bytes
 * of one into a parsed card or a reason it cannot be used. The listing feeds the stamp, so both
 * see the same names in the same order. For cards going the other way it makes a random UID,
 * derives a file name from a UID and composes the vCard text. Nothing here opens a .vcf or writes
 * one: callers pass bytes in and get text and names back.
 */
#include "exchange/vdir.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <system_error>

#include "exchange/encoding.h"
#include "exchange/sync_state.h"

namespace exchange {
namespace {

constexpr size_t longest_uid_file_name = 128;

bool safe_uid_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-' || c == '+';
}

}  // namespace

bool list_vdir(const std::string& vdir, std::vector<VdirFile>& files, std::string& problem) {
    namespace fs = std::filesystem;
    files.clear();
    std::error_code error;
    fs::directory_iterator it(vdir, error);
    if (error) {
        problem = error.message();
        return false;
    }
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        // The match is case-sensitive: "a.VCF" is left out.
        if (!name.ends_with(vcf_extension)) continue;
        std::error_code status_error;
        // The link itself is examined, not its target, so a link to a regular file is listed with
        // `regular` false, as is an entry whose status cannot be read.
        const fs::file_status status = entry.symlink_status(status_error);
        files.push_back({name, !status_error && fs::is_regular_file(status)});
    }
    if (error) {
        problem = error.message();
        return false;
    }
    // Directory order is unspecified; vdir_stamp hashes the names in this order, so without the
    // sort an unchanged directory could give another stamp.
    std::sort(files.begin(), files.end(),
              [](const VdirFile& a, const VdirFile& b) { return a.name < b.name; });
    return true;
}

std::optional<uint64_t> vdir_stamp(const std::string& vdir) {
    std::vector<VdirFile> files;
    std::string problem;
    if (!list_vdir(vdir, files, problem)) return std::nullopt;
    std::string facts;
    for (const VdirFile& file : files) {
        struct stat st {};
        facts += file.name;
        // A file gone since the listing adds its name alone, which still differs from its name
        // with numbers.
        if (::lstat((vdir + "/" + file.name).c_str(), &st) == 0) {
            const int64_t numbers[] = {
                static_cast<int64_t>(st.st_size),        static_cast<int64_t>(st.st_ino),
                static_cast<int64_t>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec,
                static_cast<int64_t>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec};
            facts.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
        }
        facts += '\0';
    }
    return bytes_hash(facts);
}

VdirCard read_vdir_card(std::string_view bytes) {
    VdirCard out;
    out.encoding = detect_encoding(bytes);
    // As an import reads a file: text whose syntax bytes are ASCII is parsed
    // as it is, each value read from its CHARSET or the file's encoding; UTF-16
    // and UTF-32 are made UTF-8 first.
    if (out.encoding.starts_with("UTF-16") || out.encoding.starts_with("UTF-32")) {
        // The only failure that leaves `text` null; every later return has it set.
        std::optional<DecodedText> text = decode_text(bytes, out.encoding);
        if (!text) {
            out.problem = "is in " + out.encoding + ", which iconv does not know";
            return out;
        }
        out.text = std::make_shared<const std::string>(std::move(text->utf8));
        // The values are UTF-8 from here on, so card_from_vcard must not read them by the file's
        // old encoding.
        out.encoding = utf8_encoding;
    } else {
        out.text = std::make_shared<const std::string>(bytes);
    }
    // Parsing has to run over the copy `out` owns: the card points into it and must outlive the
    // caller's buffer.
    bytes = *out.text;
    if (!looks_like_vcard(bytes)) {
        out.problem = "holds no vCard";
        return out;
    }
    VcardFile file = parse_vcards(bytes);
    // A file that cannot be taken still keeps its card's identity, so that its
    // card here is not taken for another's.
    if (!file.cards.empty()) out.uid = vcard_uid(file.cards.front());
    if (file.cards.size() != 1) {
        out.problem = "holds " + std::to_string(file.cards.size()) + " vCards, not one";
        return out;
    }
    if (file.cards.front().end_line == 0) {
        out.problem = "ends before END:VCARD";
        return out;
    }
    out.card = std::move(file.cards.front());
    out.read = card_from_vcard(out.card, out.encoding);
    out.readable = true;
    return out;
}

std::string new_card_uid() {
    std::random_device random;
    uint8_t b[16];
    for (size_t i = 0; i < sizeof b; i += 4) {
        const uint32_t word = random();
        for (size_t k = 0; k < 4; ++k) b[i + k] = static_cast<uint8_t>(word >> (8 * k));
    }
    // Version 4 (random) and the RFC 4122 variant.
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
    // Keeps the low six bits and sets the top two to 10: 0xFF becomes 0xBF.
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
    static const char hex[] = "0123456789abcdef";
    std::string uuid;
    for (size_t i = 0; i < sizeof b; ++i) {
        // Dashes before these bytes group the 32 digits as 8-4-4-4-12.
        if (i == 4 || i == 6 || i == 8 || i == 10) uuid += '-';
        uuid += hex[b[i] >> 4];
        uuid += hex[b[i] & 0xF];
    }
    return uuid;
}

std::string vcf_file_name(std::string_view uid) {
    // The emptiness test must come before front(). With no "/" allowed and no leading ".", the
    // name stays a plain entry of the directory.
    const bool safe = !uid.empty() && uid.size() <= longest_uid_file_name && uid.front() != '.' &&
                      std::all_of(uid.begin(), uid.end(), safe_uid_character);
    if (safe) return std::string(uid) + vcf_extension;
    static const char hex[] = "0123456789abcdef";
    const uint64_t hash = bytes_hash(uid);
    std::string name = "hxcard-";
    // Highest digit first with leading zeros kept, so there are always 16 digits and the same UID
    // gives the same name.
    for (int shift = 60; shift >= 0; shift -= 4) name += hex[(hash >> shift) & 0xF];
    return name + vcf_extension;
}

std::string new_vcf(const CardValues& values, const std::string& uid) {
    VcardWriter writer(VcardVersion::v30);
    write_card(writer, values, uid);
    return writer.text();
}

}  // namespace exchange
