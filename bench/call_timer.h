// Timing one call over many runs, for the benchmarks that print ratios to a plain memory
// operation measured beside it.
#pragma once

#include <chrono>
#include <functional>

namespace bench {

// Keeps the compiler from dropping the stores that lead to p.
inline void keep(const void* p) { asm volatile("" : : "r"(p) : "memory"); }

inline double seconds_per_call(const std::function<void()>& f, int calls) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / calls;
}

}  // namespace bench
