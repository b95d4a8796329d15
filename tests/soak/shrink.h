// Shrinking a failing script by delta debugging: drop chunks of lines, halving the chunk
// while nothing can go, down to single lines, keeping each drop after which it still
// fails.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "soak/runner.h"

namespace w16::soak {

// Tells whether lines still fail: nothing when they do not, otherwise how many leading
// lines the failure needs (lines.size() when it shows only at the end).
using StillFails = std::function<std::optional<size_t>(const std::vector<std::string>& lines)>;

// The shortest lines found that still fail, trying at most max_trials candidates.
std::vector<std::string> shrink_lines(std::vector<std::string> lines, const StillFails& still_fails,
                                      int max_trials = 1 << 30);

// Shrinks a case that failed with outcome to one that fails the same way (the same
// kind of fault, after a line, once the first program started, or at the end), playing
// each candidate; the outcome of the shrunk case is returned in
// outcome.
Case shrink_case(const Case& c, Outcome& outcome, const RunOptions& options, int max_trials = 1 << 30);

}  // namespace w16::soak
