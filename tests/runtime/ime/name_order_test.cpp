// The name field's lists: the surname first at the name's start, the
// given-name characters first after it, and a whole name typed at once.
// Texts are the programs' own (GB2312 literals).
#include "runtime/ime/name_order.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using hx::names::NamePlace;

// A list of characters in the stored form of the candidate lists.
std::vector<uint8_t> stored(const std::string& gb) {
    std::vector<uint8_t> out;
    for (char c : gb) out.push_back(static_cast<uint8_t>(c) & 0x7F);
    return out;
}
std::string shown(const std::vector<uint8_t>& list) {
    std::string out;
    for (uint8_t b : list) out += static_cast<char>(b | 0x80);
    return out;
}

TEST(NameOrder, SurnamesAndPlaces) {
    EXPECT_STREQ(hx::names::commonest_surname("zhang"), "张");
    EXPECT_STREQ(hx::names::commonest_surname("li"), "李");
    EXPECT_STREQ(hx::names::commonest_surname("wang"), "王");
    EXPECT_STREQ(hx::names::commonest_surname("zeng"), "曾");  // its reading as a surname
    EXPECT_EQ(hx::names::commonest_surname("qiang"), nullptr);
    const std::pair<std::string, NamePlace> places[] = {
        {"", NamePlace::start},
        {"张", NamePlace::after_surname},
        {"张小", NamePlace::after_surname},
        {"欧阳", NamePlace::after_surname},
        {"长", NamePlace::elsewhere},  // no surname
        {"Li ", NamePlace::elsewhere},
        {"张三丰李四王五", NamePlace::elsewhere},  // no longer one name
    };
    for (const auto& [before, place] : places)
        EXPECT_EQ(hx::names::name_place(before), place) << before;
}

TEST(NameOrder, ListsLeadWithNames) {
    struct Case {
        std::string list;
        NamePlace place;
        std::string syllable;
        std::string ordered;
    };
    const Case cases[] = {
        {"长张章掌", NamePlace::start, "zhang", "张长章掌"},
        {"里理李力", NamePlace::start, "li", "李里理力"},
        {"强墙抢", NamePlace::start, "qiang", "强墙抢"},             // no surname: as it was
        {"名明命鸣", NamePlace::after_surname, "ming", "明鸣名命"},  // 明 commoner in names than 鸣
        {"名明命鸣", NamePlace::elsewhere, "ming", "名明命鸣"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> list = stored(c.list);
        hx::names::order_list(list, c.place, c.syllable);
        EXPECT_EQ(shown(list), c.ordered) << c.syllable;
    }
}

TEST(NameOrder, WholeNames) {
    const std::map<std::string, std::string> lists = {
        {"san", "散三伞"}, {"na", "那拿娜纳"}, {"xiao", "小笑校"}, {"ming", "名明命"},
        {"qi", "其起七"},  {"neng", "能"},     {"yang", "样阳"},
    };
    std::vector<uint8_t> scratch;
    auto characters_of = [&](const std::string& s) {
        auto it = lists.find(s);
        scratch = it == lists.end() ? std::vector<uint8_t>{} : stored(it->second);
        return std::span<const uint8_t>(scratch);
    };
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"zhang", "san"}, "张三"},
        {{"ou", "yang", "na"}, "欧阳娜"},
        {{"wang", "xiao", "ming"}, "王小明"},
        {{"li", "neng"}, "李能"},  // no given-name character: the syllable's first
        {{"qiang", "san"}, ""},    // the first syllable is no surname
        {{"zhang", "zzz"}, ""},    // a syllable without characters
        {{"zhang"}, ""},
    };
    for (const auto& [syllables, name] : cases)
        EXPECT_EQ(hx::names::whole_name(syllables, characters_of), name) << syllables[0];
}

}  // namespace
