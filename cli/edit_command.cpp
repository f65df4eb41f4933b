// hxcardctl edit and delete: one card as a vCard in the user's editor, or the
// cards a query finds taken out, with the card directory's lock held.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/card_changes.h"
#include "cli/card_directory.h"
#include "cli/commands.h"
#include "cli/editor_words.h"
#include "exchange/card_files_in.h"
#include "exchange/encoding.h"
#include "exchange/unicode.h"
#include "exchange/vcard.h"
#include "exchange/vcard_card.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp() so that the editor
// sees the same environment, such as TERM.
extern char** environ;

namespace cli {
namespace {

// Joins the words with single blanks, so Li Ming as two arguments and as one quoted argument ask
// for the same text. An empty result is the sign on which both commands refuse to go on.
std::string query_of(const std::vector<std::string>& operands) {
    std::string text;
    for (const std::string& word : operands) text += (text.empty() ? "" : " ") + word;
    // Blanks alone are no text to find cards by (they are in most cards).
    if (text.find_first_not_of(" \t") == std::string::npos) text.clear();
    return text;
}

// A card in one line: its name, e-mail and telephone.
std::string card_line(const book::CardText& card) {
    std::string line = card_label(card);
    for (const book::Field f : {book::Field::email, book::Field::telephone})
        if (card.length(f) > 0) line += "  " + exchange::card_text_to_utf8(card.field(f));
    return line;
}

// `otherwise` is the answer of an empty line; no answer at all (standard
// input at its end: no one there to ask) is never a yes.
bool yes(const std::optional<std::string>& answer, bool otherwise) {
    if (!answer) return false;
    if (answer->empty()) return otherwise;
    // Only the first character counts: "yes" and "Y" agree, while "ok" or a blank before the y is
    // a no, even where an empty line would have meant yes.
    return (*answer)[0] == 'y' || (*answer)[0] == 'Y';
}

// The one card to edit: asked for when the query finds several.
book::Card* choose(const std::vector<book::Card*>& found) {
    // The list must not be empty; edit_command() has turned that case away before. The pointer
    // returned still belongs to the store.
    if (found.size() == 1) return found.front();
    std::fprintf(stderr, "%zu cards match:\n", found.size());
    for (size_t i = 0; i < found.size(); ++i)
        std::fprintf(stderr, "%4zu  %s\n", i + 1, card_line(found[i]->fields).c_str());
    const std::optional<std::string> answer =
        ask("Which one (1-" + std::to_string(found.size()) + ")? ");
    if (!answer) return nullptr;
    char* end = nullptr;
    const unsigned long n = std::strtoul(answer->c_str(), &end, 10);
    // The whole answer must be a number in range: "" and "x" leave end at the start, "2x" leaves
    // it on the x. "-1" wraps round to a huge value in strtoul() and so fails the upper bound.
    if (end == answer->c_str() || *end != 0 || n < 1 || n > found.size()) return nullptr;
    return found[n - 1];
}

// Runs the editor on the file, without a shell; false with a message when it
// could not be started or did not end well.
bool run_editor(const std::vector<std::string>& words, const std::string& file) {
    // The pointers borrow the strings of words and file, which outlive the call. There must be at
    // least one word, as argv[0] names the program; editor_words() gives one whenever it sets no
    // error.
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(const_cast<char*>(file.c_str()));
    argv.push_back(nullptr);
    // Text still in the buffer would otherwise appear after the editor has taken over the
    // terminal.
    std::fflush(stdout);
    pid_t pid = 0;
    // Looks the program up in PATH and returns the error number itself, so strerror() gets that
    // and not errno.
    const int error = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        complain("cannot start the editor " + words.front() + ": " + std::strerror(error));
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait while the editor still runs. Giving up then would remove the
    // file under the user's hands, so the wait is taken up again.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    // Any other ending counts as giving up, so leaving vim with :cq drops the edit.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    complain("the editor " + words.front() +
             (WIFEXITED(status) ? " ended with status " + std::to_string(WEXITSTATUS(status))
                                : " was ended by signal " + std::to_string(WTERMSIG(status))));
    return false;
}

bool write_text(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose() comes first so that the file is closed even after a short write. Its result counts
    // too, as buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

// The card read back from the editor's file, or why it cannot be stored.
struct Edited {
    std::optional<book::CardFields> card;
    std::string notes;  // what the card could not keep
    std::string error;
};

// Returns with either card or error set, never both. The checks go from the file to the card:
// readable, parsed, exactly one vCard, and not blank once converted. The file is opened by its
// name again because many editors save by putting a new file in place of the old.
Edited read_back(const std::string& path) {
    Edited edited;
    std::string problem;
    pc::HostFiles files;
    const std::optional<std::string> bytes = files.read(path, size_t{1} << 20, problem);
    if (!bytes) {
        edited.error = "the edited file " + problem;
        return edited;
    }
    const exchange::ReadCards cards =
        exchange::read_cards(*bytes, exchange::InputFormat::vcard, exchange::utf8_encoding);
    if (!cards.error.empty()) {
        edited.error = cards.error;
        return edited;
    }
    if (cards.cards.size() != 1) {
        edited.error = "the file holds " + std::to_string(cards.cards.size()) +
                       " vCards (BEGIN:VCARD ... END:VCARD), not one";
        return edited;
    }
    const exchange::IncomingCard& in = cards.cards.front();
    exchange::CardTextConverter converter;
    std::vector<exchange::FieldNote> notes;
    const book::CardFields card = converter.to_card(in.values, notes);
    // Tested after the conversion, since what matters is what would be stored, not what the file
    // said.
    if (book::is_blank(card)) {
        edited.error = "the card has no field left to store";
        return edited;
    }
    // Three sources are gathered: problems of the file, notes on reading this card, and what the
    // conversion to card text changed. If all are empty, edit_command() stores the card without
    // asking.
    for (const exchange::SourceNote& note : cards.problems)
        edited.notes += "line " + std::to_string(note.line) + ": " + note.text + "\n";
    for (const exchange::SourceNote& note : in.notes)
        edited.notes += "line " + std::to_string(note.line) + ": " + note.text + "\n";
    // Passed on one at a time, so that each note carries the line of its own field.
    for (const exchange::FieldNote& note : notes)
        edited.notes += "line " + std::to_string(in.line_of(note.field)) + ": " +
                        field_notes_text(card_label(card), {note});
    edited.card = card;
    return edited;
}

}  // namespace

int edit_command(const Context& context, const std::vector<std::string>& args) {
    const ParsedArguments parsed = parse_arguments(args, {});
    if (!parsed.error.empty()) {
        complain(parsed.error);
        return exit_bad_input;
    }
    const std::string text = query_of(parsed.operands);
    if (text.empty()) {
        complain("edit needs a text that finds the card");
        return exit_bad_input;
    }
    // VISUAL, else EDITOR, else vi, as other terminal programs take them.
    const char* visual = std::getenv("VISUAL");
    // A variable that is set but empty counts as not set, here and for EDITOR below.
    const char* editor_setting = visual != nullptr && *visual != 0 ? visual : std::getenv("EDITOR");
    if (editor_setting == nullptr || *editor_setting == 0) editor_setting = "vi";
    std::string error;
    // Split before the store is opened, so a bad setting is refused without taking the lock.
    const std::vector<std::string> editor = editor_words(editor_setting, error);
    if (!error.empty()) {
        complain("the editor setting \"" + std::string(editor_setting) + "\": " + error);
        return exit_bad_input;
    }

    CardDos card_dos;
    if (!card_dos.take_fault_setting()) return exit_bad_input;
    book::CardStore store;
    if (!open_locked_store(card_dos, store, "nothing was changed")) return exit_bad_input;
    const std::vector<book::Card*> found = find_in_store(context, card_dos, store, text);
    if (found.empty()) {
        complain("no card found for " + text);
        return exit_nothing;
    }
    book::Card* const card = choose(found);
    if (card == nullptr) {
        complain("no card chosen; nothing was changed");
        return exit_nothing;
    }
    // A copy, since the card in the store is overwritten later and the edited one is compared with
    // this.
    const book::CardFields before = card->fields;

    // The card as a vCard in a file of the user's own.
    const char* tmp = std::getenv("TMPDIR");
    std::string path =
        std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/hxcard-XXXXXX.vcf";
    // The 4 is the length of ".vcf", which mkstemps() keeps while it replaces the X's in path
    // itself. The file is made for its owner only. The descriptor is closed at once, as all later
    // steps go by the name.
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) {
        complain("cannot make a file to edit in: " + std::string(std::strerror(errno)));
        return exit_bad_input;
    }
    ::close(fd);
    // Removes the file on every return from here on. It holds a reference, so path has to be
    // declared before it and outlive it.
    struct Remove {
        const std::string& path;
        ~Remove() { ::unlink(path.c_str()); }
    } remove{path};
    exchange::VcardWriter writer(exchange::VcardVersion::v30);
    exchange::write_card(writer, exchange::card_values(before));
    if (!write_text(path, writer.text())) {
        complain("cannot write " + path + ": " + std::strerror(errno));
        return exit_bad_input;
    }

    book::CardFields after{};
    // Each round opens the same file, so what the user typed is still there after an error. With
    // two vCards in it, for example, the count is complained about, an empty answer means yes, and
    // the editor opens again. Standard input at its end answers no, so the loop cannot run on with
    // no one there.
    for (;;) {
        if (!run_editor(editor, path)) {
            complain("nothing was changed");
            return exit_bad_input;
        }
        const Edited edited = read_back(path);
        if (edited.card) {
            std::fputs(edited.notes.c_str(), stderr);
            if (edited.notes.empty() ||
                yes(ask("Store the card with these changes? [Y/n] "), true)) {
                after = *edited.card;
                break;
            }
        } else {
            complain(edited.error);
        }
        // Reached after an error and also when the user declined to store the card with its notes.
        if (!yes(ask("Edit it again? [Y/n] "), true)) {
            complain("nothing was changed");
            return exit_bad_input;
        }
    }
    const std::string label = card_label(after);
    // Compares every byte of both images, including those past the end of a text. An unchanged
    // card returns here, before the store or HXCARD.DBS is touched.
    if (std::memcmp(&after, &before, sizeof after) == 0) {
        std::printf("%s: unchanged\n", label.c_str());
        return exit_done;
    }
    // On failure the function returns without save_store(), which is what keeps the file as it
    // was.
    if (!store_card_text(store, card, after)) {
        complain("no memory left for the card; HXCARD.DBS is as it was");
        return exit_bad_input;
    }
    return save_store(card_dos, store, label + ": changed in HXCARD.DBS") ? exit_done
                                                                          : exit_bad_input;
}

int delete_command(const Context& context, const std::vector<std::string>& args) {
    const ParsedArguments parsed = parse_arguments(args, {{'y', "yes", false}});
    if (!parsed.error.empty()) {
        complain(parsed.error);
        return exit_bad_input;
    }
    const std::string text = query_of(parsed.operands);
    // Needed before the search: an empty text must not reach a command that deletes whatever is
    // found.
    if (text.empty()) {
        complain("delete needs a text that finds the cards");
        return exit_bad_input;
    }
    CardDos card_dos;
    if (!card_dos.take_fault_setting()) return exit_bad_input;
    book::CardStore store;
    if (!open_locked_store(card_dos, store, "nothing was deleted")) return exit_bad_input;
    const std::vector<book::Card*> found = find_in_store(context, card_dos, store, text);
    if (found.empty()) {
        complain("no card found for " + text);
        return exit_nothing;
    }
    // Put together before anything is deleted, because the pointers in found cannot be read
    // afterwards and the list is printed once more below.
    std::string names;
    for (const book::Card* c : found) names += "  " + card_line(c->fields) + "\n";
    if (!parsed.has("yes")) {
        std::fputs(names.c_str(), stderr);
        const std::string question =
            found.size() == 1 ? "Delete this card? [y/N] "
                              : "Delete these " + std::to_string(found.size()) + " cards? [y/N] ";
        // Here an empty line means no, unlike in edit_command(), so only a typed y deletes.
        if (!yes(ask(question), false)) {
            complain("nothing was deleted");
            return exit_nothing;
        }
    }
    // The remaining pointers are used after earlier cards are gone, so this needs a store that
    // leaves its other cards in place on a delete.
    for (book::Card* c : found) {
        // The last card of a book becomes the blank card a book without cards has.
        if (store.count() == 1) store.set_fields(c, book::blank_card());
        else store.delete_card(c);
    }
    // Goes to standard output, while the listing before the question went to standard error; with
    // --yes this is the only one.
    std::fputs(names.c_str(), stdout);
    return save_store(card_dos, store,
                      std::to_string(found.size()) + (found.size() == 1 ? " card" : " cards") +
                          " deleted from HXCARD.DBS")
               ? exit_done
               : exit_bad_input;
}

const Command edit_entry = {
    "edit",
    "  edit QUERY...\n"
    "      Opens the card QUERY finds (asked for when it finds several) as a\n"
    "      vCard in $VISUAL, else $EDITOR, else vi, and stores the edited card:\n"
    "      a file that holds no card, or a card that cannot keep all it says, is\n"
    "      named and the editor offered again. The editor is started without a\n"
    "      shell: the setting is split into words at blanks, quotes (' and \")\n"
    "      keep a word together. Refused while hxcard has the cards open.\n",
    edit_command,
};

const Command delete_entry = {
    "delete",
    "  delete [--yes] QUERY...\n"
    "      Deletes the cards QUERY finds, after listing them and asking on the\n"
    "      terminal (--yes: without asking, for scripts). Refused while hxcard has\n"
    "      the cards open.\n",
    delete_command,
};

}  // namespace cli
