/*
 * Works out the directories by overwriting: the program path seeds all four, then path file lines
 * and after them environment variables replace single ones, so the later source wins. Trailing
 * separators come off after both, since either may supply one. set_program_directory has to run
 * before read_path_file_and_environment, which looks for the path file in dirs.program.
 */
#include "runtime/core/directories.h"

#include <memory>
#include <optional>

#include "platform/dos.h"
#include "platform/user_dirs.h"

namespace hx {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The key must be given in capitals, as only the line's side is folded: "hxdic=" in a file matches
// "HXDIC=".
bool starts_with_key(std::string_view line, std::string_view key) {
    if (line.size() < key.size()) return false;
    for (size_t i = 0; i < key.size(); ++i) {
        if (ascii_upper(line[i]) != key[i]) return false;
    }
    return true;
}

}  // namespace

std::string join_path(std::string_view directory, std::string_view name) {
    std::string path;
    path.reserve(directory.size() + 1 + name.size());
    path.append(directory);
    // Added unconditionally, so an empty directory gives "/NAME" and one still ending in a
    // separator gives two in a row.
    path.push_back('/');
    path.append(name);
    return path;
}

void set_program_directory(Directories& dirs, std::string_view program_path) {
    // "C:\HX\RUN.EXE" is cut at 5, leaving "C:\HX"; "/RUN" is cut at 0, leaving "", the root.
    const size_t cut = program_path.find_last_of("/\\");
    dirs.program =
        cut == std::string_view::npos ? std::string(".") : std::string(program_path.substr(0, cut));
    dirs.font = dirs.program;
    dirs.dictionary = dirs.program;
    dirs.network = dirs.program;
}

void apply_path_file_line(Directories& dirs, std::string_view line) {
    // A value ends at the first blank or control byte, and at every byte from
    // 80h up, which is 32 or less as a signed byte.
    size_t end = 0;
    while (end < line.size() && static_cast<signed char>(line[end]) > 32) ++end;
    // The line feed kept by gets goes here too, and "HXZK=/a b" yields only "/a".
    line = line.substr(0, end);

    // A key without a value names no directory and leaves it as it was: taken
    // as "", it would send the dictionaries and the settings to the root.
    if (starts_with_key(line, "HXZK=")) {
        if (line.size() > 5) dirs.font = std::string(line.substr(5));
    } else if (starts_with_key(line, "HXDIC=")) {
        if (line.size() > 6) {
            dirs.dictionary = std::string(line.substr(6));
            // Line order counts here: an HXNET= line before this one is overwritten, one after it
            // holds.
            dirs.network = dirs.dictionary;
        }
    } else if (starts_with_key(line, "HXNET=")) {
        if (line.size() > 6) dirs.network = std::string(line.substr(6));
    }
}

void apply_path_file_text(Directories& dirs, std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        // One fgets call: up to and including a line feed, at most path_file_line_bytes.
        size_t take = 0;
        while (take < path_file_line_bytes && pos + take < text.size()) {
            // The increment precedes the test, so the line feed belongs to the piece and pos
            // always advances.
            if (text[pos + take++] == '\n') break;
        }
        std::string_view piece = text.substr(pos, take);
        const size_t nul = piece.find('\0');
        if (nul != std::string_view::npos) piece = piece.substr(0, nul);
        apply_path_file_line(dirs, piece);
        // Advances by the full piece, so text after a NUL's piece is still read.
        pos += take;
    }
}

void apply_environment(Directories& dirs, const pc::Dos& dos) {
    // DOS cannot hold an empty variable, so an empty one counts as unset.
    auto value_of = [&dos](const char* name) -> const char* {
        const char* value = dos.getenv(name);
        return value != nullptr && value[0] != '\0' ? value : nullptr;
    };
    if (const char* value = value_of("HXZK")) dirs.font = value;
    if (const char* value = value_of("HXDIC")) {
        dirs.dictionary = value;
        dirs.network = value;
    }
    // Tested after HXDIC, so that HXNET wins when both are set.
    if (const char* value = value_of("HXNET")) dirs.network = value;
}

void remove_trailing_separators(Directories& dirs) {
    for (std::string* dir : {&dirs.font, &dirs.dictionary, &dirs.network}) {
        // "/" becomes "", which join_path turns back into a root path. Only one separator goes:
        // "/a//" becomes "/a/".
        if (!dir->empty() && is_separator(dir->back())) dir->pop_back();
    }
}

bool read_path_file_and_environment(Directories& dirs, pc::Dos& dos) {
    std::unique_ptr<pc::DosStream> file;
    for (const char* name : path_file_names) {
        file = dos.fopen(join_path(dirs.program, name), "rt");
        if (file) break;
    }
    if (file) {
        char line[path_file_line_bytes + 1];
        while (file->gets(line, sizeof line) != nullptr) apply_path_file_line(dirs, line);
    }
    apply_environment(dirs, dos);
    remove_trailing_separators(dirs);
    // True once a path file opened, even if none of its lines matched a key.
    return file != nullptr;
}

bool network_directory_named(const pc::Dos& dos, bool path_file_read) {
    auto set = [&dos](const char* name) {
        const char* value = dos.getenv(name);
        return value != nullptr && value[0] != '\0';
    };
    // HXZK is not asked about, since it sets only the font directory.
    return path_file_read || set("HXNET") || set("HXDIC");
}

bool use_user_data_directory(Directories& dirs, pc::Dos& dos, bool path_file_read) {
    // Asked first, so a named network directory is kept and the user's directory is not even
    // looked up.
    if (network_directory_named(dos, path_file_read)) return false;
    std::optional<std::string> own = pc::user_network_directory(dos, dirs.program);
    if (!own) return false;
    dirs.network = std::move(*own);
    return true;
}

}  // namespace hx
