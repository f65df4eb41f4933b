/*
 * Prints the version line or the help page to a given stream and reports whether it printed one.
 * pc::usage_asked decides from the arguments which of the two is wanted, if either. The help goes
 * out in five pieces, in page order: three fixed texts, with two made at run time between them,
 * the directories worked out from argv[0] and the platform's settings. The fixed texts pass
 * through put as UTF-8, while the version and the run-time strings go straight to the stream.
 */
#include "addressbook/usage.h"

#include "platform/config.h"
#include "platform/program_path.h"

namespace book {
namespace {

// UTF-8 for the host's terminal (narrow literals are GB2312 in this program).
void put(std::FILE* out, const char8_t* text) {
    // char8_t is a type of its own in C++20 and fputs takes plain char, hence the cast; the bytes
    // go out unchanged, with no line end added, so each text carries its own.
    std::fputs(reinterpret_cast<const char*>(text), out);
}

}  // namespace

bool answer_usage(int argc, char** argv, std::FILE* out) {
    const pc::UsageAsked asked = pc::usage_asked(argc, argv);
    // Nothing has been written at this point, so the caller can carry on with a normal start.
    if (asked == pc::UsageAsked::none) return false;
    // Whatever is neither none nor version falls through to the help, so a new kind of request
    // needs its own branch above that.
    if (asked == pc::UsageAsked::version) {
        std::fprintf(out, "hxcard %s\n", HX_VERSION);
        return true;
    }
    // The raw literal prints exactly as laid out here, line breaks included, and a closing
    // parenthesis directly followed by a quotation mark would end it early. The u8 prefix fixes
    // the encoding of the Chinese labels: 存盘退出 is 12 bytes here, against 8 in a GB2312 literal.
    put(out,
        u8R"(Usage: hxcard [--cards [DIR]] | --help | --version

hxcard is a Chinese address book. It shows one card at a time in a form of
eleven fields, and keeps the cards in HXCARD.DBS, with the readable listing
HXCARD.GB, in the current directory; started from the desktop entry, in the
"cards" folder of the user's data directory.

  --cards DIR   open the cards of DIR instead of the current directory
  --cards       open the desktop's cards (the "cards" folder of the user's data
                directory), made when missing
Started in a directory without HXCARD.DBS while the desktop's cards exist,
hxcard says where they are. Other words are ignored.

Keys: Tab (or Down) and Shift+Tab (or Up) move between the fields and buttons,
Enter goes to the next field or presses a button, a click picks a field or
presses a button; PgUp and PgDn show the previous and the next card. ALT+F1
lists the input-method keys (ALT+F5 PinYin, ALT+F6 ASCII, ALT+F8 input
settings); Space or a digit picks a candidate, "," and "." turn its pages, "/"
drops the entry. The button 存盘退出 saves and leaves; Escape twice leaves
without saving.

Command keys: F1 the keys, F2 查找姓名, F3 the next match, F4 增加纪录,
F5 取消改动, F6 quick find (a list of names narrowed by typed letters, PinYin,
initials or telephone digits), F8 删除纪录, F9 自动拨号, F10 存盘退出,
Ctrl+P 打印标签.

Files:
  HXCARD.DBS, HXCARD.GB  the cards and their listing, in the card directory
  HXSDK.CFG              the runtime's settings (made by hxsdkcfg); written back
                         at exit when it was found
  VELDOR.INI, HXSDK.INI  path file in the program directory: lines HXZK=DIR,
                         HXDIC=DIR and HXNET=DIR
  CCLIB.16, CCLIBF.16, ascii.16   screen fonts (simplified, traditional, ASCII)
  GBKEXT.16, GBKEXTF.16           screen fonts, GBK characters beyond GB2312
  cclib.24, cclibf.24, ascii.24   print fonts
  gbkext.24, gbkextf.24           print fonts, GBK characters beyond GB2312
  korinpy.dic, korinlx.dic, tolerate.dic
                         PinYin, association and tolerance dictionaries
  hxwords.dic            how common each word and character is and how each
                         word is read (only read, never written)
  hxpygbk.dic            the GBK characters outside GB2312 by their PinYin
                         (written back like korinpy.dic)
  hxinputX.dic, hxcizuX.dic
                         table input method X (A to Z) and its phrases
Each data file is looked for in the network directory, the font or dictionary
directory, the current directory and the program directory, in this order;
dictionaries are written back to the network directory. Unless HXNET, HXDIC or
a path file names it, the network directory is the program directory, or, for
an installed program (or one whose directory it cannot write), the user's data
directory.
)");
    // The returned string lives until the end of this statement, long enough for fputs to read it.
    std::fputs(pc::directories_help(argv[0]).c_str(), out);
    // The literal opens with a line break, which sets this section off from the directories
    // printed just before.
    put(out,
        u8R"(
Environment:
  HXZK            the font directory
  HXDIC           the dictionary directory, and the network directory
  HXNET           the network directory
  XDG_DATA_HOME   the user's data directory is $XDG_DATA_HOME/hxcard (by
                  default ~/.local/share/hxcard)
  HXCARD_DESKTOP  1 when started from the desktop entry: the cards are kept in
                  the user's data directory, in its folder "cards"
The platform (the emulated PC and its window, terminal or headless front-end):
)");
    std::fputs(pc::platform_settings_help().c_str(), out);
    // These codes are written out by hand, so a change to what the program returns has to be
    // repeated here.
    put(out,
        u8R"(
Exit codes: 0 done; 1 no 16-dot font, or the last save failed (the cards are
then in an emergency copy named on standard error); 2 a bad platform setting or
script line; 3 a headless script ended; 4 a failed "expect" of a script;
99 Ctrl+Alt+Esc.
)");
    return true;
}

}  // namespace book
