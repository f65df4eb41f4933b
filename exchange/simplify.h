// Traditional Chinese to simplified through OpenCC, with the conversions that
// Debian's libopencc-data ships: "t2s.json" (OpenCC's own traditional forms),
// then "hk2s.json" and "tw2s.json" (the Hong Kong and Taiwan variants, which
// reach characters such as 衞 that t2s leaves). Each is opened on first use;
// one that cannot be opened is left out.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace exchange {

class Simplifier {
public:
    static constexpr std::array<const char*, 3> configs = {"t2s.json", "hk2s.json", "tw2s.json"};

    Simplifier() = default;
    ~Simplifier();
    Simplifier(const Simplifier&) = delete;
    Simplifier& operator=(const Simplifier&) = delete;

    // Well-formed UTF-8 text without NUL through conversion `which` (an index
    // of configs); empty when that conversion is not available. OpenCC reads
    // its input up to a terminating zero, which a std::string has.
    std::string convert(const std::string& utf8, size_t which);

private:
    bool open(size_t which);

    std::array<void*, configs.size()> handles_{};  // opencc_t
    std::array<bool, configs.size()> tried_{};
};

}  // namespace exchange
