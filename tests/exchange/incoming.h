// Helpers of the tests that read cards in: a field of the values, and the
// notes of a card as one text.
#pragma once

#include <string>

#include "exchange/vcard_card.h"

namespace exchange::testing {

inline std::string& at(CardValues& v, book::Field f) { return v[static_cast<size_t>(f)]; }

// "LINE TEXT|" for each note.
inline std::string notes_of(const IncomingCard& in) {
    std::string out;
    for (const SourceNote& n : in.notes) out += std::to_string(n.line) + " " + n.text + "|";
    return out;
}

// A card whose values need every escape and quotation the formats have.
inline CardValues awkward_card() {
    CardValues v;
    at(v, book::Field::name) = reinterpret_cast<const char*>(u8"欧阳修 Ouyang, Xiu");
    at(v, book::Field::company) = reinterpret_cast<const char*>(u8"天鹤;研发部 \"R&D\"\\");
    at(v, book::Field::address1) = reinterpret_cast<const char*>(u8"中关村大街1号, 3层");
    at(v, book::Field::address2) = reinterpret_cast<const char*>(u8"北京市 海淀区 100080");
    at(v, book::Field::address3) = reinterpret_cast<const char*>(u8"中国");
    at(v, book::Field::email) = "ouyang@example.com";
    at(v, book::Field::telephone) = "+86 10 6275-1234";
    at(v, book::Field::fax) = "+86 10 6275-9999";
    at(v, book::Field::note1) = reinterpret_cast<const char*>(u8"第一行: a=b");
    at(v, book::Field::note3) = reinterpret_cast<const char*>(u8" 第三行；全角");
    return v;
}

}  // namespace exchange::testing
