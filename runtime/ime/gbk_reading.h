// ALT+Z for a GBK character outside GB2312: its readings from hxpygbk.dic,
// spelt as the readings of a GB2312 character are, each followed by a blank
// ("rong "), but without a tone, which that file does not keep.
#pragma once

#include <cstdint>

namespace dict {
struct GbkPinyin;
}

namespace hx {

// Every syllable whose list in `gbk` holds the character (lead, trail), in
// the order of the syllables, as PinYin or ZhuYin, zero-terminated in out (at
// most size bytes; a spelling that does not fit is left out). Its length, 0
// when the file is not there or no list holds the character.
int gbk_reading(const dict::GbkPinyin& gbk, uint8_t lead, uint8_t trail, bool zhuyin, char* out,
                int size);

}  // namespace hx
