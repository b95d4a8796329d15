#include "soak/shrink.h"

#include <algorithm>

namespace w16::soak {

std::vector<std::string> shrink_lines(std::vector<std::string> lines, const StillFails& still_fails,
                                      int max_trials) {
    size_t parts = 2;
    int trials = 0;
    while (!lines.empty() && trials < max_trials) {
        const size_t chunk = (lines.size() + parts - 1) / parts;
        bool dropped = false;
        for (size_t start = 0; start < lines.size() && trials < max_trials; start += chunk) {
            std::vector<std::string> candidate(lines.begin(), lines.begin() + std::ptrdiff_t(start));
            candidate.insert(candidate.end(), lines.begin() + std::ptrdiff_t(std::min(start + chunk, lines.size())),
                             lines.end());
            ++trials;
            if (std::optional<size_t> needed = still_fails(candidate)) {
                candidate.resize(std::min(*needed, candidate.size()));
                lines = std::move(candidate);
                parts = std::max<size_t>(parts - 1, 2);
                dropped = true;
                break;
            }
        }
        if (dropped) continue;
        if (chunk <= 1) break;  // no single line can go
        parts = std::min(parts * 2, lines.size());
    }
    return lines;
}

Case shrink_case(const Case& c, Outcome& outcome, const RunOptions& options, int max_trials) {
    // The same kind of fault at the same stage: a fault after some line does not become
    // one that shows only at the end, which is often another fault.
    auto stage = [](const Outcome& o) { return o.line > 0 ? 1 : o.line; };
    const Outcome::Kind kind = outcome.kind;
    const int where = stage(outcome);
    Case out = c;
    // A fault seen after a line needs nothing that follows it.
    if (outcome.line > 0 && size_t(outcome.line) < out.lines.size()) out.lines.resize(size_t(outcome.line));
    out.lines = shrink_lines(std::move(out.lines),
                             [&](const std::vector<std::string>& lines) -> std::optional<size_t> {
                                 Outcome o = play({c.first, lines}, options);
                                 if (o.kind != kind || stage(o) != where) return std::nullopt;
                                 return o.line > 0 ? size_t(o.line) : lines.size();
                             },
                             max_trials);
    outcome = play(out, options);
    return out;
}

}  // namespace w16::soak
