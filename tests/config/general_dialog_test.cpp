/*
 * Drives the general options dialog with scripted console input and checks both the text it prints
 * and the settings record it leaves behind. A table holds the cases, and one loop runs them
 * through the same steps: adjust the record, queue the input, call the dialog, then compare record
 * and output. The input-method answer comes from the terminal's line queue, while the other
 * answers come from its key queue. The number of keys in a case must therefore match the questions
 * which that case's answers lead to.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/dialogs.h"
#include "dialog_fixture.h"

namespace cfg {
namespace {

using R = hx::SettingsRecord;

// Enter for that many questions. With the shipped record (font memory 1, beep
// on) the dialog reads 15 answers: 13 yes/no and two numbers.
std::string enters(int n) { return std::string(static_cast<size_t>(n), '\r'); }

// One scripted pass through the dialog. The text and key members have to agree with each other,
// because an answer can remove a later question and so shift the meaning of the keys after it.
struct GeneralCase {
    const char* name;
    // May be null, which leaves the fixture's record as it is; the loop tests for that before
    // calling.
    std::function<void(R&)> before;
    std::string line;  // the input-method line
    std::string keys;
    // Called without a null test, so a case has to supply it: calling an empty std::function
    // throws.
    std::function<void(const R&)> check;
    std::vector<std::string> shown;      // printed, in order
    std::vector<std::string> not_shown;  // never printed
};

TEST(GeneralOptions, AsksEveryQuestionInOrderAndStoresTheAnswers) {
    // These three prompts stop before the default value, so a case can append the default and echo
    // it expects, or use the bare prompt to show that the question was not asked at all.
    const std::string xms = "Do you want to load all font into XMS(extended memory)[";
    const std::string ram = "Do you want to load some font into RAM (128K required)[";
    const std::string beep = "Enter sound frequency (Hz)..................";
    const GeneralCase cases[] = {
        {"Enter everywhere keeps the shipped values",
         nullptr,
         "",
         enters(15),
         [](const R& r) { EXPECT_EQ(std::memcmp(&r, &hx::builtin_settings, sizeof r), 0); },
         {"HXSDK supports following Chinese input methods:\n",
          "      3.  QuWeiMa    5K. KuoChiao ZhuYin\n",
          "Enter Default Input Method .............................[1]: \n",
          "Do you want to start with FanTi Chinese.............. [ NO]?  NO\n",
          "Do you want to enter tone in PinYin input mode....... [ NO]?  NO\n",
          "Do you want to use PinYin tolerance in 'TOLERATE.DIC' [ NO]?  NO\n", xms + " NO]?  NO\n",
          ram + "YES]? YES\n", "Do you want to order PinYin table dynamically........ [YES]? YES\n",
          "Do you want to save dictionaries automatically....... [YES]? YES\n",
          "Do you want LianXiang automatically by default....... [YES]? YES\n",
          "Do you want to start with pure Chinese mode.......... [ NO]?  NO\n",
          "Do you want to use extended Ascii as Pinyin Symbols...[ NO]?  NO\n",
          "Do you want to have a blinking cursor................ [YES]? YES\n",
          "Do you want to hide mouse cursor while using keyboard.[ NO]?  NO\n",
          "Do you want to have sound beep when error occurred... [YES]? YES\n",
          beep + " (1-5000) [400]: 400\n",
          "Enter ScreenSaver interval in min.(0=no save) (0- 30) [  3]: 3\n"},
         {}},
        {"method 4 with its letter is shown and stored",
         [](R& r) {
             // A letter is set beforehand so that the prompt has to show both parts of the
             // default, [4C].
             r.input_method = 4;
             r.input_method_letter = 'C';
         },
         "4b",
         enters(15),
         [](const R& r) {
             EXPECT_EQ(r.input_method, 4);
             // The typed letter was a small b; the record is expected to hold the capital.
             EXPECT_EQ(r.input_method_letter, 'B');
         },
         {"Enter Default Input Method ............................[4C]: 4b\n"},
         {}},
        {"5x stores method 5 and N",
         nullptr,
         "5x",
         enters(15),
         [](const R& r) {
             EXPECT_EQ(r.input_method, 5);
             EXPECT_EQ(r.input_method_letter, 'N');
         },
         {},
         {}},
        {"inverted questions store 0 for YES",
         [](R& r) {
             // These fields hold the negative of what the question asks, so 1 appears as a default
             // of NO. The y keys are the 2nd and 8th of 15, which lands them on the tone and
             // LianXiang questions.
             r.pinyin_no_tone = 1;
             r.no_auto_lianxiang = 1;
         },
         "",
         "\ry\r\r\r\r\ry" + enters(7),
         [](const R& r) {
             EXPECT_EQ(r.pinyin_no_tone, 0);
             EXPECT_EQ(r.no_auto_lianxiang, 0);
         },
         {"in PinYin input mode....... [ NO]? YES\n",
          "automatically by default....... [ NO]? YES\n"},
         {}},
        {"font memory 1: XMS shows NO, RAM shows YES, Enter keeps 1",
         [](R& r) { r.font_memory = 1; },
         "",
         "\r\r\rn\r" + enters(10),
         [](const R& r) { EXPECT_EQ(r.font_memory, 1); },
         {xms + " NO]?  NO\n", ram + "YES]? YES\n"},
         {}},
        {"font memory 2 and NO to XMS: RAM shows YES, Enter stores 1",
         [](R& r) { r.font_memory = 2; },
         "",
         "\r\r\rn\r" + enters(10),
         [](const R& r) { EXPECT_EQ(r.font_memory, 1); },
         {xms + "YES]?  NO\n", ram + "YES]? YES\n"},
         {}},
        {"YES to XMS stores 2 and skips the RAM question",
         nullptr,
         "",
         "\r\r\ry" + enters(10),
         [](const R& r) { EXPECT_EQ(r.font_memory, 2); },
         {xms + " NO]? YES\n"},
         {ram}},
        {"NO to both stores 0",
         nullptr,
         "",
         "\r\r\rnn" + enters(10),
         [](const R& r) { EXPECT_EQ(r.font_memory, 0); },
         {ram + "YES]?  NO\n"},
         {}},
        {"NO to the beep skips the frequency",
         [](R& r) { r.beep_frequency.set(1234); },
         "",
         enters(12) + "n\r",
         [](const R& r) {
             EXPECT_EQ(r.beep_on_error, 0);
             // The old value must survive because its question is skipped: 12 Enters, n for the
             // beep, and one Enter for the interval make 14 keys.
             EXPECT_EQ(r.beep_frequency.get(), 1234);
         },
         {},
         {beep}},
        {"a new frequency and interval",
         nullptr,
         "",
         enters(13) + "4999\r" + "0\r",
         [](const R& r) {
             // Thirteen Enters pass the yes/no questions. A number takes its digits plus an Enter,
             // so 4999 uses five keys and 0 uses two.
             EXPECT_EQ(r.beep_frequency.get(), 4999);
             EXPECT_EQ(r.screen_saver_minutes, 0);
         },
         {},
         {}},
    };
    for (const GeneralCase& c : cases) {
        // A new fixture for each case keeps record changes, leftover keys and output from reaching
        // the next one.
        DialogFixture f;
        if (c.before) c.before(f.state.record);
        f.term.lines.push_back(c.line);
        f.term.type(c.keys);
        EXPECT_EQ(general_options_dialog(f.session), 0) << c.name;
        // The fake terminal answers Enter once its keys run out, so an extra question would
        // otherwise go unnoticed. Together with the empty-queue check below, this pins the exact
        // number of keys read.
        EXPECT_FALSE(f.term.ran_dry) << c.name;
        EXPECT_TRUE(f.term.keys.empty()) << c.name << ": keys left " << f.term.keys.size();
        c.check(f.state.record);
        size_t at = 0;
        for (const std::string& text : c.shown) {
            const size_t found = f.term.output.find(text, at);
            EXPECT_NE(found, std::string::npos) << c.name << ": " << text << "\n" << f.term.output;
            // The next search starts where this text was found, which enforces the order. After a
            // miss the position stays put, so the remaining texts are still checked.
            if (found != std::string::npos) at = found;
        }
        for (const std::string& text : c.not_shown) {
            EXPECT_EQ(f.term.output.find(text), std::string::npos) << c.name << ": " << text;
        }
    }
}

}  // namespace
}  // namespace cfg
