/*
 * Scripted key codes are fed through a FakeTerminal to the two console questions, numeric_prompt
 * and yes_no. Each table case checks the returned value, the exact text echoed, and that ran_dry
 * stayed false. The text includes the backspaces and blanks that rub out an answer, so a change in
 * how the prompt redraws itself fails here even if the result is right.
 */
#include "config/prompts.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_terminal.h"

namespace cfg {
namespace {

constexpr uint16_t bs = key_backspace;
constexpr uint16_t enter = key_enter;

struct NumericCase {
    const char* name;
    // current may lie outside low to high. With 0 to 4 and current -1, Enter alone echoes -1, is
    // refused, and the question is asked again.
    int16_t low, high, current;
    std::vector<uint16_t> keys;
    int16_t expected;
    // A refused answer is followed by five backspaces, five blanks and a carriage return before
    // the prompt is printed again. The upper limit and the current value are padded to three
    // places; 5000 simply takes four.
    const char* output;
};

// Backspace works on the number typed so far: 1, 5, Backspace, 2 gives 15, then 1, then 12. A
// typed zero still counts as an answer, so Enter after it returns 0 and not the current value.
TEST(NumericPrompt, ReadsDigitsBackspaceAndEnterAsTheConsoleShowsThem) {
    const NumericCase cases[] = {
        {"out of range is rubbed out and asked again",
         2,
         20,
         6,
         {'2', '5', enter, '7', enter},
         7,
         "N (2- 20) [  6]: 25\b\b\b\b\b     \rN (2- 20) [  6]: 7\n"},
        {"first Backspace empties, second is ignored, Enter takes the current value",
         2,
         20,
         6,
         {'1', bs, bs, enter},
         6,
         "N (2- 20) [  6]: 1\b \b6\n"},
        {"Backspace drops one digit",
         2,
         20,
         6,
         {'1', '5', bs, '2', enter},
         12,
         "N (2- 20) [  6]: 15\b \b2\n"},
        {"zero accepted when in range", 0, 3, 2, {'0', enter}, 0, "N (0-  3) [  2]: 0\n"},
        {"zero refused when out of range",
         1,
         3,
         2,
         {'0', enter, enter},
         2,
         "N (1-  3) [  2]: 0\b\b\b\b\b     \rN (1-  3) [  2]: 2\n"},
        {"a typed zero is not rubbed out by Backspace",
         0,
         3,
         2,
         {'0', bs, enter},
         0,
         "N (0-  3) [  2]: 0\n"},
        {"Enter alone refused when the current value is out of range",
         0,
         4,
         -1,
         {enter, '3', enter},
         3,
         "N (0-  4) [ -1]: -1\b\b\b\b\b     \rN (0-  4) [ -1]: 3\n"},
        {"other keys and mouse codes are ignored",
         0,
         30,
         3,
         {'a', 187, 297, ' ', '9', enter},
         9,
         "N (0- 30) [  3]: 9\n"},
        {"the widest range",
         1,
         5000,
         400,
         {'4', '9', '9', '9', enter},
         4999,
         "N (1-5000) [400]: 4999\n"},
    };
    for (const NumericCase& c : cases) {
        // A new terminal for each case keeps the echoed text and ran_dry of one case out of the
        // next.
        FakeTerminal term;
        term.keys.assign(c.keys.begin(), c.keys.end());
        EXPECT_EQ(numeric_prompt(term, "N", c.low, c.high, c.current), c.expected) << c.name;
        EXPECT_EQ(term.output, c.output) << c.name;
        EXPECT_FALSE(term.ran_dry) << c.name;
    }
}

// Forty nines are far beyond the 32767 an int16_t can hold, so digits must be dropped while typing
// and not after Enter. The last check allows at most eight nines in a row on the screen.
TEST(NumericPrompt, EndlessDigitsNeverOverflowTheNumber) {
    FakeTerminal term;
    term.type(std::string(40, '9'));
    term.keys.push_back(enter);  // far out of range: asked again
    term.type("12");
    term.keys.push_back(enter);
    EXPECT_EQ(numeric_prompt(term, "N", 0, 20, 5), 12);
    EXPECT_FALSE(term.ran_dry);
    // Only the digits that were taken are echoed.
    EXPECT_EQ(term.output.find("999999999"), std::string::npos);
}

struct YesNoCase {
    int current;
    std::vector<uint16_t> keys;
    int expected;
    const char* output;
};

// Y and N answer at once, without Enter, while other keys leave the question open. The result is
// brought to 0 or 1, so a current value of 2 comes back as 1. The blank in " NO" makes both
// answers three columns wide.
TEST(YesNo, TakesYNAndEnterInEitherCase) {
    const YesNoCase cases[] = {
        {1, {enter}, 1, "YES\n"},
        {0, {enter}, 0, " NO\n"},
        {1, {'n'}, 0, " NO\n"},
        {0, {'y'}, 1, "YES\n"},
        {0, {'Y'}, 1, "YES\n"},
        {1, {'N'}, 0, " NO\n"},
        {1, {'x', '1', 187, 297, 'n'}, 0, " NO\n"},
        {2, {enter}, 1, "YES\n"},  // a stray value counts as yes
    };
    for (const YesNoCase& c : cases) {
        FakeTerminal term;
        term.keys.assign(c.keys.begin(), c.keys.end());
        EXPECT_EQ(yes_no(term, c.current), c.expected);
        EXPECT_EQ(term.output, c.output);
        EXPECT_FALSE(term.ran_dry);
    }
}

}  // namespace
}  // namespace cfg
