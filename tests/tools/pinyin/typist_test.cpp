// The built korinpy.dic and korinlx.dic as a typist meets them: every list is
// made the way the PinYin method makes it (the syllable's group of the
// dictionary, ordered by the use counts through the copy area, filtered for
// the bar), through the runtime's own dictionary and list code.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "platform/encoding.h"
#include "runtime/dict/assoc_dict.h"
#include "runtime/dict/pinyin_dict.h"
#include "runtime/dict/syllable_text.h"
#include "runtime/dict/tolerance.h"
#include "runtime/dict/word_facts.h"
#include "runtime/ime/pinyin_lists.h"

namespace {

// Places are counted from 0, so the first page is places 0 to 10 and the second 11 to 21. The
// surname test and the three-pick test both take their bounds from this value.
constexpr std::size_t page = 11;  // candidates on one page of the bar

// A file that cannot be opened gives an empty vector and no error, so the caller has to check what
// it gets. Binary mode matters on Windows, where text mode would change line-end bytes inside a
// dictionary image.
std::vector<std::uint8_t> read_file(const std::string& name) {
    std::ifstream in(std::string(HX_PROGRAM_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A GB2312 character (bit 7 set) of a narrow literal, which the compiler
// writes in GB2312.
std::uint16_t gb(const char* s) {
    // Each byte goes through uint8_t before it is widened. Where char is signed, a trail byte such
    // as A1h would otherwise widen to a negative number, and the OR would fill the high byte with
    // ones. 啊, bytes B0h A1h, gives B0A1h.
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[0]) << 8 |
                                      static_cast<std::uint8_t>(s[1]));
}

// The inverse of gb(): B0A1h becomes the two bytes B0h A1h again, so that a code from a list can
// be looked for in a GB2312 literal.
std::string text(std::uint16_t g) {
    return std::string{static_cast<char>(g >> 8), static_cast<char>(g & 0xFF)};
}

// GoogleTest builds a new fixture for each test, so use counts raised in one test do not reach the
// next. The helpers form a chain: sorted() gathers and orders a syllable's characters, shown()
// turns that into the bar's list, and words() joins the first syllable's shown() list with the
// second's sorted() one.
class Typist : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no test works on a dictionary that
    // did not load. The buffer gets its full size and its zeros first, then the file's bytes at
    // its front, and is handed to d before pinyin_take_loaded is told how many of those bytes came
    // from the file.
    void SetUp() override {
        file = read_file("korinpy.dic");
        ASSERT_FALSE(file.empty());
        buffer.assign(dict::kSharedBufferSize, 0);
        std::copy(file.begin(), file.end(), buffer.begin());
        d.buffer = buffer;
        ASSERT_EQ(dict::pinyin_take_loaded(d, static_cast<std::uint32_t>(file.size()), 0), 0);
        lx = read_file("korinlx.dic");
        block.assign(dict::kAssocBlockSize, 0);
        a.block = block;
        ASSERT_EQ(dict::assoc_load_image(a, lx), 0);
        ASSERT_EQ(dict::word_facts_load(facts, read_file("hxwords.dic")), 0);
    }

    // The sorted candidates of typed toneless keys (what a later syllable of a
    // word is matched against), stored form.
    std::vector<std::uint8_t> sorted(const char* keys, bool& initial_only) {
        int initial = 0, fin = 0;
        const int parsed = dict::parse_pinyin(std::string_view(keys), initial, fin);
        // Set before the early return, so the caller's flag is defined even when the keys do not
        // parse. A parse result of 1 means that the keys gave an initial without a final; a
        // negative one gives an empty list.
        initial_only = parsed == 1;
        if (parsed < 0) return {};
        std::vector<std::uint8_t> work(hx::pinyin_tolerance_bytes);
        // With an initial alone, -1 is passed in place of the final, so whatever parse_pinyin left
        // in fin plays no part. The default TolerancePairs are used here and in typed_syllable();
        // the two have to agree, or words() would pair characters gathered under one rule with
        // syllables described under another.
        std::span<const std::uint8_t> found = hx::gather_syllable(
            d, dict::TolerancePairs{}, initial, initial_only ? -1 : fin, 0, work);
        // The bytes are copied because sort_by_use takes a pointer it can write through, while
        // found is read-only. At most kSortCopyBytes are taken; candidates beyond that do not
        // enter the list that the tests see.
        std::vector<std::uint8_t> list(
            found.begin(), found.begin() + static_cast<std::ptrdiff_t>(
                                               std::min(found.size(), dict::kSortCopyBytes)));
        std::span<std::uint8_t> s = dict::sort_by_use(d, list.data(), list.size(), false);
        // Returned as a vector of its own, so the result does not depend on list, which ends with
        // this call, or on storage that a later sort may use again. The three-pick test relies on
        // this when it holds one list while making others.
        return {s.begin(), s.end()};
    }

    // The list on the bar after typing keys, as GB codes.
    std::vector<std::uint16_t> shown(const char* keys) {
        bool initial_only = false;
        std::vector<std::uint8_t> s = sorted(keys, initial_only);
        std::vector<std::uint8_t> out(hx::pinyin_display_bytes);
        hx::CharSet seen;
        // The initial_only flag that sorted() worked out has to be passed on, so that the list is
        // built for the same kind of entry as it was gathered for. The return value is the number
        // of bytes used in out, not the number of characters; seen is not read afterwards.
        const std::size_t n =
            hx::build_display_list(s.data(), s.size(), initial_only, true, out, seen);
        std::vector<std::uint16_t> codes;
        // Two bytes make one character, and setting bit 7 turns the stored form into a GB code:
        // 30h 21h becomes B0A1h. Writing the test as i + 1 < n keeps it right for n = 0, where n -
        // 1 would wrap round to a huge unsigned number.
        for (std::size_t i = 0; i + 1 < n; i += 2)
            codes.push_back(static_cast<std::uint16_t>((out[i] | 0x80) << 8 | (out[i + 1] | 0x80)));
        return codes;
    }

    // The words of two syllables typed without a break, in the order offered.
    std::vector<std::string> words(const char* first, const char* second) {
        // The first syllable takes the order of the bar, since shown() is what a typist would see
        // before typing on. Its codes are then masked back to seven bits, B0A1h to 30h 21h, the
        // form in which the second syllable's bytes enter the set.
        std::vector<std::uint16_t> base = shown(first);
        std::vector<std::uint8_t> base_bytes;
        for (std::uint16_t g : base) {
            base_bytes.push_back(static_cast<std::uint8_t>((g >> 8) & 0x7F));
            base_bytes.push_back(static_cast<std::uint8_t>(g & 0x7F));
        }
        bool initial_only = false;
        std::vector<std::uint8_t> next = sorted(second, initial_only);
        hx::CharSet set;
        // The second syllable comes straight from sorted(), without the display step that the
        // first one goes through, and is handed over as a set of characters that may follow.
        set.add_list(next.data(), next.size());
        std::vector<std::uint8_t> out(hx::pinyin_pair_bytes);
        // pair_facts holds pointers to these two elements and to the fixture's facts, so the array
        // has to live until form_pairs has returned. Element 0 describes the first syllable and
        // element 1 the second; swapped, they would describe the word backwards.
        const hx::TypedSyllable typed[2] = {typed_syllable(first), typed_syllable(second)};
        const hx::PairFacts pair_facts{&facts, &typed[0], &typed[1]};
        const std::size_t n =
            hx::form_pairs(a, base_bytes.data(), base_bytes.size(), set, out, pair_facts);
        std::vector<std::string> result;
        // Entries are not assumed to have one fixed length: next_entry gives the end of each, and
        // that end is the start of the next. The loop stops at n, the bytes form_pairs wrote, and
        // not at the size of out. Bit 7 is set on each byte so that the words compare equal to
        // GB2312 literals.
        for (std::size_t p = 0; p < n;) {
            const std::size_t q = hx::next_entry(out.data(), n, p);
            std::string w;
            for (std::size_t k = p; k < q; ++k) w += static_cast<char>(out[k] | 0x80);
            result.push_back(w);
            p = q;
        }
        return result;
    }

    // Describes a syllable to form_pairs by the same steps sorted() uses to gather it: the same
    // parser, the same default tolerances and -1 for a missing final. It has no return for keys
    // that do not parse, so callers pass keys known to be PinYin.
    static hx::TypedSyllable typed_syllable(const char* keys) {
        int initial = 0, fin = 0;
        const int parsed = dict::parse_pinyin(std::string_view(keys), initial, fin);
        return hx::typed_syllable(dict::TolerancePairs{}, initial, parsed == 1 ? -1 : fin, 0);
    }

    // The place counts from 0, and a character that is not in the list gives list.size(). Presence
    // is therefore tested as place < list.size(), which is also false for an empty list.
    static std::size_t place(const std::vector<std::uint16_t>& list, std::uint16_t g) {
        return static_cast<std::size_t>(std::find(list.begin(), list.end(), g) - list.begin());
    }

    std::vector<std::uint8_t> file, buffer, lx, block;
    dict::PinyinDictionary d;
    dict::AssocDictionary a;
    dict::WordFacts facts;
};

// Two tests share this type with different demands: for the table of commonest characters, first
// has to lead the list, while EverySoundOfAReadingCanBeTyped asks just that it be somewhere in the
// list.
struct Expected {
    const char* keys;
    const char* first;  // GB2312
};

// For every toneless syllable that kHanyuPinlu (Unihan's counts of a modern
// corpus, per reading) counts: the GB2312 character it reads that way most
// often, all tones together, among the readings the 2013 standard dictionary
// (kTGHZ2013) gives the character.
const Expected commonest[] = {
    {"a", "啊"},     {"ai", "爱"},     {"an", "安"},     {"ang", "昂"},    {"ao", "傲"},
    {"ba", "把"},    {"bai", "百"},    {"ban", "办"},    {"bang", "帮"},   {"bao", "报"},
    {"bei", "被"},   {"ben", "本"},    {"beng", "甭"},   {"bi", "比"},     {"bian", "边"},
    {"biao", "表"},  {"bie", "别"},    {"bin", "滨"},    {"bing", "并"},   {"bo", "玻"},
    {"bu", "不"},    {"ca", "擦"},     {"cai", "才"},    {"can", "参"},    {"cang", "藏"},
    {"cao", "草"},   {"ce", "策"},     {"ceng", "层"},   {"cha", "查"},    {"chai", "柴"},
    {"chan", "产"},  {"chang", "常"},  {"chao", "朝"},   {"che", "车"},    {"chen", "沉"},
    {"cheng", "成"}, {"chi", "吃"},    {"chong", "虫"},  {"chou", "抽"},   {"chu", "出"},
    {"chuai", "揣"}, {"chuan", "船"},  {"chuang", "创"}, {"chui", "吹"},   {"chun", "春"},
    {"ci", "次"},    {"cong", "从"},   {"cou", "凑"},    {"cu", "粗"},     {"cuan", "窜"},
    {"cui", "脆"},   {"cun", "村"},    {"cuo", "错"},    {"da", "大"},     {"dai", "代"},
    {"dan", "但"},   {"dang", "当"},   {"dao", "到"},    {"de", "的"},     {"dei", "得"},
    {"deng", "等"},  {"di", "地"},     {"dian", "点"},   {"diao", "掉"},   {"die", "爹"},
    {"ding", "定"},  {"diu", "丢"},    {"dong", "动"},   {"dou", "都"},    {"du", "度"},
    {"duan", "断"},  {"dui", "对"},    {"dun", "盾"},    {"duo", "多"},    {"e", "饿"},
    {"ei", "诶"},    {"er", "而"},     {"fa", "发"},     {"fan", "反"},    {"fang", "方"},
    {"fei", "飞"},   {"fen", "分"},    {"feng", "风"},   {"fou", "否"},    {"fu", "服"},
    {"gai", "改"},   {"gan", "干"},    {"gang", "刚"},   {"gao", "高"},    {"ge", "个"},
    {"gei", "给"},   {"gen", "跟"},    {"geng", "更"},   {"gong", "工"},   {"gou", "够"},
    {"gu", "姑"},    {"gua", "挂"},    {"guai", "怪"},   {"guan", "关"},   {"guang", "光"},
    {"gui", "规"},   {"gun", "滚"},    {"guo", "国"},    {"ha", "哈"},     {"hai", "还"},
    {"han", "喊"},   {"hang", "行"},   {"hao", "好"},    {"he", "和"},     {"hei", "黑"},
    {"hen", "很"},   {"heng", "哼"},   {"hong", "红"},   {"hou", "后"},    {"hu", "乎"},
    {"hua", "话"},   {"huai", "坏"},   {"huan", "欢"},   {"huang", "黄"},  {"hui", "会"},
    {"hun", "混"},   {"huo", "活"},    {"ji", "几"},     {"jia", "家"},    {"jian", "见"},
    {"jiang", "将"}, {"jiao", "叫"},   {"jie", "阶"},    {"jin", "进"},    {"jing", "经"},
    {"jiong", "炯"}, {"jiu", "就"},    {"ju", "据"},     {"juan", "卷"},   {"jue", "决"},
    {"jun", "军"},   {"ka", "卡"},     {"kai", "开"},    {"kan", "看"},    {"kang", "抗"},
    {"kao", "靠"},   {"ke", "可"},     {"ken", "肯"},    {"keng", "坑"},   {"kong", "空"},
    {"kou", "口"},   {"ku", "苦"},     {"kua", "跨"},    {"kuai", "快"},   {"kuan", "宽"},
    {"kuang", "况"}, {"kui", "亏"},    {"kun", "困"},    {"kuo", "括"},    {"la", "啦"},
    {"lai", "来"},   {"lan", "蓝"},    {"lang", "浪"},   {"lao", "老"},    {"le", "了"},
    {"lei", "类"},   {"leng", "冷"},   {"li", "里"},     {"lia", "俩"},    {"lian", "连"},
    {"liang", "两"}, {"liao", "料"},   {"lie", "烈"},    {"lin", "林"},    {"ling", "领"},
    {"liu", "流"},   {"long", "笼"},   {"lou", "楼"},    {"lu", "路"},     {"luan", "乱"},
    {"lun", "论"},   {"luo", "落"},    {"luu", "律"},    {"lue", "略"},    {"ma", "妈"},
    {"mai", "买"},   {"man", "满"},    {"mang", "忙"},   {"mao", "毛"},    {"me", "么"},
    {"mei", "没"},   {"men", "们"},    {"meng", "猛"},   {"mi", "米"},     {"mian", "面"},
    {"miao", "秒"},  {"mie", "灭"},    {"min", "民"},    {"ming", "命"},   {"miu", "谬"},
    {"mo", "模"},    {"mou", "某"},    {"mu", "目"},     {"na", "那"},     {"nai", "奶"},
    {"nan", "难"},   {"nao", "脑"},    {"ne", "呢"},     {"nei", "内"},    {"nen", "嫩"},
    {"neng", "能"},  {"ni", "你"},     {"nian", "年"},   {"niang", "娘"},  {"niao", "鸟"},
    {"nie", "捏"},   {"nin", "您"},    {"ning", "凝"},   {"niu", "牛"},    {"nong", "农"},
    {"nu", "努"},    {"nuan", "暖"},   {"nuu", "女"},    {"o", "哦"},      {"ou", "偶"},
    {"pa", "怕"},    {"pai", "派"},    {"pan", "判"},    {"pang", "旁"},   {"pao", "跑"},
    {"pei", "配"},   {"pen", "盆"},    {"peng", "朋"},   {"pi", "批"},     {"pian", "片"},
    {"piao", "票"},  {"pie", "瞥"},    {"pin", "品"},    {"ping", "平"},   {"po", "破"},
    {"pou", "剖"},   {"pu", "普"},     {"qi", "起"},     {"qia", "恰"},    {"qian", "前"},
    {"qiang", "强"}, {"qiao", "桥"},   {"qie", "切"},    {"qin", "亲"},    {"qing", "情"},
    {"qiong", "穷"}, {"qiu", "求"},    {"qu", "去"},     {"quan", "全"},   {"que", "却"},
    {"qun", "群"},   {"ran", "然"},    {"rang", "让"},   {"rao", "绕"},    {"re", "热"},
    {"ren", "人"},   {"reng", "仍"},   {"ri", "日"},     {"rong", "容"},   {"rou", "肉"},
    {"ru", "如"},    {"ruan", "软"},   {"rui", "锐"},    {"run", "润"},    {"ruo", "弱"},
    {"sa", "撒"},    {"sai", "赛"},    {"san", "三"},    {"sang", "嗓"},   {"sao", "嫂"},
    {"se", "色"},    {"sen", "森"},    {"sha", "沙"},    {"shai", "晒"},   {"shan", "山"},
    {"shang", "上"}, {"shao", "少"},   {"she", "社"},    {"shen", "什"},   {"sheng", "生"},
    {"shi", "是"},   {"shou", "手"},   {"shu", "书"},    {"shua", "刷"},   {"shuai", "摔"},
    {"shuan", "拴"}, {"shuang", "双"}, {"shui", "水"},   {"shun", "顺"},   {"shuo", "说"},
    {"si", "四"},    {"song", "送"},   {"sou", "搜"},    {"su", "速"},     {"suan", "算"},
    {"sui", "随"},   {"sun", "损"},    {"suo", "所"},    {"ta", "他"},     {"tai", "太"},
    {"tan", "谈"},   {"tang", "躺"},   {"tao", "讨"},    {"te", "特"},     {"teng", "疼"},
    {"ti", "体"},    {"tian", "天"},   {"tiao", "条"},   {"tie", "铁"},    {"ting", "听"},
    {"tong", "同"},  {"tou", "头"},    {"tu", "土"},     {"tuan", "团"},   {"tui", "推"},
    {"tun", "吞"},   {"tuo", "脱"},    {"wa", "挖"},     {"wai", "外"},    {"wan", "完"},
    {"wang", "往"},  {"wei", "为"},    {"wen", "问"},    {"weng", "嗡"},   {"wo", "我"},
    {"wu", "物"},    {"xi", "西"},     {"xia", "下"},    {"xian", "现"},   {"xiang", "想"},
    {"xiao", "小"},  {"xie", "些"},    {"xin", "心"},    {"xing", "行"},   {"xiong", "雄"},
    {"xiu", "修"},   {"xu", "许"},     {"xuan", "选"},   {"xue", "学"},    {"xun", "迅"},
    {"ya", "呀"},    {"yan", "眼"},    {"yang", "样"},   {"yao", "要"},    {"ye", "也"},
    {"yi", "一"},    {"yin", "因"},    {"ying", "应"},   {"yo", "哟"},     {"yong", "用"},
    {"you", "有"},   {"yu", "于"},     {"yuan", "员"},   {"yue", "月"},    {"yun", "运"},
    {"za", "杂"},    {"zai", "在"},    {"zan", "咱"},    {"zang", "脏"},   {"zao", "造"},
    {"ze", "则"},    {"zei", "贼"},    {"zen", "怎"},    {"zeng", "增"},   {"zha", "扎"},
    {"zhai", "摘"},  {"zhan", "战"},   {"zhang", "长"},  {"zhao", "找"},   {"zhe", "这"},
    {"zhen", "真"},  {"zheng", "正"},  {"zhi", "只"},    {"zhong", "中"},  {"zhou", "周"},
    {"zhu", "主"},   {"zhua", "抓"},   {"zhuan", "转"},  {"zhuang", "装"}, {"zhui", "追"},
    {"zhun", "准"},  {"zhuo", "桌"},   {"zi", "子"},     {"zong", "总"},   {"zou", "走"},
    {"zu", "组"},    {"zuan", "钻"},   {"zui", "最"},    {"zun", "尊"},    {"zuo", "作"}};

TEST_F(Typist, FirstCandidateIsTheCommonestCharacterOfThatReading) {
    std::size_t hits = 0;
    std::string misses;
    for (const Expected& e : commonest) {
        // The list is checked for being empty before list[0] is read. ASSERT ends the whole test
        // there, since a syllable that offers nothing is a broken dictionary and not one more miss
        // to be counted.
        std::vector<std::uint16_t> list = shown(e.keys);
        ASSERT_FALSE(list.empty()) << e.keys;
        if (list[0] == gb(e.first)) ++hits;
        else misses += std::string(" ") + e.keys;
    }
    const std::size_t total = std::size(commonest);
    // Printed on success too, so that a change to the dictionaries shows which syllables moved
    // while the share is still above the bound.
    std::cout << "first candidate as expected: " << hits << " of " << total << "; not:" << misses
              << "\n";
    // Both sides are multiplied out to stay in whole numbers, without the rounding of a division.
    // A table of 400 syllables would need 380 hits, since 380 * 100 equals 400 * 95.
    EXPECT_GE(hits * 100, total * 95) << misses;
}

TEST_F(Typist, RareReadingsOfFrequentCharactersDoNotLead) {
    // A rare reading's character that led these lists, and what a typist
    // looks for at the front of them instead.
    struct Case {
        const char* keys;
        const char* not_first;
        const char* front;  // one of these leads
    } cases[] = {{"an", "厂", "安按"},     {"ju", "车", "局举句据"}, {"o", "区", "哦"},
                 {"ou", "区", "偶欧"},     {"yue", "说", "月越"},    {"yun", "员", "运云"},
                 {"ji", "给", "几及机"},   {"si", "已", "四死思"},   {"ma", "么", "吗妈马"},
                 {"zhao", "著", "找照赵"}, {"e", "哦", "饿额恶"}};
    for (const Case& c : cases) {
        std::vector<std::uint16_t> list = shown(c.keys);
        ASSERT_FALSE(list.empty()) << c.keys;
        // No not_first character occurs in its own front string, so the next check would fail as
        // well. This one tells the return of the old leader apart from some other character having
        // taken the lead.
        EXPECT_NE(list[0], gb(c.not_first)) << c.keys;
        EXPECT_NE(std::string(c.front).find(text(list[0])), std::string::npos) << c.keys;
    }
    // Words are built from the same readings: 食 is no yi, 奇 and 齐 no ji.
    for (const auto& [first, second, word] :
         {std::tuple{"yi", "yi", "衣食"}, std::tuple{"ji", "ji", "奇迹"}}) {
        // The list has to hold something before a word's absence from it means anything: an empty
        // list would pass the next check without having tested the readings.
        std::vector<std::string> w = words(first, second);
        ASSERT_FALSE(w.empty()) << first << second;
        EXPECT_EQ(std::find(w.begin(), w.end(), std::string(word)), w.end()) << first << second;
    }
}

TEST_F(Typist, EverySoundOfAReadingCanBeTyped) {
    // Sounds that only a rarer reading of a character gives, and the sound o,
    // which the parser reads as its class when typed alone (the list then
    // holds the level-1 characters of o and ou).
    const Expected cases[] = {{"o", "哦"},   {"dia", "嗲"},  {"lo", "咯"}, {"kei", "刻"},
                              {"tei", "忒"}, {"chua", "撮"}, {"wo", "喔"}, {"nou", "耨"}};
    for (const Expected& c : cases) {
        std::vector<std::uint16_t> list = shown(c.keys);
        // Any place in the list will do, later pages included. The test is about the sound being
        // reachable, not about how soon the character comes.
        EXPECT_LT(place(list, gb(c.first)), list.size()) << c.keys;
    }
}

TEST_F(Typist, CommonSurnamesStandOnTheFirstPage) {
    // The keys are written the way the parser takes them, so 吕 is luu, with uu for u-umlaut. Some
    // surnames share a syllable, such as 于 and 余 under yu, and compete for the same eleven places.
    struct Surname {
        const char* character;
        const char* keys;
    } surnames[] = {
        {"王", "wang"},  {"李", "li"},    {"张", "zhang"}, {"刘", "liu"},   {"陈", "chen"},
        {"杨", "yang"},  {"黄", "huang"}, {"赵", "zhao"},  {"吴", "wu"},    {"周", "zhou"},
        {"徐", "xu"},    {"孙", "sun"},   {"马", "ma"},    {"朱", "zhu"},   {"胡", "hu"},
        {"郭", "guo"},   {"何", "he"},    {"林", "lin"},   {"罗", "luo"},   {"高", "gao"},
        {"郑", "zheng"}, {"梁", "liang"}, {"谢", "xie"},   {"宋", "song"},  {"唐", "tang"},
        {"许", "xu"},    {"韩", "han"},   {"邓", "deng"},  {"冯", "feng"},  {"曹", "cao"},
        {"彭", "peng"},  {"曾", "zeng"},  {"肖", "xiao"},  {"田", "tian"},  {"董", "dong"},
        {"潘", "pan"},   {"袁", "yuan"},  {"蔡", "cai"},   {"蒋", "jiang"}, {"余", "yu"},
        {"于", "yu"},    {"杜", "du"},    {"叶", "ye"},    {"程", "cheng"}, {"魏", "wei"},
        {"苏", "su"},    {"吕", "luu"},   {"丁", "ding"},  {"任", "ren"},   {"卢", "lu"},
        {"姚", "yao"},   {"沈", "shen"},  {"钟", "zhong"}, {"姜", "jiang"}, {"崔", "cui"},
        {"谭", "tan"},   {"陆", "lu"},    {"范", "fan"},   {"汪", "wang"},  {"廖", "liao"},
        {"石", "shi"},   {"金", "jin"},   {"韦", "wei"},   {"贾", "jia"},   {"夏", "xia"},
        {"付", "fu"},    {"方", "fang"},  {"邹", "zou"},   {"熊", "xiong"}, {"白", "bai"},
        {"孟", "meng"},  {"秦", "qin"},   {"邱", "qiu"},   {"侯", "hou"},   {"江", "jiang"},
        {"尹", "yin"},   {"薛", "xue"},   {"闫", "yan"},   {"段", "duan"},  {"雷", "lei"},
        {"龙", "long"},  {"黎", "li"},    {"史", "shi"},   {"陶", "tao"},   {"贺", "he"},
        {"毛", "mao"},   {"郝", "hao"},   {"顾", "gu"},    {"龚", "gong"},  {"邵", "shao"},
        {"万", "wan"},   {"覃", "qin"},   {"武", "wu"},    {"钱", "qian"},  {"戴", "dai"},
        {"严", "yan"},   {"莫", "mo"},    {"孔", "kong"},  {"向", "xiang"}, {"常", "chang"}};
    // The table holds 100 surnames and the bound below is 97, which leaves room for three misses.
    std::size_t first_page = 0;
    std::string misses;
    for (const Surname& s : surnames) {
        if (place(shown(s.keys), gb(s.character)) < page) ++first_page;
        else misses += std::string(" ") + s.keys;
    }
    std::cout << "surnames on the first page: " << first_page << " of " << std::size(surnames)
              << "; not:" << misses << "\n";
    // 闫 and 覃 are level-2 characters: they have no use count and follow
    // every level-1 character of their syllable.
    EXPECT_GE(first_page, 97u) << misses;
}

TEST_F(Typist, GivenNamesComeBeforeOtherWordsOfTheSameSyllables) {
    std::vector<std::string> w = words("xiao", "ming");
    // Gives the place of a word, or w.size() when it is not offered. An absent word therefore
    // counts as later than each word that is there.
    auto at = [&](const char* word) {
        return std::find(w.begin(), w.end(), std::string(word)) - w.begin();
    };
    // Without this check a missing 小明 would show up as a wrong order, not as a missing word. 小名
    // needs no such check: if it is not offered, its place is w.size() and 小明 still comes before
    // it.
    ASSERT_LT(at("小明"), static_cast<std::ptrdiff_t>(w.size()));
    EXPECT_LT(at("小明"), at("小名"));
}

TEST_F(Typist, ThreePicksBringASecondPageCharacterToTheFirst) {
    // A copy of the counts as the dictionary was loaded with them. count_use changes those in d,
    // and each character tried has to start from this state.
    const std::vector<std::uint8_t> seeded(d.use_counts.begin(), d.use_counts.end());
    int most = 0;
    std::size_t tried = 0;
    for (const Expected& e : commonest) {
        const std::vector<std::uint16_t> list = shown(e.keys);
        // Goes through places 11 to 21, or to the end of a shorter list: 15 characters give places
        // 11 to 14, and 11 or fewer give none. The list is taken once with the seeded counts and
        // stays as it is while the picks below reorder the lists made after it.
        for (std::size_t i = page; i < std::min(list.size(), 2 * page); ++i) {
            const std::uint16_t g = list[i];
            // The lead bytes of level 1 end at D7h and those of level 2 begin at D8h. A level-2
            // character could not be lifted by picks, and the loop below would run to its limit
            // for it.
            if ((g >> 8) >= 0xD8) continue;  // level 2: no use count
            const std::uint8_t chosen[2] = {static_cast<std::uint8_t>(g >> 8),
                                            static_cast<std::uint8_t>(g & 0xFF)};
            int picks = 0;
            // The list is made anew after each pick, since the order comes from the counts at that
            // moment. A character at place 11 that moves to place 10 after two picks gives picks =
            // 2. The limit of 300 ends the loop when picks do not help, and then most is far above
            // 3 and the test fails.
            while (place(shown(e.keys), g) >= page && picks < 300) {
                ASSERT_EQ(dict::count_use(d, chosen, 2), 2);
                ++picks;
            }
            most = std::max(most, picks);
            ++tried;
            // Puts the seeded counts back before the next character is tried. Otherwise the picks
            // of one would push down its neighbours, and the numbers would depend on the order of
            // trying.
            std::copy(seeded.begin(), seeded.end(), d.use_counts.begin());
        }
    }
    std::cout << "picks that bring any of " << tried
              << " second-page characters to the first page: at most " << most << "\n";
    // If no list reached a second page, most would still be 0 and the next check would pass
    // without having tried anything.
    ASSERT_GT(tried, 0u);
    EXPECT_LE(most, 3);
}

// The words of two syllables a typist meets most, from a word list none of
// our dictionaries is built from (its provenance heads the file), each typed
// syllable by syllable.
TEST_F(Typist, CommonWordsOfTwoSyllablesComeFirst) {
    std::ifstream in(std::string(HX_SOURCE_DIR) + "/tests/tools/pinyin/common_words.txt");
    ASSERT_TRUE(in);
    std::size_t total = 0, first = 0;
    std::string never, late;
    for (std::string line; std::getline(in, line);) {
        // Blank lines and the lines that begin with #, such as those of the heading, are not words
        // and do not count towards the total.
        if (line.empty() || line[0] == '#') continue;
        const std::size_t tab = line.find('\t');
        const std::size_t tab2 = line.find('\t', tab + 1);
        // The word ends at the first tab and the reading at the second; anything after that is
        // ignored. With a word of six UTF-8 bytes and the reading bu yao, tab is 6 and tab2 is 13,
        // so the reading is 13 - 6 - 1 = 6 characters long. Without a second tab the length is
        // huge, and substr stops at the end of the line.
        const std::string word = line.substr(0, tab),
                          reading = line.substr(tab + 1, tab2 - tab - 1);
        const std::size_t space = reading.find(' ');
        ASSERT_NE(space, std::string::npos) << line;
        // The list is in UTF-8, while words() gives GB codes. The UTF-8 form is kept for the
        // messages.
        const std::string gb_word = pc::utf8_to_gb(word);
        // The two substr results last until the whole call is done, and words() does not keep the
        // pointers, so c_str() on temporaries is enough here.
        const std::vector<std::string> w =
            words(reading.substr(0, space).c_str(), reading.substr(space + 1).c_str());
        ++total;
        const auto at = std::find(w.begin(), w.end(), gb_word);
        // In an empty list begin() and end() are equal, so the second condition is needed to keep
        // a word with no candidates from counting as first. Such a word goes on to the next branch
        // and is listed as never offered.
        if (at == w.begin() && !w.empty()) ++first;
        else if (at == w.end()) never += " " + word;
        else late += " " + word;
    }
    std::cout << "common words first: " << first << " of " << total << "; never offered:" << never
              << "\n";
    // Fixes the size of the sample, so that a shortened list or lines that are skipped cannot make
    // the share below look better than it is.
    EXPECT_EQ(total, 1000u);
    // Of 1000 words at least 920 have to come first. As the next check allows none to be missing,
    // at most 80 may stand later in their lists.
    EXPECT_GE(first * 100, total * 92) << late;
    EXPECT_EQ(never, "");
}

}  // namespace
