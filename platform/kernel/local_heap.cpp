/*
 * Manages one task's heap as offsets into a single arena, with an ordered map of the live blocks
 * as its only bookkeeping. alloc looks for room between the map's entries; the other calls turn a
 * handle back into a header offset and look that up. Free space is not recorded, so erasing an
 * entry is enough to join neighbouring gaps.
 */
#include "kernel/local_heap.h"

#include <algorithm>
#include <cstring>

namespace w16 {

// A stack_size of 0 counts as 5120, which puts the heap at 8192 + 5120 = 13312 and leaves it at
// most 52224 bytes. The members are initialised in this order because each builds on the one
// before.
LocalHeap::LocalHeap(uint16_t initial_size, uint16_t stack_size)
    : heap_base_(static_allowance + std::clamp<uint32_t>(stack_size, minimum_stack,
                                                         segment_size - static_allowance)),
      max_heap_size_(segment_size - heap_base_),
      heap_size_(std::min<uint32_t>(initial_size, max_heap_size_)),
      arena_(static_cast<uint8_t*>(std::calloc(max_heap_size_, 1))) {
    if (!arena_) max_heap_size_ = heap_size_ = 0;
}

HLOCAL LocalHeap::alloc(UINT flags, UINT bytes) {
    if (bytes == 0) return 0;
    // 5 bytes round up to 8 and take a span of 12 with the header.
    uint32_t span = header_size + ((uint32_t(bytes) + 3) & ~3u);

    // First fit over the gaps between blocks, then the end of the heap.
    uint32_t at = 0;
    for (const auto& [start, block] : blocks_) {
        if (start - at >= span) break;
        at = start + block.span;
    }
    if (at + span > max_heap_size_) return 0;
    heap_size_ = std::max(heap_size_, at + span);

    Block& b = blocks_[at];
    b.span = span;
    b.size = bytes;
    b.flags = flags;
    std::memset(arena_.get() + at, 0, span);
    return HLOCAL(heap_base_ + at + header_size);
}

// UINT32_MAX can never be a key in blocks_, so a handle below the heap simply fails the lookup.
uint32_t LocalHeap::header_of(HLOCAL mem) const {
    if (mem < heap_base_ + header_size) return UINT32_MAX;
    return mem - heap_base_ - header_size;
}

LocalHeap::Block* LocalHeap::find(HLOCAL mem) {
    return const_cast<Block*>(static_cast<const LocalHeap*>(this)->find(mem));
}

const LocalHeap::Block* LocalHeap::find(HLOCAL mem) const {
    auto it = blocks_.find(header_of(mem));
    return it == blocks_.end() ? nullptr : &it->second;
}

void* LocalHeap::lock(HLOCAL mem) {
    Block* b = find(mem);
    if (!b) return nullptr;
    if (b->flags & LMEM_MOVEABLE) ++b->locks;
    return arena_.get() + header_of(mem) + header_size;
}

BOOL LocalHeap::unlock(HLOCAL mem) {
    Block* b = find(mem);
    if (!b || b->locks == 0) return FALSE;
    --b->locks;
    return b->locks != 0;
}

HLOCAL LocalHeap::free(HLOCAL mem) {
    Block* b = find(mem);
    if (!b || b->locks != 0) return mem;
    blocks_.erase(header_of(mem));
    return 0;
}

UINT LocalHeap::size(HLOCAL mem) const {
    const Block* b = find(mem);
    return b ? b->size : 0;
}

unsigned LocalHeap::lock_count(HLOCAL mem) const {
    const Block* b = find(mem);
    return b ? b->locks : 0;
}

}  // namespace w16
