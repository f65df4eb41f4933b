// Printer driver files (*.drv): the letters "HXS" and a zero byte, then the
// 196-byte driver block that the configuration program copies into the
// settings record at offset 148. The block holds the printer's name, class,
// paper defaults and the command strings the printing engine sends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace print {

inline constexpr std::size_t driver_block_bytes = 196;
inline constexpr std::size_t driver_magic_bytes = 4;
inline constexpr std::size_t driver_file_bytes = driver_magic_bytes + driver_block_bytes;
inline constexpr std::array<std::uint8_t, 4> driver_magic = {'H', 'X', 'S', 0};
// Where the block lands in the settings record.
inline constexpr std::size_t driver_block_record_offset = 148;

using DriverBlock = std::array<std::uint8_t, driver_block_bytes>;

// A field of the block: its offset from the start of the block and its width.
struct DriverField {
    std::size_t offset;
    std::size_t width;
};

namespace field {
inline constexpr DriverField driver_name{0, 20};
inline constexpr DriverField printer_class{20, 1};
inline constexpr DriverField paper_width{21, 1};
inline constexpr DriverField left_margin{22, 1};
inline constexpr DriverField right_margin{23, 1};
// Zero-terminated within its first three bytes; the fourth byte is the setup
// length that a class 2 subclass 2 driver uses instead of setup_count.
inline constexpr DriverField reset_sequence{24, 3};
inline constexpr DriverField alt_setup_count{27, 1};
// Nine bytes that may hold zero bytes; setup_count says how many are sent.
inline constexpr DriverField setup_sequence{28, 9};
inline constexpr DriverField setup_count{37, 1};
inline constexpr DriverField advance_format{38, 8};
inline constexpr DriverField graphics_format{46, 10};
inline constexpr DriverField raster_row_format{56, 8};
inline constexpr DriverField raster_end_sequence{64, 6};
inline constexpr DriverField position_format{70, 8};
inline constexpr DriverField vertical_position_format{78, 8};
inline constexpr DriverField form_feed_sequence{86, 6};
inline constexpr DriverField paper_length{92, 1};
inline constexpr DriverField top_margin{93, 1};
inline constexpr DriverField bottom_margin{94, 1};
inline constexpr DriverField printer_subclass{95, 1};
inline constexpr DriverField spare{96, 100};
}  // namespace field

// Everything a driver says, in plain form. Strings hold raw bytes.
struct DriverFields {
    std::string name;
    std::uint8_t printer_class = 0;
    std::uint8_t printer_subclass = 0;
    std::uint8_t paper_width = 40;
    std::uint8_t left_margin = 0;
    std::uint8_t right_margin = 0;
    std::uint8_t paper_length = 80;
    std::uint8_t top_margin = 6;
    std::uint8_t bottom_margin = 9;
    std::string reset_sequence;
    std::string setup_sequence;
    std::string advance_format;
    std::string graphics_format;
    std::string raster_row_format;
    std::string raster_end_sequence;
    std::string position_format;
    std::string vertical_position_format;
    std::string form_feed_sequence;
};

// Builds the block; on a value that does not fit its field (or its range)
// returns false and says which in *problem.
bool encode_driver_block(const DriverFields& fields, DriverBlock& block, std::string* problem);
// Reads the fields back out of a block (strings cut at their terminating zero,
// the setup sequence at its count).
DriverFields decode_driver_block(const DriverBlock& block);

// The whole file: magic and block.
std::vector<std::uint8_t> driver_file_bytes_of(const DriverBlock& block);

// Copies a driver file's block over a block, as installing a driver does: only
// the bytes the file holds are replaced (a short file leaves the rest). Returns
// the number of block bytes replaced, or -1 when the file does not begin with
// the magic (the block is then untouched).
int install_driver_block(std::span<const std::uint8_t> file, DriverBlock& block);

// The name shown in the driver list: the text at byte 4 of the file, cut at
// its zero or at the end of the name field or of what was read.
std::string driver_file_name(std::span<const std::uint8_t> file);

// What the printing engine formats each command string with, for a class and
// subclass: nothing (sent as it stands), one or two one-byte values (%c), or
// one or two numbers (%d and its kin).
enum class FormatArgs { none, one_byte, two_bytes, one_number, two_numbers, unused };

struct DriverFormatUse {
    FormatArgs advance;
    FormatArgs graphics;
    FormatArgs raster_row;
    FormatArgs position;
    FormatArgs vertical_position;
};
DriverFormatUse driver_format_use(std::uint8_t printer_class, std::uint8_t printer_subclass);

// Checks that every command string of a block holds exactly the conversions the
// engine formats it with (and no other conversion, so formatting can never
// read an argument that is not there). Empty when sound, else what is wrong.
std::string driver_format_problem(const DriverBlock& block);

}  // namespace print
