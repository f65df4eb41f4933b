/*
 * Checks how the settings record is read from and written to HXSDK.CFG, and how DOS memory blocks
 * are handed out and released. The file is a 64-byte header followed by the 944-byte record.
 * load_settings fills the record and remembers in SettingsFile where it found the file, and
 * save_settings writes to that path, so a load has to come first. Each test works on its own
 * temporary directory tree.
 */
#include "runtime/core/settings_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core_files.h"
#include "runtime/core/memory_blocks.h"

namespace hx {
namespace {

using testing::TreeDirectory;

std::string record_string(const SettingsRecord& record) {
    // The size is passed explicitly because the record is binary: a string built from the pointer
    // alone would stop at the first zero byte.
    return std::string(reinterpret_cast<const char*>(record_bytes(record)), settings_record_size);
}

struct LoadState {  // the parts of the runtime a settings load needs
    TreeDirectory tree;
    Directories dirs;
    PathBuffer buffer;
    // Loading overwrites just the bytes the file supplies, so these built-in values are what
    // remains after a short or absent file.
    SettingsRecord record = builtin_settings;
    SettingsFile file;
    LoadState() {
        // The argument is the path of the program itself; its directory part, prog, is where the
        // shared file is looked for.
        set_program_directory(dirs, tree.path("prog/hxcard"));
        dirs.network = tree.path("net");
    }
};

TEST(SettingsFile, LoadsFromTheNetworkDirectoryAndSavesBack) {
    LoadState s;
    SettingsRecord changed = builtin_settings;
    changed.screen_background = 3;
    changed.beep_frequency.set(1234);
    const std::string header(64, 'H');
    // Both directories hold a file, and the 0x77 filling makes a read from the wrong one visible.
    // The network directory wins.
    s.tree.write("prog/HXSDK.CFG", header + std::string(944, '\x77'));
    s.tree.write("net/HXSDK.CFG", header + record_string(changed));

    ASSERT_TRUE(load_settings(s.tree.dos, s.dirs, s.buffer, s.record, s.file));
    EXPECT_EQ(s.file.path, s.tree.path("net/HXSDK.CFG"));
    EXPECT_EQ(s.record.screen_background, 3);
    EXPECT_EQ(s.record.beep_frequency.get(), 1234);

    s.record.fanti = 1;
    ASSERT_TRUE(save_settings(s.tree.dos, s.record, s.file));
    // The file's own header survives the save; just the record behind it is replaced.
    EXPECT_EQ(s.tree.read("net/HXSDK.CFG"), header + record_string(s.record));
    EXPECT_EQ(s.tree.read("prog/HXSDK.CFG"), header + std::string(944, '\x77'));
}

TEST(SettingsFile, ShortFileKeepsTheBuiltInTail) {
    struct Case {
        const char* what;
        size_t file_bytes;
    };
    const Case cases[] = {{"part of the record", 64 + 100},
                          {"header only", 64},
                          {"part of the header", 10},
                          {"empty", 0}};
    // 1 is a value every checked field of the first 100 bytes allows.
    for (const Case& c : cases) {
        LoadState s;
        s.tree.write("net/HXSDK.CFG", std::string(c.file_bytes, '\x01'));
        ASSERT_TRUE(load_settings(s.tree.dos, s.dirs, s.buffer, s.record, s.file)) << c.what;
        // Without the test, 10 - 64 would wrap around to a huge unsigned number. For 164 bytes the
        // result is 100 record bytes from the file, with the built-in values after them.
        const size_t read = c.file_bytes > 64 ? c.file_bytes - 64 : 0;
        const std::string got = record_string(s.record);
        EXPECT_EQ(got.substr(0, read), std::string(read, '\x01')) << c.what;
        EXPECT_EQ(got.substr(read), record_string(builtin_settings).substr(read)) << c.what;
    }
}

TEST(SettingsFile, SaveOverALongerFileKeepsItsTail) {
    LoadState s;
    const std::string header(64, 'h'), tail = "tail bytes after the record";
    s.tree.write("net/HXSDK.CFG", header + std::string(944, '\x01') + tail);
    ASSERT_TRUE(load_settings(s.tree.dos, s.dirs, s.buffer, s.record, s.file));
    // The record now differs from the 0x01 bytes on disk, so the comparison shows that it was
    // written. The tail remains because saving does not truncate the file.
    s.record = builtin_settings;
    ASSERT_TRUE(save_settings(s.tree.dos, s.record, s.file));
    EXPECT_EQ(s.tree.read("net/HXSDK.CFG"), header + record_string(builtin_settings) + tail);
}

TEST(SettingsFile, NoFileKeepsTheBuiltInRecordAndSavesNothing) {
    LoadState s;
    // With no file found the path stays empty, and that makes the save below return false without
    // creating anything.
    EXPECT_FALSE(load_settings(s.tree.dos, s.dirs, s.buffer, s.record, s.file));
    EXPECT_FALSE(s.file.path.has_value());
    EXPECT_EQ(record_string(s.record), record_string(builtin_settings));
    EXPECT_FALSE(save_settings(s.tree.dos, s.record, s.file));
    EXPECT_FALSE(s.tree.exists("net/HXSDK.CFG"));
    EXPECT_FALSE(s.tree.exists("prog/HXSDK.CFG"));
}

// The user's own network directory: a settings file of the shared program
// directory is read, and its record saved into the network directory, as a
// file of its own with the standard header; the shared one stays as it was.
TEST(SettingsFile, FromTheProgramDirectoryIntoTheUsersOwn) {
    LoadState s;
    // 1 is a value every checked field allows, so the record is carried as it is.
    const std::string shared = std::string(64, 'S') + std::string(944, '\x01');
    s.tree.write("prog/HXSDK.CFG", shared);
    ASSERT_TRUE(load_settings(s.tree.dos, s.dirs, s.buffer, s.record, s.file));
    EXPECT_EQ(s.file.path, s.tree.path("prog/HXSDK.CFG"));
    // This has to come between load and save: it redirects the remembered path, and without it the
    // save would go into the shared file.
    keep_settings_in_network_directory(s.dirs, s.file);
    EXPECT_EQ(s.file.path, s.tree.path("net/HXSDK.CFG"));
    ASSERT_TRUE(save_settings(s.tree.dos, s.record, s.file));
    // The new file does not inherit the 'S' header of the shared one; it gets the standard header.
    const auto& header = settings_file_header();
    EXPECT_EQ(s.tree.read("net/HXSDK.CFG"),
              std::string(header.begin(), header.end()) + std::string(944, '\x01'));
    EXPECT_EQ(s.tree.read("prog/HXSDK.CFG"), shared);

    // One found anywhere else (here the current directory) is written back there.
    LoadState t;
    t.tree.write("cwd/HXSDK.CFG", shared);
    ASSERT_TRUE(load_settings(t.tree.dos, t.dirs, t.buffer, t.record, t.file));
    keep_settings_in_network_directory(t.dirs, t.file);
    // The path is the bare name, relative to the current directory, and the call leaves it alone.
    EXPECT_EQ(t.file.path, "HXSDK.CFG");
}

TEST(MemoryBlocks, UpToEightThenReleasedTogether) {
    TreeDirectory tree;
    MemoryBlocks blocks;
    const uint32_t before = tree.dos.free_paragraphs();
    for (int i = 0; i < MemoryBlocks::capacity; ++i) {
        uint8_t* block = allocate_block(tree.dos, blocks, 16);
        ASSERT_NE(block, nullptr);
        // A paragraph is 16 bytes, so 16 of them make 256 and index 255 is the last byte.
        block[255] = 1;  // all 16 paragraphs are there
    }
    EXPECT_EQ(blocks.count, 8);
    // The ninth request fails because the table is full. Count and free memory stay as they were,
    // so nothing is taken from the arena and then lost.
    EXPECT_EQ(allocate_block(tree.dos, blocks, 16), nullptr);
    EXPECT_EQ(blocks.count, 8);
    EXPECT_EQ(tree.dos.free_paragraphs(), before - 8 * 16);
    // More than the arena holds.
    MemoryBlocks other;
    EXPECT_EQ(allocate_block(tree.dos, other, before + 1), nullptr);
    // A failed allocation must not use up an entry, or the release would later meet a block that
    // does not exist.
    EXPECT_EQ(other.count, 0);

    release_blocks(tree.dos, blocks);
    EXPECT_EQ(blocks.count, 0);
    // All 8 * 16 = 128 paragraphs are back, and the count of 0 makes the table ready for use
    // again.
    EXPECT_EQ(tree.dos.free_paragraphs(), before);
}

}  // namespace
}  // namespace hx
