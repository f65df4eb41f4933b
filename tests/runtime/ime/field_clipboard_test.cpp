// The host clipboard in the field editor (Ctrl+Ins copies the field, Shift+Ins
// pastes at the cursor) and the bar note about host text that GB2312 lacks.
#include "ime_rig.h"

namespace {

using hxtest::gb;
using hxtest::ImeRig;
using hxtest::utf8;
using K = pc::PcKey;

const pc::KeyMods ctrl{.ctrl = true};

// Shift+Ins at tick `after`, Shift held until the program has read the key
// (the BIOS reads the shift state after the key, as a hand on the key gives it).
void shift_ins(ImeRig& rig, uint32_t after) {
    rig.at(after, [](pc::Machine& m) {
        m.keyboard.key_down(K::lshift);
        m.keyboard.press(K::ins, {});
    });
    rig.at(after + 2, [](pc::Machine& m) { m.keyboard.key_up(K::lshift); });
}
void enter_at(ImeRig& rig, uint32_t after) {
    rig.at(after, [](pc::Machine& m) { m.keyboard.press(K::enter, {}); });
}
// U+1F600, which GB2312 lacks (narrow and u8 literals cannot hold it here).
const std::string emoji = "\xF0\x9F\x98\x80";

TEST(FieldClipboard, CtrlInsCopiesTheWholeFieldAsUtf8) {
    ImeRig rig;
    rig.fe->clipboard = "old";
    rig.keys({{K::home, {}}, {K::ins, ctrl}, {K::enter, {}}});
    const auto e = rig.edit("ab" + gb("中文"), 20, -1);
    EXPECT_EQ(e.result, 0);
    EXPECT_EQ(e.text, "ab" + gb("中文"));
    EXPECT_EQ(e.cursor, 0);  // the cursor stays where it was
    EXPECT_EQ(rig.fe->clipboard, utf8(u8"ab中文"));
    EXPECT_EQ(rig.take_tones(), 0);
    // A host without a clipboard refuses with the beep.
    ImeRig none;
    none.fe->clipboard_present = false;
    none.keys({{K::ins, ctrl}, {K::enter, {}}});
    EXPECT_EQ(none.edit("ab").text, "ab");
    EXPECT_EQ(none.take_tones(), 1);
}

TEST(FieldClipboard, ShiftInsPastesAtTheCursorAsTypedTextWouldGoIn) {
    struct Case {
        const char* name;
        std::optional<std::string> clipboard;  // UTF-8; nullopt: nothing on it
        std::string text;
        int width;
        int cursor;
        std::string result;
        int cursor_after;
        int tones;
    };
    const std::string zhong = gb("中"), wen = gb("文");
    const Case cases[] = {
        {"at the cursor", utf8(u8"x中y"), "ab", 20, 1, "ax" + zhong + "yb", 5, 0},
        {"line ends become spaces, the last is left out", "one\r\ntwo\nthree\r\n", "", 20, 0,
         "one two three", 13, 0},
        {"tabs become spaces, other controls are left out",
         "a\tb\x01\x7f"
         "c",
         "", 20, 0, "a bc", 4, 0},
        {"whole characters while they fit", utf8(u8"中文x"), "ab", 5, -1, "ab" + zhong, 4, 1},
        {"a full field takes nothing", "x", "abcd", 4, -1, "abcd", 4, 1},
        {"an empty clipboard", "", "ab", 20, -1, "ab", 2, 0},
        {"nothing on the clipboard", std::nullopt, "ab", 20, -1, "ab", 2, 1},
        {"select-all mode: the paste replaces the text", "new", "old", 20, -2, "new", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImeRig rig;
        rig.fe->clipboard = c.clipboard;
        shift_ins(rig, 0);
        enter_at(rig, 4);
        const auto e = rig.edit(c.text, c.width, c.cursor);
        EXPECT_EQ(e.result, 0);
        EXPECT_EQ(e.text, c.result);
        EXPECT_EQ(e.cursor, c.cursor_after);
        EXPECT_EQ(rig.take_tones(), c.tones);
    }
}

TEST(FieldClipboard, CopyThenPasteIntoAnotherField) {
    ImeRig rig;
    rig.keys({{K::ins, ctrl}, {K::enter, {}}});
    rig.edit(gb("张三") + "Li", 20);
    shift_ins(rig, 0);
    shift_ins(rig, 4);
    enter_at(rig, 8);
    EXPECT_EQ(rig.edit("", 20).text, gb("张三") + "Li" + gb("张三") + "Li");
}

TEST(FieldClipboard, CharactersGbkLacksAreNotedOnTheBarUntilTheNextKey) {
    // Pasted: the rest goes in, the bar counts what was left out.
    ImeRig rig;
    rig.fe->clipboard = utf8(u8"中") + emoji + utf8(u8"文") + emoji;
    shift_ins(rig, 0);
    rig.at(6, [&rig](pc::Machine&) {
        EXPECT_EQ(rig.bar(), utf8(u8"有 2 个字符不在 GBK 中，已略去"));
    });
    rig.at(8, [](pc::Machine& m) { m.keyboard.press(K::x, {}); });
    rig.at(12,
           [&rig](pc::Machine&) { EXPECT_EQ(rig.bar().find(utf8(u8"略去")), std::string::npos); });
    enter_at(rig, 14);
    EXPECT_EQ(rig.edit("", 20).text, gb("中文") + "x");

    // From the host's input method: the note comes once its text is all in.
    ImeRig typed;
    typed.at(0, [](pc::Machine& m) {
        m.keyboard.put_raw(0xD6);
        m.keyboard.put_raw(0xD0);
        m.keyboard.count_dropped(1);
    });
    typed.at(6, [&typed](pc::Machine&) {
        EXPECT_EQ(typed.row(5).find(utf8(u8"中")), 10u);
        EXPECT_EQ(typed.bar(), utf8(u8"有 1 个字符不在 GBK 中，已略去"));
    });
    enter_at(typed, 8);
    EXPECT_EQ(typed.edit("", 20).text, gb("中"));

    // A prompt on the bar row has no room for the note: the beep alone.
    ImeRig prompt;
    prompt.fe->clipboard = "a" + emoji;
    shift_ins(prompt, 0);
    enter_at(prompt, 4);
    EXPECT_EQ(prompt.edit("", 20, -1, 24).text, "a");
    EXPECT_EQ(prompt.take_tones(), 1);
}

}  // namespace
