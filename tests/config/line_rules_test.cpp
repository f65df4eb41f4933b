// The two line rules of the program: the path file's directory lines and the
// answer to the default input method.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/input_method_line.h"
#include "config/path_file.h"

namespace cfg {
namespace {

// The expected value is the directory after the last applied line, so a case that expects "/prog"
// shows that none of its lines matched.
struct PathFileCase {
    const char* name;
    std::vector<std::string> lines;
    std::string expected;
};

// Reads lines as the start-up does: until an HXNET line or the end.
std::string config_dir_after(const std::vector<std::string>& lines) {
    std::string dir = "/prog";
    for (const std::string& line : lines) {
        // dir already holds the HXNET value when the loop stops. With HXNET=/net, HXDIC=/dic,
        // HXNET=/other only the first line is applied, giving /net. A bare "HXNET=" is not
        // reported as hxnet, so reading goes on to a later HXNET=/n.
        if (apply_path_file_line(line, dir) == PathLine::hxnet) break;
    }
    return dir;
}

TEST(PathFile, HxdicOverridesUntilTheFirstHxnet) {
    const PathFileCase cases[] = {
        {"no lines", {}, "/prog"},
        {"HXDIC alone", {"HXDIC=/dic\n"}, "/dic"},
        {"later HXDIC wins", {"HXDIC=/one\n", "HXDIC=/two\n"}, "/two"},
        {"HXDIC then HXNET", {"HXDIC=/dic\n", "HXNET=/net\n"}, "/net"},
        {"first HXNET wins over later lines",
         {"HXNET=/net\n", "HXDIC=/dic\n", "HXNET=/other\n"},
         "/net"},
        {"any case", {"hxDic=/lower\n"}, "/lower"},
        {"space before the equals sign does not match", {"HXDIC =/spaced\n"}, "/prog"},
        {"cut at the first blank or control character", {"HXDIC=/a b\n", "HXNET=/t\tx\r\n"}, "/t"},
        {"leading blank does not match", {" HXDIC=/x\n"}, "/prog"},
        {"other keys are ignored", {"HXZK=/fonts\n", "; HXNET=/n\n"}, "/prog"},
        {"a key without a value is no line",
         {"HXDIC=/dic\n", "HXNET=\n", "HXDIC=\r\n", "HXNET=/n\n"},
         "/n"},
        {"GB2312 bytes stay in the directory", {"HXDIC=/\xD6\xD0\xCE\xC4\n"}, "/\xD6\xD0\xCE\xC4"},
    };
    for (const PathFileCase& c : cases) EXPECT_EQ(config_dir_after(c.lines), c.expected) << c.name;
}

// method and letter are compared only when taken is true; the zeros in refused cases are fillers.
struct MethodCase {
    const char* line;
    bool taken;
    uint8_t method;
    uint8_t letter;
};

// The first character must be a digit, and 9 is brought down to 5. The letter is raised to upper
// case, and a bad or absent one becomes A for method 4 and N for method 5: "4?" gives 4 and A, "9"
// gives 5 and N. For the lower methods the next character is kept as it is, so "2 " yields a blank
// and "1" yields 0.
TEST(InputMethodLine, DigitAndLetterRules) {
    const MethodCase cases[] = {
        {"4b", true, 4, 'B'}, {"4", true, 4, 'A'},  {"4?", true, 4, 'A'}, {"5k", true, 5, 'K'},
        {"5x", true, 5, 'N'}, {"9", true, 5, 'N'},  {"1", true, 1, 0},    {"0", true, 0, 0},
        {"5E", true, 5, 'E'}, {"3z", true, 3, 'Z'}, {"2 ", true, 2, ' '}, {"", false, 0, 0},
        {" 4", false, 0, 0},  {"-1", false, 0, 0},
    };
    for (const MethodCase& c : cases) {
        const auto choice = parse_input_method_line(c.line);
        // This must be an ASSERT: the lines below dereference the optional, which is undefined
        // when it is empty.
        ASSERT_EQ(choice.has_value(), c.taken) << '"' << c.line << '"';
        if (!c.taken) continue;
        EXPECT_EQ(choice->method, c.method) << c.line;
        EXPECT_EQ(choice->letter, c.letter) << c.line;
    }
}

}  // namespace
}  // namespace cfg
