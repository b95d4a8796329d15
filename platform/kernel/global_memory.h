// The session's global memory: the blocks behind GlobalAlloc and its relatives.
//
// Choices where Windows 3.0 leaves room or where a host process needs care:
// - Handles look like protected-mode selectors (slot * 8 + 6), so there are at most
//   8191 blocks at once, as there are at most 8191 selectors in a descriptor table.
//   A freed handle is not handed out again until the allocator has cycled through the
//   other free slots, so a stale handle keeps failing for a long while.
// - A request for 0 bytes fails (returns 0); Windows would hand out a discarded block,
//   which nothing here needs.
// - One block holds at most max_block_size bytes (16 MB - 64 KB, the 386 enhanced mode
//   limit); the session limit (default_limit, 64 MB) bounds all blocks together and
//   can be lowered to make allocation fail.
// - Memory is always handed out zeroed, GMEM_ZEROINIT or not, so that a program that
//   forgets to initialise a block behaves the same at every run.
// - Blocks never move while they exist, except in realloc; a locked block is never
//   moved at all, and a fixed block moves only when realloc is given GMEM_MOVEABLE.
// - Lock counts are kept for moveable blocks only: a fixed block is always at its
//   address, so lock returns it and unlock reports "not locked", as on Windows.
// - A locked block cannot be freed (free returns its handle), so a program can never
//   go on writing through a pointer into freed host memory. free_all_of frees
//   everything of a task regardless.
// - GMEM_DISCARDABLE is recorded but nothing is ever discarded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include <w16/windows.h>

namespace w16 {

class GlobalMemory {
public:
    static constexpr uint64_t default_limit = 64ull << 20;
    static constexpr DWORD max_block_size = (16u << 20) - (64u << 10);
    static constexpr size_t max_blocks = 8191;

    GlobalMemory();

    // 0 on failure: 0 bytes, over max_block_size, over the limit, or no handle free.
    HGLOBAL alloc(UINT flags, DWORD bytes, HTASK owner);
    // nullptr for an invalid handle.
    void* lock(HGLOBAL mem);
    // Nonzero while the block is still locked after the decrement.
    BOOL unlock(HGLOBAL mem);
    // 0 on success; the handle itself when it is invalid or the block is locked.
    HGLOBAL free(HGLOBAL mem);
    // 0 for an invalid handle.
    DWORD size(HGLOBAL mem) const;
    // The same handle on success, 0 on failure (the block is then unchanged). With
    // GMEM_MODIFY only the flags change (GMEM_MOVEABLE, GMEM_DISCARDABLE).
    HGLOBAL realloc(HGLOBAL mem, DWORD bytes, UINT flags);
    void free_all_of(HTASK owner);

    void set_limit(uint64_t bytes) { limit_ = bytes; }
    uint64_t limit() const { return limit_; }
    // Bytes of all live blocks together.
    uint64_t used() const { return used_; }

    // Bytes from p to the end of the block that holds p; SIZE_MAX when p lies in no
    // block.
    size_t bytes_after(const void* p) const;
    // The block that holds p, 0 for none.
    HGLOBAL handle_of(const void* p) const;
    unsigned lock_count(HGLOBAL mem) const;
    HTASK owner_of(HGLOBAL mem) const;
    size_t block_count() const { return count_; }
    size_t block_count_of(HTASK owner) const;

private:
    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    using Bytes = std::unique_ptr<uint8_t, FreeDeleter>;

    struct Block {
        Bytes data;
        DWORD size = 0;
        DWORD capacity = 0;  // bytes allocated behind data; at least size
        UINT flags = 0;
        unsigned locks = 0;
        HTASK owner = 0;
    };

    static Bytes zeroed_bytes(DWORD n);
    Block* find(HGLOBAL mem);
    const Block* find(HGLOBAL mem) const;
    void release(size_t slot);

    std::vector<std::unique_ptr<Block>> slots_;  // index 0 unused
    std::map<const uint8_t*, size_t> by_address_;  // block start -> slot
    size_t next_slot_ = 1;
    size_t count_ = 0;
    uint64_t used_ = 0;
    uint64_t limit_ = default_limit;
};

}  // namespace w16
