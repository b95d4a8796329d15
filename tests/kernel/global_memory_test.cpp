/*
 * Exercises a handle-based memory heap through its public calls: lock counts, size and total
 * limits, ownership by task, address lookup and resizing. The usual path is alloc for a handle,
 * lock for a pointer, work on the bytes, unlock until no lock is left, then free. Each test builds
 * its own GlobalMemory, so no blocks, limits or handles carry over from one to the next. Failure
 * cases check the return value and also that the surviving blocks kept their size, address or
 * contents.
 */
#include "kernel/global_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace w16 {
namespace {

constexpr HTASK task_a = 0x10;
constexpr HTASK task_b = 0x20;

// Goes through uintptr_t because an address before the start of a block may not be formed with
// ordinary pointer arithmetic; that is undefined behaviour even if the pointer is never read.
const uint8_t* offset(const void* p, ptrdiff_t n) {
    return reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(p) + n);
}

TEST(GlobalMemory, MoveableBlockCountsLocks) {
    GlobalMemory g;
    HGLOBAL h = g.alloc(GMEM_MOVEABLE, 100, task_a);
    ASSERT_NE(h, 0);
    EXPECT_EQ(g.size(h), 100u);
    void* p = g.lock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(g.lock(h), p);  // the address stays while the block lives
    EXPECT_EQ(g.lock_count(h), 2u);
    // The result tells whether locks remain: the count goes from 2 to 1 here and gives non-zero,
    // then from 1 to 0 and gives 0.
    EXPECT_NE(g.unlock(h), 0);  // still locked once
    EXPECT_EQ(g.unlock(h), 0);
    EXPECT_EQ(g.unlock(h), 0);  // not locked: nothing to undo
    EXPECT_EQ(g.lock_count(h), 0u);
    EXPECT_EQ(g.free(h), 0);
    EXPECT_EQ(g.block_count(), 0u);
}

TEST(GlobalMemory, LockedBlockCannotBeFreed) {
    GlobalMemory g;
    HGLOBAL h = g.alloc(GMEM_MOVEABLE, 16, task_a);
    auto p = static_cast<uint8_t*>(g.lock(h));
    p[0] = 42;
    // free hands back the handle when it refuses and 0 when it succeeds, so a caller must compare
    // with 0 to know that the block is gone.
    EXPECT_EQ(g.free(h), h);
    EXPECT_EQ(g.block_count(), 1u);
    EXPECT_EQ(static_cast<uint8_t*>(g.lock(h))[0], 42);
    // Two locks are held by now, the one that gave p and the one inside the check above, so it
    // takes two unlocks before free succeeds.
    g.unlock(h);
    g.unlock(h);
    EXPECT_EQ(g.free(h), 0);
}

TEST(GlobalMemory, FixedBlockHasNoLockCount) {
    GlobalMemory g;
    HGLOBAL h = g.alloc(GMEM_FIXED, 16, task_a);
    ASSERT_NE(g.lock(h), nullptr);
    EXPECT_EQ(g.lock_count(h), 0u);
    EXPECT_EQ(g.unlock(h), 0);
    EXPECT_EQ(g.free(h), 0);  // no unlock needed
}

TEST(GlobalMemory, InvalidHandlesFailWithoutHarm) {
    GlobalMemory g;
    HGLOBAL live = g.alloc(GMEM_MOVEABLE, 10, task_a);
    HGLOBAL freed = g.alloc(GMEM_MOVEABLE, 10, task_a);
    ASSERT_EQ(g.free(freed), 0);
    // Besides zero and arbitrary numbers, the list has near neighbours of a live handle and one
    // that was valid until a moment ago. A lookup that rounds or masks the number would reach the
    // live block through one of these.
    for (HGLOBAL bad : {HGLOBAL(0), HGLOBAL(1), HGLOBAL(7), HGLOBAL(0xFFFF), HGLOBAL(live + 1),
                        HGLOBAL(live + 0x100), freed}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(g.lock(bad), nullptr);
        EXPECT_EQ(g.unlock(bad), 0);
        // For the bad handle 0 this result is the same 0 that means success, so the block count
        // after the loop is what shows that nothing was freed.
        EXPECT_EQ(g.free(bad), bad);
        EXPECT_EQ(g.size(bad), 0u);
        EXPECT_EQ(g.realloc(bad, 20, GMEM_MOVEABLE), 0);
    }
    EXPECT_EQ(g.block_count(), 1u);
    EXPECT_EQ(g.size(live), 10u);
}

TEST(GlobalMemory, FreedHandleIsNotHandedOutAgainAtOnce) {
    GlobalMemory g;
    HGLOBAL first = g.alloc(GMEM_MOVEABLE, 10, task_a);
    g.free(first);
    HGLOBAL second = g.alloc(GMEM_MOVEABLE, 10, task_a);
    // A program may still hold the old number, and its calls must fail instead of reaching a newer
    // block. The number is passed over while others are free; HandlesRunOutAndComeBack shows it
    // returning when it is the only one left.
    EXPECT_NE(second, first);
    EXPECT_EQ(g.lock(first), nullptr);
}

TEST(GlobalMemory, SizesOutsideTheRangeFail) {
    GlobalMemory g;
    EXPECT_EQ(g.alloc(GMEM_MOVEABLE, 0, task_a), 0);
    EXPECT_EQ(g.alloc(GMEM_MOVEABLE, GlobalMemory::max_block_size + 1, task_a), 0);
    // The upper bound is inclusive: max_block_size itself is accepted and one byte more is not.
    HGLOBAL big = g.alloc(GMEM_MOVEABLE, GlobalMemory::max_block_size, task_a);
    ASSERT_NE(big, 0);
    EXPECT_EQ(g.size(big), GlobalMemory::max_block_size);
}

TEST(GlobalMemory, LargePictureFitsTheDefaultLimit) {
    GlobalMemory g;
    // Two pixels share a byte, so 16,777,216 pixels take 8,388,608 bytes.
    const DWORD bytes = 4096 * 4096 / 2;  // 4096 x 4096 at 4 bits
    HGLOBAL h = g.alloc(GMEM_MOVEABLE, bytes, task_a);
    ASSERT_NE(h, 0);
    auto p = static_cast<uint8_t*>(g.lock(h));
    p[bytes - 1] = 1;
    EXPECT_EQ(g.bytes_after(p + bytes - 1), 1u);
}

TEST(GlobalMemory, LimitMakesAllocationFail) {
    GlobalMemory g;
    g.set_limit(1000);
    HGLOBAL a = g.alloc(GMEM_MOVEABLE, 600, task_a);
    ASSERT_NE(a, 0);
    // 600 + 401 is 1001, one over the limit. The next request brings the total to exactly 1000,
    // which is still allowed.
    EXPECT_EQ(g.alloc(GMEM_MOVEABLE, 401, task_a), 0);
    HGLOBAL b = g.alloc(GMEM_MOVEABLE, 400, task_a);
    ASSERT_NE(b, 0);
    EXPECT_EQ(g.used(), 1000u);
    EXPECT_EQ(g.alloc(GMEM_MOVEABLE, 1, task_a), 0);
    g.free(a);
    EXPECT_EQ(g.used(), 400u);
    // Freeing gives the bytes back to the budget: 400 in use plus 600 is 1000 again.
    EXPECT_NE(g.alloc(GMEM_MOVEABLE, 600, task_a), 0);

    // Lowering the limit under what is in use keeps the blocks but allows no more.
    g.set_limit(10);
    EXPECT_EQ(g.size(b), 400u);
    EXPECT_EQ(g.alloc(GMEM_MOVEABLE, 1, task_a), 0);
}

TEST(GlobalMemory, MemoryComesZeroed) {
    GlobalMemory g;
    // Only GHND asks for cleared memory, yet all three flags must deliver it.
    for (UINT flags : {UINT(GMEM_MOVEABLE), UINT(GHND), UINT(GMEM_FIXED)}) {
        SCOPED_TRACE(flags);
        // A block of the same size is filled and freed first. If its memory were handed out again
        // without clearing, the count below would meet 0xAB bytes.
        HGLOBAL dirty = g.alloc(GMEM_MOVEABLE, 4000, task_a);
        std::memset(g.lock(dirty), 0xAB, 4000);
        g.unlock(dirty);
        g.free(dirty);
        HGLOBAL h = g.alloc(flags, 4000, task_a);
        auto p = static_cast<const uint8_t*>(g.lock(h));
        EXPECT_EQ(std::count(p, p + 4000, 0), 4000);
        g.unlock(h);
        g.free(h);
    }
}

TEST(GlobalMemory, BytesAfterAtBlockEdges) {
    GlobalMemory g;
    HGLOBAL h = g.alloc(GMEM_MOVEABLE, 100, task_a);
    auto p = static_cast<uint8_t*>(g.lock(h));
    EXPECT_EQ(g.bytes_after(p), 100u);
    EXPECT_EQ(g.bytes_after(p + 1), 99u);
    EXPECT_EQ(g.bytes_after(p + 99), 1u);
    // The address one past the end belongs to no block. SIZE_MAX is the answer for any address the
    // heap does not know, so it must not be taken for a real byte count.
    EXPECT_EQ(g.bytes_after(p + 100), SIZE_MAX);
    EXPECT_EQ(g.bytes_after(offset(p, -1)), SIZE_MAX);
    int on_stack = 0;
    EXPECT_EQ(g.bytes_after(&on_stack), SIZE_MAX);
    EXPECT_EQ(g.bytes_after(nullptr), SIZE_MAX);
    EXPECT_EQ(g.handle_of(p + 50), h);
    g.unlock(h);
    g.free(h);
    // p is only looked up as a number here; its memory is gone and must not be read.
    EXPECT_EQ(g.bytes_after(p), SIZE_MAX);
}

TEST(GlobalMemory, BytesAfterAmongManyBlocks) {
    GlobalMemory g;
    std::vector<std::pair<HGLOBAL, uint8_t*>> blocks;
    // The sizes run 3, 6, 9 up to 900 and are all different, so an answer taken from a
    // neighbouring block gives a wrong count instead of passing by chance.
    for (DWORD i = 1; i <= 300; ++i) {
        HGLOBAL h = g.alloc(GMEM_MOVEABLE, i * 3, task_a);
        blocks.emplace_back(h, static_cast<uint8_t*>(g.lock(h)));
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        auto [h, p] = blocks[i];
        size_t n = (i + 1) * 3;
        ASSERT_EQ(g.bytes_after(p), n);
        ASSERT_EQ(g.bytes_after(p + n - 1), 1u);
        ASSERT_EQ(g.handle_of(p + n / 2), h);
    }
}

TEST(GlobalMemory, FreeAllOfTaskLeavesOthers) {
    GlobalMemory g;
    std::vector<HGLOBAL> mine;
    for (int i = 0; i < 3; ++i) mine.push_back(g.alloc(GMEM_MOVEABLE, 10, task_a));
    g.lock(mine[0]);  // locked blocks go too
    HGLOBAL other1 = g.alloc(GMEM_MOVEABLE, 20, task_b);
    HGLOBAL other2 = g.alloc(GMEM_FIXED, 20, task_b);
    EXPECT_EQ(g.block_count_of(task_a), 3u);
    EXPECT_EQ(g.owner_of(other1), task_b);

    g.free_all_of(task_a);
    EXPECT_EQ(g.block_count_of(task_a), 0u);
    EXPECT_EQ(g.block_count_of(task_b), 2u);
    // Two blocks of 20 bytes remain; the 30 bytes of task_a have left the total, the locked block
    // included.
    EXPECT_EQ(g.used(), 40u);
    for (HGLOBAL h : mine) EXPECT_EQ(g.lock(h), nullptr);
    EXPECT_NE(g.lock(other1), nullptr);
    EXPECT_NE(g.lock(other2), nullptr);
}

TEST(GlobalMemory, HandlesRunOutAndComeBack) {
    GlobalMemory g;
    std::vector<HGLOBAL> all;
    for (size_t i = 0; i < GlobalMemory::max_blocks; ++i) {
        HGLOBAL h = g.alloc(GMEM_MOVEABLE, 1, task_a);
        ASSERT_NE(h, 0) << i;
        all.push_back(h);
    }
    std::sort(all.begin(), all.end());
    // unique only drops equal neighbours, which is why the sort comes first. Getting the end back
    // means that no handle was given out twice.
    EXPECT_EQ(std::unique(all.begin(), all.end()), all.end());
    EXPECT_EQ(g.alloc(GMEM_MOVEABLE, 1, task_a), 0);
    g.free(all[100]);
    // With all other handles in use, the freed one is the only one to give, so it returns at once.
    EXPECT_EQ(g.alloc(GMEM_MOVEABLE, 1, task_a), all[100]);
}

TEST(GlobalMemory, ReallocGrowsKeepingContentsAndZeroingTheRest) {
    GlobalMemory g;
    HGLOBAL h = g.alloc(GMEM_MOVEABLE, 10, task_a);
    std::memset(g.lock(h), 0x5A, 10);
    g.unlock(h);
    ASSERT_EQ(g.realloc(h, 5000, GMEM_MOVEABLE), h);
    EXPECT_EQ(g.size(h), 5000u);
    // The new size replaces the old one in the total: 5000, not 5010.
    EXPECT_EQ(g.used(), 5000u);
    auto p = static_cast<const uint8_t*>(g.lock(h));
    EXPECT_EQ(std::count(p, p + 10, 0x5A), 10);
    EXPECT_EQ(std::count(p + 10, p + 5000, 0), 4990);
    EXPECT_EQ(g.bytes_after(p), 5000u);
}

TEST(GlobalMemory, ReallocNeverMovesALockedBlock) {
    GlobalMemory g;
    HGLOBAL h = g.alloc(GMEM_MOVEABLE, 100, task_a);
    auto p = static_cast<uint8_t*>(g.lock(h));
    std::memset(p, 0x11, 100);

    // Shrinking and growing back within the block stay in place.
    ASSERT_EQ(g.realloc(h, 40, GMEM_MOVEABLE), h);
    // This check takes a second lock and the unlock after it removes only that one, so the block
    // stays locked for the resizes that follow.
    EXPECT_EQ(g.lock(h), p);
    g.unlock(h);
    EXPECT_EQ(g.bytes_after(p), 40u);
    ASSERT_EQ(g.realloc(h, 100, GMEM_MOVEABLE), h);
    EXPECT_EQ(std::count(p, p + 40, 0x11), 40);
    EXPECT_EQ(std::count(p + 40, p + 100, 0), 60);  // what was cut off is gone

    // Growing past it would move it: refused while it is locked, block unchanged.
    EXPECT_EQ(g.realloc(h, 1000, GMEM_MOVEABLE), 0);
    EXPECT_EQ(g.size(h), 100u);
    EXPECT_EQ(g.handle_of(p), h);
    // The last lock goes here. From now on the block may move, so p must not be used again.
    g.unlock(h);
    ASSERT_EQ(g.realloc(h, 1000, GMEM_MOVEABLE), h);
    EXPECT_EQ(g.size(h), 1000u);
}

TEST(GlobalMemory, ReallocOfFixedBlockMovesOnlyWhenAsked) {
    GlobalMemory g;
    HGLOBAL h = g.alloc(GMEM_FIXED, 100, task_a);
    // Without GMEM_MOVEABLE in the call, growth that needs a new place is refused. With it the
    // block may move, and the handle stays the same.
    EXPECT_EQ(g.realloc(h, 1000, 0), 0);
    EXPECT_EQ(g.realloc(h, 1000, GMEM_MOVEABLE), h);
    EXPECT_EQ(g.size(h), 1000u);
}

TEST(GlobalMemory, ReallocRespectsLimitAndSizes) {
    GlobalMemory g;
    g.set_limit(1000);
    HGLOBAL h = g.alloc(GMEM_MOVEABLE, 500, task_a);
    EXPECT_EQ(g.realloc(h, 1001, GMEM_MOVEABLE), 0);
    EXPECT_EQ(g.realloc(h, 0, GMEM_MOVEABLE), 0);
    EXPECT_EQ(g.size(h), 500u);
    // Accepted although 500 + 1000 would pass the limit, because only the new size counts against
    // it.
    EXPECT_EQ(g.realloc(h, 1000, GMEM_MOVEABLE), h);
    EXPECT_EQ(g.used(), 1000u);
}

TEST(GlobalMemory, ReallocModifyChangesOnlyFlags) {
    GlobalMemory g;
    HGLOBAL h = g.alloc(GMEM_FIXED, 100, task_a);
    // With GMEM_MODIFY the size argument is ignored: 5 is passed and the block keeps its 100
    // bytes.
    EXPECT_EQ(g.realloc(h, 5, GMEM_MODIFY | GMEM_MOVEABLE | GMEM_DISCARDABLE), h);
    EXPECT_EQ(g.size(h), 100u);
    // Now moveable: locks count.
    g.lock(h);
    EXPECT_EQ(g.lock_count(h), 1u);
}

}  // namespace
}  // namespace w16
