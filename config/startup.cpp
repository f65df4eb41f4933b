#include "config/startup.h"

#include <array>
#include <cstring>
#include <memory>

#include "config/path_file.h"
#include "config/record_search.h"
#include "platform/machine.h"
#include "platform/user_dirs.h"

namespace cfg {
namespace {

// The two banner lines are kept with bit 7 of every byte set, and cleared in
// place before they are printed.
template <size_t N>
struct HiddenText {
    // The last byte stays zero in both forms because the loops stop one short of N, so the
    // revealed text is a proper C string. As an example, 'H' is 48h and is kept as C8h.
    std::array<char, N> bytes{};
    constexpr explicit HiddenText(const char (&text)[N]) {
        for (size_t i = 0; i + 1 < N; ++i) {
            bytes[i] = static_cast<char>(static_cast<unsigned char>(text[i]) | 0x80u);
        }
    }
    // Returns a pointer into this object, which therefore has to outlive its use. A second call
    // changes nothing, since bit 7 is already clear.
    const char* reveal() {
        for (size_t i = 0; i + 1 < N; ++i) {
            bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) & 0x7Fu);
        }
        return bytes.data();
    }
};

constexpr char build_date[] = "Feb  6 1994";

// Length of the line typed at "Enter main program Name: " (the buffer keeps a zero).
constexpr size_t program_name_buffer = 90;

// File offset of the record in HXSDK.CFG.
constexpr int64_t settings_file_record_position = 64;

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Stricter than the search in the executable, which takes any byte after the three letters; here
// the fourth must be zero.
bool has_marker(const hx::SettingsRecord& record) {
    const uint8_t* bytes = hx::record_bytes(record);
    return bytes[0] == 'O' && bytes[1] == 'P' && bytes[2] == 'T' && bytes[3] == 0;
}

// Searches the named executable; the exit code when the program has to end.
std::optional<int> search_executable(Session& session, const std::string& path) {
    Terminal& term = session.term;
    std::unique_ptr<pc::DosStream> file = session.machine.dos.fopen(path, "rb");
    if (!file) {
        print(term, "Can not open file: %s\n", path.c_str());
        return 1;
    }
    pc::DosStream& stream = *file;
    const SearchResult result = search_record_marker([&stream]() { return stream.getc(); });
    file.reset();
    switch (result.outcome) {
    case SearchOutcome::wrong_version:
        print(term, "Fatal Error: HXSDKCFG.EXE and %s are different version\n", path.c_str());
        print(term, "             HXSDKCFG.EXE is V%.2f  %s is V%.2f\n", expected_version * 0.01,
              path.c_str(), result.version * 0.01);
        return 1;
    case SearchOutcome::not_found:
        print(term, "\n\n\a\a\aFatal Error: %s is corrupted! Re-Install it!\n", path.c_str());
        print(term, "             Please do not compress %s\n", path.c_str());
        return 9;
    case SearchOutcome::found: break;
    }
    session.state.record_position = result.position;
    return std::nullopt;
}

}  // namespace

// The length counts the separator but not the final zero, hence the >= test: a 3-character
// directory with "HXSDK.INI" makes 13. On failure path is left untouched.
bool build_path(Terminal& term, const std::string& dir, const char* name, std::string& path) {
    const size_t length = dir.size() + 1 + std::strlen(name);
    if (length >= path_buffer_size) {
        print(term, "Path too long (more than %d characters): %s/%s\n",
              static_cast<int>(path_buffer_size - 1), dir.c_str(), name);
        return false;
    }
    path = dir;
    path += '/';
    path += name;
    return true;
}

bool diagnostic_switch(int argc, char** argv) {
    return argc > 1 && argv[1] != nullptr && std::strcmp(argv[1], "-X") == 0;
}

std::string program_directory(const std::string& program_path) {
    // Counts i one above the index so that the unsigned loop can end at 0. "/opt/hx/prog" gives
    // "/opt/hx". "/prog" gives an empty string, from which build_path still makes "/name".
    for (size_t i = program_path.size(); i > 0; --i) {
        if (is_separator(program_path[i - 1])) return program_path.substr(0, i - 1);
    }
    return ".";
}

// Settles the directory from the weakest source to the strongest: the program directory, then the
// path file, then HXNET. Each later source overwrites config_dir.
void find_config_dir(Session& session) {
    ConfigState& state = session.state;
    pc::Dos& dos = session.machine.dos;
    state.config_dir = state.program_dir;
    std::unique_ptr<pc::DosStream> file;
    // The first file that opens is the only one read, so VELDOR.INI counts only when HXSDK.INI
    // cannot be opened.
    for (const char* name : {"HXSDK.INI", "VELDOR.INI"}) {
        std::string path;
        if (!build_path(session.term, state.program_dir, name, path)) continue;
        file = dos.fopen(path, "rt");
        if (file) break;
    }
    if (file) {
        char line[path_file_read_size];
        while (file->gets(line, sizeof line) != nullptr) {
            // An HXDIC line lets the loop go on, so the last one wins unless an HXNET line
            // follows, which overrides it and ends the reading.
            if (apply_path_file_line(line, state.config_dir) == PathLine::hxnet) break;
        }
    }
    // DOS cannot hold an empty variable, so an empty one counts as unset.
    const char* hxnet = dos.getenv("HXNET");
    if (hxnet != nullptr && hxnet[0] != 0) {
        // The else branch below tests whether a path file was opened, not whether it named a
        // directory. One without a usable line therefore keeps the program directory.
        state.config_dir = hxnet;
    } else if (!file) {
        // Nothing names the directory: an installed (or read-only) program
        // directory is not the user's, so the user's data directory serves, as
        // it does for hxcard's runtime.
        if (std::optional<std::string> own = pc::user_network_directory(dos, state.program_dir))
            state.config_dir = *own;
    }
}

void print_banner(Terminal& term) {
    static constexpr HiddenText stored_title(
        "HXSDKCFG - Configuration of the HX Chinese Runtime  V3.01");
    static constexpr HiddenText stored_notice(
        "Sets the options the runtime reads from HXSDK.CFG at every start.");
    // The stored texts are constant and reveal works in place, so each is copied first.
    HiddenText title = stored_title;
    HiddenText notice = stored_notice;
    print(term, "%s  %s\n", title.reveal(), build_date);
    print(term, "%s \n\n", notice.reveal());
}

std::optional<int> load_record(Session& session) {
    ConfigState& state = session.state;
    Terminal& term = session.term;
    pc::Dos& dos = session.machine.dos;

    std::unique_ptr<pc::DosStream> file;
    // Tried in this order; the empty entry stands for the current directory, where the bare file
    // name is opened. The first file that opens is used, and if it lacks the marker the load ends
    // instead of trying the next place.
    const std::string places[] = {state.config_dir, std::string(), state.program_dir};
    for (const std::string& dir : places) {
        std::string path = hx::settings_file_name;
        if (!dir.empty() && !build_path(term, dir, hx::settings_file_name, path)) continue;
        file = dos.fopen(path, "rb");
        if (file) {
            state.record_position = settings_file_record_position;
            break;
        }
    }

    if (!file) {
        put_text(term, "Enter main program Name: ");
        char name[program_name_buffer] = {};
        // At most 89 characters are taken, and the name is then looked up in the program
        // directory.
        term.read_line(name, sizeof name);
        std::string path;
        if (!build_path(term, state.program_dir, name, path)) return 1;
        if (std::optional<int> end = search_executable(session, path)) return end;
        file = dos.fopen(path, "rb");
        if (!file) {
            print(term, "Can't open file: %s\n", path.c_str());
            return 0;
        }
    }

    // A short read leaves the rest of the record as it was (zeros).
    if (file->seek(state.record_position, pc::SeekFrom::start) == 0) {
        file->read(hx::record_bytes(state.record), hx::settings_record_size);
    }
    file->close();
    if (!has_marker(state.record)) {
        put_text(term, "\nConfigure area for options not found.\n");
        return 1;
    }
    // The dialogs show and index what the record holds.
    hx::check_settings_fields(state.record);
    return std::nullopt;
}

}  // namespace cfg
