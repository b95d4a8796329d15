// The programs of the product over one another: whatever a closing, moving or sizing
// uncovers is repainted, so that the screen always equals a repaint from nothing.
#include <string>
#include <tuple>
#include <vector>

#include "coherence/coherence_fixture.h"

namespace coherence {
namespace {

const std::vector<std::string> programs = {"ostrid", "tamble2", "tamble3", "VORMIC", "vcat", "vecho"};

// Ways a user closes the active window.
const std::vector<std::pair<std::string, std::string>> closings = {
    {"system menu", "key Alt+Space\nkey C\n"},
    {"Alt+F4", "key Alt+F4\n"},
    {"close command", "close\n"},
};

using Pair = std::tuple<std::string, std::string>;
class ClosedOver : public Coherence, public ::testing::WithParamInterface<Pair> {};

TEST_P(ClosedOver, EveryWayOfClosingRepaintsWhatWasBeneath) {
    auto [top, bottom] = GetParam();
    ASSERT_TRUE(run(start_line(bottom) + "\nwait 300\n"));
    for (auto& [how, keys] : closings) {
        SCOPED_TRACE(top + " closed by " + how + " over " + bottom);
        ASSERT_TRUE(run(start_line(top) + "\nwait 300\nmove 90 70\nwait 100\n" + keys + "wait 500\n"));
        ASSERT_EQ(session.top_level_windows().size(), 1u) << session.text_capture();
    }
}

std::vector<Pair> pairs() {
    std::vector<Pair> out;
    for (auto& a : programs)
        for (auto& b : programs)
            if (a != b) out.emplace_back(a, b);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Programs, ClosedOver, ::testing::ValuesIn(pairs()),
                         [](const ::testing::TestParamInfo<Pair>& p) {
                             return std::get<0>(p.param) + "_over_" + std::get<1>(p.param);
                         });

}  // namespace
}  // namespace coherence
