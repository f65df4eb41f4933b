// VGA port numbers and register indexes, as programs write them and as the
// emulated adapter decodes them.
#pragma once

#include <cstdint>

namespace pc::vga_reg {

// I/O ports.
inline constexpr uint16_t seq_index_port = 0x3C4;
inline constexpr uint16_t seq_data_port = 0x3C5;
inline constexpr uint16_t gc_index_port = 0x3CE;
inline constexpr uint16_t gc_data_port = 0x3CF;

// Sequencer registers (3C4h index, 3C5h data).
inline constexpr uint8_t seq_clocking_mode = 1;
inline constexpr uint8_t seq_map_mask = 2;
inline constexpr uint8_t seq_memory_mode = 4;

// Graphics controller registers (3CEh index, 3CFh data).
inline constexpr uint8_t gc_set_reset = 0;
inline constexpr uint8_t gc_enable_set_reset = 1;
inline constexpr uint8_t gc_colour_compare = 2;
inline constexpr uint8_t gc_data_rotate = 3;      // bits 0-2 rotate count, bits 3-4 function
inline constexpr uint8_t gc_read_map_select = 4;  // bits 0-1
inline constexpr uint8_t gc_mode = 5;             // bits 0-1 write mode, bit 3 read mode
inline constexpr uint8_t gc_misc = 6;
inline constexpr uint8_t gc_colour_dont_care = 7;
inline constexpr uint8_t gc_bit_mask = 8;

// Data Rotate values: the ALU function in bits 3-4, no rotation.
inline constexpr uint8_t rotate_replace = 0x00;
inline constexpr uint8_t rotate_and = 0x08;
inline constexpr uint8_t rotate_or = 0x10;
inline constexpr uint8_t rotate_xor = 0x18;

// Mode register values: write mode 0 (CPU data), 1 (latch copy).
inline constexpr uint8_t write_mode_0 = 0x00;
inline constexpr uint8_t write_mode_1 = 0x01;

}  // namespace pc::vga_reg
