/*
 * Answers a command line that asks for help or the version and leaves any other to the caller.
 * pc::usage_asked settles the question before anything is printed: with none, out stays untouched
 * and false is returned; a version request gets one line; what remains gets the help. The help is
 * one page built in order from fixed texts, with the directories and the platform settings fetched
 * from the platform and written between them.
 */
#include "config/usage.h"

#include "platform/config.h"
#include "platform/program_path.h"

namespace cfg {

bool answer_usage(int argc, char** argv, std::FILE* out) {
    const pc::UsageAsked asked = pc::usage_asked(argc, argv);
    if (asked == pc::UsageAsked::none) return false;
    if (asked == pc::UsageAsked::version) {
        std::fprintf(out, "hxsdkcfg %s\n", HX_VERSION);
        return true;
    }
    // fputs writes the text as it stands, so a percent sign in it needs no doubling, and it adds
    // no line end: the text has to bring its own.
    std::fputs(R"(Usage: hxsdkcfg [-X | --help | --version]

hxsdkcfg edits the settings of hxcard's display and input runtime (printer
port, paper and driver, video mode, keyboard, colours, input methods and other
switches) through numbered console prompts, and saves them to HXSDK.CFG with S;
Q quits without saving. It reads HXSDK.CFG from its configuration directory,
the current directory or the program directory, in this order. Without one it
asks "Enter main program Name: " (answer hxcard) and reads the settings built
into that program, in the program directory.

  -X  also print the mode-set values of the chosen Super VGA chip set
Other arguments are ignored.

Files:
  HXSDK.CFG              the settings file, saved in the configuration directory
  HXSDK.INI, VELDOR.INI  path file in the program directory: an HXDIC=DIR or
                         HXNET=DIR line names the configuration directory
  hxcard                 the main program, read for its built-in settings
  *.drv                  printer drivers, installed by I
  SUPER.VGA, WHICHVGA    Super VGA chip sets and their detection, used by V
)",
               out);
    std::fputs(R"(Unless HXNET or a path file names it, the configuration directory is the
program directory, or, for an installed program (or one whose directory it
cannot write), the user's data directory, which hxcard uses too.
)",
               out);
    std::fputs(pc::directories_help(argv[0]).c_str(), out);
    std::fputs(R"(
Environment:
  HXNET          the configuration directory (over the path file)
  XDG_DATA_HOME  the user's data directory is $XDG_DATA_HOME/hxcard (by
                 default ~/.local/share/hxcard)
The platform (the emulated PC and its window, terminal or headless front-end):
)",
               out);
    // The text above ends with the heading for these settings, so the two calls must stay in this
    // order.
    std::fputs(pc::platform_settings_help().c_str(), out);
    std::fputs(R"(
Exit codes: 1 after S or Q, and when the settings cannot be read; 5 when S
could not save them; 9 when the main program holds no settings; 2 a bad
platform setting or script line; 3 a headless script ended; 4 a failed
"expect" of a script.
)",
               out);
    return true;
}

}  // namespace cfg
