// What the query finds in records as HXCARD.DBS's reader hands them on: a
// record that lies in the read piece is looked at as a whole first, one that a
// piece's end cut in two value by value; both find what the fields hold and
// nothing else.
#include "cli/card_query.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cards/dbs_format.h"
#include "exchange/card_text.h"
#include "exchange/name_readings.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "tests/e2e/hxcard_run.h"

namespace cli {
namespace {

using e2e::dbs_line;
using e2e::u8s;

// Each record is named by its last value.
std::string records() {
    const std::string twelve_ah = "啊啊啊啊啊啊啊啊啊啊啊啊";
    return dbs_line({"张三", "天鹤", "", "", "", "zhang@example.com", "", "", "", "", "r1"}) +
           dbs_line({"ab", "cd", "", "", "", "", "", "", "", "", "r2"}) +
           dbs_line({"啊啊", "", "", "", "", "", "", "", "", "", "r3"}) +
           // Kept as fields keep them: 50 bytes, the character that would
           // not fit left out, and nothing after a zero byte.
           dbs_line({twelve_ah + twelve_ah + "w吧", "", "", "", "", "", "", "",
                     std::string(50, 'y') + "tail", "", "r4"}) +
           dbs_line({std::string("ab\0qz", 5), "", "", "", "", "", "", "", "", "", "r5"}) +
           // GBK whose trail bytes are ASCII letters: 朱镕基 (镕 is E946h,
           // 'F' its trail byte) and E966h, whose trail byte is 'f'.
           dbs_line({"\xD6\xEC\xE9\x46\xBB\xF9", "\xE9\x66", "", "", "", "", "", "", "", "", "r6"});
}

TEST(CardQuery, FindsWhatTheFieldsHoldWhereverAPieceEnds) {
    pc::Keyboard keyboard(true);
    pc::Dos dos(keyboard, 640);
    const std::optional<exchange::NameReadings> readings =
        exchange::load_name_readings(dos, std::string(HX_PROGRAM_DIR) + "/hxcardctl");
    ASSERT_TRUE(readings);
    exchange::CardTextConverter converter;
    struct Case {
        std::string text;
        std::string found;
    };
    const Case cases[] = {
        {"cd", "r2|"},
        {"bc", ""},       // across the end of a value
        {"b\",\"c", ""},  // what stands between two values
        {u8s(u8"啊"), "r3|r4|"},
        {u8s(u8"“"), ""},   // A1B0h inside B0A1h B0A1h: no character there
        {"w", "r4|"},       // the 49th byte of a full name
        {u8s(u8"吧"), ""},  // past the 50 bytes a field keeps
        {"yyyy", "r4|"},
        {"tail", ""},
        {"qz", ""},         // after a zero byte
        {"ZHANG@", "r1|"},  // letters in either case
        {"zs", "r1|"},      // the name's PinYin initials
        {"zhang san", "r1|"},
        {"F", ""},  // a trail byte is no letter
        {"f", ""},
        {u8s(u8"镕"), "r6|"},  // E946h, and E966h is another character
        {u8s(u8"朱镕"), "r6|"},
        {"zrj", "r6|"},
    };
    const std::string text = records();
    for (const Case& c : cases) {
        const CardQuery query(c.text, converter, &*readings);
        // The first piece's room is written over by the second piece, as the
        // reads of a file do.
        for (size_t split = 0; split <= text.size(); ++split) {
            std::string found, found_by_values;
            std::vector<char> room(text.begin(), text.begin() + static_cast<ptrdiff_t>(split));
            book::DbsRecordReader reader;
            const auto on_record = [&](const book::DbsRecord& record) {
                if (query.matches(record)) found += std::string(record.values[10]) + "|";
                if (query.matches(book::DbsRecord{record.values, {}}))
                    found_by_values += std::string(record.values[10]) + "|";
            };
            reader.feed(room.data(), room.size(), on_record);
            room.assign(text.begin() + static_cast<ptrdiff_t>(split), text.end());
            reader.feed(room.data(), room.size(), on_record);
            ASSERT_EQ(found, c.found) << c.text << ", piece ends at " << split;
            ASSERT_EQ(found_by_values, c.found) << c.text << ", piece ends at " << split;
        }
    }
}

}  // namespace
}  // namespace cli
