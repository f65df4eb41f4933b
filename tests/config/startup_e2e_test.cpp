// hxsdkcfg from its start to its end: where the record comes from, where it goes,
// and the exit codes.
#include <sys/stat.h>

#include "e2e_runner.h"
#include "platform/dos.h"

namespace cfg {
namespace {

// S saves and ends the program, so a script needs no quit after it.
constexpr const char* save = "type S\n";
constexpr const char* quit = "type q\n";

// Two bytes differ from the built-in settings, so a saved copy of this record cannot be mistaken
// for the defaults.
hx::SettingsRecord sample_record() {
    hx::SettingsRecord r = hx::builtin_settings;
    r.screen_background = 9;
    r.reserved_344[599] = 0x5A;  // the last byte of the record travels too
    return r;
}

// With fourth left at 0 the marker is complete. Another value still passes the search, which
// accepts any fourth byte, but the record is then refused.
std::string marker_record(uint16_t version, char fourth = 0) {
    hx::SettingsRecord r = sample_record();
    r.settings_marker[3] = static_cast<uint8_t>(fourth);
    r.settings_version.set(version);
    return record_string(r);
}

// With no HXSDK.CFG to load, the program asks for the main program's name and takes the record
// from that file. Exit code 1 is the normal end after a save as well as the code of several
// refusals, so the tests also look at the text or the saved file.
TEST_F(HxsdkcfgRun, FindsTheRecordInTheMainProgramAndSavesANewSettingsFile) {
    write_file(prog / "hxcard", executable_with(marker_record(301)));
    const RunResult r = run("type hxcard\nkey Enter\n" + std::string(save));
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.out.find("  Feb  6 1994\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Enter main program Name: hxcard\n"), std::string::npos);
    EXPECT_NE(r.out.find("Enter your option: "), std::string::npos);

    const std::string saved = read_file(prog / "HXSDK.CFG");
    // 64 bytes of header and 944 of record make 1008. The size is asserted first because substr
    // throws when its start lies beyond the end.
    ASSERT_EQ(saved.size(), 1008u);
    EXPECT_EQ(saved.substr(62, 2), "\r\n");
    // The header's first 62 bytes are printable ASCII, followed by CR LF at 62 and 63. The lower
    // bound also rejects bytes of 128 and up where char is signed, since they are negative there.
    for (size_t i = 0; i < 62; ++i) EXPECT_TRUE(saved[i] >= 32 && saved[i] < 127) << i;
    EXPECT_EQ(saved.substr(64), marker_record(301));
    EXPECT_FALSE(fs::exists(work / "HXSDK.CFG"));
}

// A save that fails is said on standard error (the screen is cleared at the
// end) and in the exit status; the settings file stays as it was.
TEST_F(HxsdkcfgRun, AFailedSaveIsSaidOnStandardErrorAndInTheStatus) {
    write_file(prog / "hxcard", executable_with(marker_record(301)));
    // One fault stops the temporary file from being made, the other stops it from being written.
    // Both rounds begin without a settings file, so the same script, with its answer to the name
    // question, fits both.
    for (const char* fault : {"HXSDK.$$$:create:fail", "HXSDK.$$$:write:fail"}) {
        const RunResult r =
            run("type hxcard\nkey Enter\n" + std::string(save), {}, {{"HXPC_FAULT", fault}});
        EXPECT_EQ(r.exit_code, 5) << fault << r.err;
        EXPECT_NE(r.err.find("hxsdkcfg: cannot save " + (prog / "HXSDK.CFG").string() +
                             "; the settings file is as it was"),
                  std::string::npos)
            << fault << r.err;
        EXPECT_FALSE(fs::exists(prog / "HXSDK.CFG")) << fault;
    }
}

TEST_F(HxsdkcfgRun, TheRealMainProgramHoldsItsRecord) {
    const fs::path hxcard = fs::path(HX_PROGRAM_DIR) / "hxcard";
    if (!fs::exists(hxcard)) GTEST_SKIP() << "hxcard is not built";
    fs::copy_file(hxcard, prog / "hxcard");
    const RunResult r = run("type hxcard\nkey Enter\n" + std::string(save));
    EXPECT_EQ(r.exit_code, 1) << r.out;
    // The record inside the built hxcard must equal hx::builtin_settings byte for byte, which ties
    // the two programs to one layout and one set of defaults.
    EXPECT_EQ(read_file(prog / "HXSDK.CFG").substr(64), record_string(hx::builtin_settings));
}

struct ExecutableCase {
    const char* name;
    std::string contents;  // empty: no such file
    int exit_code;
    std::vector<std::string> lines;  // printed, in this order
};

// Exit code 9 means that no marker was found at all. A missing file, a wrong version and a marker
// without its zero byte all end with 1 and are told apart by their messages.
TEST_F(HxsdkcfgRun, RefusesMissingCorruptedAndForeignExecutables) {
    const std::string path = (prog / "hxcard").string();
    const ExecutableCase cases[] = {
        {"no such file", "", 1, {"Can not open file: " + path + "\n"}},
        {"another version",
         executable_with(marker_record(300)),
         1,
         {"Fatal Error: HXSDKCFG.EXE and " + path + " are different version\n",
          "             HXSDKCFG.EXE is V3.01  " + path + " is V3.00\n"}},
        {"O O P T: the second O ends the partial match",
         "xxO" + marker_record(301),
         9,
         {"\n\nFatal Error: " + path + " is corrupted! Re-Install it!\n",
          "             Please do not compress " + path + "\n"}},
        {"no marker at all", "MZ compressed", 9, {"is corrupted! Re-Install it!"}},
        {"only the first of two markers counts",
         executable_with(marker_record(302) + marker_record(301)),
         1,
         {"is V3.02\n"}},
        {"marker letters without the zero byte",
         executable_with(marker_record(301, 'X')),
         1,
         {"\nConfigure area for options not found.\n"}},
    };
    for (const ExecutableCase& c : cases) {
        // The cases share one program directory, so the executable of the case before must go, or
        // a case without a file would find it.
        fs::remove(prog / "hxcard");
        if (!c.contents.empty()) write_file(prog / "hxcard", c.contents);
        const RunResult r = run("type hxcard\nkey Enter\n");
        EXPECT_EQ(r.exit_code, c.exit_code) << c.name << "\n" << r.out << r.err;
        size_t at = 0;
        for (const std::string& line : c.lines) {
            // Each search starts where the line before was found, so the lines must appear in the
            // listed order. After a miss, at is npos and the remaining lines of the case fail too.
            at = r.out.find(line, at);
            EXPECT_NE(at, std::string::npos) << c.name << ": " << line << "\n" << r.out;
        }
        // A settings file left here would also spoil the next case, which would load it and never
        // ask for the program name.
        EXPECT_FALSE(fs::exists(prog / "HXSDK.CFG")) << c.name;
    }
}

TEST_F(HxsdkcfgRun, TheFirstOfTwoGoodMarkersIsTheRecord) {
    hx::SettingsRecord second = sample_record();
    // The two records differ in this field, 9 in the first and 3 in the second, so the saved bytes
    // show which one was read.
    second.screen_background = 3;
    write_file(prog / "hxcard", executable_with(marker_record(301) + record_string(second)));
    const RunResult r = run("type hxcard\nkey Enter\n" + std::string(save));
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(read_file(prog / "HXSDK.CFG").substr(64), marker_record(301));
}

TEST_F(HxsdkcfgRun, ProgramNameLongerThanItsBufferIsCut) {
    // 200 letters typed; 89 are taken.
    const RunResult r = run("type " + std::string(200, 'h') + "\nkey Enter\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_NE(r.out.find("Can not open file: " + (prog / std::string(89, 'h')).string() + "\n"),
              std::string::npos)
        << r.out;
    // No run of 90 letters may appear anywhere in the output, so the echo of the typed name has to
    // stop at 89 as well, not just the name in the message.
    EXPECT_EQ(r.out.find(std::string(90, 'h')), std::string::npos);
}

struct SettingsFileCase {
    const char* name;
    std::string contents;
    int exit_code;
    // Needed beside the exit code, because a refused file and a successful save both end with 1.
    const char* message;
};

TEST_F(HxsdkcfgRun, TruncatedOrForeignSettingsFiles) {
    hx::SettingsRecord zero_tail{};
    // The first 100 bytes come from the built-in settings and the other 844 stay zero. This
    // matches the last case, whose file is cut at 164: 64 of header and 100 of record.
    std::memcpy(&zero_tail, &hx::builtin_settings, 100);
    const SettingsFileCase cases[] = {
        {"shorter than its header", "HX", 1, "\nConfigure area for options not found.\n"},
        {"a text file", std::string(2000, 'x'), 1, "\nConfigure area for options not found.\n"},
        {"record without its marker", std::string(64, ' ') + std::string(944, '\0'), 1,
         "\nConfigure area for options not found.\n"},
        {"short record: the missing tail reads as zeros",
         settings_file(hx::builtin_settings).substr(0, 164), 1, "Enter your option: "},
    };
    // The short record must stay last in the table, since the checks after the loop read the file
    // that its run saved.
    for (const SettingsFileCase& c : cases) {
        write_file(prog / "HXSDK.CFG", c.contents);
        const RunResult r = run(save);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.name << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << "\n" << r.out;
        // A settings file that exists but cannot be used ends the run; the program does not turn
        // to the main program for another record.
        EXPECT_EQ(r.out.find("Enter main program Name"), std::string::npos) << c.name;
    }
    // The last case was saved: its record is whole again, zeros after what it held.
    const std::string saved = read_file(prog / "HXSDK.CFG");
    ASSERT_EQ(saved.size(), 1008u);
    EXPECT_EQ(saved.substr(64), record_string(zero_tail));
}

TEST_F(HxsdkcfgRun, FieldsOutOfTheirRangeLoadAsTheBuiltInValues) {
    hx::SettingsRecord damaged = sample_record();
    damaged.input_method = 9;
    damaged.cursor_color = 200;
    damaged.driver.printer_class = 7;
    damaged.reserved_124[3] = 0xEE;  // reserved bytes are carried as they are
    write_file(prog / "HXSDK.CFG", settings_file(damaged));
    const RunResult r = run(save);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    // Only the three fields out of range are replaced. The rest of the record, such as the changed
    // background and the reserved 0xEE, must come through as it was loaded.
    hx::SettingsRecord expected = damaged;
    expected.input_method = hx::builtin_settings.input_method;
    expected.cursor_color = hx::builtin_settings.cursor_color;
    expected.driver.printer_class = hx::builtin_settings.driver.printer_class;
    EXPECT_EQ(read_file(prog / "HXSDK.CFG").substr(64), record_string(expected));
}

TEST_F(HxsdkcfgRun, SavingOverALongerFileKeepsItsTail) {
    const std::string tail = "bytes after the record\r\n";
    // The tail starts at offset 1008, right behind the header and record. A save has to replace
    // those 1008 bytes and carry over what follows.
    write_file(prog / "HXSDK.CFG", settings_file(sample_record()) + tail);
    const RunResult r = run(save);
    EXPECT_EQ(r.exit_code, 1);
    const std::string saved = read_file(prog / "HXSDK.CFG");
    EXPECT_EQ(saved.substr(0, 64),
              std::string(reinterpret_cast<const char*>(hx::settings_file_header().data()), 64));
    EXPECT_EQ(saved.substr(64, 944), record_string(sample_record()));
    EXPECT_EQ(saved.substr(1008), tail);
}

// A private settings file stays private, and a link planted where the
// temporary file used to be made is not written through.
TEST_F(HxsdkcfgRun, SavingKeepsTheModeAndWritesNoOtherFile) {
    write_file(prog / "HXSDK.CFG", settings_file(sample_record()));
    // Read and write for the owner only. A save that makes a new file must give it this mode and
    // not the one the umask would leave.
    ASSERT_EQ(::chmod((prog / "HXSDK.CFG").c_str(), 0600), 0);
    write_file(root / "victim", "must stay");
    fs::create_symlink(root / "victim", prog / "HXSDK.$$$");
    const RunResult r = run(save);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(read_file(root / "victim"), "must stay");
    EXPECT_EQ(read_file(prog / "HXSDK.CFG").substr(64), record_string(sample_record()));
    struct stat st {};
    ASSERT_EQ(::stat((prog / "HXSDK.CFG").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode but keeps the set-user-ID, set-group-ID and
    // sticky bits, so one of those appearing would fail too.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(HxsdkcfgRun, QuitWritesNothingAndTheMenuIgnoresOtherKeys) {
    const std::string original = settings_file(sample_record());
    write_file(prog / "HXSDK.CFG", original);
    // Enter, digits, unknown letters and F1 do nothing; R shows the menu again.
    const RunResult r = run("key Enter\ntype 7x\nkey F1\ntype r\n" + std::string(quit));
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(read_file(prog / "HXSDK.CFG"), original);
    // One menu comes from the start and one from r. Had Enter, 7, x or F1 drawn it again, the
    // count would be higher.
    EXPECT_EQ(count_of(r.out, "\n\nOptions:\n\n             C - Color settings\n"), 2);
    // The menu's own lines and nothing else after them.
    const std::string menu_end = "             Q - Quit without save\n\nEnter your option: ";
    EXPECT_EQ(r.out.substr(r.out.size() - menu_end.size()), menu_end);
}

TEST_F(HxsdkcfgRun, ClosingTheWindowQuitsWithoutSaving) {
    const std::string original = settings_file(sample_record());
    write_file(prog / "HXSDK.CFG", original);
    // Keys are typed before the close, yet without S nothing may reach the disk: the file must be
    // the same byte for byte, and the exit code is that of a plain quit.
    const RunResult r = run("type P\ntype 1\nclose\n");
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(read_file(prog / "HXSDK.CFG"), original);
}

struct DirectoryCase {
    const char* name;
    std::string path_file_name;  // in the program directory; empty: none
    std::string path_file;       // with @ for the test's root
    std::string hxnet;           // environment; empty: unset
    std::string expected;        // under root; the configuration directory
};

// HXNET in the environment comes before the path file, and the program directory serves when
// neither names another. Within the path file the first HXNET ends the reading, so the late HXDIC
// has no effect.
TEST_F(HxsdkcfgRun, ConfigurationDirectoryFromThePathFileAndHxnet) {
    const DirectoryCase cases[] = {
        {"no path file", "", "", "", "prog"},
        {"HXDIC only", "HXSDK.INI", "HXZK=@/fonts\nHXDIC=@/dic\n", "", "dic"},
        {"HXDIC, then HXNET", "HXSDK.INI", "HXDIC=@/dic\nHXNET=@/net\nHXDIC=@/late\n", "", "net"},
        {"lower case keys", "HXSDK.INI", "hxnet=@/net \n", "", "net"},
        {"a space before the equals sign", "HXSDK.INI", "HXDIC =@/dic\n", "", "prog"},
        {"VELDOR.INI when there is no HXSDK.INI", "VELDOR.INI", "HXDIC=@/dic\n", "", "dic"},
        {"HXNET in the environment wins", "HXSDK.INI", "HXNET=@/net\n", "@/env", "env"},
    };
    for (const DirectoryCase& c : cases) {
        // Every case runs under the same root. A settings file saved by an earlier case would fail
        // the check at the end that the other directories hold none.
        for (const char* dir : {"prog", "dic", "net", "env", "late"}) {
            fs::remove(root / dir / "HXSDK.CFG");
        }
        fs::remove(prog / "HXSDK.INI");
        // Both names are cleared, because a leftover HXSDK.INI would be used in place of the
        // VELDOR.INI that a later case writes.
        fs::remove(prog / "VELDOR.INI");
        auto with_root = [&](std::string text) {
            // The search starts from the beginning after each replacement, so the loop ends only
            // if the root path itself holds no @.
            for (size_t at; (at = text.find('@')) != std::string::npos;) {
                text.replace(at, 1, root.string());
            }
            return text;
        };
        if (!c.path_file_name.empty()) {
            write_file(prog / c.path_file_name, with_root(c.path_file));
        }
        // Written before the run so that the record loads at once: the script holds only S and has
        // no answer for the question about the main program.
        write_file(root / c.expected / "HXSDK.CFG", settings_file(sample_record()));
        std::map<std::string, std::string> env;
        if (!c.hxnet.empty()) env["HXNET"] = with_root(c.hxnet);
        const RunResult r = run(save, {}, env);
        EXPECT_EQ(r.exit_code, 1) << c.name << "\n" << r.out << r.err;
        const std::string saved = read_file(root / c.expected / "HXSDK.CFG");
        EXPECT_EQ(saved.substr(0, 10), "HX Chinese") << c.name;
        for (const char* dir : {"prog", "dic", "net", "env", "late"}) {
            if (dir != c.expected) {
                EXPECT_FALSE(fs::exists(root / dir / "HXSDK.CFG")) << c.name;
            }
        }
    }
}

TEST_F(HxsdkcfgRun, AnOldInstallsDosPathsNameTheConfigurationDirectory) {
    // The settings file of the old install, in lower case under drive C's directory,
    // is read and saved over, never beside it in another case.
    const fs::path drive = root / "drive";
    const std::map<std::string, std::string> drive_c = {{"HXPC_DRIVE_C", drive.string()}};
    write_file(prog / "HXSDK.INI", "HXDIC=C:\\HX\\DICT\\\r\n");
    write_file(drive / "hx" / "dict" / "hxsdk.cfg", settings_file(sample_record()));
    RunResult r = run(save, {}, drive_c);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(read_file(drive / "hx" / "dict" / "hxsdk.cfg").substr(0, 10), "HX Chinese") << r.out;
    EXPECT_EQ(fs::directory_iterator(drive / "hx" / "dict")->path().filename(), "hxsdk.cfg");
    EXPECT_FALSE(fs::exists(prog / "HXSDK.CFG"));

    // HXNET in the same form; the record comes from the program directory.
    fs::create_directories(drive / "net");
    write_file(prog / "HXSDK.CFG", settings_file(sample_record()));
    std::map<std::string, std::string> env = drive_c;
    // HXSDK.INI still names the old directory and its file is still there, so this run also shows
    // that HXNET wins when both are DOS paths. The upper case NET has to find the existing folder
    // net.
    env["HXNET"] = "c:\\NET";
    r = run(save, {}, env);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(read_file(drive / "net" / "HXSDK.CFG").substr(64), record_string(sample_record()));
}

// The configuration directory, net, has no settings file, so the one in the current directory is
// loaded. Loading does not change where the save goes: net gets the new file and the loaded one
// stays untouched.
TEST_F(HxsdkcfgRun, ASettingsFileInTheCurrentDirectoryLoadsButSavesToTheConfigDirectory) {
    write_file(prog / "HXSDK.INI", "HXNET=" + (root / "net").string() + "\n");
    fs::create_directories(root / "net");
    const std::string in_work = settings_file(sample_record());
    write_file(work / "HXSDK.CFG", in_work);
    const RunResult r = run(save);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(read_file(work / "HXSDK.CFG"), in_work);
    EXPECT_EQ(read_file(root / "net" / "HXSDK.CFG").substr(64), record_string(sample_record()));
}

TEST_F(HxsdkcfgRun, ASaveThatFailsIsReported) {
    const std::string original = settings_file(sample_record());
    write_file(prog / "HXSDK.CFG", original);
    // These folders are never made. The save is expected to fail, not to create the directories it
    // lacks.
    const std::string missing = (root / "missing" / "dir").string();
    RunResult r = run(save, {}, {{"HXNET", missing}});
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_NE(r.out.find("Can not save file: " + missing + "/HXSDK.CFG\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("hxsdkcfg: cannot save " + missing + "/HXSDK.CFG"), std::string::npos)
        << r.err;

    // A directory too long for any host path: refused when loading (the record
    // comes from the program directory) and when saving.
    const std::string long_dir = "/" + std::string(pc::host_path_max, 'd');
    r = run(save, {}, {{"HXNET", long_dir}});
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_NE(r.err.find("is too long"), std::string::npos) << r.err;
    EXPECT_EQ(count_of(r.out, "Path too long (more than " + std::to_string(pc::host_path_max) +
                                  " characters): " + long_dir + "/HXSDK.CFG\n"),
              2);
    // Loading fell back to the program directory, but saving must not: a failed save leaves that
    // file alone.
    EXPECT_EQ(read_file(prog / "HXSDK.CFG"), original);
}

TEST_F(HxsdkcfgRun, ProgramFolderAndPathFileValuesAsLongAsHostPaths) {
    // A program folder of 400 characters and more: the record comes from the main
    // program beside it and the settings file is saved there.
    fs::path deep = root;
    // Four names of 100 letters, each with its separator, add 404 characters. One name that long
    // would exceed the 255 bytes that common Linux file systems allow.
    for (const char letter : {'a', 'b', 'c', 'd'}) deep /= std::string(100, letter);
    use_program_dir(deep);
    write_file(prog / "hxcard", executable_with(marker_record(301)));
    RunResult r = run("type hxcard\nkey Enter\n" + std::string(save));
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(read_file(prog / "HXSDK.CFG").substr(64), marker_record(301));

    // A path-file value of 300 characters names the configuration directory whole.
    const fs::path config_dir = root / std::string(150, 'x') / std::string(150, 'y');
    write_file(prog / "HXSDK.INI", "HXNET=" + config_dir.string() + "\r\n");
    // The first run left a settings file in the program directory, so the new path file must now
    // lead both loading and saving away from it.
    write_file(config_dir / "HXSDK.CFG", settings_file(sample_record()));
    r = run(save);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(read_file(config_dir / "HXSDK.CFG").substr(0, 10), "HX Chinese") << r.out;
}

}  // namespace
}  // namespace cfg
