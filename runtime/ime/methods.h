// The input methods beyond PinYin, plugged into the input bar's handler table
// once the runtime has started: GuoBiao and QuWei (2, 3), the table methods
// (4), ZhuYin (5), and the word maintenance of ALT+F11 and ALT+F12.
//
//   hx::InputMethods methods(rt.dictionaries, rt.pinyin, dos, rt.dirs, rt.paths, rt.blocks);
//   hx::install_input_methods(rt.ime_context, methods);
#pragma once

#include "runtime/ime/guobiao_method.h"
#include "runtime/ime/table_method.h"
#include "runtime/ime/zhuyin_method.h"

namespace hx {

// The state of every method installed here; it must outlive the context's use.
struct InputMethods {
    InputMethods(dict::Dictionaries& d, PinyinMethod& py, pc::Dos& dos, const Directories& dirs,
                 PathBuffer& paths, MemoryBlocks& blocks)
        : dicts(d), table(d, dos, dirs, paths, blocks), zhuyin(py) {}

    dict::Dictionaries& dicts;
    CodeMethod code;
    TableMethod table;
    ZhuyinMethod zhuyin;
};

// Fills the rows of methods 2-5 and the word-maintenance hook. A start in the
// table method loads the table of input_method_letter (ASCII when it cannot
// be had); a start in ZhuYin takes the layout from the letter.
void install_input_methods(ImeContext& ctx, InputMethods& methods);

}  // namespace hx
