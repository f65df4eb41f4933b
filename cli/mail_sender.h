// The sender of a mail message: the From header of the message's head, its
// name with RFC 2047 encoded words ("=?GB2312?B?...?=") decoded to UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cli {

struct MailSender {
    std::string name;  // UTF-8, empty when the header gives none
    std::string address;
};

// The first address of the From header; nullopt when there is none.
std::optional<MailSender> mail_sender(std::string_view message);

// Header text with its encoded words decoded (any charset iconv knows: GB2312,
// GBK, GB18030, Big5, UTF-8 ...) and blanks between two encoded words dropped;
// raw bytes that are no UTF-8 are read as GB18030.
std::string decode_header_text(std::string_view text);

}  // namespace cli
