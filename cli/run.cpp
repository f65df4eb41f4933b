#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "platform/gbk.h"
#include "platform/program_path.h"
#include "platform/user_dirs.h"

namespace cli {
namespace {

constexpr const char* usage_text =
    "Usage: hxcardctl [-C DIR] COMMAND [OPTIONS] [ARGUMENTS]\n"
    "\n"
    "The cards of hxcard (HXCARD.DBS) in and out: vCard, CSV and UTF-8, and a\n"
    "search that also finds names by their PinYin. Works on the card files of the\n"
    "current directory, or of DIR, through hxcard's own card store and save.\n"
    "\n"
    "Commands:\n"
    "  export [-f FORMAT] [-o FILE] [--charset CHARSET]\n"
    "      Writes every card to standard output, or to FILE. FORMAT:\n"
    "        vcard (vCard 4.0, the default), vcard3 (3.0), vcard21 (2.1, for old\n"
    "        phones), thunderbird or google (CSV in UTF-8 with a header row),\n"
    "        listing (the listing HXCARD.GB in UTF-8).\n"
    "      --charset GB2312 writes vCard 2.1 text in GB2312 (GBK beyond it)\n"
    "      instead of UTF-8.\n"
    "  import [--dry-run] [-f vcard|csv] [-e ENCODING] FILE...\n"
    "      Adds the cards of vCard 2.1/3.0/4.0 or CSV files (\"-\" is standard\n"
    "      input) to HXCARD.DBS in name order, as hxcard's load would, and saves.\n"
    "      Cards already there are skipped. The encoding (UTF-8, UTF-16, GB18030,\n"
    "      GBK, GB2312, Big5) and the CSV delimiter and header are detected; a\n"
    "      short file whose encoding cannot be told needs -e. Files that are no\n"
    "      vCard or CSV text are refused. A character GB2312 lacks is kept as\n"
    "      GBK has it, except a traditional form, which becomes simplified (not\n"
    "      one of the present-day standard list, which names use as it is);\n"
    "      whatever still cannot be stored, and what is cut at 50 bytes, is\n"
    "      listed with its file and line.\n"
    "      --dry-run prints what would change and changes nothing.\n"
    "  query [--mutt] TEXT...\n"
    "      Prints the cards with TEXT in any field, those whose name TEXT spells\n"
    "      in PinYin or its initials without tones (zs, zhangsan and \"zhang san\"\n"
    "      find the same card; a surname also by its surname reading, so zly\n"
    "      finds Zha Liangyong; js finds John Smith), and those whose telephone\n"
    "      or fax has the digits of TEXT, in hxcard's order, in UTF-8.\n"
    "      --mutt prints mutt's query_command format.\n"
    "  sync [--dry-run] [--force-delete] [--vdirsyncer] [--vdirsyncer-config FILE]\n"
    "       [--pair PAIR]... VDIR\n"
    "      Two-way sync of the cards with VDIR, a directory of .vcf files that\n"
    "      vdirsyncer keeps in step with a CardDAV server. New, edited and deleted\n"
    "      cards go across both ways; a card edited on both sides is kept twice,\n"
    "      the vdir's version with a note. What a .vcf holds beyond the card's\n"
    "      fields stays in it. HXCARD.UID beside HXCARD.DBS remembers the last\n"
    "      sync. Refused while hxcard has the cards open, and when one side lost\n"
    "      every card since the last sync (--force-delete lets that delete them\n"
    "      on the other side too). --dry-run prints what would change.\n"
    "      --vdirsyncer makes the round: the sync, \"vdirsyncer sync\" once, and\n"
    "      the sync again when vdirsyncer changed the vdir (with --config FILE for\n"
    "      --vdirsyncer-config, and only the pairs given by --pair); the commands\n"
    "      are started without a shell.\n"
    "  help [COMMAND]\n"
    "      This text.\n"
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

int usage(FILE* to, int code) {
    std::fputs(usage_text, to);
    return code;
}

}  // namespace

int run(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string directory;
    size_t at = 0;
    for (; at < args.size(); ++at) {
        const std::string& a = args[at];
        if (a == "-h" || a == "--help") return usage(stdout, exit_done);
        if (a == "--version") {
            std::printf("hxcardctl %s\n", HX_VERSION);
            return exit_done;
        }
        if (a == "-C" || a == "--directory") {
            if (at + 1 >= args.size()) {
                complain(a + " needs a directory");
                return usage(stderr, exit_bad_input);
            }
            directory = args[++at];
        } else if (a.starts_with("--directory=")) {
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
    const std::vector<std::string> rest(args.begin() + static_cast<long>(at) + 1, args.end());
    if (command == "help") return usage(stdout, exit_done);
    for (const std::string& a : rest)
        if (a == "-h" || a == "--help") return usage(stdout, exit_done);

    int (*run_command)(const Context&, const std::vector<std::string>&) = nullptr;
    if (command == "export") run_command = export_command;
    else if (command == "import") run_command = import_command;
    else if (command == "query") run_command = query_command;
    else if (command == "sync") run_command = sync_command;
    if (run_command == nullptr) {
        complain("unknown command " + command);
        return usage(stderr, exit_bad_input);
    }

    // Which characters the cards store (HXPC_TEXT): every conversion reads it.
    if (const char* text = std::getenv("HXPC_TEXT"); text != nullptr && !gbk::parse_repertoire(text)) {
        complain(std::string("HXPC_TEXT=") + text + " names no repertoire (gbk, gb2312)");
        return exit_bad_input;
    }
    Context context;
    // Found as hxcard is: an installed program's own path is in the data directory.
    const pc::ProgramLocation where = pc::locate_program(pc::executable_path(argc > 0 ? argv[0] : nullptr));
    context.program_path = where.path;
    context.program_installed = where.installed;
    std::error_code error;
    context.start_directory = std::filesystem::current_path(error).string();
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
        complain("cannot use the card directory " + directory + ": " + std::strerror(errno));
        return exit_bad_input;
    }
    if (run_command == import_command || run_command == sync_command) {
        if (const std::string warning = pc::open_directory_warning("card directory", "."); !warning.empty())
            complain(warning);
    }
    return run_command(context, rest);
}

}  // namespace cli
