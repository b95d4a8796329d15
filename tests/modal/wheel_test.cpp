// The wheel: lines of the vertical scroll bar, as its arrows give them.
#include <gtest/gtest.h>

#include <vector>

#include "modal/modal_program.h"
#include "system/driver.h"
#include "system/session.h"

using namespace modal_test;

namespace {

// One row of the table; its name also becomes the test's name in the report.
struct WheelCase {
    const char* name;
    DWORD style;
    // Positive is down, three lines a notch: 2 expects six SB_LINEDOWN, -1 expects three
    // SB_LINEUP, each run closed by one SB_ENDSCROLL.
    int notches;
    bool menu_open;
    // Expected wParams of WM_VSCROLL in order; an empty list demands that no such message arrives.
    std::vector<WPARAM> codes;
};

const DWORD kScrolled = WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL;
const WheelCase kWheelCases[] = {
    {"DownIsThreeLinesANotchThenTheEnd", kScrolled, 2, false,
     {SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}},
    {"UpIsLinesUp", kScrolled, -1, false, {SB_LINEUP, SB_LINEUP, SB_LINEUP, SB_ENDSCROLL}},
    {"NoVerticalBarNoScroll", WS_OVERLAPPEDWINDOW | WS_HSCROLL, 1, false, {}},
    {"AnOpenMenuKeepsTheMouse", kScrolled, 1, true, {}},
};

class Wheel : public ::testing::TestWithParam<WheelCase> {
protected:
    Wheel() { reset_program(); }
};

TEST_P(Wheel, OverTheClientArea) {
    const WheelCase& c = GetParam();
    settings.style = c.style;
    w16::test::TestSession s;
    s.start(program_main);
    s.run_until_idle();
    if (c.menu_open) s.key("Alt+F");
    // Cleared after the start and the menu's opening, so that the log holds only what the wheel
    // causes.
    clear_log();
    w16::Driver(s.session()).wheel(200, 150, c.notches);
    EXPECT_EQ(logged_wparams(WM_VSCROLL), c.codes);
    EXPECT_TRUE(logged(WM_HSCROLL).empty());
    // Each line moved the thumb, as the program moves it for a click on an arrow.
    int lines = 0;
    // Only downward lines count: the upward case expects the position to stay at 0, while two
    // notches down give 6.
    for (WPARAM code : c.codes) lines += code == SB_LINEDOWN ? 1 : 0;
    if (c.style & WS_VSCROLL) {
        EXPECT_EQ(GetScrollPos(window, SB_VERT), lines);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Wheel, ::testing::ValuesIn(kWheelCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
