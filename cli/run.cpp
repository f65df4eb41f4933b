/*
 * Takes the command line apart and runs one command in the card directory. run reads the global
 * options up to the first other word, looks the command up in a fixed table and answers requests
 * for help. It then fills a Context while still in the starting directory, changes to the card
 * directory and calls the command, which finds its card files in ".". Commands that write also get
 * a warning about the directory beforehand and, if they fail, have the lock file they left
 * removed.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "cards/card_lock.h"
#include "cli/arguments.h"
#include "cli/card_directory.h"
#include "cli/commands.h"
#include "platform/gbk.h"
#include "platform/program_path.h"
#include "platform/user_dirs.h"

namespace cli {
namespace {

// usage prints this, then the help of each table entry, help_help and usage_tail, so a command's
// text is kept with the command.
constexpr const char* usage_head =
    "Usage: hxcardctl [-C DIR] COMMAND [OPTIONS] [ARGUMENTS]\n"
    "\n"
    "The cards of hxcard (HXCARD.DBS) in and out: vCard, CSV and UTF-8, and a\n"
    "search that also finds names by their PinYin. Works on the card files of the\n"
    "current directory, or of DIR, through hxcard's own card store and save.\n"
    "\n"
    "Commands:\n";

// help is no entry of the table: run answers it itself, so its text stands here and command_named
// does not find it.
constexpr const char* help_help =
    "  help [COMMAND]\n"
    "      This text, or only COMMAND's.\n";

constexpr const char* usage_tail =
    "\n"
    "Options:\n"
    "  -C, --directory DIR   the card directory (default: the current one)\n"
    "  -h, --help            this text\n"
    "  --version             the version\n"
    "\n"
    "Environment: HXPC_TEXT=gb2312 keeps the cards to GB2312 for an old install\n"
    "that reads nothing else (default: gbk, every GBK character).\n"
    "\n"
    "Exit codes: 0 done, 1 nothing matched (or no card to export or import),\n"
    "2 bad input or a failure (a sync that could not write everything: the next\n"
    "one does the rest).\n";

// The commands in the order the usage lists them.
const Command* const commands[] = {&export_entry, &import_entry, &query_entry,
                                   &list_entry,   &add_entry,    &add_email_entry,
                                   &edit_entry,   &delete_entry, &sync_entry};

const Command* command_named(const std::string& name) {
    for (const Command* c : commands)
        if (name == c->name) return c;
    return nullptr;
}

// Hands code back so that a caller can print and return in one statement: to stdout when help was
// asked for, to stderr after an error.
int usage(FILE* to, int code) {
    std::fputs(usage_head, to);
    for (const Command* c : commands) std::fputs(c->help, to);
    std::fputs(help_help, to);
    std::fputs(usage_tail, to);
    return code;
}

// One command's help: its synopsis and text, and where the rest is.
int command_usage(const Command& command) {
    std::printf("Usage: hxcardctl [-C DIR] %s [OPTIONS] [ARGUMENTS]\n\n%s\n", command.name,
                command.help);
    std::printf("\"hxcardctl --help\" lists every command and the global options.\n");
    return exit_done;
}

}  // namespace

int run(int argc, char** argv) {
    // exec allows an argc of 0; the range is then empty instead of starting behind its end.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string directory;
    size_t at = 0;
    for (; at < args.size(); ++at) {
        const std::string& a = args[at];
        // Answered at once, so what follows on the line is not checked.
        if (a == "-h" || a == "--help") return usage(stdout, exit_done);
        if (a == "--") {
            ++at;
            break;
        }
        if (a == "--version") {
            std::printf("hxcardctl %s\n", HX_VERSION);
            return exit_done;
        }
        if (a == "-C" || a == "--directory") {
            if (at + 1 >= args.size()) {
                complain(a + " needs a directory");
                return usage(stderr, exit_bad_input);
            }
            // A later -C replaces an earlier one; the two are not joined.
            directory = args[++at];
        } else if (a.starts_with("--directory=")) {
            // --directory= is 12 characters long. With nothing behind it directory stays empty and
            // the current directory is kept.
            directory = a.substr(12);
        } else if (a.size() > 2 && a.starts_with("-C")) {
            directory = a.substr(2);
        } else if (!a.empty() && a[0] == '-') {
            complain("unknown option " + a);
            return usage(stderr, exit_bad_input);
        } else {
            break;
        }
    }
    if (at >= args.size()) {
        complain("no command given");
        return usage(stderr, exit_bad_input);
    }
    const std::string command = args[at];
    // The command gets all words after its name, a "--" among them included, and parses them
    // itself.
    const std::vector<std::string> rest(args.begin() + static_cast<long>(at) + 1, args.end());
    if (command == "help") {
        if (rest.empty()) return usage(stdout, exit_done);
        const Command* asked = command_named(rest.front());
        if (asked == nullptr || rest.size() > 1) {
            complain(asked == nullptr ? "unknown command " + rest.front()
                                      : "help takes one command");
            return usage(stderr, exit_bad_input);
        }
        return command_usage(*asked);
    }
    const Command* const chosen = command_named(command);
    if (chosen == nullptr) {
        complain("unknown command " + command);
        return usage(stderr, exit_bad_input);
    }
    // "--" ends the options: what follows it is an argument, "-h" too.
    for (const std::string& a : rest) {
        if (a == "--") break;
        if (a == "-h" || a == "--help") return command_usage(*chosen);
    }

    // Which characters the cards store (HXPC_TEXT): every conversion reads it.
    if (const char* text = std::getenv("HXPC_TEXT");
        text != nullptr && !gbk::parse_repertoire(text)) {
        // Comes after the answers to help, which therefore work with a wrong value too, and before
        // any card file is used.
        complain(std::string("HXPC_TEXT=") + text + " names no repertoire (gbk, gb2312)");
        return exit_bad_input;
    }
    Context context;
    // Found as hxcard is: an installed program's own path is in the data directory.
    const pc::ProgramLocation where =
        pc::locate_program(pc::executable_path(argc > 0 ? argv[0] : nullptr));
    context.program_path = where.path;
    context.program_installed = where.installed;
    std::error_code error;
    // Has to be read before the chdir below, after which it would be the card directory. With an
    // error_code a failure gives an empty path instead of an exception.
    context.start_directory = std::filesystem::current_path(error).string();
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
        complain("cannot use the card directory " + directory + ": " + std::strerror(errno));
        return exit_bad_input;
    }
    // A new command that writes the card files must be added to this list as well as to the table,
    // or it gets neither the warning nor the lock file cleanup.
    bool writer = false;
    for (const Command* w :
         {&import_entry, &sync_entry, &add_entry, &add_email_entry, &edit_entry, &delete_entry})
        writer = writer || chosen == w;
    if (!writer) return chosen->run(context, rest);
    // The commands that write the card files say when anybody may write there.
    if (const std::string warning = pc::open_directory_warning("card directory", ".");
        !warning.empty())
        complain(warning);
    // A writing command that did not succeed leaves no lock file of its own:
    // the directory is as it was (the lock file of a command that did its
    // work stays, as hxcard's does).
    struct stat before {};
    // lstat does not follow links, so a symbolic link of this name counts as there, even if it
    // leads nowhere, and is left alone.
    const bool lock_file_there = ::lstat(book::lock_file_name, &before) == 0;
    const int code = chosen->run(context, rest);
    struct stat after {};
    // exit_nothing counts as not succeeded too. The file is removed only if it appeared during the
    // run and is a regular file.
    if (code != exit_done && !lock_file_there && ::lstat(book::lock_file_name, &after) == 0 &&
        S_ISREG(after.st_mode)) {
        CardDos card_dos;
        book::CardLock lock;
        // The file may by now belong to another program at work on the same cards. Only if the
        // lock can be taken is it given up again together with its file; otherwise the file stays.
        if (lock.acquire(card_dos.dos)) lock.release_removing();
    }
    // The cleanup does not change the command's own exit code.
    return code;
}

}  // namespace cli
