/*
 * Keeps the current directory unless HXCARD_DESKTOP is set, and otherwise makes and enters a
 * directory under the user's data directory.
 */
#include "addressbook/card_directory.h"

#include "platform/dos.h"
#include "platform/user_dirs.h"

namespace book {
namespace {

bool started_from_desktop(const pc::Dos& dos) {
    const char* desktop = dos.getenv("HXCARD_DESKTOP");
    // A variable that is set but empty counts as not set.
    return desktop != nullptr && desktop[0] != '\0';
}

}  // namespace

std::string desktop_card_directory(const pc::Dos& dos) {
    if (!started_from_desktop(dos)) return "";
    const std::string data = pc::user_data_directory(dos);
    return data.empty() ? "" : data + "/cards";
}

bool enter_card_directory(pc::Dos& dos, std::string& error) {
    if (!started_from_desktop(dos)) return true;
    const std::string dir = desktop_card_directory(dos);
    // Only a desktop start gets here, so an empty path means that no user data directory was
    // found.
    if (dir.empty()) {
        error = "neither XDG_DATA_HOME nor HOME names a directory for the cards";
        return false;
    }
    if (!pc::make_directories(dir) || !dos.change_directory(dir)) {
        error = "cannot make or enter the card directory " + dir;
        return false;
    }
    return true;
}

}  // namespace book
