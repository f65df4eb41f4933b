// hxcard: the address book. Loads the cards, starts the runtime, runs the one
// screen, shuts the runtime down and saves the cards unless the user left with
// the Escape confirmation.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "addressbook/card_directory.h"
#include "cards/card_store.h"
#include "addressbook/main_screen.h"
#include "addressbook/usage.h"
#include "exchange/card_files_in.h"
#include "platform/machine.h"
#include "runtime/ime/methods.h"
#include "runtime/input/keyboard.h"
#include "runtime/ui/runtime.h"

int main(int argc, char** argv) {
    if (book::answer_usage(argc, argv, stdout)) return 0;
    std::string option_error;
    const std::optional<book::CardsOption> cards_option = book::read_cards_option(argc, argv, option_error);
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
        std::fprintf(stderr, "hxcard: no HXCARD.DBS here; the desktop's cards are in %s (hxcard --cards opens them)\n",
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
    // GuoBiao, QuWei, the table methods, ZhuYin and the word maintenance join
    // the PinYin method the start-up installed.
    hx::InputMethods methods(rt.dictionaries, rt.pinyin, dos, rt.dirs, rt.paths, rt.blocks);
    hx::install_input_methods(rt.ime_context, methods);

    book::MainScreen main_screen(rt, store);
    screen = &main_screen;
    if (loaded.converted)
        main_screen.startup_message = loaded.lossy > 0 ? book::converted_lossy_text : book::converted_text;
    else if (!elsewhere.empty())
        main_screen.startup_message = book::cards_elsewhere_text;
    // Before and after the main screen there is no message line: the
    // autosave is then done at once.
    hx::input_set_break_callback(rt.io, [&](hx::BreakCall call) {
        if (screen != nullptr) book::autosave(*screen, call);
        else store.autosave(dos);
    });
    hx::input_set_poll_hook(rt.io, [&] {
        if (screen != nullptr) book::autosave_poll(*screen);
    });

    const auto result = static_cast<int8_t>(book::run_main_screen(main_screen));
    screen = nullptr;
    hx::runtime_shutdown(rt);
    // "存盘退出" has saved already; the other ends save here, but ESC twice.
    if (result >= 0 && !main_screen.saved_on_leaving && !store.save(dos))
        std::fprintf(stderr, "hxcard: the cards could not be saved to %s\n", "HXCARD.DBS");
    // A background autosave still at work ends before the program does.
    store.finish_background_save(dos, true);
    // Where the screen could not say it any more: cards that went elsewhere,
    // versions kept beside.
    for (const book::SaveNote& note : store.run_notes())
        std::fprintf(stderr, "hxcard: %s\n", book::save_note_report(note).c_str());
    machine->exit(0);
}
