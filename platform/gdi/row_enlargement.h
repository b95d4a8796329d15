// Making a row of a bitmap enlarged across: destination pixel i shows source pixel
// xmap[i], and each shows the same source pixel as its left neighbour or the next one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "screen/surface.h"

namespace w16 {

class RowEnlargement {
public:
    // picked: the processor picks eight destination pixels at once from a window of eight
    // source pixels, where it can. runs: each source pixel is stored as a run of repeats.
    enum class Method { picked, runs };

    // cols: the source pixels, xmap.back() + 1.
    RowEnlargement(const std::vector<int32_t>& xmap, int64_t cols, Method method = Method::picked);

    // Pixels read past the source pixels and written past the row.
    static constexpr size_t slack = 8;

    // line: the source pixels and slack more, which are read but not shown. out: room for
    // the row and slack more.
    void make(const Pixel* line, Pixel* out) const;

private:
    int64_t cols_;
    std::vector<int32_t> runs_;
    std::vector<int32_t> starts_, picks_;
};

}  // namespace w16
