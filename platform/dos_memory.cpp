// DOS memory blocks: the arena's paragraphs, given out and taken back by segment.
#include "platform/dos.h"

#include <algorithm>
#include <memory>
#include <new>

#include "platform/dos_internal.h"

namespace pc {

// --- memory ---------------------------------------------------------------------

std::optional<DosBlock> Dos::allocate(uint32_t paragraphs) {
    check_break();
    Impl& m = *impl_;
    // Comparing with what is left avoids the overflow that adding paragraphs to the used count
    // could cause.
    if (paragraphs > m.arena_paragraphs - m.used_paragraphs) return std::nullopt;
    // Segments 0x1000 to 0xFFFF make 0xF000 numbers; with all taken, the search below would never
    // end. Past 0xFFFF the number wraps to 0 and restarts at 0x1000.
    if (m.blocks.size() >= 0xF000) return std::nullopt;
    while (m.next_segment < 0x1000 || m.blocks.count(m.next_segment) != 0)
        m.next_segment =
            static_cast<uint16_t>(m.next_segment < 0x1000 ? 0x1000 : m.next_segment + 1);
    uint16_t seg = m.next_segment++;
    // A block of zero paragraphs still gets a byte and its own segment.
    size_t bytes = std::max<size_t>(1, static_cast<size_t>(paragraphs) * 16);
    Impl::Block b{std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]()), paragraphs};
    if (!b.data) return std::nullopt;
    // The block keeps ownership; this pointer holds until release() erases it.
    DosBlock out{seg, b.data.get(), paragraphs};
    m.used_paragraphs += paragraphs;
    m.blocks.emplace(seg, std::move(b));
    return out;
}

bool Dos::release(uint16_t segment) {
    check_break();
    auto it = impl_->blocks.find(segment);
    if (it == impl_->blocks.end()) return false;
    impl_->used_paragraphs -= it->second.paragraphs;
    impl_->blocks.erase(it);
    return true;
}

uint32_t Dos::free_paragraphs() const { return impl_->arena_paragraphs - impl_->used_paragraphs; }

}  // namespace pc
