// HXCARD.GB, the readable listing written beside the database at every save:
// a title, then a block of thirteen lines per card, values starting at byte 8.
#pragma once

#include <string>

#include "cards/card.h"

namespace book {

inline constexpr const char* listing_file_name = "HXCARD.GB";

void append_listing_title(std::string& out);
void append_listing_block(std::string& out, const CardFields& card);
void append_listing_block(std::string& out, const CardText& card);

}  // namespace book
