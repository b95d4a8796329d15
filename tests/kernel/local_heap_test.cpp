/*
 * Tests a heap that shares one 64K segment with static data and a stack. A LocalHeap takes its
 * starting size and, if given, a stack size; max_heap_size is what remains of the segment after
 * the static allowance and the stack, and the heap grows on demand up to that. Each block also
 * costs header_size bytes, which is why the tests that fill the heap subtract it. Handles go
 * through alloc, lock, unlock and free, and a locked moveable block cannot be freed.
 */
#include "kernel/local_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace w16 {
namespace {

TEST(LocalHeap, MoveableBlockCountsLocks) {
    LocalHeap heap(4096);
    HLOCAL h = heap.alloc(LMEM_MOVEABLE, 100);
    ASSERT_NE(h, 0);
    EXPECT_EQ(heap.size(h), 100u);
    void* p = heap.lock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(heap.lock(h), p);
    EXPECT_NE(heap.unlock(h), 0);
    EXPECT_EQ(heap.free(h), h);  // still locked
    EXPECT_EQ(heap.unlock(h), 0);
    EXPECT_EQ(heap.free(h), 0);
    EXPECT_EQ(heap.live_blocks(), 0u);
}

TEST(LocalHeap, FixedBlockIsAlwaysThere) {
    LocalHeap heap(4096);
    HLOCAL h = heap.alloc(LMEM_FIXED, 10);
    ASSERT_NE(heap.lock(h), nullptr);
    EXPECT_EQ(heap.lock_count(h), 0u);
    EXPECT_EQ(heap.unlock(h), 0);
    EXPECT_EQ(heap.free(h), 0);
}

TEST(LocalHeap, InvalidHandlesFailWithoutHarm) {
    LocalHeap heap(4096);
    HLOCAL live = heap.alloc(LMEM_MOVEABLE, 10);
    HLOCAL freed = heap.alloc(LMEM_MOVEABLE, 10);
    heap.free(freed);
    // Handles must match exactly: numbers just beside a live one are refused, and so is one that
    // has been freed.
    for (HLOCAL bad : {HLOCAL(0), HLOCAL(1), HLOCAL(live + 1), HLOCAL(live - 4), HLOCAL(0xFFFF),
                       freed}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(heap.lock(bad), nullptr);
        EXPECT_EQ(heap.unlock(bad), 0);
        EXPECT_EQ(heap.free(bad), bad);
        EXPECT_EQ(heap.size(bad), 0u);
    }
    EXPECT_EQ(heap.live_blocks(), 1u);
}

TEST(LocalHeap, ZeroBytesFail) {
    LocalHeap heap(4096);
    EXPECT_EQ(heap.alloc(LMEM_MOVEABLE, 0), 0);
}

TEST(LocalHeap, BlocksDoNotOverlap) {
    LocalHeap heap(1024);
    std::vector<std::pair<HLOCAL, UINT>> blocks;
    // The sizes add up to 6216 bytes, more than the 1024 the heap was given to start with, so it
    // has to grow while earlier blocks are in use.
    for (UINT n : {1u, 3u, 4u, 5u, 100u, 2000u, 7u, 4096u}) blocks.emplace_back(heap.alloc(LMEM_MOVEABLE, n), n);
    for (size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_NE(blocks[i].first, 0);
        // Each block gets its own value, 1 to 8, and all are written before the first is read. An
        // overlap would leave a later value inside an earlier block.
        std::memset(heap.lock(blocks[i].first), int(i + 1), blocks[i].second);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        auto p = static_cast<const uint8_t*>(heap.lock(blocks[i].first));
        EXPECT_EQ(size_t(std::count(p, p + blocks[i].second, uint8_t(i + 1))), blocks[i].second) << i;
    }
}

TEST(LocalHeap, DataSegmentCannotPass64K) {
    // Static data and stack come off the segment first.
    LocalHeap heap(4096, 5120);
    const uint32_t room = LocalHeap::segment_size - LocalHeap::static_allowance - 5120;
    EXPECT_EQ(heap.max_heap_size(), room);
    EXPECT_EQ(heap.heap_size(), 4096u);

    // 1000 bytes cost 1004 with the header: that many fit, and not one more.
    size_t fitted = 0;
    uint8_t* lowest = nullptr;
    uint8_t* highest = nullptr;
    while (HLOCAL h = heap.alloc(LMEM_MOVEABLE, 1000)) {
        auto p = static_cast<uint8_t*>(heap.lock(h));
        lowest = lowest ? std::min(lowest, p) : p;
        highest = highest ? std::max(highest, p + 1000) : p + 1000;
        ++fitted;
        // Keeps the loop from running on if the heap never refuses.
        ASSERT_LE(fitted, room / 1004);
    }
    EXPECT_EQ(fitted, room / 1004);
    // Uses the real addresses, so it also catches blocks that are counted within the limit but
    // placed outside it.
    EXPECT_LE(size_t(highest - lowest), size_t(room));
    EXPECT_GT(heap.heap_size(), 4096u);  // it grew on demand
    EXPECT_LE(heap.heap_size(), room);
    // A small block still fits in what is left.
    EXPECT_NE(heap.alloc(LMEM_MOVEABLE, room - fitted * 1004 - LocalHeap::header_size), 0);
    // The block above took room - fitted * 1004 bytes with its header included, so not even one
    // byte and a header fit any more.
    EXPECT_EQ(heap.alloc(LMEM_MOVEABLE, 1), 0);
}

TEST(LocalHeap, OneBlockAsLargeAsTheHeapAllows) {
    LocalHeap heap(0);
    const uint32_t room = heap.max_heap_size();
    EXPECT_EQ(heap.alloc(LMEM_MOVEABLE, UINT(room - LocalHeap::header_size + 1)), 0);
    // With its 4-byte header this comes to 65539, which would wrap to 3 in 16 bits and seem to
    // fit.
    EXPECT_EQ(heap.alloc(LMEM_MOVEABLE, 65535), 0);
    HLOCAL h = heap.alloc(LMEM_MOVEABLE, UINT(room - LocalHeap::header_size));
    ASSERT_NE(h, 0);
    auto p = static_cast<uint8_t*>(heap.lock(h));
    p[room - LocalHeap::header_size - 1] = 1;  // the last byte is ours to write
}

TEST(LocalHeap, DeclaredStackShrinksTheRoom) {
    EXPECT_EQ(LocalHeap(10000, 20000).max_heap_size(),
              LocalHeap::segment_size - LocalHeap::static_allowance - 20000);
    // Less than the minimum stack counts as the minimum.
    EXPECT_EQ(LocalHeap(0, 100).max_heap_size(),
              LocalHeap::segment_size - LocalHeap::static_allowance - LocalHeap::minimum_stack);
    // A stack that fills the segment leaves no heap at all.
    LocalHeap full(4096, 65535);
    // The room stops at 0. An unsigned subtraction that went below it would wrap round to a huge
    // heap.
    EXPECT_EQ(full.max_heap_size(), 0u);
    EXPECT_EQ(full.alloc(LMEM_MOVEABLE, 1), 0);
}

TEST(LocalHeap, FreedMemoryIsReused) {
    LocalHeap heap(4096);
    std::vector<HLOCAL> blocks;
    while (HLOCAL h = heap.alloc(LMEM_MOVEABLE, 2000)) blocks.push_back(h);
    // With three or more blocks the middle one has a neighbour in use on each side, so the gap it
    // leaves cannot join other free space and grow beyond its 2000 bytes.
    ASSERT_GE(blocks.size(), 3u);
    EXPECT_EQ(heap.alloc(LMEM_MOVEABLE, 2000), 0);

    HLOCAL middle = blocks[blocks.size() / 2];
    std::memset(heap.lock(middle), 0xEE, 2000);
    heap.unlock(middle);
    ASSERT_EQ(heap.free(middle), 0);
    EXPECT_EQ(heap.alloc(LMEM_MOVEABLE, 2001), 0);  // too big for the gap
    HLOCAL again = heap.alloc(LMEM_MOVEABLE, 1500);
    EXPECT_EQ(again, middle);
    auto p = static_cast<const uint8_t*>(heap.lock(again));
    EXPECT_EQ(std::count(p, p + 1500, 0), 1500);  // reused memory comes zeroed

    // Freeing everything makes the whole heap available again.
    heap.unlock(again);
    // blocks still holds the number of middle, which the reused block now carries, so this loop
    // frees that one too.
    for (HLOCAL h : blocks) heap.free(h);
    EXPECT_EQ(heap.live_blocks(), 0u);
    // Needs the freed neighbours to have merged into one piece: separate gaps of 2000 bytes could
    // not hold a block of this size.
    EXPECT_NE(heap.alloc(LMEM_MOVEABLE, UINT(heap.max_heap_size() - LocalHeap::header_size)), 0);
}

}  // namespace
}  // namespace w16
