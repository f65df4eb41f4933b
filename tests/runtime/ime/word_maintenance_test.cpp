// ALT+F11 and ALT+F12: words of the association dictionary from the run of
// hanzi before the cursor, and the PinYin dialog for one character.
#include <gtest/gtest.h>

#include "methods_fixture.h"

namespace hxtest {
namespace {

struct WordRig : MethodsRig {
    // The field holds `text` with the cursor at its end.
    void field_is(const std::string& text) {
        std::fill(field_text.begin(), field_text.end(), 0);
        std::copy(text.begin(), text.end(), field_text.begin());
        ctx.field.length = static_cast<int>(text.size());
        ctx.field.cursor = ctx.field.length;
        ctx.field.width = 90;
    }
    void maintain(int direction) {
        const int start = hx::hanzi_run_start(ctx.field.text, ctx.field.cursor);
        hx::maintain_words(ctx, dicts, direction, start, ctx.field.cursor);
    }
};

TEST(WordMaintenance, AssociationWords) {
    struct Case {
        const char* field;
        int direction;
        Words words;  // of 中 afterwards
        int beeps;
    } cases[] = {
        {"中文", 1, {"文", "国", "华", "心", "国人", "华人民"}, 0},      // two characters go first
        {"中国家", 1, {"国", "华", "心", "国家", "国人", "华人民"}, 0},  // before the longer words
        {"中国", 1, {"国", "华", "心", "国人", "华人民"}, 1},            // already there
        {"中国", -1, {"华", "心", "国人", "华人民"}, 0},
        {"中华人民", -1, {"国", "华", "心", "国人"}, 0},
        {"中文字", -1, {"国", "华", "心", "国人", "华人民"}, 1},  // not there
        {"abc中", 1, {"国", "华", "心", "国人", "华人民"}, 0},    // one character: nothing
    };
    for (const Case& c : cases) {
        WordRig r;
        r.field_is(gb(c.field));
        r.take_tones();
        r.maintain(c.direction);
        EXPECT_EQ(r.words_of("中"), c.words) << c.field;
        EXPECT_EQ(r.take_tones(), c.beeps) << c.field;
    }
}

TEST(WordMaintenance, ALongWordIsCutToItsKeyAndFortyCharacters) {
    WordRig r;
    std::string word = gb("中");
    for (int i = 0; i < 41; ++i) word += gb("国");
    r.field_is(word);
    const uint32_t length = r.dicts.assoc.data_length;
    r.maintain(1);
    EXPECT_EQ(r.dicts.assoc.data_length, length + 80);
    std::string rest;
    for (int i = 0; i < 40; ++i) rest += gb("国");
    EXPECT_EQ(r.words_of("中")[3], rest);
}

TEST(WordMaintenance, TheMessageNamesTheWord) {
    WordRig r;
    r.field_is(gb("中文"));
    std::string seen;
    r.at(5, [&](pc::Machine&) { seen = r.bar(); });
    r.maintain(1);
    EXPECT_NE(seen.find(utf8(u8"增加：［中文］")), std::string::npos) << seen;
}

TEST(WordMaintenance, PinyinDialogAsksUntilTheAnswerIsASyllableWithATone) {
    // No hanzi at or before the cursor: the GB code is asked for first. An
    // answer that is refused asks again, so ESC after it leaves no change.
    struct Case {
        const char* keys;
        std::string an1;
    } cases[] = {
        {"b0a1\nan1\n", gb("安啊")},
        {"b0a1\nan\n", gb("安")},
        {"b0a1\nan6\n", gb("安")},
        {"b0a1\nqx1\n", gb("安")},
        {"a0a1\n", gb("安")},  // no GB code: asked again
        {"b0a1\nan\nan6\nAN1\n", gb("安啊")},
    };
    for (const Case& c : cases) {
        WordRig r;
        r.field_is("ab");
        std::string first_prompt;
        r.at(1, [&](pc::Machine&) { first_prompt = r.bar(); });
        r.script(std::string(c.keys));
        r.at(4 * static_cast<uint32_t>(std::string(c.keys).size()) + 4,
             [](pc::Machine& m) { m.keyboard.press(pc::PcKey::esc, {}); });
        r.maintain(1);
        EXPECT_EQ(r.syllable(0, 2, 1), c.an1) << c.keys;
        EXPECT_NE(first_prompt.find(utf8(u8"输入国标：")), std::string::npos) << first_prompt;
        EXPECT_EQ(r.settings.input_method, 1);  // put back after the prompts
    }
}

TEST(WordMaintenance, PinyinDialogPromptsEndOnlyOnEnterOrEscape) {
    // A key that ends an edit elsewhere (Tab, Up, ALT+F11 ...) leaves both
    // prompts open with the answer kept; the character is still added.
    const std::pair<pc::PcKey, pc::KeyMods> ending[] = {
        {pc::PcKey::tab, {}},
        {pc::PcKey::up, {}},
        {pc::PcKey::f11, {.alt = true}},
        {pc::PcKey::tab, {.shift = true}},
        {pc::PcKey::pgdn, {}},
        {pc::PcKey::f5, {}},
    };
    for (const auto& key : ending) {
        SCOPED_TRACE(static_cast<int>(key.first));
        WordRig r;
        r.field_is("ab");
        std::vector<std::pair<pc::PcKey, pc::KeyMods>> keys;
        const auto type = [&](const std::string& text) {
            for (char c : text)
                keys.push_back(c == '\n' ? std::pair{pc::PcKey::enter, pc::KeyMods{}}
                                         : ImeRig::key_for(c));
        };
        type("b0");
        keys.push_back(key);
        type("a1\nan");
        keys.push_back(key);
        type("1\n");
        r.ImeRig::keys(keys);
        r.maintain(1);
        EXPECT_EQ(r.syllable(0, 2, 1), gb("安啊"));
    }
}

TEST(WordMaintenance, RemovingTheLastCharacterKeepsTheSyllable) {
    WordRig r;
    r.field_is(gb("国"));
    r.ctx.field.cursor = 0;  // the character at the cursor, none before it
    const uint32_t entries = r.dicts.pinyin.entry_count;
    r.script("guo2\n");
    r.maintain(-1);
    EXPECT_EQ(r.syllable(10, 30, 2), "");
    EXPECT_EQ(r.dicts.pinyin.entry_count, entries);
    r.script("guo2\n");
    r.take_tones();
    r.maintain(-1);  // not there any more
    EXPECT_EQ(r.take_tones(), 1);
}

TEST(WordMaintenance, NoDialogWhileATableHoldsTheBuffer) {
    WordRig r;
    write_file(r.dir / "hxinputt.dic", table_image(TableSpec{}));
    r.switch_to(4, 'T');
    r.field_is(gb("国"));
    r.ctx.field.cursor = 0;
    EXPECT_EQ(hx::maintain_pinyin_character(r.ctx, r.dicts, 1, 0), -1);
}

}  // namespace
}  // namespace hxtest
