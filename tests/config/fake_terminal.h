// A console for the dialog logic: keys from a list, output into a string.
#pragma once

#include <cstring>
#include <deque>
#include <string>

#include "config/terminal.h"

namespace cfg {

class FakeTerminal : public Terminal {
public:
    std::deque<uint16_t> keys;
    std::deque<std::string> lines;
    std::string output;
    bool ran_dry = false;

    void type(const std::string& text) {
        for (unsigned char c : text) keys.push_back(c);
    }
    uint16_t read_key() override {
        if (keys.empty()) {
            // No more keys: end any prompt by giving Enter, and say so.
            ran_dry = true;
            return key_enter;
        }
        const uint16_t key = keys.front();
        keys.pop_front();
        return key;
    }
    void write(const char* bytes, size_t count) override { output.append(bytes, count); }
    size_t read_line(char* buffer, size_t size) override {
        std::string line;
        if (!lines.empty()) {
            line = lines.front();
            lines.pop_front();
        }
        if (line.size() > size - 1) line.resize(size - 1);
        std::memcpy(buffer, line.c_str(), line.size() + 1);
        output += line + "\n";
        return line.size();
    }
};

}  // namespace cfg
