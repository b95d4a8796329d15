// Memory that comes zeroed from the system, for the screen's per-pixel arrays: nothing
// is written before a pixel is drawn, so a large screen pays only for what is drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace w16 {

// How a block will be written: all of it (the pixels, which the desktop covers in the
// first frame) or here and there (a map written only where text is drawn).
enum class Touch { whole, sparse };

// A zeroed block of bytes, or null. A block written whole and of at least a huge page is
// mapped so that its aligned part comes in huge pages where the system allows it:
// drawing a whole screen then takes a few page faults instead of one for every 4 KB,
// which cost more than the drawing. A sparse block keeps small pages, so that one write
// zeroes 4 KB and not 2 MB.
void* allocate_zeroed(size_t bytes, Touch touch);
void free_zeroed(void* block, size_t bytes, Touch touch);

// Constructing an element with no value leaves its zero bytes as they are.
template <typename T, Touch touch>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <typename U>
    struct rebind {
        using other = ZeroedAllocator<U, touch>;
    };
    template <typename U>
    ZeroedAllocator(const ZeroedAllocator<U, touch>&) {}
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        if (void* p = allocate_zeroed(n * sizeof(T), touch)) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t n) { free_zeroed(p, n * sizeof(T), touch); }
    template <typename U>
    void construct(U*) noexcept {}
    template <typename U, typename... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    template <typename U>
    bool operator==(const ZeroedAllocator<U, touch>&) const { return true; }
};

}  // namespace w16
