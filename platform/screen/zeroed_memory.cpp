#include "screen/zeroed_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace w16 {

namespace {

constexpr size_t huge_page = size_t(2) << 20;

size_t page_rounded(size_t bytes) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

}  // namespace

void* allocate_zeroed(size_t bytes, Touch touch) {
    if (touch == Touch::sparse || bytes < huge_page) return std::calloc(bytes ? bytes : 1, 1);
    const size_t length = page_rounded(bytes);
    if (length > SIZE_MAX - huge_page) return nullptr;
    // Mapped one huge page longer, then trimmed to start on a huge-page boundary.
    void* mapped = mmap(nullptr, length + huge_page, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + huge_page - 1) / huge_page * huge_page;
    if (aligned > start) munmap(mapped, aligned - start);
    const size_t after = start + length + huge_page - (aligned + length);
    if (after) munmap(reinterpret_cast<void*>(aligned + length), after);
    // Only advice: without it (or where huge pages are off) the block is as good.
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void free_zeroed(void* block, size_t bytes, Touch touch) {
    if (!block) return;
    if (touch == Touch::sparse || bytes < huge_page) {
        std::free(block);
        return;
    }
    munmap(block, page_rounded(bytes));
}

}  // namespace w16
