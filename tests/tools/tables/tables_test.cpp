// The built table methods, read through the runtime's table code.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/dict/table_dict.h"
#include "tools/common/gb_table.h"

namespace {

std::vector<std::uint8_t> read_file(const std::string& name) {
  std::ifstream in(std::string(HX_PROGRAM_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Tables, EveryTableOpensAndKeepsTheMultiplierRule) {
  struct Case {
    char letter;
    const char* name;  // GB2312
    dict::KeyKind kind;
  } cases[] = {{'B', "五笔", dict::KeyKind::letters},     {'C', "仓颉", dict::KeyKind::letters},
               {'D', "电报", dict::KeyKind::digits},      {'S', "四角", dict::KeyKind::digits},
               {'I', "粤语", dict::KeyKind::letters_digits}, {'F', "全拼", dict::KeyKind::letters}};
  for (const Case& c : cases) {
    auto bytes = read_file(std::string("hxinput") + c.letter + ".dic");
    ASSERT_LE(bytes.size(), dict::kTableMaxBytes) << c.letter;
    dict::CodeTable t;
    ASSERT_EQ(dict::table_open(t, bytes), 0) << c.letter;
    EXPECT_TRUE(dict::multipliers_valid(t.header)) << c.letter;
    EXPECT_EQ(std::strncmp(t.header.name.data(), c.name, 6), 0) << c.letter;
    EXPECT_EQ(t.header.key_kind, static_cast<std::uint8_t>(c.kind)) << c.letter;
    EXPECT_EQ(t.header.first_row, 16) << c.letter;
    EXPECT_EQ(t.header.last_row, 87) << c.letter;
  }
  dict::CodeTable wubi;
  auto b = read_file("hxinputB.dic");
  ASSERT_EQ(dict::table_open(wubi, b), 0);
  EXPECT_EQ(wubi.header.selection_mode, 1);
  EXPECT_EQ(wubi.header.max_length, 4);
}

TEST(Tables, KnownCodesRoundTrip) {
  tools::GbTable gb;
  struct Case {
    char letter;
    char32_t character;
    const char* keys;
  } cases[] = {{'B', U'中', "khk"}, {'B', U'的', "rqyy"}, {'C', U'日', "a"},  {'C', U'中', "l"},
               {'D', U'中', "0022"}, {'S', U'中', "50006"}, {'I', U'中', "zung1"}, {'F', U'中', "zhong"},
               {'F', U'绿', "lv"}};
  for (const Case& c : cases) {
    auto bytes = read_file(std::string("hxinput") + c.letter + ".dic");
    dict::CodeTable t;
    ASSERT_EQ(dict::table_open(t, bytes), 0);
    std::uint16_t code = gb.gb_of(c.character);
    std::uint32_t value = dict::code_of(t, (code >> 8) - 0xA0, (code & 0xFF) - 0xA0);
    EXPECT_EQ(value, dict::code_value(t.header, c.keys)) << c.letter << " " << c.keys;
    EXPECT_EQ(dict::keys_of_code(t, value).view(), c.keys) << c.letter;
  }
}

TEST(Tables, WubiPhrasesAreFoundInTheirBuckets) {
  auto file = read_file("hxcizuB.dic");
  ASSERT_GT(file.size(), dict::kBucketTableBytes);
  dict::SpanPhraseSource src(file);
  std::array<std::uint8_t, dict::kBucketScratchBytes> scratch{};
  std::array<std::uint8_t, 2000> out{};
  struct Case {
    const char* keys;
    const char* word;  // GB2312
  } cases[] = {{"khlg", "中国"}, {"wwna", "人民"}, {"trwu", "我们"}};
  for (const Case& c : cases) {
    std::size_t n = dict::find_phrases(src, c.keys, scratch, out);
    std::string words(reinterpret_cast<const char*>(out.data()), n);
    EXPECT_NE(words.find(c.word), std::string::npos) << c.keys;
  }
  EXPECT_EQ(dict::find_phrases(src, "khlgq", scratch, out), 0u);  // no prefix matching
}

}  // namespace
