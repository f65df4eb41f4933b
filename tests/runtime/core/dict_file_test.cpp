/*
 * Checks which of several files with the same name the data file search opens, by writing into
 * each copy the name of its own directory and reading that back. Each case builds a fresh tree,
 * points the directories into it and searches twice, through open_dict_file for a DOS handle and
 * through fopen_dict_file for a stream; both must find the same copy.
 */
#include "runtime/core/dict_file.h"

#include <gtest/gtest.h>

#include <string>

#include "core_files.h"

namespace hx {
namespace {

using testing::TreeDirectory;

// Which copy of a file the search opens, with copies in the given places.
TEST(DataFileSearch, NetworkThenGivenThenCurrentThenProgram) {
    struct Case {
        const char* what;
        std::vector<std::string> copies;  // net, dic, cwd, prog
        std::string opened;               // content of the copy opened; "" none
    };
    const Case cases[] = {
        {"network before dictionary", {"net", "dic", "cwd", "prog"}, "net"},
        {"dictionary before current", {"dic", "cwd", "prog"}, "dic"},
        {"current before program", {"cwd", "prog"}, "cwd"},
        {"program last", {"prog"}, "prog"},
        {"nowhere", {}, ""},
    };
    for (const Case& c : cases) {
        TreeDirectory tree;
        for (const std::string& place : c.copies) tree.write(place + "/korinpy.dic", place);
        Directories dirs;
        set_program_directory(dirs, tree.path("prog/hxcard"));
        // Set after set_program_directory, which points these two at the program directory as
        // well. path() makes only the parent, so a place without a copy does not exist at all and
        // the search has to pass over it.
        dirs.network = tree.path("net");
        dirs.dictionary = tree.path("dic");
        PathBuffer buffer;

        const int handle = open_dict_file(tree.dos, dirs, buffer, "korinpy.dic", dirs.dictionary);
        if (c.opened.empty()) {
            EXPECT_EQ(handle, -1) << c.what;
            // The last path tried stays for the error message.
            EXPECT_EQ(buffer.path, tree.path("prog/korinpy.dic")) << c.what;
        } else {
            ASSERT_GE(handle, 0) << c.what;
            char bytes[8] = {};
            EXPECT_GT(tree.dos.read(handle, bytes, sizeof bytes - 1), 0);
            EXPECT_EQ(std::string(bytes), c.opened) << c.what;
            tree.dos.close(handle);
            // The copy in the current directory is opened by its bare name, so the buffer then
            // holds no directory.
            const std::string expected_path =
                c.opened == "cwd" ? "korinpy.dic" : tree.path(c.opened + "/korinpy.dic");
            EXPECT_EQ(buffer.path, expected_path) << c.what;
        }

        auto stream = fopen_dict_file(tree.dos, dirs, buffer, "korinpy.dic", dirs.dictionary);
        if (c.opened.empty()) {
            EXPECT_EQ(stream, nullptr) << c.what;
        } else {
            ASSERT_NE(stream, nullptr) << c.what;
            char bytes[8] = {};
            stream->read(bytes, sizeof bytes - 1);
            EXPECT_EQ(std::string(bytes), c.opened) << c.what;
        }
    }
}

}  // namespace
}  // namespace hx
