// The table of DOS memory blocks that hold the runtime's large buffers (font
// cache, shared dictionary buffer, association dictionary), released together at
// shutdown.
#pragma once

#include <array>
#include <cstdint>

namespace pc {
class Dos;
}

namespace hx {

struct MemoryBlocks {
    static constexpr int capacity = 8;
    std::array<uint16_t, capacity> segments{};
    uint16_t count = 0;
};

// A new block of `paragraphs` 16-byte paragraphs, recorded in the table; null
// (and nothing shown) when DOS has no such block or the table is full.
uint8_t* allocate_block(pc::Dos& dos, MemoryBlocks& blocks, uint32_t paragraphs);

// Every block back to DOS in table order; the table is empty afterwards.
void release_blocks(pc::Dos& dos, MemoryBlocks& blocks);

}  // namespace hx
