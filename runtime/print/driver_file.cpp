/*
 * Converts printer driver settings between three forms: the separate fields, a fixed-size block
 * with each field at its offset, and a file made of the magic bytes followed by the block.
 * encode_driver_block checks the fields while it builds the block, and driver_file_bytes_of makes
 * the file; install_driver_block and decode_driver_block go the other way and copy values without
 * checking them. driver_format_problem ties the format strings to the printer class: each must
 * hold exactly the conversions that driver_format_use lists for it.
 */
#include "runtime/print/driver_file.h"

#include <algorithm>

namespace print {

namespace {

// A zero-terminated text: at most width - 1 bytes, no zero byte inside.
bool put_text(DriverBlock& block, DriverField f, std::string_view text, const char* what,
              std::string* problem) {
    // A text as long as the field is refused because the last byte must stay zero. That zero is
    // not written here: it comes from the fill at the start of encode_driver_block. A zero byte
    // inside would make get_text cut the text short.
    if (text.size() >= f.width || text.find('\0') != std::string_view::npos) {
        if (problem) {
            *problem = std::string(what) + " takes at most " + std::to_string(f.width - 1) +
                       " bytes and no zero byte";
        }
        return false;
    }
    std::copy(text.begin(), text.end(), block.begin() + static_cast<std::ptrdiff_t>(f.offset));
    return true;
}

void put_byte(DriverBlock& block, DriverField f, std::uint8_t value) { block[f.offset] = value; }

// A field without a zero byte is read to its full width and no further, which matters for blocks
// loaded from a file.
std::string get_text(const DriverBlock& block, DriverField f) {
    auto first = block.begin() + static_cast<std::ptrdiff_t>(f.offset);
    auto last = first + static_cast<std::ptrdiff_t>(f.width);
    return std::string(first, std::find(first, last, std::uint8_t{0}));
}

// Both bounds are allowed values.
struct Range {
    const char* what;
    std::uint8_t value;
    std::uint8_t low;
    std::uint8_t high;
};

// Counts the conversions of a printf format: each %c is a byte, each integer
// conversion (with flags and a width) a number. Anything else is refused.
struct Conversions {
    int bytes = 0;
    int numbers = 0;
    bool sound = true;
};

// For "%05d%c%%" it finds one number and one byte, as "%%" counts for nothing. Leading zeros are
// taken as flags, so the width here is the single digit 5. A width of three digits, a precision, a
// length letter as in "%ld" or a "%" at the very end clears sound and stops the count, so the
// counts mean something only while sound is true.
Conversions count_conversions(std::string_view s) {
    Conversions c;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') continue;
        ++i;
        if (i < s.size() && s[i] == '%') continue;
        while (i < s.size() &&
               (s[i] == '0' || s[i] == '-' || s[i] == '+' || s[i] == ' ' || s[i] == '#'))
            ++i;
        int width_digits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
            ++width_digits;
        }
        if (i >= s.size() || width_digits > 2) {
            c.sound = false;
            break;
        }
        char k = s[i];
        if (k == 'c') {
            ++c.bytes;
        } else if (k == 'd' || k == 'i' || k == 'u' || k == 'x' || k == 'X' || k == 'o') {
            ++c.numbers;
        } else {
            c.sound = false;
            break;
        }
    }
    return c;
}

bool matches(const Conversions& c, FormatArgs want) {
    // Comes before the switch, so even a format the class does not use is refused when it holds a
    // conversion outside the known set.
    if (!c.sound) return false;
    switch (want) {
    case FormatArgs::none: return c.bytes == 0 && c.numbers == 0;
    case FormatArgs::one_byte: return c.bytes == 1 && c.numbers == 0;
    case FormatArgs::two_bytes: return c.bytes == 2 && c.numbers == 0;
    case FormatArgs::one_number: return c.bytes == 0 && c.numbers == 1;
    case FormatArgs::two_numbers: return c.bytes == 0 && c.numbers == 2;
    case FormatArgs::unused: return true;
    }
    // The switch has no default case, which lets a compiler warn when a new FormatArgs value is
    // not handled here.
    return false;
}

const char* describe(FormatArgs a) {
    switch (a) {
    case FormatArgs::none: return "no conversion";
    case FormatArgs::one_byte: return "exactly one %c";
    case FormatArgs::two_bytes: return "exactly two %c";
    case FormatArgs::one_number: return "exactly one number conversion";
    case FormatArgs::two_numbers: return "exactly two number conversions";
    case FormatArgs::unused: return "anything";
    }
    return "";
}

}  // namespace

// Returns false at the first problem, with its text in problem unless that is null. By then the
// block has been cleared and may be partly filled, so its contents count only after true.
bool encode_driver_block(const DriverFields& fields, DriverBlock& block, std::string* problem) {
    block.fill(0);
    const Range ranges[] = {
        {"printer class", fields.printer_class, 0, 2},
        {"printer subclass", fields.printer_subclass, 0, 2},
        {"paper width", fields.paper_width, 20, 70},
        {"left margin", fields.left_margin, 0, 20},
        {"right margin", fields.right_margin, 0, 20},
        {"paper length", fields.paper_length, 20, 90},
        {"top margin", fields.top_margin, 2, 20},
        {"bottom margin", fields.bottom_margin, 2, 20},
    };
    // A paper width of 19 is refused with "paper width 19 is outside 20-70", while 20 and 70 pass.
    for (const Range& r : ranges) {
        if (r.value < r.low || r.value > r.high) {
            if (problem) {
                *problem = std::string(r.what) + " " + std::to_string(r.value) + " is outside " +
                           std::to_string(r.low) + "-" + std::to_string(r.high);
            }
            return false;
        }
    }
    // The sequence may fill the whole field and hold zero bytes, since its length is stored
    // separately; that is why it does not go through put_text.
    if (fields.setup_sequence.size() > field::setup_sequence.width) {
        if (problem) *problem = "setup sequence takes at most 9 bytes";
        return false;
    }
    // The chain stops at the first text that fails, so problem keeps the message for that one.
    if (!put_text(block, field::driver_name, fields.name, "driver name", problem) ||
        !put_text(block, field::reset_sequence, fields.reset_sequence, "reset sequence", problem) ||
        !put_text(block, field::advance_format, fields.advance_format, "advance format", problem) ||
        !put_text(block, field::graphics_format, fields.graphics_format, "graphics format",
                  problem) ||
        !put_text(block, field::raster_row_format, fields.raster_row_format, "raster row format",
                  problem) ||
        !put_text(block, field::raster_end_sequence, fields.raster_end_sequence,
                  "raster end sequence", problem) ||
        !put_text(block, field::position_format, fields.position_format, "position format",
                  problem) ||
        !put_text(block, field::vertical_position_format, fields.vertical_position_format,
                  "vertical position format", problem) ||
        !put_text(block, field::form_feed_sequence, fields.form_feed_sequence, "form feed sequence",
                  problem)) {
        return false;
    }
    std::copy(fields.setup_sequence.begin(), fields.setup_sequence.end(),
              block.begin() + static_cast<std::ptrdiff_t>(field::setup_sequence.offset));
    auto setup_count = static_cast<std::uint8_t>(fields.setup_sequence.size());
    put_byte(block, field::setup_count, setup_count);
    // A class 2 subclass 2 driver reads its setup length from the reset field.
    if (fields.printer_class == 2 && fields.printer_subclass == 2) {
        // Must follow the copying of the texts, or the reset sequence could overwrite the count.
        put_byte(block, field::alt_setup_count, setup_count);
    }
    put_byte(block, field::printer_class, fields.printer_class);
    put_byte(block, field::printer_subclass, fields.printer_subclass);
    put_byte(block, field::paper_width, fields.paper_width);
    put_byte(block, field::left_margin, fields.left_margin);
    put_byte(block, field::right_margin, fields.right_margin);
    put_byte(block, field::paper_length, fields.paper_length);
    put_byte(block, field::top_margin, fields.top_margin);
    put_byte(block, field::bottom_margin, fields.bottom_margin);
    // Needs the class and subclass bytes stored above, because the check reads them from the block
    // to choose the rules.
    std::string format_problem = driver_format_problem(block);
    if (!format_problem.empty()) {
        if (problem) *problem = format_problem;
        return false;
    }
    return true;
}

// Takes the numbers as they stand, so a block from a file can give values outside the ranges that
// encode_driver_block accepts.
DriverFields decode_driver_block(const DriverBlock& block) {
    DriverFields s;
    s.name = get_text(block, field::driver_name);
    s.printer_class = block[field::printer_class.offset];
    s.printer_subclass = block[field::printer_subclass.offset];
    s.paper_width = block[field::paper_width.offset];
    s.left_margin = block[field::left_margin.offset];
    s.right_margin = block[field::right_margin.offset];
    s.paper_length = block[field::paper_length.offset];
    s.top_margin = block[field::top_margin.offset];
    s.bottom_margin = block[field::bottom_margin.offset];
    s.reset_sequence = get_text(block, field::reset_sequence);
    // A count above the field's width is cut to it, so 200 cannot make the copy run into the next
    // fields.
    std::size_t count =
        std::min<std::size_t>(block[field::setup_count.offset], field::setup_sequence.width);
    auto setup = block.begin() + static_cast<std::ptrdiff_t>(field::setup_sequence.offset);
    s.setup_sequence.assign(setup, setup + static_cast<std::ptrdiff_t>(count));
    s.advance_format = get_text(block, field::advance_format);
    s.graphics_format = get_text(block, field::graphics_format);
    s.raster_row_format = get_text(block, field::raster_row_format);
    s.raster_end_sequence = get_text(block, field::raster_end_sequence);
    s.position_format = get_text(block, field::position_format);
    s.vertical_position_format = get_text(block, field::vertical_position_format);
    s.form_feed_sequence = get_text(block, field::form_feed_sequence);
    return s;
}

// The size driver_file_bytes has to cover the magic and the whole block, as both copies rely on
// it.
std::vector<std::uint8_t> driver_file_bytes_of(const DriverBlock& block) {
    std::vector<std::uint8_t> out(driver_file_bytes);
    std::copy(driver_magic.begin(), driver_magic.end(), out.begin());
    std::copy(block.begin(), block.end(), out.begin() + driver_magic_bytes);
    return out;
}

// Returns the number of block bytes copied, or -1 with the block untouched when the magic is not
// there; the magic alone gives 0. A short file replaces only the first bytes and leaves the rest
// of the block as it was, so a caller that wants no old values must clear it first. Bytes beyond
// the block's size are ignored.
int install_driver_block(std::span<const std::uint8_t> file, DriverBlock& block) {
    if (file.size() < driver_magic_bytes ||
        !std::equal(driver_magic.begin(), driver_magic.end(), file.begin())) {
        return -1;
    }
    std::size_t n = std::min(file.size() - driver_magic_bytes, driver_block_bytes);
    std::copy_n(file.begin() + driver_magic_bytes, n, block.begin());
    return static_cast<int>(n);
}

// Reads the name straight from the file bytes, without building a block. The magic is skipped but
// not compared, and a file that ends inside the name field gives the part that is there.
std::string driver_file_name(std::span<const std::uint8_t> file) {
    if (file.size() <= driver_magic_bytes) return {};
    auto first = file.begin() + driver_magic_bytes;
    auto last = first + static_cast<std::ptrdiff_t>(
                            std::min(file.size() - driver_magic_bytes, field::driver_name.width));
    return std::string(first, std::find(first, last, std::uint8_t{0}));
}

// Only subclass 2 is told apart, and only outside class 0. Classes above 2, which a loaded block
// can hold, follow the rules of class 2.
DriverFormatUse driver_format_use(std::uint8_t printer_class, std::uint8_t printer_subclass) {
    using A = FormatArgs;
    switch (printer_class) {
    case 0: return {A::one_byte, A::two_bytes, A::unused, A::unused, A::unused};
    case 1:
        if (printer_subclass == 2) return {A::none, A::one_number, A::unused, A::none, A::unused};
        return {A::one_byte, A::two_bytes, A::unused, A::two_bytes, A::unused};
    default:
        if (printer_subclass == 2)
            return {A::unused, A::unused, A::two_numbers, A::one_number, A::one_number};
        return {A::unused, A::none, A::one_number, A::one_number, A::one_number};
    }
}

// An empty result means that every format fits. Otherwise it names the first one that does not: an
// advance format with "%d" where one byte is wanted gives "advance format must hold exactly one
// %c".
std::string driver_format_problem(const DriverBlock& block) {
    DriverFormatUse use = driver_format_use(block[field::printer_class.offset],
                                            block[field::printer_subclass.offset]);
    struct Check {
        const char* what;
        DriverField f;
        FormatArgs want;
    };
    const Check checks[] = {
        {"advance format", field::advance_format, use.advance},
        {"graphics format", field::graphics_format, use.graphics},
        {"raster row format", field::raster_row_format, use.raster_row},
        {"position format", field::position_format, use.position},
        {"vertical position format", field::vertical_position_format, use.vertical_position},
    };
    for (const Check& c : checks) {
        if (!matches(count_conversions(get_text(block, c.f)), c.want)) {
            return std::string(c.what) + " must hold " + describe(c.want);
        }
    }
    return {};
}

}  // namespace print
