/*
 * Feeds read_platform_config made-up settings through a lookup function and checks the
 * configuration or the error text that comes back. The value tests first fill or clear the shared
 * map env() and then pass lookup, which answers from that map, so none depends on what another
 * left there. The last test passes record_name instead, which reports each setting as unset and
 * notes its name, and compares the names with the documentation table. Expected paths are built
 * from the current directory at run time.
 */
#include "platform/config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace pc {
namespace {

namespace fs = std::filesystem;

// The lookup takes a plain function; the table it reads is set per case.
std::map<std::string, std::string>& env() {
    static std::map<std::string, std::string> e;
    return e;
}
// An unset name gives null, which differs from a name set to an empty string. The pointer leads
// into the map's own string, so env() must not be changed while a reading is under way.
const char* lookup(const char* name) {
    auto it = env().find(name);
    return it == env().end() ? nullptr : it->second.c_str();
}

TEST(PlatformConfig, Defaults) {
    env().clear();
    ConfigResult r = read_platform_config(lookup);
    ASSERT_TRUE(r.config);
    // With nothing set the frontend stays absent instead of taking a default kind, so the test is
    // for absence, not for a value.
    EXPECT_FALSE(r.config->frontend);
    EXPECT_EQ(r.config->mouse_buttons, 2);
    EXPECT_EQ(r.config->keyboard, KeyboardKind::enhanced);
    EXPECT_EQ(r.config->dos_memory_kb, 16384u);
    EXPECT_EQ(r.config->com[0], "none");
    EXPECT_EQ(r.config->lpt[3], "none");
    EXPECT_EQ(r.config->out_dir, fs::current_path().string());
    EXPECT_EQ(r.config->latency_log, "");
    EXPECT_EQ(r.config->drive_c, "/");
    EXPECT_EQ(r.config->text, gbk::Repertoire::gbk);
}

TEST(PlatformConfig, GoodValues) {
    // Assigning the map drops all earlier entries. A port's index is its number less one: COM2 is
    // expected in com[1], LPT1 in lpt[0].
    env() = {
        {"HXPC_FRONTEND", "headless"},    {"HXPC_ADAPTER", "ega-mono"}, {"HXPC_MOUSE", "3"},
        {"HXPC_KEYBOARD", "basic"},       {"HXPC_COM2", "file:/tmp/m"}, {"HXPC_LPT1", "file:p.prn"},
        {"HXPC_DOS_MEMORY", "40"},        {"HXPC_SCALE", "2"},          {"HXPC_FAULT", "A:write:2"},
        {"HXPC_LATENCY_LOG", "keys.log"}, {"HXPC_DRIVE_C", "/tmp"},     {"HXPC_TEXT", "gb2312"}};
    ConfigResult r = read_platform_config(lookup);
    ASSERT_TRUE(r.config) << r.error;
    EXPECT_EQ(r.config->frontend, FrontendKind::headless);
    EXPECT_EQ(r.config->adapter, AdapterKind::ega_mono);
    EXPECT_EQ(r.config->mouse_buttons, 3);
    EXPECT_EQ(r.config->keyboard, KeyboardKind::basic);
    EXPECT_EQ(r.config->com[1], "file:/tmp/m");
    // The prefix stays in front and the path behind it becomes absolute: started in /work,
    // file:p.prn gives file:/work/p.prn.
    EXPECT_EQ(r.config->lpt[0], "file:" + (fs::current_path() / "p.prn").string());
    EXPECT_EQ(r.config->dos_memory_kb, 40u);
    EXPECT_EQ(r.config->scale, 2);
    EXPECT_EQ(r.config->fault, "A:write:2");
    EXPECT_EQ(r.config->latency_log, (fs::current_path() / "keys.log").string());
    EXPECT_EQ(r.config->drive_c, "/tmp");
    EXPECT_EQ(r.config->text, gbk::Repertoire::gb2312);
}

// The programs change directory as they start: a relative path of a setting
// is named from where they were started; commands and addresses stay as written.
TEST(PlatformConfig, RelativePathsAreNamedFromTheStartingDirectory) {
    const std::string here = fs::current_path().string();
    env() = {{"HXPC_OUT", "shots"},
             {"HXPC_SCRIPT", "s.txt"},
             {"HXPC_SCREEN", "/tmp/end.txt"},
             {"HXPC_SOUND", "tones.log"},
             {"HXPC_MODEM_LOG", "at.log"},
             {"HXPC_LPT1", "pdf:labels"},
             {"HXPC_LPT2", "pipe:lp -o raw"},
             {"HXPC_LPT3", "device:/dev/usb/lp0"},
             {"HXPC_LPT4", "cups:Office"},
             {"HXPC_COM1", "file:com1.out"},
             {"HXPC_COM2", "tcp:127.0.0.1:2323"},
             {"HXPC_COM3", "modem:hxmodem -q"}};
    ConfigResult r = read_platform_config(lookup);
    ASSERT_TRUE(r.config) << r.error;
    EXPECT_EQ(r.config->out_dir, here + "/shots");
    EXPECT_EQ(r.config->script, here + "/s.txt");
    // A path that is already absolute gets nothing put in front.
    EXPECT_EQ(r.config->screen_file, "/tmp/end.txt");
    EXPECT_EQ(r.config->sound_log, here + "/tones.log");
    EXPECT_EQ(r.config->modem_log, here + "/at.log");
    // The directory goes between the prefix and the path, not before the whole value, so a reader
    // of the setting still finds pdf: at its start.
    EXPECT_EQ(r.config->lpt[0], "pdf:" + here + "/labels");
    EXPECT_EQ(r.config->lpt[1], "pipe:lp -o raw");
    EXPECT_EQ(r.config->lpt[2], "device:/dev/usb/lp0");
    EXPECT_EQ(r.config->lpt[3], "cups:Office");
    EXPECT_EQ(r.config->com[0], "file:" + here + "/com1.out");
    EXPECT_EQ(r.config->com[1], "tcp:127.0.0.1:2323");
    EXPECT_EQ(r.config->com[2], "modem:hxmodem -q");
}

TEST(PlatformConfig, BadValuesNameTheSettingAndWhatIsAllowed) {
    // The field allowed is a piece of the message to look for, not all of it, so the port rows can
    // each check a different part of a long list. Several values are nearly right: tcp:host lacks
    // its port, 99999 is above the highest port 65535, 64k has a letter after the number, and
    // GB2312 differs from an allowed word in case alone.
    struct Case {
        const char* name;
        const char* value;
        const char* allowed;
    } cases[] = {
        {"HXPC_FRONTEND", "x11", "sdl, term, headless"},
        {"HXPC_ADAPTER", "cga", "vga, ega, vga-mono, ega-mono"},
        {"HXPC_MOUSE", "1", "0 (no mouse), 2, 3"},
        {"HXPC_KEYBOARD", "101", "enhanced, basic"},
        {"HXPC_COM1", "tcp:host", "none, file:PATH, pty, tcp:HOST:PORT, device:PATH"},
        {"HXPC_COM2", "tcp:host:99999", "tcp:HOST:PORT"},
        {"HXPC_COM3", "modem: ", "modem:COMMAND"},
        {"HXPC_LPT4", "file:", "none, file:PATH, pipe:COMMAND, device:PATH"},
        {"HXPC_LPT1", "pipe:   ", "pipe:COMMAND"},
        {"HXPC_LPT2", "cups:-d", "pdf:DIR, cups, cups:PRINTER"},
        {"HXPC_DOS_MEMORY", "0", "1 to 1048576"},
        {"HXPC_DOS_MEMORY", "64k", "1 to 1048576"},
        {"HXPC_SCALE", "-1", "0 (fit the display) to 16"},
        {"HXPC_FAULT", "A:wrte:2", "NAME:OP:KIND"},
        {"HXPC_LATENCY_LOG", "/tmp/", "the path of a file to create"},
        {"HXPC_DRIVE_C", "dos/c", "the absolute path of a host directory"},
        {"HXPC_DRIVE_C", "/no/such/directory", "the absolute path of a host directory"},
        {"HXPC_TEXT", "GB2312", "gbk, gb2312"},
        {"HXPC_TEXT", "utf-8", "gbk, gb2312"},
    };
    for (const Case& c : cases) {
        // Replacing the whole map leaves one setting in force, so the error must come from this
        // case and not from an earlier one.
        env() = {{c.name, c.value}};
        ConfigResult r = read_platform_config(lookup);
        EXPECT_FALSE(r.config) << c.name << "=" << c.value;
        EXPECT_NE(r.error.find(c.name), std::string::npos) << r.error;
        // The value is searched for exactly as set, so the message must keep even the blank at the
        // end of "modem: ".
        EXPECT_NE(r.error.find(c.value), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.allowed), std::string::npos) << r.error;
    }
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

// --help and the manual pages list the settings from one table: it must name
// exactly the settings the reader asks for.
std::set<std::string>& asked() {
    // The lookup is a plain function and cannot capture a local set, so the names are gathered in
    // this static one.
    static std::set<std::string> names;
    return names;
}
const char* record_name(const char* name) {
    asked().insert(name);
    // Null makes each setting look unset, so no bad value can end the reading before the remaining
    // names are asked for.
    return nullptr;
}

TEST(PlatformConfig, TheDocumentedSettingsAreTheOnesRead) {
    // The set lives as long as the process, so a repeated run would otherwise start with the names
    // of the one before.
    asked().clear();
    // The reading has to succeed, since one that stopped early would leave asked() incomplete and
    // the comparison below meaningless.
    ASSERT_TRUE(read_platform_config(record_name).config);
    std::set<std::string> documented;
    for (size_t i = 0; i < platform_setting_doc_count; ++i) {
        const std::string name = platform_setting_docs[i].name;
        // One table row can stand for several ports. In a name of the form HXPC_LPT1..HXPC_LPT4
        // the text "1.." is found at 8, the stem is HXPC_LPT, and the names HXPC_LPT1 to HXPC_LPT4
        // are added.
        const size_t range = name.find("1..");
        if (range == std::string::npos) {
            documented.insert(name);
            continue;
        }
        const std::string stem = name.substr(0, range);
        // The stem must come again right after the dots, or the row is not a range of one setting
        // and the names made from it would be wrong.
        ASSERT_EQ(name.substr(range + 3, stem.size()), stem) << name;
        // One digit is read as the end of the range, so a row can reach 9 at most.
        const int last = name.back() - '0';
        for (int n = 1; n <= last; ++n) documented.insert(stem + std::to_string(n));
    }
    // Both sides are sets, so the order of the table and a name asked for twice make no
    // difference.
    EXPECT_EQ(documented, asked());
    const std::string help = platform_settings_help();
    // The two rows also fix the layout: after an indent of two, names are padded to 18 columns, 13
    // letters and 5 blanks here, 16 and 2 in the next.
    EXPECT_NE(help.find("  HXPC_FRONTEND     sdl, term, headless"), std::string::npos) << help;
    EXPECT_NE(help.find("  HXPC_LATENCY_LOG  file of"), std::string::npos) << help;
}

}  // namespace
}  // namespace pc
