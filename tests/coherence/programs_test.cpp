// The programs of the product over one another: whatever a closing, moving or sizing
// uncovers is repainted, so that the screen always equals a repaint from nothing.
#include <algorithm>
#include <array>
#include <iterator>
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

// What a user does to the active window: each row runs with every program on top, over
// a picture (or, for the viewer itself, over a report).
struct Steps {
    const char* name;
    const char* script;
};

const Steps window_steps[] = {
    {"MinimizeRestore", "key Alt+Space\nkey N\nwait 200\nkey Alt+Space\nkey R\nwait 200\n"},
    // The icon lies in the first cell of the row, at the bottom left.
    {"MinimizeDragIconDoubleClick", "key Alt+Space\nkey N\nwait 200\ndrag 36 450 300 300\nwait 700\n"
                                    "click 300 300\nclick 300 300\nwait 200\n"},
    {"MinimizeBothRestoreEach", "key Alt+Space\nkey N\nwait 200\nclick 200 8\nwait 100\nkey Alt+Space\n"
                                "key N\nwait 200\nclick 108 450\nclick 108 450\nwait 700\n"
                                "click 36 450\nwait 100\nkey Alt+Space\nkey R\nwait 200\n"},
    {"CloseWhileIconic", "key Alt+Space\nkey N\nwait 200\nclick 36 450\nwait 100\nkey Alt+F4\nwait 300\n"},
    {"MaximizeRestore", "key Alt+Space\nkey X\nwait 200\nkey Alt+Space\nkey R\nwait 200\n"},
    {"MoveByDrag", "drag 300 80 360 200\nwait 100\ndrag 360 200 100 20\nwait 100\n"},
    {"SizeByDrag", "drag 568 428 400 300\nwait 100\ndrag 398 298 630 470\nwait 100\n"},
    {"MoveByKeyboard", "key Alt+Space\nkey M\nkey Left x5\nkey Up x3\nkey Enter\nwait 100\n"},
    {"SizeByKeyboard", "key Alt+Space\nkey S\nkey Right\nkey Left x9\nkey Down\nkey Up x6\nkey Enter\nwait 100\n"},
    {"ResizeAndMoveCommands", "resize 300 200\nwait 100\nmove 10 200\nwait 100\nresize 600 400\nwait 100\n"},
};

using WindowCase = std::tuple<std::string, size_t>;
class WindowSteps : public Coherence, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowSteps, LeaveNothingBehind) {
    auto [top, row] = GetParam();
    std::string bottom = top == "VORMIC" ? "tamble2" : "VORMIC";
    ASSERT_TRUE(run(start_line(bottom) + "\nwait 300\n" + start_line(top) + "\nwait 300\nmove 90 70\nwait 100\n"));
    ASSERT_TRUE(run(window_steps[row].script));
    ASSERT_TRUE(run("close\nwait 300\n"));
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowSteps,
                         ::testing::Combine(::testing::ValuesIn(programs),
                                            ::testing::Range(size_t(0), std::size(window_steps))),
                         [](const ::testing::TestParamInfo<WindowCase>& p) {
                             return std::string(window_steps[std::get<1>(p.param)].name) + "_" +
                                    std::get<0>(p.param);
                         });

// ostrid's menu and About box, opened over each of the other programs.
const Steps modal_steps[] = {
    {"MenuCancelledByKeys", "key Alt+O\nwait 100\nkey Esc\nkey Esc\nwait 100\n"},
    {"MenuCancelledByClick", "click 110 103\nwait 100\nclick 630 470\nwait 100\n"},
    {"MenuOpenedTwice", "key Alt+O\nkey Down\nkey Esc\nkey Esc\nclick 110 103\nclick 110 103\nwait 100\n"},
    {"AboutBoxAnswered", "key Alt+O\nkey A\nwait 200\nkey Enter\nwait 200\n"},
    {"AboutBoxMovedAndAnswered", "key Alt+O\nkey A\nwait 200\nkey Alt+Space\nkey M\nkey Right x9\n"
                                 "key Down x9\nkey Enter\nwait 100\nkey Enter\nwait 200\n"},
};

using ModalCase = std::tuple<std::string, size_t>;
class ModalOver : public Coherence, public ::testing::WithParamInterface<ModalCase> {};

TEST_P(ModalOver, ClosingRepaintsWhatWasBeneath) {
    auto [bottom, row] = GetParam();
    ASSERT_TRUE(run(start_line(bottom) + "\nwait 300\nstart ostrid\nwait 300\nmove 90 70\nwait 100\n"));
    ASSERT_TRUE(run(modal_steps[row].script));
    EXPECT_EQ(session.top_level_windows().size(), 2u) << session.text_capture();
}

INSTANTIATE_TEST_SUITE_P(Programs, ModalOver,
                         ::testing::Combine(::testing::Values("tamble2", "tamble3", "VORMIC", "vcat", "vecho"),
                                            ::testing::Range(size_t(0), std::size(modal_steps))),
                         [](const ::testing::TestParamInfo<ModalCase>& p) {
                             return std::string(modal_steps[std::get<1>(p.param)].name) + "_over_" +
                                    std::get<0>(p.param);
                         });

// Three instances, cascaded, closed in each of the six orders: each is picked by a
// click on the part of its caption that the next one leaves uncovered.
using CascadeCase = std::tuple<std::string, std::array<int, 3>>;
class Cascade : public Coherence, public ::testing::WithParamInterface<CascadeCase> {};

TEST_P(Cascade, ClosedInAnyOrder) {
    auto [program, order] = GetParam();
    ASSERT_TRUE(run(start_line(program) + "\n" + start_line(program) + "\n" + start_line(program) + "\nwait 300\n"));
    std::vector<HWND> windows = session.top_level_windows();
    ASSERT_EQ(windows.size(), 3u);
    std::vector<RECT> rects;
    for (HWND h : windows) {
        RECT r;
        GetWindowRect(h, &r);
        rects.push_back(r);
    }
    // Topmost first: the last one started is on top.
    for (int k : order) {
        const RECT& r = rects[size_t(2 - k)];
        std::string pick = "click " + std::to_string(r.left + 200) + " " + std::to_string(r.top + 8) + "\n";
        ASSERT_TRUE(run(pick + "wait 100\nclose\nwait 300\n"));
    }
    EXPECT_TRUE(session.top_level_windows().empty());
}

std::vector<CascadeCase> cascades() {
    std::vector<CascadeCase> out;
    std::array<int, 3> order{0, 1, 2};
    for (const char* program : {"tamble2", "vecho", "VORMIC"}) {
        std::array<int, 3> o = order;
        do out.emplace_back(program, o);
        while (std::next_permutation(o.begin(), o.end()));
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Programs, Cascade, ::testing::ValuesIn(cascades()),
                         [](const ::testing::TestParamInfo<CascadeCase>& p) {
                             auto& o = std::get<1>(p.param);
                             return std::get<0>(p.param) + "_" + std::to_string(o[0]) + std::to_string(o[1]) +
                                    std::to_string(o[2]);
                         });

// Short sessions that random sessions found to leave the screen untrue.
const Steps found_by_soak[] = {
    // A message box given a larger size than its layout's.
    {"MessageBoxResized", "start tamble2\nstart ostrid\nkey Alt+O\nkey Up x3\nkey Enter\nresize 503 511\n"},
    // A maximized window sized: its scroll bar drawn in part with a thumb that had moved.
    {"MaximizedWindowResized", "start tamble2\nstart ostrid\nclick 93 73\nclick 123 165\nclick 145 471\n"
                               "key Alt+O\ntype 50yd\\n\nresize 698 124\n"},
    // The window under an open system menu closed: the menu must not become the active
    // window, which the next resize would then size.
    {"ActiveClosedUnderAnOpenMenu", "start VORMIC " W16_TEST_DATA_DIR "/pcx/planes3_21x6.pcx\nclick 9 9\n"
                                    "click 19 81\nclick 14 460\nstart tamble2\nkey Alt+F4\nresize 491 120\n"},
    // Characters cut by the window's lower edge, and the scroll bar below drawn in part.
    {"CharactersCutByTheFrame", "start tamble2\nstart vecho\nstart ostrid\nclick 93 73\nstart vecho\n"
                                "click 123 165\nresize 698 124\nclick 573 415\ndrag 225 5 229 -106\n"},
};

class FoundBySoak : public Coherence, public ::testing::WithParamInterface<Steps> {};

TEST_P(FoundBySoak, LeavesTheScreenTrue) { ASSERT_TRUE(run(std::string(GetParam().script) + "wait 300\n")); }

INSTANTIATE_TEST_SUITE_P(Sessions, FoundBySoak, ::testing::ValuesIn(found_by_soak),
                         [](const ::testing::TestParamInfo<Steps>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace coherence
