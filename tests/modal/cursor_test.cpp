// Cursor shapes: WM_SETCURSOR sent as the mouse moves, and what DefWindowProc sets.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "modal/modal_program.h"
#include "screen/cursor_image.h"
#include "screen/png.h"
#include "system/driver.h"
#include "user/cursor.h"

using namespace modal_test;

namespace {

HCURSOR shape(LPCSTR id) { return HCURSOR(reinterpret_cast<uintptr_t>(id)); }

class Cursors : public ::testing::Test {
protected:
    Cursors() { reset_program(); }
    void start() {
        task = s.start(program_main);
        s.run_until_idle();
        r = window_rect(window);
    }
    HCURSOR at(int x, int y) {
        mouse_move(s, x, y);
        return s.cursor();
    }

    w16::test::TestSession s;
    HTASK task = 0;
    RECT r{};
};

struct Spot {
    const char* name;
    LPCSTR cursor;
    // Where, from the window's corners and middle: (0, 0) top-left ... (2, 2) bottom-right,
    // and an offset inwards.
    int col, row, inset_x, inset_y;
};

const Spot kSpots[] = {
    {"LeftEdge", IDC_SIZEWE, 0, 1, 1, 0},
    {"RightEdge", IDC_SIZEWE, 2, 1, 2, 0},
    {"TopEdge", IDC_SIZENS, 1, 0, 0, 1},
    {"BottomEdge", IDC_SIZENS, 1, 2, 0, 2},
    {"TopLeftCorner", IDC_SIZENWSE, 0, 0, 1, 1},
    {"BottomRightCorner", IDC_SIZENWSE, 2, 2, 2, 2},
    {"TopRightCorner", IDC_SIZENESW, 2, 0, 2, 1},
    {"BottomLeftCorner", IDC_SIZENESW, 0, 2, 1, 2},
    {"NearACornerOnTheSide", IDC_SIZENWSE, 0, 0, 1, 12},
    {"Caption", IDC_ARROW, 1, 0, 0, 12},
    {"MenuBar", IDC_ARROW, 1, 0, 0, 32},
    {"Client", IDC_IBEAM, 1, 1, 0, 0},
    {"VerticalScrollBar", IDC_ARROW, 2, 1, 10, 0},
    {"SizeBox", IDC_SIZENWSE, 2, 2, 10, 10},
};

class CursorSpots : public Cursors, public ::testing::WithParamInterface<Spot> {};

TEST_P(CursorSpots, Shape) {
    const Spot& c = GetParam();
    start();
    const int xs[] = {r.left + c.inset_x, (r.left + r.right) / 2, r.right - c.inset_x};
    const int ys[] = {r.top + c.inset_y, (r.top + r.bottom) / 2, r.bottom - c.inset_y};
    EXPECT_EQ(at(xs[c.col], ys[c.row]), shape(c.cursor));
}

INSTANTIATE_TEST_SUITE_P(Table, CursorSpots, ::testing::ValuesIn(kSpots),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cursors, ShapeChangesBackAndForthAsTheMouseMoves) {
    start();
    const int my = (r.top + r.bottom) / 2;
    EXPECT_EQ(at(r.left + 1, my), shape(IDC_SIZEWE));
    EXPECT_EQ(at(r.left + 60, my), shape(IDC_IBEAM));
    EXPECT_EQ(at(r.left - 20, my), shape(IDC_ARROW)) << "the desktop";
    EXPECT_EQ(at(r.left + 1, my), shape(IDC_SIZEWE));
}

TEST_F(Cursors, ClassWithoutACursorGetsTheArrow) {
    settings.class_cursor = nullptr;
    start();
    EXPECT_EQ(at(r.left + 60, (r.top + r.bottom) / 2), shape(IDC_ARROW));
}

TEST_F(Cursors, FixedFrameHasNoSizingShapes) {
    settings.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    start();
    EXPECT_EQ(at(r.left, (r.top + r.bottom) / 2), shape(IDC_ARROW));
    EXPECT_EQ(at(r.right - 1, r.bottom - 1), shape(IDC_ARROW));
}

LRESULT child_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProc(hwnd, msg, wp, lp);
}

void make_child() {
    WNDCLASS wc{};
    wc.lpfnWndProc = child_proc;
    wc.hInstance = GetWindowWord(window, GWW_HINSTANCE);
    wc.hCursor = LoadCursor(0, IDC_CROSS);
    wc.lpszClassName = "modal_child";
    RegisterClass(&wc);
    CreateWindow("modal_child", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 50, window, HMENU(5),
                 wc.hInstance, nullptr);
}

TEST_F(Cursors, ChildGetsItsOwnClassCursor) {
    start();
    s.in_task(task, make_child);
    POINT p{20, 20};
    ClientToScreen(window, &p);
    EXPECT_EQ(at(p.x, p.y), shape(IDC_CROSS));
}

TEST_F(Cursors, ParentHasTheFirstSayOverItsChildren) {
    settings.claim_child_cursor = true;
    start();
    s.in_task(task, make_child);
    POINT p{20, 20};
    ClientToScreen(window, &p);
    EXPECT_EQ(at(p.x, p.y), shape(IDC_WAIT));
    EXPECT_EQ(at(p.x + 150, p.y), shape(IDC_IBEAM)) << "its own client area is its class's";
}

TEST_F(Cursors, DisabledWindowShowsTheArrow) {
    start();
    s.in_task(task, [] { EnableWindow(window, FALSE); });
    EXPECT_EQ(at(r.left + 1, (r.top + r.bottom) / 2), shape(IDC_ARROW));
    EXPECT_EQ(at(r.left + 60, (r.top + r.bottom) / 2), shape(IDC_ARROW));
}

TEST_F(Cursors, CaptureKeepsTheShapeWhileSizing) {
    start();
    const int my = (r.top + r.bottom) / 2;
    mouse_move(s, r.right - 2, my);
    mouse_button(s, r.right - 2, my, true);
    EXPECT_EQ(at(r.right + 30, my), shape(IDC_SIZEWE));
    mouse_button(s, r.right + 30, my, false);
}

// The pointer drawn into a snapshot is in the PNG alone: the live screen, the text
// capture and a repaint from nothing are as they were.
TEST_F(Cursors, SnapshotWithThePointerLeavesTheScreenAlone) {
    start();
    const int x = r.left + 60, y = (r.top + r.bottom) / 2;  // the client area: the I-beam
    w16::Driver driver(s.session());
    driver.hover(x, y);
    ASSERT_EQ(s.cursor(), shape(IDC_IBEAM));
    const w16::CursorImage& beam = *w16::system_cursor(shape(IDC_IBEAM));
    std::vector<uint32_t> before;
    for (int dy = -beam.hot.y; dy < 32 - beam.hot.y; ++dy)
        for (int dx = -beam.hot.x; dx < 32 - beam.hot.x; ++dx) before.push_back(s.pixel(x + dx, y + dy));
    const std::string text = s.text_capture();

    const std::string path = ::testing::TempDir() + "cursor_test_snapshot.png";
    std::string error;
    ASSERT_TRUE(driver.snapshot(path, error, true)) << error;

    size_t i = 0;
    int shown = 0;
    int w = 0, h = 0;
    std::vector<uint32_t> png;
    ASSERT_TRUE(w16::read_png(path, w, h, png, error)) << error;
    for (int dy = -beam.hot.y; dy < 32 - beam.hot.y; ++dy)
        for (int dx = -beam.hot.x; dx < 32 - beam.hot.x; ++dx, ++i) {
            EXPECT_EQ(s.pixel(x + dx, y + dy), before[i]) << dx << "," << dy;
            shown += png[size_t(y + dy) * size_t(w) + size_t(x + dx)] != before[i];
        }
    EXPECT_GT(shown, 10) << "the I-beam is in the PNG";
    EXPECT_EQ(s.text_capture(), text);
    EXPECT_TRUE(s.repaint_differences().empty());
    std::remove(path.c_str());
}

}  // namespace
