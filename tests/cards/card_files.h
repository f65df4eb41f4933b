// A temporary directory that is the current directory for one test, with the
// emulated DOS over it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dos.h"
#include "platform/keyboard.h"

namespace book::testing {

// Gives a test an empty directory of its own and makes it the current one, so card files opened by
// bare name land there. The current directory belongs to the whole process: of two objects alive,
// the later one's is current, and they must go in reverse order. The file helpers use full paths
// and work in either case.
class CardDirectory {
public:
    CardDirectory() {
        char pattern[] = "/tmp/hxcard-test-XXXXXX";
        dir_ = mkdtemp(pattern);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    ~CardDirectory() {
        // Leaves the directory before removing it.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    CardDirectory(const CardDirectory&) = delete;
    CardDirectory& operator=(const CardDirectory&) = delete;

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        // A missing file reads as an empty string; exists() tells the two apart.
        std::ifstream in(dir_ / name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
    // Whether a temporary file of a save ("HXCARD.$DB.xxxxxx") was left behind.
    bool has_temporaries() const {
        // Looks at this directory only, not into subfolders.
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            if (e.path().filename().string().find(".$") != std::string::npos) return true;
        return false;
    }
    const std::filesystem::path& path() const { return dir_; }

    // Declared before dos, which is constructed from it.
    pc::Keyboard keyboard{true};
    pc::Dos dos{keyboard, 640};

private:
    std::filesystem::path dir_;
    std::filesystem::path old_;
};

}  // namespace book::testing
