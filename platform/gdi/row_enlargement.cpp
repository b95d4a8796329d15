#include "gdi/row_enlargement.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace w16 {

namespace {

#if defined(__x86_64__)
// Each eight pixels of out are picked from the window of eight source pixels that starts
// at starts[g], picks[8g..8g+7] being their places in it.
__attribute__((target("avx2"))) void pick_eights(const Pixel* line, const int32_t* starts, const int32_t* picks,
                                                 size_t groups, Pixel* out) {
    for (size_t g = 0; g < groups; ++g) {
        const __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + starts[g]));
        const __m256i places = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(picks + 8 * g));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * g), _mm256_permutevar8x32_epi32(window, places));
    }
}

bool can_pick_eights() { return __builtin_cpu_supports("avx2"); }
#else
void pick_eights(const Pixel*, const int32_t*, const int32_t*, size_t, Pixel*) {}
bool can_pick_eights() { return false; }
#endif

// Four pixels, stored at once.
using Lanes = uint32_t __attribute__((vector_size(16)));
constexpr int lane_count = 4;

// Source pixel k repeated runs[k] times, one after the other. Every run is stored four
// pixels at a time, the last store of a run reaching up to three pixels past it, into
// what the next run overwrites or into the slack beyond the row.
void repeat_runs(const Pixel* line, const int32_t* runs, int64_t count, Pixel* out) {
    for (int64_t k = 0; k < count; ++k) {
        const Lanes v = Lanes{} + line[k];
        const int32_t n = runs[k];
        std::memcpy(out, &v, sizeof v);
        for (int32_t j = lane_count; j < n; j += lane_count) std::memcpy(out + j, &v, sizeof v);
        out += n;
    }
}

}  // namespace

RowEnlargement::RowEnlargement(const std::vector<int32_t>& xmap, int64_t cols, Method method) : cols_(cols) {
    const size_t span = xmap.size();
    if (method == Method::picked && span > 0 && can_pick_eights()) {
        const size_t groups = (span + 7) / 8;
        starts_.resize(groups);
        picks_.resize(groups * 8);
        bool fits = true;
        for (size_t g = 0; g < groups; ++g) {
            starts_[g] = xmap[8 * g];
            // Past the row, the last pixel again, stored into the slack.
            for (size_t j = 0; j < 8; ++j) {
                const int32_t place = xmap[std::min(8 * g + j, span - 1)] - starts_[g];
                fits = fits && place >= 0 && place < 8;
                picks_[8 * g + j] = place;
            }
        }
        if (fits) return;
        starts_.clear();
        picks_.clear();
    }
    runs_.assign(static_cast<size_t>(cols), 0);
    for (int32_t m : xmap) ++runs_[size_t(m)];
}

void RowEnlargement::make(const Pixel* line, Pixel* out) const {
    if (!starts_.empty())
        pick_eights(line, starts_.data(), picks_.data(), starts_.size(), out);
    else
        repeat_runs(line, runs_.data(), cols_, out);
}

}  // namespace w16
