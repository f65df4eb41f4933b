// The cards of an input file of any size: the file is read in pieces that
// each end at the end of a card (a vCard's END line, a CSV record's line end),
// and each piece is read into cards as a file of its own would be, in the
// encoding and format the first piece showed, its lines counted from the
// start of the file. A file that fits in one piece is read as it is.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "exchange/card_files_in.h"

namespace cli {

// How many bytes a piece holds at least (the last one excepted).
inline constexpr size_t input_piece_bytes = size_t{1} << 20;

// A piece's cards, and what the reader's `prepare` made of them.
struct InputPiece {
    exchange::ReadCards cards;
    std::vector<book::CardFields> stored;                 // each card as it will be stored
    std::vector<std::vector<exchange::FieldNote>> notes;  // and what that changed
};

// Whether `path` opens for reading and is a regular file (or is "-"); false
// with a message otherwise.
bool input_readable(const std::string& path);

// Reads `path` (standard input for "-") and hands each piece's cards to
// `on_piece`, in the file's order, which returns false to stop. Before, each
// piece goes through `prepare` (if given), which runs on worker threads, a
// few pieces at a time: it must keep to the piece (and to thread_local
// state). A piece that could not be read (ReadCards::error) is handed on too,
// and is the last. False with a message when the file cannot be opened or
// read, or when on_piece stopped.
bool read_input_cards(const std::string& path, exchange::InputFormat format,
                      const std::string& encoding,
                      const std::function<void(InputPiece& piece)>& prepare,
                      const std::function<bool(InputPiece& piece)>& on_piece,
                      size_t piece_bytes = input_piece_bytes);

}  // namespace cli
