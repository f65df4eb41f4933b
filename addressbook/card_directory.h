// The card directory: where HXCARD.DBS and HXCARD.GB live. From a terminal it
// is the current directory, as it always was. Started from the desktop entry
// (which sets HXCARD_DESKTOP=1), the program's current directory is whatever
// the desktop chose, so the cards live in the user's data directory instead:
// $XDG_DATA_HOME/hxcard/cards, made when missing.
#pragma once

#include <string>

namespace pc {
class Dos;
}

namespace book {

// The desktop's card directory, or "" when the program was not started from
// the desktop entry.
std::string desktop_card_directory(const pc::Dos& dos);

// Makes the desktop's card directory current when the desktop entry started
// the program. False, with the reason in error, when it cannot be had.
bool enter_card_directory(pc::Dos& dos, std::string& error);

}  // namespace book
