// The other input methods over the PinYin rig: GuoBiao, QuWei, ZhuYin, the
// table methods (tables written into the test's directory, which is the
// dictionary and the network directory) and the word maintenance.
#pragma once

#include <string>
#include <vector>

#include "pinyin_fixture.h"
#include "runtime/dict/table_dict.h"
#include "runtime/ime/methods.h"
#include "runtime/ime/word_maintenance.h"

namespace hxtest {

struct MethodsRig : PinyinRig {
    MethodsRig() {
        dirs.program = dirs.font = dirs.dictionary = dirs.network = dir.string();
        hx::install_input_methods(ctx, methods);
    }

    // Keys through the field editor's door; "\b" is Backspace.
    void switch_to(int m, uint8_t letter = 0) { hx::imode_switch(ctx, m, letter); }

    // Keys as a user types them into a running field editor ('\n' is Enter),
    // scheduled from now.
    void script(const std::string& text) {
        std::vector<std::pair<pc::PcKey, pc::KeyMods>> list;
        for (char c : text)
            list.push_back(c == '\n' ? std::pair{pc::PcKey::enter, pc::KeyMods{}} : key_for(c));
        ImeRig::keys(list);
    }

    hx::Directories dirs;
    hx::PathBuffer paths;
    hx::InputMethods methods{dicts, py, machine->dos, dirs, paths, blocks};
};

// A code table: letters a-z, rows 16-55, every character given by its keys.
struct TableSpec {
    uint8_t kind = 0;
    uint8_t max_length = 4;
    uint8_t mode = 0;
    char low = 'a', high = 'z';
    bool has_codes = true;
    const char* name = "测试";
    std::vector<std::pair<std::string, std::string>> codes;  // GB character, keys
};

inline std::vector<uint8_t> table_image(const TableSpec& s) {
    dict::CodeTableHeader h;
    h.has_codes = s.has_codes;
    std::string name = s.name;
    std::copy(name.begin(), name.end(), h.name.begin());
    h.key_kind = s.kind;
    h.max_length = s.max_length;
    h.selection_mode = s.mode;
    h.key_low = static_cast<uint8_t>(s.low);
    h.key_high = static_cast<uint8_t>(s.high);
    h.first_row = 16;
    h.last_row = 55;
    EXPECT_TRUE(dict::default_multipliers(h));
    std::vector<dict::TableCode> codes;
    for (const auto& [ch, keys] : s.codes)
        codes.push_back({static_cast<uint8_t>(ch[0]), static_cast<uint8_t>(ch[1]), keys});
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(dict::build_code_table(h, codes, image, error)) << error;
    return image;
}

inline std::vector<uint8_t> phrase_image(const std::vector<dict::PhraseRecord>& records) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(dict::build_phrase_file(records, image, error)) << error;
    return image;
}

}  // namespace hxtest
