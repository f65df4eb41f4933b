// Code input: QuWei (method 3), four decimal digits of row and column, and
// GuoBiao (method 2), four hexadecimal digits of the two bytes of a GB2312 or
// GBK code (GB2312's alone with HXPC_TEXT=gb2312). A GuoBiao entry that begins
// with a decimal digit is a QuWei code (no GB2312 byte begins with one in
// hexadecimal), unless it begins with 8 or 9 and a hex letter follows, or its
// four digits name no QuWei code of a GB2312 row: then it is a GBK code whose
// lead byte is 81h-9Fh. While a QuWei code is typed the row, or a tenth of it
// after the third digit, is offered as a candidate list.
//
//   CodeMethod code;
//   code_methods_install(ctx, code, &py.dicts.pinyin);   // rows 2 and 3
#pragma once

#include <array>
#include <cstdint>

#include "runtime/dict/gbk_pinyin.h"
#include "runtime/dict/pinyin_dict.h"
#include "runtime/ime/ime_context.h"

namespace hx {

struct CodeMethod;

// The two methods over one CodeMethod.
struct GuobiaoHandler final : MethodHandler {
    explicit GuobiaoHandler(CodeMethod& c) : code(c) {}
    KeyResult key(ImeContext& ctx, uint16_t key) override;
    CodeMethod& code;
};
struct QuweiHandler final : MethodHandler {
    explicit QuweiHandler(CodeMethod& c) : code(c) {}
    KeyResult key(ImeContext& ctx, uint16_t key) override;
    int reading(uint8_t first, uint8_t second, char* out, int size) const override;
    CodeMethod& code;
    const dict::PinyinDictionary* pinyin = nullptr;  // for ALT+Z; none when null
    const dict::GbkPinyin* gbk = nullptr;  // for ALT+Z on the other GBK characters; none when null
};

struct CodeMethod {
    CodeMethod() = default;
    CodeMethod(const CodeMethod&) = delete;
    CodeMethod& operator=(const CodeMethod&) = delete;

    // The 94 characters of one row in stored form (row + 20h, column + 20h).
    std::array<uint8_t, 2 * 94> row_list{};
    int row = 0;  // the row the list holds, 0 for none

    GuobiaoHandler guobiao{*this};
    QuweiHandler quwei{*this};
};

// The method handlers: 0 when the key was used, or the key for the field.
uint16_t quwei_key(ImeContext& ctx, CodeMethod& code, uint16_t key);
uint16_t guobiao_key(ImeContext& ctx, CodeMethod& code, uint16_t key);

// Puts code.guobiao and code.quwei into ctx.methods[2] and [3]. QuWei's ALT+Z shows the PinYin
// readings from `pinyin`, and those of the GBK characters outside GB2312 from `gbk` (none when
// null); GuoBiao's is the field editor's own code display.
void code_methods_install(ImeContext& ctx, CodeMethod& code, const dict::PinyinDictionary* pinyin,
                          const dict::GbkPinyin* gbk = nullptr);

}  // namespace hx
