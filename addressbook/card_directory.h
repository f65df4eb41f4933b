// The card directory: where HXCARD.DBS and HXCARD.GB live. From a terminal it
// is the current directory, as it always was, or the one `--cards DIR` names.
// Started from the desktop entry (which sets HXCARD_DESKTOP=1), the program's
// current directory is whatever the desktop chose, so the cards live in the
// user's data directory instead: $XDG_DATA_HOME/hxcard/cards, made when
// missing; `--cards` alone opens that one from a terminal too.
#pragma once

#include <optional>
#include <string>

namespace pc {
class Dos;
}

namespace book {

// The desktop's card directory, or "" when the program was not started from
// the desktop entry.
std::string desktop_card_directory(const pc::Dos& dos);

// The card directory the desktop entry uses, wherever the program was
// started from; "" when neither XDG_DATA_HOME nor HOME names one.
std::string user_card_directory(const pc::Dos& dos);

// What the command line asks for: `--cards DIR` (a directory), `--cards`
// alone (the desktop's), or nothing.
struct CardsOption {
    bool given = false;
    std::string directory;  // empty: the desktop's card directory
};
// The option among the arguments after the program's name; nothing, with the
// reason in error, for an argument the program does not know.
std::optional<CardsOption> read_cards_option(int argc, char** argv, std::string& error);

// Makes the card directory current: the option's, else the desktop's when the
// desktop entry started the program, else the current one stays. False, with
// the reason in error, when it cannot be had.
bool enter_card_directory(pc::Dos& dos, const CardsOption& option, std::string& error);

// Started in a directory with no HXCARD.DBS while the desktop's card
// directory has one: that directory, so the program can say where the cards
// are; "" otherwise.
std::string cards_elsewhere(pc::Dos& dos, const CardsOption& option);

}  // namespace book
