/*
 * Takes buffers from DOS and notes each segment in a fixed table, so that a single call can give
 * them all back.
 */
#include "runtime/core/memory_blocks.h"

#include "platform/dos.h"

namespace hx {

uint8_t* allocate_block(pc::Dos& dos, MemoryBlocks& blocks, uint32_t paragraphs) {
    // Tested before DOS is asked, so no block goes unrecorded.
    if (blocks.count >= MemoryBlocks::capacity) return nullptr;
    std::optional<pc::DosBlock> block = dos.allocate(paragraphs);
    if (!block) return nullptr;
    blocks.segments[blocks.count++] = block->segment;
    return block->data;
}

void release_blocks(pc::Dos& dos, MemoryBlocks& blocks) {
    for (uint16_t i = 0; i < blocks.count; ++i) dos.release(blocks.segments[i]);
    blocks.count = 0;
}

}  // namespace hx
