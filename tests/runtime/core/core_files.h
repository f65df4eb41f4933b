// A temporary directory tree for one test (and the current directory while the
// test runs), with the emulated DOS over it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/dos.h"
#include "platform/keyboard.h"

namespace hx::testing {

class TreeDirectory {
public:
    TreeDirectory() {
        char pattern[] = "/tmp/hxcore-test-XXXXXX";
        root_ = mkdtemp(pattern);
        old_ = std::filesystem::current_path();
        std::filesystem::create_directory(root_ / "cwd");
        std::filesystem::current_path(root_ / "cwd");
    }
    ~TreeDirectory() {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(root_);
    }
    TreeDirectory(const TreeDirectory&) = delete;
    TreeDirectory& operator=(const TreeDirectory&) = delete;

    // A path under the root; its directories are created.
    std::string path(const std::string& relative) const {
        const std::filesystem::path p = root_ / relative;
        std::filesystem::create_directories(p.parent_path());
        return p.string();
    }
    void write(const std::string& relative, const std::string& bytes) const {
        std::ofstream(path(relative), std::ios::binary) << bytes;
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(root_ / relative, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    bool exists(const std::string& relative) const {
        return std::filesystem::exists(root_ / relative);
    }

    pc::Keyboard keyboard{true};
    pc::Dos dos{keyboard, 640};

private:
    std::filesystem::path root_;
    std::filesystem::path old_;
};

// Sets an environment variable for one scope (unset when value is null).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        if (value != nullptr) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace hx::testing
