/*
 * Runs each two-byte code of the 94x94 grid through iconv once, in the constructor, and answers
 * lookups from memory afterwards. One pass fills both directions: an array indexed by row and
 * column, and a hash map for the way back. In either direction 0 means there is no counterpart.
 */
#include "tools/common/gb_table.h"

#include <iconv.h>

#include "tools/common/source.h"

namespace tools {

GbTable::GbTable() {
  iconv_t cd = iconv_open("UTF-32LE", "GB2312");
  if (cd == reinterpret_cast<iconv_t>(-1)) fail("the C library cannot convert GB2312 (iconv)");
  for (int row = 0; row < 94; ++row) {
    for (int col = 0; col < 94; ++col) {
      char in[2] = {static_cast<char>(0xA1 + row), static_cast<char>(0xA1 + col)};
      unsigned char out[8] = {};
      char* ip = in;
      char* op = reinterpret_cast<char*>(out);
      std::size_t il = 2;
      std::size_t ol = sizeof out;
      // Puts the converter back in its initial state, so a code that failed cannot affect the next
      // one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      // Exactly four output bytes means one UTF-32 character; otherwise the slot stays 0.
      if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0 || ol != 4) continue;
      char32_t c = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
      auto gb = static_cast<std::uint16_t>((0xA1 + row) << 8 | (0xA1 + col));
      unicode_[static_cast<std::size_t>(row * 94 + col)] = c;
      gb_.emplace(c, gb);
    }
  }
  iconv_close(cd);
}

char32_t GbTable::unicode_of(std::uint16_t gb) const {
  int h = gb >> 8;
  int l = gb & 0xFF;
  if (h < 0xA1 || h > 0xFE || l < 0xA1 || l > 0xFE) return 0;
  return unicode_[static_cast<std::size_t>((h - 0xA1) * 94 + (l - 0xA1))];
}

std::uint16_t GbTable::gb_of(char32_t c) const {
  auto it = gb_.find(c);
  return it == gb_.end() ? 0 : it->second;
}

int level1_number(std::uint16_t gb) {
  int h = gb >> 8;
  int l = gb & 0xFF;
  if (l < 0xA1 || l > 0xFE) return -1;
  // D7F9h gives 39 * 94 + 88 = 3754, the last number accepted.
  int n = (h - 0xB0) * 94 + (l - 0xA1);
  return n >= 0 && n <= 3754 ? n : -1;
}

}  // namespace tools
