// A task's local heap: the blocks behind LocalAlloc, inside the task's 64 KB data
// segment.
//
// The segment is laid out as on Windows: static data, then the stack, then the heap.
// The static data is counted as static_allowance bytes (the console library's message
// table alone is 4 KB of far pointers); the stack as the module's declared size, at
// least minimum_stack. The heap starts at the module's declared size and grows on
// demand until the segment is full; an allocation that would pass 64 KB fails.
//
// A handle is the block's offset in the segment (a near pointer), for moveable and
// fixed blocks alike; nothing ever moves. Each block costs a 4-byte header and is
// rounded up to 4 bytes, which is what bounds how many fit. As with global memory:
// 0 bytes fail, memory comes zeroed, lock counts are kept for moveable blocks only and
// a locked block cannot be freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

#include <w16/windows.h>

namespace w16 {

class LocalHeap {
public:
    static constexpr uint32_t segment_size = 65536;
    static constexpr uint32_t static_allowance = 8192;
    static constexpr uint32_t minimum_stack = 5120;
    static constexpr uint32_t header_size = 4;

    explicit LocalHeap(uint16_t initial_size, uint16_t stack_size = 0);

    // 0 on failure: 0 bytes, or the segment would pass 64 KB.
    HLOCAL alloc(UINT flags, UINT bytes);
    void* lock(HLOCAL mem);
    BOOL unlock(HLOCAL mem);
    // 0 on success; the handle when it is invalid or the block is locked.
    HLOCAL free(HLOCAL mem);
    UINT size(HLOCAL mem) const;
    unsigned lock_count(HLOCAL mem) const;
    size_t live_blocks() const { return blocks_.size(); }

    // The heap's present size, and the most it can grow to.
    uint32_t heap_size() const { return heap_size_; }
    uint32_t max_heap_size() const { return max_heap_size_; }

private:
    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    struct Block {
        uint32_t span = 0;  // header and rounded data
        UINT size = 0;
        UINT flags = 0;
        unsigned locks = 0;
    };

    // Offset of a block's header within the heap, or UINT32_MAX for a bad handle.
    uint32_t header_of(HLOCAL mem) const;
    Block* find(HLOCAL mem);
    const Block* find(HLOCAL mem) const;

    uint32_t heap_base_;  // segment offset where the heap starts
    uint32_t max_heap_size_;
    uint32_t heap_size_;
    std::unique_ptr<uint8_t, FreeDeleter> arena_;  // max_heap_size_ bytes, never moves
    std::map<uint32_t, Block> blocks_;  // header offset within the heap -> block
};

}  // namespace w16
