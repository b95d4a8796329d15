// The pointer's shape in an X window: the X cursor the server shows as the X pointer
// moves over a program's window, its frame and the desktop.
#include "x11e2e/x11_session.h"

#include <chrono>
#include <thread>

#include <w16/windows.h>

#include "user/cursor.h"
#include "x11/cursor_probe.h"

namespace w16::x11e2e {
namespace {

struct Spot {
    const char* name;
    LPCSTR shape;
    // Where, in the window's box: a point from its left and top edges, negative from the
    // right and bottom ones.
    int x, y;
};

const Spot kSpots[] = {
    {"LeftFrame", IDC_SIZEWE, 1, 100},
    {"RightFrame", IDC_SIZEWE, -2, 100},
    {"TopFrame", IDC_SIZENS, 150, 1},
    {"BottomRightCorner", IDC_SIZENWSE, -2, -2},
    {"TopRightCorner", IDC_SIZENESW, -2, 1},
    {"Caption", IDC_ARROW, 150, 12},
    {"ClientArea", IDC_ARROW, 150, 100},
};

class X11CursorTest : public X11Session, public ::testing::WithParamInterface<int> {
protected:
    // Moves the X pointer to the session point and waits until the server shows the
    // picture there; the differences last seen.
    int hover(int x, int y, const CursorImage& picture) {
        xdotool({"mousemove", std::to_string(root_x(x)), std::to_string(root_y(y))});
        int seen = -1;
        for (int i = 0; i < 100 && seen != 0; ++i) {
            seen = testing::cursor_differences(probe().display(), picture, scale());
            if (seen != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return seen;
    }
};

TEST_P(X11CursorTest, ShapeFollowsThePointerOverTheFrame) {
    std::string raw;
    const CapturedWindow* w = nullptr;
    std::vector<CapturedWindow> at_rest = headless({"vecho"}, "wait 300\n", GetParam(), &raw);
    w = find_captured(at_rest, "vecho");
    ASSERT_NE(w, nullptr) << raw;
    ASSERT_NO_FATAL_FAILURE(start({"vecho"}, "vecho", GetParam()));
    if (!testing::can_read_cursor(probe().display())) GTEST_SKIP() << "the server cannot show its cursor";
    for (const Spot& s : kSpots) {
        const int x = s.x >= 0 ? w->window.left + s.x : w->window.right + s.x;
        const int y = s.y >= 0 ? w->window.top + s.y : w->window.bottom + s.y;
        const CursorImage* picture = system_cursor(HCURSOR(reinterpret_cast<uintptr_t>(s.shape)));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(hover(x, y, *picture), 0) << s.name << " at " << x << "," << y;
    }
    // And back to the arrow over the desktop beside the window.
    EXPECT_EQ(hover(w->window.right + 20, w->window.top + 20, *system_cursor(HCURSOR(32512))), 0);
    close_x_window();
    EXPECT_EQ(finish(), 0) << output();
}

INSTANTIATE_TEST_SUITE_P(Scale, X11CursorTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "x" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace w16::x11e2e
