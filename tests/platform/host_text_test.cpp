#include "platform/host_text.h"

#include <gtest/gtest.h>

#include <string>

namespace pc {
namespace {

// Host text is UTF-8; narrow literals in this file are GB2312.
std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The pieces as a readable trace: raw bytes in hex, keys by number and Shift.
std::string trace(const std::vector<TextPiece>& pieces) {
    std::string out;
    for (const TextPiece& p : pieces) {
        char buf[16];
        if (p.raw) {
            std::snprintf(buf, sizeof buf, "%02X ", p.byte);
        } else {
            std::snprintf(buf, sizeof buf, "k%X%s ", static_cast<unsigned>(p.stroke.key),
                          p.stroke.mods.shift ? "S" : "");
        }
        out += buf;
    }
    return out;
}

TEST(HostText, InputMethodAndPastedTextAsKeysAndRawBytes) {
    struct Case {
        std::string utf8;
        const char* trace;
        int dropped;
    };
    const Case cases[] = {
        // Chinese as its GB2312 bytes (中 D6D0, 文 CEC4), in order with ASCII keys.
        {utf8(u8"中文"), "D6 D0 CE C4 ", 0},
        {utf8(u8"a中B"), "k1E D6 D0 k30S ", 0},
        // Full-width punctuation is GB2312 too.
        {utf8(u8"，。"), "A3 AC A1 A3 ", 0},
        // GBK's other characters too, their trail bytes raw even where they
        // look like ASCII (體 F377h: "w"; 镕 E946h: "F"); what GBK lacks is
        // left out and counted.
        {utf8(u8"體中😀€"), "F3 77 D6 D0 ", 2},
        {utf8(u8"朱镕基"), "D6 EC E9 46 BB F9 ", 0},
        // Line ends become Enter, once for CR LF; Tab stays; other controls go.
        {"x\r\ny\nz\r", "k2D k1C k15 k1C k2C k1C ", 0},
        {"\t\x01\x7f!", "kF k2S ", 0},
        // A malformed byte is dropped like a missing character.
        {std::string("\xff") + "q", "k10 ", 1},
    };
    for (const Case& c : cases) {
        int dropped = -1;
        EXPECT_EQ(trace(host_text_input(c.utf8, &dropped)), c.trace) << c.utf8;
        EXPECT_EQ(dropped, c.dropped) << c.utf8;
    }
    // Kept to GB2312, the characters GB2312 lacks are left out.
    int dropped = -1;
    const std::string gbk_only = utf8(u8"體中镕");
    EXPECT_EQ(trace(host_text_input(gbk_only, &dropped, gbk::Repertoire::gb2312)), "D6 D0 ");
    EXPECT_EQ(dropped, 2);
}

TEST(HostText, ClipboardRoundTripAndLineEnds) {
    // GB2312 out to the host: UTF-8 with LF.
    EXPECT_EQ(gb_text_to_host("中文\r\nab\r\n"), utf8(u8"中文\nab\n"));
    // Back in: GB2312 with CR LF, whatever line ends the host used.
    EXPECT_EQ(host_text_to_gb(utf8(u8"中文\nab\r\nc\rd")), "中文\r\nab\r\nc\r\nd");
    int dropped = 0;
    // (Kept out of the assertion: its text would become a GB2312 literal.)
    const std::string mixed = utf8(u8"姓名😀體");
    EXPECT_EQ(host_text_to_gb(mixed, &dropped), "姓名\xF3\x77");
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(host_text_to_gb(mixed, &dropped, gbk::Repertoire::gb2312), "姓名");
    EXPECT_EQ(dropped, 2);
    const std::string gb = "张三\r\n电话 123 \xD6\xEC\xE9\x46\xBB\xF9";
    EXPECT_EQ(host_text_to_gb(gb_text_to_host(gb)), gb);
}

}  // namespace
}  // namespace pc
