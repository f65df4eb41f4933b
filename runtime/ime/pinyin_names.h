// The PinYin method in the name field (ImeContext::name_field): at the
// name's start a syllable's list leads with its commonest surname, after a
// surname with the given-name characters; and the words of several syllables
// lead with the whole name they spell (zhangsan: 张三, before 长三角). The
// orders are name_order.h's; elsewhere nothing changes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hx {

struct ImeContext;
struct PinyinMethod;

// Orders the first syllable's list (py.display, n bytes) for the place of
// the name field's cursor. Whether it changed the list (then the list is not
// reordered by association as well).
bool pinyin_names_order(ImeContext& ctx, PinyinMethod& py, size_t n);

// Puts the whole name of the syllables typed so far (the levels' starts) in
// front of the n bytes of word entries at `list`, which has room for `room`
// bytes; the new length.
size_t pinyin_names_word(ImeContext& ctx, PinyinMethod& py, uint8_t* list, size_t n, size_t room);

}  // namespace hx
