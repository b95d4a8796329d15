/*
 * Hands out zeroed host memory and keeps three records in step: the slot table, which owns the
 * blocks and turns a handle into one, the address map, which turns a pointer back into a slot, and
 * the totals that the limits are checked against. alloc enters a block in all three and release
 * takes it out again. Calls given a handle go through find, so a bad one ends in a failure value.
 * release checks nothing itself: free tests handle and locks before it, free_all_of only the
 * owner.
 */
#include "kernel/global_memory.h"

#include <cstring>
#include <functional>

namespace w16 {

namespace {

// Slot 1 gives 14 and slot 8191 gives 65534, so a valid handle fits in 16 bits and is never 0.
constexpr HGLOBAL handle_for(size_t slot) { return HGLOBAL((slot << 3) | 6); }

bool moveable(UINT flags) { return (flags & GMEM_MOVEABLE) != 0; }

}  // namespace

GlobalMemory::GlobalMemory() : slots_(max_blocks + 1) {}

GlobalMemory::Bytes GlobalMemory::zeroed_bytes(DWORD n) {
    // calloc leaves big blocks to untouched zero pages: an 8 MB picture costs nothing
    // until it is drawn into.
    return Bytes(static_cast<uint8_t*>(std::calloc(n, 1)));
}

GlobalMemory::Block* GlobalMemory::find(HGLOBAL mem) {
    return const_cast<Block*>(static_cast<const GlobalMemory*>(this)->find(mem));
}

const GlobalMemory::Block* GlobalMemory::find(HGLOBAL mem) const {
    // The low three bits must be the 6 that handle_for puts there: 14 leads to slot 1, 15 is
    // refused. The range test then keeps the index inside slots_.
    if ((mem & 7) != 6) return nullptr;
    size_t slot = mem >> 3;
    if (slot == 0 || slot > max_blocks) return nullptr;
    return slots_[slot].get();
}

HGLOBAL GlobalMemory::alloc(UINT flags, DWORD bytes, HTASK owner) {
    if (bytes == 0 || bytes > max_block_size) return 0;
    if (used_ + bytes > limit_) return 0;
    if (count_ == max_blocks) return 0;

    // The count check above guarantees a free slot, so the circular search ends.
    size_t slot = next_slot_;
    while (slots_[slot]) slot = slot == max_blocks ? 1 : slot + 1;

    Bytes data = zeroed_bytes(bytes);
    if (!data) return 0;
    auto block = std::make_unique<Block>();
    block->data = std::move(data);
    block->size = bytes;
    block->capacity = bytes;
    block->flags = flags;
    block->owner = owner;
    by_address_.emplace(block->data.get(), slot);
    slots_[slot] = std::move(block);
    next_slot_ = slot == max_blocks ? 1 : slot + 1;
    ++count_;
    used_ += bytes;
    return handle_for(slot);
}

void* GlobalMemory::lock(HGLOBAL mem) {
    Block* b = find(mem);
    if (!b) return nullptr;
    if (moveable(b->flags)) ++b->locks;
    return b->data.get();
}

BOOL GlobalMemory::unlock(HGLOBAL mem) {
    Block* b = find(mem);
    if (!b || b->locks == 0) return FALSE;
    --b->locks;
    return b->locks != 0;
}

void GlobalMemory::release(size_t slot) {
    Block& b = *slots_[slot];
    // The map key is the data pointer, so the entry must go before reset frees the block.
    by_address_.erase(b.data.get());
    used_ -= b.size;
    --count_;
    slots_[slot].reset();
}

HGLOBAL GlobalMemory::free(HGLOBAL mem) {
    Block* b = find(mem);
    if (!b || b->locks != 0) return mem;
    release(mem >> 3);
    return 0;
}

DWORD GlobalMemory::size(HGLOBAL mem) const {
    const Block* b = find(mem);
    return b ? b->size : 0;
}

HGLOBAL GlobalMemory::realloc(HGLOBAL mem, DWORD bytes, UINT flags) {
    Block* b = find(mem);
    if (!b) return 0;
    if (flags & GMEM_MODIFY) {
        if (moveable(flags)) b->flags |= GMEM_MOVEABLE;
        b->flags = (b->flags & ~UINT(GMEM_DISCARDABLE)) | (flags & GMEM_DISCARDABLE);
        return mem;
    }
    if (bytes == 0 || bytes > max_block_size) return 0;
    if (bytes > b->size && used_ + (bytes - b->size) > limit_) return 0;

    // Shrinking keeps the allocation: 100 bytes cut to 40 can grow back to 80 at the same address,
    // even while locked. used_ follows the size, not the capacity.
    if (bytes <= b->capacity) {
        // In place. Bytes beyond the old size may hold what an earlier, larger size
        // left there; clear them so growth always shows zeroes.
        if (bytes > b->size) std::memset(b->data.get() + b->size, 0, bytes - b->size);
        used_ = used_ - b->size + bytes;
        b->size = bytes;
        return mem;
    }

    // Moving invalidates pointers that lock gave out. A moveable block shows by its lock count
    // whether any are in use; a fixed one has no count, so the caller must permit the move.
    bool may_move = moveable(b->flags) ? b->locks == 0 : moveable(flags);
    if (!may_move) return 0;
    Bytes data = zeroed_bytes(bytes);
    if (!data) return 0;
    std::memcpy(data.get(), b->data.get(), b->size);
    // Replacing data frees the old buffer, so its key is removed first.
    by_address_.erase(b->data.get());
    b->data = std::move(data);
    by_address_.emplace(b->data.get(), mem >> 3);
    used_ = used_ - b->size + bytes;
    b->size = bytes;
    b->capacity = bytes;
    return mem;
}

void GlobalMemory::free_all_of(HTASK owner) {
    for (size_t slot = 1; slot <= max_blocks && count_ > 0; ++slot)
        if (slots_[slot] && slots_[slot]->owner == owner) release(slot);
}

size_t GlobalMemory::bytes_after(const void* p) const {
    HGLOBAL h = handle_of(p);
    if (!h) return SIZE_MAX;
    const Block& b = *find(h);
    return size_t(b.size) - size_t(static_cast<const uint8_t*>(p) - b.data.get());
}

HGLOBAL GlobalMemory::handle_of(const void* p) const {
    auto q = static_cast<const uint8_t*>(p);
    // Finds the first block starting after q, then steps back to the last one starting at or
    // before it. With 100 bytes at 1000, address 1099 belongs to the block and 1100 to none.
    auto it = by_address_.upper_bound(q);
    if (it == by_address_.begin()) return 0;
    --it;
    const Block& b = *slots_[it->second];
    // std::less gives pointers a total order, so these comparisons are sound for
    // pointers into other objects too.
    std::less<const uint8_t*> before;
    if (before(q, b.data.get()) || !before(q, b.data.get() + b.size)) return 0;
    return handle_for(it->second);
}

unsigned GlobalMemory::lock_count(HGLOBAL mem) const {
    const Block* b = find(mem);
    return b ? b->locks : 0;
}

HTASK GlobalMemory::owner_of(HGLOBAL mem) const {
    const Block* b = find(mem);
    return b ? b->owner : 0;
}

size_t GlobalMemory::block_count_of(HTASK owner) const {
    size_t n = 0;
    for (const auto& b : slots_)
        if (b && b->owner == owner) ++n;
    return n;
}

}  // namespace w16
