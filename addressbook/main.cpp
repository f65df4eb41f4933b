// hxcard: the address book. Loads the cards, starts the runtime, runs the one
// screen, shuts the runtime down and saves the cards unless the user left with
// the Escape confirmation.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "addressbook/card_directory.h"
#include "addressbook/main_screen.h"
#include "addressbook/usage.h"
#include "cards/card_store.h"
#include "exchange/card_files_in.h"
#include "platform/machine.h"
#include "platform/user_dirs.h"
#include "runtime/ime/methods.h"
#include "runtime/input/keyboard.h"
#include "runtime/ui/runtime.h"

namespace {

// The last save of the run failed. Cards that are just what HXCARD.DBS holds
// lose nothing (a book looked at on a read-only disk): one line says so and
// the run ends as it would have. Any others go to an emergency copy (in the
// card directory, else the user's data directory, else the temporary
// directory), standard error says where, and the exit status tells.
void keep_unsaved_cards(pc::Machine& machine, book::CardStore& store) {
    pc::Dos& dos = machine.dos;
    if (store.matches_database(dos)) {
        machine.say_at_exit(
            "hxcard: the cards were not changed; HXCARD.DBS could not be rewritten, nothing is "
            "lost");
        return;
    }
    std::vector<std::string> places{""};
    if (const std::string user = pc::user_data_directory(dos);
        !user.empty() && pc::make_directories(user))
        places.push_back(user);
    const char* temp = dos.getenv("TMPDIR");
    places.emplace_back(temp != nullptr && temp[0] == '/' ? temp : "/tmp");
    const std::string copy = store.save_emergency_copy(dos, places);
    std::error_code error;
    const std::filesystem::path where = copy.empty() ? "" : std::filesystem::absolute(copy, error);
    machine.fail_at_exit(
        1, copy.empty() ? "hxcard: the cards could not be saved to HXCARD.DBS, nor to an "
                          "emergency copy: the edits of this run are lost"
                        : "hxcard: the cards could not be saved to HXCARD.DBS; they are in " +
                              where.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (book::answer_usage(argc, argv, stdout)) return 0;
    std::string option_error;
    const std::optional<book::CardsOption> cards_option =
        book::read_cards_option(argc, argv, option_error);
    if (!cards_option) {
        std::fprintf(stderr, "hxcard: %s\n", option_error.c_str());
        return 2;
    }
    std::unique_ptr<pc::Machine> machine = pc::Machine::boot(argc, argv);
    pc::Dos& dos = machine->dos;
    if (std::string error; !book::enter_card_directory(dos, *cards_option, error)) {
        std::fprintf(stderr, "hxcard: %s\n", error.c_str());
        machine->exit(1);
    }
    // A terminal in a directory without cards while the desktop's book has
    // some: most likely the user meant that book.
    const std::string elsewhere = book::cards_elsewhere(dos, *cards_option);
    if (!elsewhere.empty())
        std::fprintf(stderr,
                     "hxcard: no HXCARD.DBS here; the desktop's cards are in %s (hxcard --cards "
                     "opens them)\n",
                     elsewhere.c_str());

    // Messages of the store reach the message line once the screen exists.
    book::MainScreen* screen = nullptr;
    book::CardStore store([&screen](const char* text) {
        if (screen != nullptr) book::show_message(*screen, text);
    });
    // A HXCARD.DBS in UTF-8 is converted on the way in; the message line says so.
    const exchange::LoadedCards loaded = exchange::load_card_store(dos, store);

    hx::Runtime rt(*machine);
    hx::runtime_start(rt, dos.program_path());
    // Said once, at the end, where the screen does not hide it.
    for (const auto& [what, directory] :
         {std::pair<const char*, std::string>{"card directory", "."},
          {"data directory", rt.dirs.network}}) {
        std::error_code same;
        if (what[0] == 'd' && std::filesystem::equivalent(".", directory, same)) continue;
        const std::string warning =
            pc::open_directory_warning(what, directory.empty() ? "." : directory);
        if (!warning.empty()) machine->say_at_exit("hxcard: " + warning);
    }
    // GuoBiao, QuWei, the table methods, ZhuYin and the word maintenance join
    // the PinYin method the start-up installed.
    hx::InputMethods methods(rt.dictionaries, rt.pinyin, dos, rt.dirs, rt.paths, rt.blocks);
    hx::install_input_methods(rt.ime_context, methods);

    book::MainScreen main_screen(rt, store);
    screen = &main_screen;
    if (loaded.converted)
        main_screen.startup_message =
            loaded.lossy > 0 ? book::converted_lossy_text : book::converted_text;
    else if (!elsewhere.empty()) main_screen.startup_message = book::cards_elsewhere_text;
    // Before and after the main screen there is no message line: the
    // autosave is then done at once.
    hx::input_set_break_callback(rt.io, [&](hx::BreakCall call) {
        // The program ends right after this save (the emergency exit, the
        // abort at a critical error): it is the last one, so what the form
        // holds goes into the card first; it would be lost otherwise.
        if (call == hx::BreakCall::ending) {
            if (screen != nullptr) book::store_form(*screen);
            if (!store.autosave(dos)) keep_unsaved_cards(*machine, store);
        } else if (screen != nullptr) {
            book::autosave(*screen, call);
        } else {
            store.autosave(dos);
        }
    });
    hx::input_set_poll_hook(rt.io, [&] {
        if (screen == nullptr) return;
        book::autosave_poll(*screen);
        book::labels_poll(*screen);
    });

    const auto result = static_cast<int8_t>(book::run_main_screen(main_screen));
    screen = nullptr;
    hx::runtime_shutdown(rt);
    // "存盘退出" has saved already; the other ends save here, but ESC twice.
    const bool saved = result < 0 || main_screen.saved_on_leaving || store.save(dos);
    // A background autosave still at work ends before the program does.
    store.finish_background_save(dos, true);
    if (!saved) keep_unsaved_cards(*machine, store);
    // Where the screen could not say it any more: cards that went elsewhere,
    // versions kept beside.
    for (const book::SaveNote& note : store.run_notes())
        std::fprintf(stderr, "hxcard: %s\n", book::save_note_report(note).c_str());
    machine->exit(0);
}
