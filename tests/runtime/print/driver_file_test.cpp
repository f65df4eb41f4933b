/*
 * Checks how printer driver settings are packed into a fixed block, read back, wrapped as a file
 * and installed from one. Most tests start from a set of DriverFields, pass it to
 * encode_driver_block and look at either the bytes or the refusal. The install test goes the other
 * way and feeds hand-made files to install_driver_block. A file is a 4-byte magic followed by the
 * 196 bytes of the block.
 */
#include "runtime/print/driver_file.h"

#include <gtest/gtest.h>

namespace {

// A set of fields the encoder accepts. Fields not set here keep their defaults, and tests change
// one thing at a time, so that a refusal can only come from that change.
print::DriverFields epson_fx() {
    print::DriverFields s;
    s.name = "EPSONFX & Compat's";
    s.reset_sequence = "\033@";
    s.advance_format = "\033J%c\r";
    s.graphics_format = "\033K%c%c";
    return s;
}

TEST(DriverFile, BlockPutsFieldsAtTheirRecordOffsets) {
    print::DriverBlock b{};
    std::string problem;
    print::DriverFields s = epson_fx();
    // The length 4 has to be given, because a string built from the literal alone would stop at
    // the zero and hold only 2 bytes.
    s.setup_sequence = std::string("\033A\0\x08", 4);  // may hold zero bytes
    ASSERT_TRUE(print::encode_driver_block(s, b, &problem)) << problem;
    // Turns an offset within the record into an index into the block, so the numbers below are
    // record offsets.
    auto at = [&](std::size_t record_offset) {
        return b[record_offset - print::driver_block_record_offset];
    };
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[0])), "EPSONFX & Compat's");
    EXPECT_EQ(at(168), 0);
    EXPECT_EQ(at(169), 40);
    EXPECT_EQ(at(172), 0x1B);
    EXPECT_EQ(at(173), '@');
    EXPECT_EQ(at(176), 0x1B);
    EXPECT_EQ(at(178), 0);
    // The setup sequence has its own length byte, 4 here. Without it the zero at offset 178 would
    // look like the end of the sequence, and decoding would lose the last two bytes.
    EXPECT_EQ(at(185), 4);
    EXPECT_EQ(at(186), 0x1B);
    EXPECT_EQ(at(187), 'J');
    EXPECT_EQ(at(194), 0x1B);
    EXPECT_EQ(at(195), 'K');
    // epson_fx sets none of these values, so 80, 6, 9 and 0 are what an unfilled set of fields is
    // encoded as.
    EXPECT_EQ(at(240), 80);
    EXPECT_EQ(at(241), 6);
    EXPECT_EQ(at(242), 9);
    EXPECT_EQ(at(243), 0);

    print::DriverFields back = print::decode_driver_block(b);
    EXPECT_EQ(back.name, s.name);
    EXPECT_EQ(back.setup_sequence, s.setup_sequence);
    EXPECT_EQ(back.advance_format, s.advance_format);
    EXPECT_EQ(back.graphics_format, s.graphics_format);

    auto file = print::driver_file_bytes_of(b);
    ASSERT_EQ(file.size(), 200u);
    EXPECT_EQ(file[0], 'H');
    EXPECT_EQ(file[3], 0);
    EXPECT_EQ(print::driver_file_name(file), "EPSONFX & Compat's");
}

TEST(DriverFile, EncodeRefusesWhatDoesNotFit) {
    struct Case {
        const char* what;
        void (*change)(print::DriverFields&);
    } cases[] = {
        {"name of 20 bytes", [](print::DriverFields& s) { s.name = std::string(20, 'x'); }},
        {"reset of 3 bytes", [](print::DriverFields& s) { s.reset_sequence = "\033@@"; }},
        {"setup of 10 bytes",
         [](print::DriverFields& s) { s.setup_sequence = std::string(10, 'x'); }},
        {"paper length 19", [](print::DriverFields& s) { s.paper_length = 19; }},
        {"class 3", [](print::DriverFields& s) { s.printer_class = 3; }},
        {"graphics with one %c", [](print::DriverFields& s) { s.graphics_format = "\033K%c"; }},
        {"advance with %s", [](print::DriverFields& s) { s.advance_format = "\033J%s"; }},
        {"advance with %n", [](print::DriverFields& s) { s.advance_format = "%n"; }},
    };
    // Each refusal must also leave a message in problem. The size limits are tried one byte over:
    // a name of 20 bytes would leave no room for the closing zero in its 20-byte field, and the
    // setup field at offsets 176 to 184 holds 9.
    for (const Case& c : cases) {
        print::DriverFields s = epson_fx();
        c.change(s);
        print::DriverBlock b{};
        std::string problem;
        EXPECT_FALSE(print::encode_driver_block(s, b, &problem)) << c.what;
        EXPECT_FALSE(problem.empty()) << c.what;
    }
}

TEST(DriverFile, FormatUseFollowsClassAndSubclass) {
    struct Case {
        std::uint8_t cls, sub;
        const char *advance, *graphics, *raster_row, *position, *vpos;
        bool sound;
    } cases[] = {
        {1, 0, "\033J%c\r", "\033*\047%c%c", "", "\033\\%c%c", "", true},
        {1, 1, "\033J%c\r", "\033[g%c%c\013", "", "\033d%c%c", "", true},
        {1, 2, "\033\013", "\033;%04d", "", "\033H", "", true},
        {1, 2, "\033J%c", "\033;%04d", "", "\033H", "",
         false},  // subclass 2 sends advance unformatted
        {2, 0, "", "\033*r1A", "\033*b%dW", "\033*p%dX", "\033*p%dY", true},
        {2, 2, "", "", "%d,%dW", "\033*p%dX", "\033*p%dY", true},
        {2, 0, "", "\033*r1A", "\033*b%cW", "\033*p%dX", "\033*p%dY", false},
    };
    // The same format can be right for one subclass and wrong for another. "\033J%c\r" is accepted
    // for 1.0, where a number is filled in, but "\033J%c" is refused for 1.2, where the text goes
    // out as it stands and the printer would receive the characters %c. For class 2 the raster row
    // needs a decimal count, so %dW passes and %cW does not.
    for (const Case& c : cases) {
        print::DriverFields s;
        s.name = "x";
        s.printer_class = c.cls;
        s.printer_subclass = c.sub;
        s.advance_format = c.advance;
        s.graphics_format = c.graphics;
        s.raster_row_format = c.raster_row;
        s.position_format = c.position;
        s.vertical_position_format = c.vpos;
        print::DriverBlock b{};
        std::string problem;
        EXPECT_EQ(print::encode_driver_block(s, b, &problem), c.sound)
            << int(c.cls) << "." << int(c.sub) << " " << problem;
    }
}

TEST(DriverFile, InstallCopiesWhatTheFileHolds) {
    print::DriverBlock block;
    // The filler 0xEE shows which bytes an install has written. After a refused file the first
    // byte must still be 0xEE.
    block.fill(0xEE);
    std::vector<std::uint8_t> bad = {'H', 'X', 'T', 0, 1, 2};
    EXPECT_EQ(print::install_driver_block(bad, block), -1);
    EXPECT_EQ(block[0], 0xEE);
    // Shorter than the magic itself, so it must be refused without looking past its end.
    std::vector<std::uint8_t> tiny = {'H', 'X'};
    EXPECT_EQ(print::install_driver_block(tiny, block), -1);

    std::vector<std::uint8_t> short_file = {'H', 'X', 'S', 0, 'A', 'B'};
    // The result is the number of bytes copied after the magic: 6 - 4 = 2.
    EXPECT_EQ(print::install_driver_block(short_file, block), 2);
    EXPECT_EQ(block[0], 'A');
    EXPECT_EQ(block[1], 'B');
    EXPECT_EQ(block[2], 0xEE);  // the rest keeps its bytes
    EXPECT_EQ(print::driver_file_name(short_file), "AB");

    std::vector<std::uint8_t> long_file(300, 7);
    std::copy(print::driver_magic.begin(), print::driver_magic.end(), long_file.begin());
    // Of the 296 bytes after the magic only 196 fit the block; the rest is ignored and the file is
    // still accepted.
    EXPECT_EQ(print::install_driver_block(long_file, block), 196);
    // A name with no zero within its field is cut at the field.
    EXPECT_EQ(print::driver_file_name(long_file).size(), 20u);
}

}  // namespace
