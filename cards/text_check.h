// What kind of text a run of bytes is: whether it is well-formed UTF-8, whether
// it is GB2312 (EUC-CN) text, and whether it holds any byte from 80h up. Fed in
// pieces of any size; it stops looking at the bytes once neither question can
// change any more, so that a GB2312 file costs next to nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace book {

class TextCheck {
public:
    void feed(const char* data, size_t size);
    void feed(std::string_view text) { feed(text.data(), text.size()); }

    // Well-formed UTF-8 up to here, not ending inside a sequence: no overlong
    // form, no surrogate, nothing past U+10FFFF.
    bool valid_utf8() const { return utf8_ok_ && utf8_needed_ == 0; }
    // Every byte from 80h up is one of a pair A1h-FEh, A1h-FEh.
    // These two answer for the bytes up to the first one that is not UTF-8:
    // after it nothing more is looked at.
    bool valid_gb2312() const { return gb_ok_ && !gb_lead_; }
    bool non_ascii() const { return non_ascii_; }

    // The loader's question: a file that a Linux editor wrote in UTF-8 and
    // that cannot be GB2312 text.
    bool utf8_not_gb2312() const { return valid_utf8() && non_ascii_ && !valid_gb2312(); }

private:
    bool utf8_ok_ = true;
    int utf8_needed_ = 0;      // continuation bytes still to come
    uint8_t next_low_ = 0x80;  // the range of the next continuation byte
    uint8_t next_high_ = 0xBF;
    bool gb_ok_ = true;
    bool gb_lead_ = false;  // a first byte waits for its second
    bool non_ascii_ = false;
};

// Whether the whole text is well-formed UTF-8.
bool is_utf8(std::string_view text);

}  // namespace book
