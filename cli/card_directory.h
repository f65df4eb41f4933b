// What the commands share: the emulated DOS the card store works through, the
// files a command reads and writes beside the card files, and how cards are
// named in messages.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cards/card.h"
#include "platform/dos.h"
#include "platform/host_file.h"
#include "platform/keyboard.h"

namespace cli {

// The DOS of the card store: the current directory is the card directory.
struct CardDos {
    pc::Keyboard keyboard{true};
    pc::Dos dos{keyboard, 640};
    pc::HostFiles host_files;  // files outside the card directory, named exactly

    // Takes the faults to inject from HXPC_FAULT, as the emulated PC does;
    // false with a message when the setting is malformed.
    bool take_fault_setting();
};

// The largest input file read: far more than any address book.
inline constexpr size_t max_input_bytes = size_t{256} << 20;

// A whole file, or standard input for "-"; empty with a message when it
// cannot be read, is no regular file or is larger than max_input_bytes.
std::optional<std::string> read_input(const std::string& path);

// Writes to standard output (path empty or "-"); to a regular file (or a new
// one) through the platform's staged write (a temporary file beside it,
// flushed, renamed over it, the directory flushed; faults of HXPC_FAULT as
// the card DOS has them, by the label hxcardctl-output), so that a failure leaves
// any old file as it was; to anything else (a pipe, a FIFO, a terminal, a
// device, /dev/stdout) directly. Links are followed. False with a message on
// failure.
inline constexpr const char* output_temp_label = "hxcardctl-output";
bool write_output(CardDos& card_dos, const std::string& path, std::string_view bytes);
// The same with the bytes given in pieces, for output of any size: `produce`
// hands each piece to the `put` it gets (false when it could not be written)
// and returns false to give up (having said why) or when a put failed.
using OutputProducer = std::function<bool(const pc::HostFiles::Put& put)>;
bool write_output(CardDos& card_dos, const std::string& path, const OutputProducer& produce);
// The same without injected faults.
bool write_output(const std::string& path, std::string_view bytes);

// Says so on standard error when the card directory has no HXCARD.DBS (and
// where the desktop's cards are); true then.
bool say_when_no_cards(pc::Dos& dos);

// A file name given on the command line, taken from where hxcardctl started.
std::string from_start(const std::string& start_directory, const std::string& path);

// A card's name for messages, in UTF-8 ("(no name)" for an empty one).
std::string card_label(const book::CardFields& card);

}  // namespace cli
