/*
 * Decides which directory holds the cards and makes it current. read_cards_option turns the
 * arguments into a CardsOption, which enter_card_directory then acts on. cards_elsewhere takes the
 * same option and looks for a card file in the user's directory when neither the option nor the
 * desktop chose one. Failures of the first two come back as a message in error.
 */
#include "addressbook/card_directory.h"

#include <sys/stat.h>
#include <cstring>

#include "platform/dos.h"
#include "platform/user_dirs.h"

namespace book {
namespace {

// A variable set to the empty text counts as not set.
bool started_from_desktop(const pc::Dos& dos) {
    const char* desktop = dos.getenv("HXCARD_DESKTOP");
    return desktop != nullptr && desktop[0] != '\0';
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string user_card_directory(const pc::Dos& dos) {
    const std::string data = pc::user_data_directory(dos);
    // Without a data directory the result stays empty; adding the suffix anyway would give /cards
    // at the root.
    return data.empty() ? "" : data + "/cards";
}

std::string desktop_card_directory(const pc::Dos& dos) {
    return started_from_desktop(dos) ? user_card_directory(dos) : "";
}

// A directory whose name begins with a dash needs the --cards=DIR form, since after a bare --cards
// it is taken as the next option. An empty --cards= leaves the directory empty, which means the
// same as --cards alone.
std::optional<CardsOption> read_cards_option(int argc, char** argv, std::string& error) {
    CardsOption option;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--cards") == 0) {
            option.given = true;
            // The next argument is the directory unless it is an option.
            if (i + 1 < argc && argv[i + 1][0] != '-') option.directory = argv[++i];
        } else if (std::strncmp(a, "--cards=", 8) == 0) {
            option.given = true;
            option.directory = a + 8;
        } else if (a[0] == '-') {
            error = std::string("unknown option ") + a + " (hxcard --help lists the options)";
            return std::nullopt;
        }
        // Other words are ignored, as they always were.
    }
    return option;
}

bool enter_card_directory(pc::Dos& dos, const CardsOption& option, std::string& error) {
    if (option.given && !option.directory.empty()) {
        if (!is_directory(option.directory)) {
            // Something else of that name: the book is the directory it is in, not it.
            struct stat st {};
            error = ::stat(option.directory.c_str(), &st) == 0
                        ? option.directory +
                              " is not a directory (--cards names the one HXCARD.DBS is in)"
                        : "no directory " + option.directory +
                              " (make it first to start a new book there)";
            return false;
        }
        if (!dos.change_directory(option.directory)) {
            error = "cannot enter the card directory " + option.directory;
            return false;
        }
        return true;
    }
    if (!option.given && !started_from_desktop(dos)) return true;
    const std::string dir = user_card_directory(dos);
    if (dir.empty()) {
        error = "neither XDG_DATA_HOME nor HOME names a directory for the cards";
        return false;
    }
    // Unlike a directory named on the command line, this one is made when missing.
    if (!pc::make_directories(dir) || !dos.change_directory(dir)) {
        error = "cannot make or enter the card directory " + dir;
        return false;
    }
    return true;
}

std::string cards_elsewhere(pc::Dos& dos, const CardsOption& option) {
    if (option.given || started_from_desktop(dos)) return "";
    if (is_file(dos.resolve("HXCARD.DBS"))) return "";
    const std::string dir = user_card_directory(dos);
    if (dir.empty() || !is_file(dir + "/HXCARD.DBS")) return "";
    // The same directory reached by another name has no cards elsewhere.
    struct stat here {
    }, there{};
    // Device and inode together identify a directory, whatever path or symbolic link led to it. If
    // either stat fails, the two count as different.
    if (::stat(".", &here) == 0 && ::stat(dir.c_str(), &there) == 0 &&
        here.st_dev == there.st_dev && here.st_ino == there.st_ino)
        return "";
    return dir;
}

}  // namespace book
