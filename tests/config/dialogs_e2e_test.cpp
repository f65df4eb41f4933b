// The printer, driver and video dialogs end to end: files in the program
// directory, keys, and the record as it is saved.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "e2e_runner.h"

namespace cfg {
namespace {

// Drives hxsdkcfg through whole dialogs: a test puts driver files or SUPER.VGA into prog, hands
// over a script of keys, then checks the screen text in r.out and the settings record read back
// from HXSDK.CFG. In the scripts a number needs Enter, while a yes/no question is answered by the
// single key y or n, or by Enter for the default shown. One key too many or too few shifts every
// later answer.
class DialogRun : public HxsdkcfgRun {
protected:
    // The record each run begins with. Tests change fields here to choose the defaults the dialogs
    // will offer; a later run_dialog does not build on the previous save unless the test assigns
    // the saved record back to start.
    hx::SettingsRecord start = hx::builtin_settings;

    // Runs with the record in HXSDK.CFG of the program directory, saves with S,
    // and returns the record saved.
    hx::SettingsRecord run_dialog(const std::string& script, RunResult& r,
                                  std::vector<std::string> args = {}) {
        // Writing the file anew on each call undoes the save of the call before, so two runs in
        // one test stay independent.
        write_file(prog / "HXSDK.CFG", settings_file(start));
        // The script must leave the program back at its menu, or the S is taken as an answer to an
        // open question and nothing is saved.
        r = run(script + "type S\n", std::move(args));
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        return record_of(read_file(prog / "HXSDK.CFG"));
    }

    // A driver file: the magic, the block with its name, padding to size bytes.
    static std::string driver(const std::string& name, uint8_t width, size_t size = 200,
                              const char* magic = "HXS") {
        // Exactly three characters are taken from magic; the zero added next makes a four-byte
        // header. The block therefore starts at file offset 4, and the default size of 200 is 4 +
        // 196.
        std::string bytes(magic, 3);
        bytes += '\0';
        std::string block(196, '\0');
        // Replacing name.size() characters with as many keeps the block at 196 bytes, so the
        // offsets below hold. A name must stay shorter than 21 characters, or the width byte
        // overwrites part of it.
        block.replace(0, name.size(), name);
        block[21] = static_cast<char>(width);  // paper_width
        block[95] = 3;                         // printer_subclass
        bytes += block;
        // Pads or cuts: a size of 34 leaves the header and the first 30 block bytes, which still
        // include the width at offset 21 but not the subclass at 95.
        bytes.resize(size, '\0');
        return bytes;
    }
};

// Each answer differs from its neighbours where it can, so a value stored in the wrong field shows
// up. The bottom margin is typed as 1, erased, then 12, which must give 12 and not 112.
TEST_F(DialogRun, PrinterSettingsAskElevenNumbersInOrder) {
    RunResult r;
    const hx::SettingsRecord saved = run_dialog(
        "type P\n"
        "type 2\nkey Enter\n"                                           // port
        "type 1\nkey Enter\n"                                           // double strike
        "type 0\nkey Enter\n"                                           // paper feed
        "type 19\nkey Enter\ntype 91\nkey Enter\ntype 66\nkey Enter\n"  // length, twice refused
        "type 30\nkey Enter\n"                                          // adjustment
        "key Enter\n"                                                   // top margin kept
        "type 1\nkey Backspace\ntype 12\nkey Enter\n"                   // bottom margin
        "type 70\nkey Enter\n"                                          // width
        "type 20\nkey Enter\n"                                          // left
        "type 5\nkey Enter\n"                                           // right
        "type 72\nkey Enter\n",                                         // line spacing
        r);
    EXPECT_EQ(saved.printer_port, 2);
    EXPECT_EQ(saved.double_strike, 1);
    EXPECT_EQ(saved.paper_feed, 0);
    EXPECT_EQ(saved.driver.paper_length, 66);
    EXPECT_EQ(saved.paper_length_adjust, 30);
    EXPECT_EQ(saved.driver.top_margin, 6);
    EXPECT_EQ(saved.driver.bottom_margin, 12);
    EXPECT_EQ(saved.driver.paper_width, 70);
    EXPECT_EQ(saved.driver.left_margin, 20);
    EXPECT_EQ(saved.driver.right_margin, 5);
    EXPECT_EQ(saved.line_spacing, 72);
    // The length prompt appears once at first and once more after each refusal: 19 lies just below
    // the range of 20 to 90 and 91 just above it, so three times in all.
    EXPECT_EQ(
        count_of(r.out, "Default paper length in lines (1 line= 1/6 inch).. (20- 90) [ 80]: "), 3);
    EXPECT_NE(r.out.find("Printer port (0=Lpt1  1=Lpt2  2=Lpt3  3=Lpt4)...... (0-  3) [  0]: 2\n"),
              std::string::npos);
}

TEST_F(DialogRun, InstallsTheChosenDriverWithTheInstalledOneAsDefault) {
    // Listed in name order. The installed driver's name stands in two files (the
    // later is the default), and once in another case (never the default).
    write_file(prog / "a.drv", driver("Other printer", 50));
    write_file(prog / "b.drv", driver("EPSONFX & Compat's", 60));
    write_file(prog / "c.drv", driver("EPSONFX & Compat's", 64));
    write_file(prog / "d.drv", driver("EPSONFX & COMPAT'S", 66));
    // Has no .drv ending and must not take a number in the list; the expected text below runs from
    // 0 to 3 without it.
    write_file(prog / "notes.txt", "not a driver");
    RunResult r;
    // Enter alone takes the default. The installed name matches b.drv (1) and c.drv (2), the later
    // one wins, and the width of 64 proves that c.drv was read rather than b.drv with 60.
    hx::SettingsRecord saved = run_dialog("type I\nkey Enter\n", r);
    EXPECT_EQ(saved.driver.paper_width, 64);
    EXPECT_EQ(saved.driver.printer_subclass, 3);
    EXPECT_EQ(saved.driver.top_margin, 0);  // the whole block comes from the file
    EXPECT_NE(r.out.find("\n\nPrinter driver currently installed: EPSONFX & Compat's\n"),
              std::string::npos);
    // The list's leading tab is written through DOS, which makes it blanks.
    EXPECT_NE(r.out.find("\nPrinter Drivers Available:\n\n"
                         "         0. a.drv           - Other printer       \n"
                         "         1. b.drv           - EPSONFX & Compat's  \n"
                         "         2. c.drv           - EPSONFX & Compat's  \n"
                         "         3. d.drv           - EPSONFX & COMPAT'S  \n\n"
                         "Enter printer driver number  (0-  3) [  2]: 2\n"
                         "Now installing printer driver: c.drv - EPSONFX & Compat's\n"),
              std::string::npos)
        << r.out;

    // The run starts from the built-in record again, not from the c.drv just installed. Typing 0
    // overrides the default of 2 and picks a.drv, whose width is 50.
    saved = run_dialog("type I\ntype 0\nkey Enter\n", r);
    EXPECT_EQ(saved.driver.paper_width, 50);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.driver.driver_name)),
              "Other printer");
}

// The installed driver's name is in no file, so the default is -1, outside the range 0 to 0. Enter
// alone is refused, and so is 1; the third prompt gets 0 and installs the driver.
TEST_F(DialogRun, NoDefaultDriverMeansANumberMustBeTyped) {
    write_file(prog / "x.drv", driver("Laser", 40));
    RunResult r;
    const hx::SettingsRecord saved =
        run_dialog("type I\nkey Enter\ntype 1\nkey Enter\ntype 0\nkey Enter\n", r);
    EXPECT_EQ(count_of(r.out, "Enter printer driver number  (0-  0) [ -1]: "), 3) << r.out;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.driver.driver_name)), "Laser");
}

TEST_F(DialogRun, ShortBadAndMissingDrivers) {
    // 4 + 30 bytes: the name and ten bytes after it; the rest of the block stays.
    write_file(prog / "short.drv", driver("Short one", 44, 34));
    RunResult r;
    // The file's 30 block bytes cover the name and the width at offset 21, so those two change.
    // Paper length and the advance format must still hold the values of the starting record, not
    // zeros.
    hx::SettingsRecord saved = run_dialog("type I\ntype 0\nkey Enter\n", r);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.driver.driver_name)), "Short one");
    EXPECT_EQ(saved.driver.paper_width, 44);
    EXPECT_EQ(saved.driver.paper_length, hx::builtin_settings.driver.paper_length);
    EXPECT_EQ(std::memcmp(saved.driver.advance_format, hx::builtin_settings.driver.advance_format,
                          sizeof saved.driver.advance_format),
              0);

    // Each case removes the file of the one before, so the driver under test is alone in the
    // directory and has number 0.
    fs::remove(prog / "short.drv");
    write_file(prog / "bad.drv", driver("Bad magic", 44, 200, "HXT"));
    saved = run_dialog("type I\ntype 0\nkey Enter\n", r);
    EXPECT_NE(r.out.find("Printer driver error in file: " + (prog / "bad.drv").string() + "\n"),
              std::string::npos);
    // Comparing the whole record shows that a refused file changes nothing, not even the name or
    // the width.
    EXPECT_EQ(record_string(saved), record_string(start));

    fs::remove(prog / "bad.drv");
    // With no driver to choose from, the dialog returns without asking for a number, so the script
    // gives none and the S that follows reaches the menu.
    saved = run_dialog("type I\n", r);
    EXPECT_NE(r.out.find("\nNo printer driver available (Copy *.DRV to directory: " +
                         prog.string() + ".)!\n\n"),
              std::string::npos);
    EXPECT_EQ(record_string(saved), record_string(start));
}

TEST_F(DialogRun, OnlyTwentyDriversAreListed) {
    // Two-digit names keep name order equal to number order: p00 to p19 take the numbers 0 to 19,
    // and p20 to p22 fall outside the list.
    for (int i = 0; i < 23; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%02d.drv", i);
        write_file(prog / name,
                   driver("Printer " + std::to_string(i), static_cast<uint8_t>(20 + i)));
    }
    RunResult r;
    const hx::SettingsRecord saved =
        run_dialog("type I\ntype 20\nkey Enter\ntype 19\nkey Enter\n", r);
    EXPECT_NE(r.out.find("        19. p19.drv"), std::string::npos);
    EXPECT_EQ(r.out.find("p20.drv"), std::string::npos);
    // Asked twice: 20 is one past the last number and is refused, then 19 is accepted. That driver
    // was written with width 20 + 19 = 39.
    EXPECT_EQ(count_of(r.out, "Enter printer driver number  (0- 19) [ -1]: "), 2) << r.out;
    EXPECT_EQ(saved.driver.paper_width, 39);
}

TEST_F(DialogRun, TheWorkingDirectoryIsTheSameAfterTheDriverDialog) {
    // The configuration directory "." is the current directory, so the save shows
    // where the current directory is once the dialog is over.
    write_file(prog / "HXSDK.INI", "HXDIC=.\n");
    // In name order bad.drv is 0 and x.drv is 1. The script installs x.drv first and then fails on
    // bad.drv, so both the successful and the failing way out of the dialog come before the save.
    write_file(prog / "x.drv", driver("Laser", 40));
    write_file(prog / "bad.drv", driver("Bad", 40, 200, "XXX"));
    write_file(work / "HXSDK.CFG", settings_file(start));
    // Calls run directly, because run_dialog would put the record in prog and read it back from
    // there, while this save belongs in work.
    const RunResult r = run("type I\ntype 1\nkey Enter\ntype I\ntype 0\nkey Enter\ntype S\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    // Had the dialog left the process in the driver directory, "." would mean prog and the save
    // would have created this file.
    EXPECT_FALSE(fs::exists(prog / "HXSDK.CFG"));
    const hx::SettingsRecord saved = record_of(read_file(work / "HXSDK.CFG"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.driver.driver_name)), "Laser");
}

// Enter takes the default each question shows, and that default follows the starting record: with
// mono_monitor set to 1 the first question offers YES.
constexpr const char* vga_no_mono_25 = "key Enter\nkey Enter\n";  // then the keyboard part
// Accepts the enhanced keyboard question and the keyboard country as offered.
constexpr const char* keyboard_enter = "key Enter\nkey Enter\n";

// Three runs over one table: a hexadecimal pair, a decimal pair with the "-X" switch, and a line
// that holds no numbers. A star in the first column makes a comment that gets no number, so three
// chip sets are listed and the two fixed choices follow as 3 and 4.
TEST_F(DialogRun, SuperVgaChipSetsFromTheTable) {
    write_file(prog / "SUPER.VGA",
               "* chip sets of the emulated card\n"
               "0x4F02 0x0102 VESA compatible\n"
               "41 0 Built-in mode 29h\n"
               " * a blank first: a chip-set line\n");
    RunResult r;
    // Set so that the 0 expected after the save can be seen to come from choosing Super VGA; the
    // mono question is not asked on that path.
    start.mono_monitor = 1;
    hx::SettingsRecord saved = run_dialog(
        "type V\ntype y\ntype 0\nkey Enter\nkey Enter\n" + std::string(keyboard_enter), r);
    EXPECT_EQ(saved.svga_mode_ax.get(), 0x4F02);
    EXPECT_EQ(saved.svga_mode_bx.get(), 0x0102);
    EXPECT_EQ(saved.super_vga, 1);
    EXPECT_EQ(saved.mono_monitor, 0);
    EXPECT_NE(r.out.find("List of Super VGA chip sets:\n"
                         "         0. 0x4F02 0x0102 VESA compatible\n"
                         "         1. 41 0 Built-in mode 29h\n"
                         "         2.  * a blank first: a chip-set line\n"
                         "         3. ------------------ None of above.\n"
                         "         4. 0x0029 0x0000 ==== Keep old configuration\n"
                         "Identify your Super VGA Chip set (0-  4) [  4]: 0\n"
                         "Do you want to start Super VGA 800x600 mode as default.[YES]? YES\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("AX=0x"), std::string::npos);  // no "-X"
    EXPECT_EQ(r.out.find("MonoEGA"), std::string::npos);

    // Carries the saved pair into the next run, where the "Keep old configuration" line must show
    // 0x4F02 0x0102 instead of the built-in values.
    start = saved;
    saved = run_dialog(
        "type V\ntype y\ntype 1\nkey Enter\nkey Enter\n" + std::string(keyboard_enter), r, {"-X"});
    // The table line gives 41 in decimal, which is 0x29.
    EXPECT_EQ(saved.svga_mode_ax.get(), 0x0029);
    EXPECT_EQ(saved.svga_mode_bx.get(), 0x0000);
    EXPECT_NE(r.out.find("         4. 0x4F02 0x0102 ==== Keep old configuration\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("Chip set (0-  4) [  4]: 1\nAX=0x0029 BX=0x0000\n"), std::string::npos);

    // "-x" is not the switch; the unreadable line keeps the old pair.
    start.svga_mode_ax.set(0x1234);
    // Answering n to the 800x600 question brings back the plain VGA questions, so two more Enters
    // are needed before the keyboard part.
    saved = run_dialog("type V\ntype y\ntype 2\nkey Enter\ntype n\n" + std::string(vga_no_mono_25) +
                           keyboard_enter,
                       r, {"-x"});
    EXPECT_EQ(saved.svga_mode_ax.get(), 0x1234);
    EXPECT_EQ(saved.super_vga, 0);
    EXPECT_EQ(r.out.find("AX=0x"), std::string::npos);
    EXPECT_NE(r.out.find("Is your monitor a MonoEGA"), std::string::npos);
}

TEST_F(DialogRun, CommentsOnlyKeepOldAndNoneOfAbove) {
    // Both lines are comments, so the list holds just the two fixed choices, and "None of above"
    // becomes number 0.
    write_file(prog / "SUPER.VGA", "* nothing known\n*\n");
    start.mono_monitor = 1;
    start.svga_mode_ax.set(0x4F02);
    start.svga_mode_bx.set(0x0102);
    RunResult r;
    // Enter alone: "Keep old configuration" (1); mono_monitor is cleared all the same.
    hx::SettingsRecord saved =
        run_dialog("type V\ntype y\nkey Enter\nkey Enter\n" + std::string(keyboard_enter), r);
    EXPECT_NE(r.out.find("         0. ------------------ None of above.\n"
                         "         1. 0x4F02 0x0102 ==== Keep old configuration\n"
                         "Identify your Super VGA Chip set (0-  1) [  1]: 1\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(saved.mono_monitor, 0);
    EXPECT_EQ(saved.super_vga, 1);
    EXPECT_EQ(saved.svga_mode_ax.get(), 0x4F02);

    // "None of above": back to VGA, the pair untouched, the VGA questions asked.
    start.mono_monitor = 1;
    // Here the 0 in mono_monitor comes from the typed n, since this path asks the question, with
    // YES as its default.
    saved = run_dialog(
        "type V\ntype y\ntype 0\nkey Enter\ntype n\ntype y\n" + std::string(keyboard_enter), r);
    EXPECT_NE(r.out.find("!!! Just Use VGA anyway. But you can add more cards in SUPER.VGA\n"
                         "Is your monitor a MonoEGA, MonoVGA/MCGA...............[YES]?  NO\n"
                         "Do you want to use 25 lines if VGA screen installed...[YES]? YES\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(saved.super_vga, 0);
    EXPECT_EQ(saved.mono_monitor, 0);
    EXPECT_EQ(saved.svga_mode_ax.get(), 0x4F02);
}

TEST_F(DialogRun, WithoutTheTableOrWithNoItIsPlainVga) {
    RunResult r;
    // Without SUPER.VGA no number is asked for. After the first y the keys answer mono, 25 lines,
    // enhanced keyboard and country, each differing from the default where the output shows one.
    hx::SettingsRecord saved =
        run_dialog("type V\ntype y\ntype y\ntype n\ntype n\ntype 3\nkey Enter\n", r);
    EXPECT_NE(r.out.find("??? Super VGA definition file (SUPER.VGA) not found, Use VGA anyway.\n"
                         "Is your monitor a MonoEGA"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(saved.super_vga, 0);
    EXPECT_EQ(saved.mono_monitor, 1);
    EXPECT_EQ(saved.vga_25_lines, 0);
    EXPECT_EQ(saved.enhanced_keyboard, 0);
    EXPECT_EQ(saved.keyboard_country, 3);
    EXPECT_NE(r.out.find("\n\nDo you want to test for presence of enhenced keyboard..[YES]?  NO\n"
                         "Keyboard(0-English 1-French 2-German 3-Swedish) (0-  3) [  0]: 3\n"),
              std::string::npos);

    // NO to the first question: no file, no detection program, no list.
    write_file(prog / "SUPER.VGA", "41 0 built-in\n");
    // The table now exists, so the missing list is due to the answer n and not to a missing file.
    saved = run_dialog("type V\ntype n\n" + std::string(vga_no_mono_25) + keyboard_enter, r);
    EXPECT_EQ(r.out.find("List of Super VGA"), std::string::npos);
    EXPECT_NE(r.out.find("800x600x16.... [ NO]?  NO\nIs your monitor a MonoEGA"),
              std::string::npos);
}

TEST_F(DialogRun, TheDetectionProgramRunsBeforeTheList) {
    write_file(prog / "SUPER.VGA", "41 0 built-in\n");
    write_file(prog / "WHICHVGA", "#!/bin/sh\necho \"Chip set found: test card\"\n");
    // The script can be started only with execute permission, which a newly written file does not
    // normally have.
    fs::permissions(prog / "WHICHVGA", fs::perms::owner_all);
    RunResult r;
    run_dialog("type V\ntype y\nkey Enter\nkey Enter\n" + std::string(keyboard_enter), r);
    EXPECT_NE(r.out.find("Chip set found: test card\nList of Super VGA chip sets:\n"),
              std::string::npos)
        << r.out;

    // A detection program that cannot be started is reported, and the dialog still goes on to the
    // list.
    fs::remove(prog / "WHICHVGA");
    run_dialog("type V\ntype y\nkey Enter\nkey Enter\n" + std::string(keyboard_enter), r);
    EXPECT_NE(r.out.find("Can not run " + (prog / "WHICHVGA").string() + "\nList of Super VGA"),
              std::string::npos)
        << r.out;
}

// SIGTERM while the detection program runs (and would run for long): the
// wait ends, the detection program is ended too, and hxsdkcfg ends as with Q.
TEST_F(DialogRun, ARequestToEndStopsTheWaitForTheDetectionProgram) {
    write_file(prog / "SUPER.VGA", "41 0 built-in\n");
    // The script records both process ids before it signals its parent, so the test can find them
    // afterwards. exec replaces the shell with sleep under the same id, so the number in
    // whichvga.pid stays that of the waiting process.
    write_file(prog / "WHICHVGA", "#!/bin/sh\necho $PPID > " + (root / "hxsdkcfg.pid").string() +
                                      "\necho $$ > " + (root / "whichvga.pid").string() +
                                      "\nkill -TERM $PPID\nexec sleep 300\n");
    fs::permissions(prog / "WHICHVGA", fs::perms::owner_all);
    const std::string original = settings_file(start);
    write_file(prog / "HXSDK.CFG", original);
    // A program still waiting long after is stuck: it is ended, and fails.
    std::atomic<bool> ended{false};
    // run blocks until the program ends, so the limit needs a thread of its own: 2000 waits of 10
    // ms, about 20 seconds, then SIGKILL.
    std::thread watchdog([&] {
        for (int i = 0; i < 2000 && !ended; ++i) usleep(10000);
        const std::string stuck = read_file(root / "hxsdkcfg.pid");
        if (!ended && !stuck.empty()) ::kill(std::stoi(stuck), SIGKILL);
    });
    // The keys after the detection program, S included, must have no effect; the unchanged
    // HXSDK.CFG checked below shows that nothing was saved.
    const RunResult r =
        run("type V\ntype y\nkey Enter\nkey Enter\n" + std::string(keyboard_enter) + "type S\n");
    // Must be set before the join, or the watchdog would wait out its full time and could signal a
    // process id no longer in use.
    ended = true;
    watchdog.join();
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(read_file(prog / "HXSDK.CFG"), original);
    const std::string pid = read_file(root / "whichvga.pid");
    ASSERT_FALSE(pid.empty());
    // The detection program is gone (reaped, or at most a zombie).
    const std::string stat = read_file("/proc/" + pid.substr(0, pid.find('\n')) + "/stat");
    // An empty text means the process has no /proc entry left. Otherwise the state letter follows
    // the program name in parentheses, and Z marks a zombie.
    EXPECT_TRUE(stat.empty() || stat.find(") Z ") != std::string::npos) << stat;
}

TEST_F(DialogRun, MoreThanThirtyChipSetsListTheFirstThirty) {
    std::string table = "* many cards\n";
    // Row i holds the pair 100 + i and i, so the saved values tell which row was taken: number 29,
    // the last one listed, gives 129 and 29.
    for (int i = 0; i < 33; ++i)
        table += std::to_string(100 + i) + " " + std::to_string(i) + " card\n";
    write_file(prog / "SUPER.VGA", table);
    RunResult r;
    const hx::SettingsRecord saved = run_dialog(
        "type V\ntype y\ntype 29\nkey Enter\nkey Enter\n" + std::string(keyboard_enter), r);
    EXPECT_NE(
        r.out.find("        29. 129 29 card\n"
                   "            (SUPER.VGA has more chip sets: only the first 30 are listed)\n"
                   "        30. ------------------ None of above.\n"),
        std::string::npos)
        << r.out;
    EXPECT_EQ(saved.svga_mode_ax.get(), 129);
    EXPECT_EQ(saved.svga_mode_bx.get(), 29);
}

TEST_F(DialogRun, TheColourDialogShowsItsChartOnTheTextScreen) {
    // The snapshot is taken after the two backgrounds and the dark question, while the first of
    // the five colour questions is open. The five Enters then finish the dialog, and q leaves
    // without saving.
    const RunResult r0 = [&] {
        write_file(prog / "HXSDK.CFG", settings_file(start));
        return run(
            "type C\ntype 1\nkey Enter\ntype 4\nkey Enter\ntype n\nsnapshot chart\n"
            "key Enter\nkey Enter\nkey Enter\nkey Enter\nkey Enter\ntype q\n");
    }();
    EXPECT_EQ(r0.exit_code, 1) << r0.err;
    const std::string chart = read_file(root / "chart.txt");
    // Screen text is UTF-8; the block character DBh shows as U+2588.
    auto blocks = [](int n) {
        // These three bytes are U+2588 in UTF-8, so n blocks make 3 * n bytes but n screen
        // columns.
        std::string text;
        for (int i = 0; i < n; ++i) text += "\xE2\x96\x88";
        return text;
    };
    // Colour 0 has no blocks: its digit and 39 blanks fill the left half, and the 8 stands in
    // column 40. Two blanks and 37 blocks then reach column 79.
    EXPECT_NE(chart.find("0                                       8  " + blocks(37)),
              std::string::npos)
        << chart;
    EXPECT_NE(chart.find("1 " + blocks(36) + "  9  " + blocks(37)), std::string::npos);
    EXPECT_NE(chart.find("Enter background color for user screen......... (0- 15) [  1]: 1"),
              std::string::npos);
    EXPECT_NE(chart.find("  0    1    2    3    4"), std::string::npos);
}

}  // namespace
}  // namespace cfg
