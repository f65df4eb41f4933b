// The text encoding of a file that comes from outside, and its conversion to
// UTF-8. Files come from phones, mail programs and spreadsheets: UTF-8 with or
// without a byte-order mark, UTF-16, GB18030 / GBK / GB2312, Big5.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace exchange {

// iconv's names of the encodings this side of the program speaks of.
inline constexpr const char* utf8_encoding = "UTF-8";
inline constexpr const char* gb_encoding = "GB18030";       // takes GB2312 and GBK too
inline constexpr const char* big5_encoding = "BIG5-HKSCS";  // takes plain Big5 too

struct Detection {
    std::string encoding;  // an iconv name
    bool certain = true;   // false: too little text to tell (GBK or Big5?)
};

// The encoding of a file's `bytes`. In turn: a byte-order mark; UTF-16
// without one (every other byte zero); well-formed UTF-8 (so also plain
// ASCII); then GB18030 or Big5, the one whose reading is text throughout and
// clearly more of the commonest characters of its script; without Chinese
// text, the answer of uchardet when the bytes do not contradict it. An answer
// the bytes contradict is never taken. When both readings make sense and the
// file holds fewer than 64 double-byte characters, the answer is not certain.
Detection detect_file_encoding(std::string_view bytes);
// The same for a piece of text that must be read somehow: the best guess.
std::string detect_encoding(std::string_view bytes);

// The same as an iconv name for a name users and files give: GB2312, GBK and
// CP936 are read as GB18030, BIG5 as BIG5-HKSCS, others upper-cased.
std::string iconv_name(std::string_view name);

struct DecodedText {
    std::string utf8;
    std::string encoding;  // what the bytes were taken as
    size_t replaced = 0;   // sequences that were no text in it, now U+FFFD
};

// The bytes in `encoding` as UTF-8, without a byte-order mark. Empty when
// iconv does not know the encoding.
std::optional<DecodedText> decode_text(std::string_view bytes, const std::string& encoding);

// Detects and converts.
DecodedText decode_any(std::string_view bytes);

// UTF-8 text in another encoding; characters it lacks become "?".
std::string encode_text(std::string_view utf8, const std::string& encoding);

}  // namespace exchange
