// Cursor shapes: WM_SETCURSOR sent as the mouse moves, and what DefWindowProc sets.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "modal/modal_program.h"
#include "screen/cursor_image.h"
#include "screen/png.h"
#include "system/driver.h"
#include "system/session.h"
#include "user/cursor.h"
#include "user/cursor_table.h"

using namespace modal_test;

namespace {

// Runs a small program inside a test session, moves the mouse over its window and checks which
// cursor the session then holds, and further down how that cursor comes out in snapshots. A test
// first changes settings if it needs to, then calls start(), which runs the program and records
// its window's rectangle, and then moves the mouse. Calls made on the program's behalf, such as
// creating a child window or setting a cursor, go through in_task. Shapes are compared by handle,
// which for a system cursor is the number of its id.
HCURSOR shape(LPCSTR id) { return HCURSOR(reinterpret_cast<uintptr_t>(id)); }

class Cursors : public ::testing::Test {
protected:
    // The program's window and settings live outside the fixture, so they are reset here;
    // otherwise one test's style or class cursor would carry over into the next.
    Cursors() { reset_program(); }
    void start() {
        task = s.start(program_main);
        // The program makes its window while it runs, so the rectangle is read after the session
        // has gone idle.
        s.run_until_idle();
        r = window_rect(window);
    }
    HCURSOR at(int x, int y) {
        mouse_move(s, x, y);
        return s.cursor();
    }

    w16::test::TestSession s;
    HTASK task = 0;
    // Screen coordinates, taken once in start(); a test that later sizes or moves the window still
    // sees the old ones.
    RECT r{};
};

struct Spot {
    const char* name;
    LPCSTR cursor;
    // Where, from the window's corners and middle: (0, 0) top-left ... (2, 2) bottom-right,
    // and an offset inwards.
    int col, row, inset_x, inset_y;
};

// A middle column or row ignores its inset. The right and bottom edges are exclusive, so an inset
// of 1 there would be the outermost pixel and 2 is the one inside it. NearACornerOnTheSide is on
// the left frame 12 pixels down, where the corner's shape still holds.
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

// WithParamInterface and not TestWithParam: Cursors already derives from testing::Test, and a
// second copy of that base would make the fixture ambiguous.
class CursorSpots : public Cursors, public ::testing::WithParamInterface<Spot> {};

TEST_P(CursorSpots, Shape) {
    const Spot& c = GetParam();
    start();
    // The column and row pick one of three coordinates each. BottomLeftCorner, with column 0, row
    // 2 and insets 1 and 2, gives (left + 1, bottom - 2).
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
    // Coming back to the first point shows that the shape follows the position and does not stick
    // at the last change.
    EXPECT_EQ(at(r.left + 1, my), shape(IDC_SIZEWE));
}

TEST_F(Cursors, ClassWithoutACursorGetsTheArrow) {
    // Must come before start(), since the program registers its class and makes its window there.
    settings.class_cursor = nullptr;
    start();
    EXPECT_EQ(at(r.left + 60, (r.top + r.bottom) / 2), shape(IDC_ARROW));
}

TEST_F(Cursors, FixedFrameHasNoSizingShapes) {
    // No WS_THICKFRAME, so the border cannot be dragged. The points are the outermost pixels,
    // where a sizing frame would show its arrows.
    settings.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    start();
    EXPECT_EQ(at(r.left, (r.top + r.bottom) / 2), shape(IDC_ARROW));
    EXPECT_EQ(at(r.right - 1, r.bottom - 1), shape(IDC_ARROW));
}

LRESULT child_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Everything goes to DefWindowProc, so the child's WM_SETCURSOR takes the default path: the
    // parent is asked first, and the child's class cursor is set if the parent does not claim it.
    return DefWindowProc(hwnd, msg, wp, lp);
}

void make_child() {
    WNDCLASS wc{};
    wc.lpfnWndProc = child_proc;
    wc.hInstance = GetWindowWord(window, GWW_HINSTANCE);
    wc.hCursor = LoadCursor(0, IDC_CROSS);
    wc.lpszClassName = "modal_child";
    RegisterClass(&wc);
    // The child covers client x 10 to 109 and y 10 to 59. The tests that use it point at (20, 20),
    // inside it; 150 pixels further right is the parent's own client area again.
    CreateWindow("modal_child", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 50, window, HMENU(5),
                 wc.hInstance, nullptr);
}

TEST_F(Cursors, ChildGetsItsOwnClassCursor) {
    start();
    // Run as the program's task, so that the child belongs to the same task as its parent.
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
    // The left frame would show the sizing arrow and the client area the I-beam if the window were
    // enabled, so the arrow at both points comes from its being disabled.
    EXPECT_EQ(at(r.left + 1, (r.top + r.bottom) / 2), shape(IDC_ARROW));
    EXPECT_EQ(at(r.left + 60, (r.top + r.bottom) / 2), shape(IDC_ARROW));
}

TEST_F(Cursors, CaptureKeepsTheShapeWhileSizing) {
    start();
    const int my = (r.top + r.bottom) / 2;
    mouse_move(s, r.right - 2, my);
    mouse_button(s, r.right - 2, my, true);
    // This point is 30 pixels outside the window as it was, over what would be the desktop with
    // its arrow; the shape stays because the button is held on the frame. Releasing it below ends
    // the sizing.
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
    // The 32 x 32 square the pointer covers, row by row from its top-left corner. The loop over
    // the PNG further down must keep this order, because i walks through before in step with it.
    for (int dy = -beam.hot.y; dy < 32 - beam.hot.y; ++dy)
        for (int dx = -beam.hot.x; dx < 32 - beam.hot.x; ++dx) before.push_back(s.pixel(x + dx, y + dy));
    const std::string text = s.text_capture();

    const std::string path = ::testing::TempDir() + "cursor_test_snapshot.png";
    ASSERT_TRUE(s.snapshot(path, true));
    std::string error;

    size_t i = 0;
    int shown = 0;
    int w = 0, h = 0;
    std::vector<uint32_t> png;
    ASSERT_TRUE(w16::read_png(path, w, h, png, error)) << error;
    for (int dy = -beam.hot.y; dy < 32 - beam.hot.y; ++dy)
        for (int dx = -beam.hot.x; dx < 32 - beam.hot.x; ++dx, ++i) {
            EXPECT_EQ(s.pixel(x + dx, y + dy), before[i]) << dx << "," << dy;
            // The PNG is one run of pixels, row after row, so (px, py) is at py * w + px. The live
            // screen is compared with before in the same pass, which tells a change in the file
            // from one on the screen.
            shown += png[size_t(y + dy) * size_t(w) + size_t(x + dx)] != before[i];
        }
    EXPECT_GT(shown, 10) << "the I-beam is in the PNG";
    EXPECT_EQ(s.text_capture(), text);
    EXPECT_TRUE(s.repaint_differences().empty());
    std::remove(path.c_str());
}

// The pixels of a snapshot taken now, with the pointer drawn in unless told otherwise.
std::vector<uint32_t> snapshot_with_pointer(w16::test::TestSession& s, int& width, bool pointer = true) {
    const std::string path = ::testing::TempDir() + "cursor_test_pointer.png";
    std::string error;
    int h = 0;
    std::vector<uint32_t> png;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
    // return. The width goes back through the parameter, as callers need it to index the pixels.
    EXPECT_TRUE(s.snapshot(path, pointer));
    EXPECT_TRUE(w16::read_png(path, width, h, png, error)) << error;
    std::remove(path.c_str());
    return png;
}

TEST_F(Cursors, ProgramMadeCursorShowsAndIsGoneWithItsTask) {
    start();
    const int x = r.left + 60, y = (r.top + r.bottom) / 2;
    w16::Driver(s.session()).hover(x, y);
    // An 8 x 8 black block with two white pixels, its hot spot at its corner.
    uint8_t and_plane[128], xor_plane[128] = {};
    std::fill(std::begin(and_plane), std::end(and_plane), 0xFF);
    // The first byte of rows 0 to 7 covers columns 0 to 7, and clearing it makes the block opaque.
    // In row 4 the XOR byte 0x18 is 00011000, so columns 3 and 4 turn white.
    for (int row = 0; row < 8; ++row) and_plane[4 * row] = 0x00;
    xor_plane[4 * 4] = 0x18;
    HCURSOR made = 0, other = 0;
    // The starting values are the opposite of what is expected, so a call that never ran would
    // fail the checks.
    BOOL destroyed = FALSE, again = TRUE;
    s.in_task(task, [&] {
        EXPECT_EQ(CreateCursor(0, 0, 0, 16, 16, and_plane, xor_plane), HCURSOR(0)) << "not 32 x 32";
        EXPECT_EQ(CreateCursor(0, 40, 0, 32, 32, and_plane, xor_plane), HCURSOR(0)) << "hot spot outside";
        made = CreateCursor(0, 0, 0, 32, 32, and_plane, xor_plane);
        // The mouse must not move between this and the snapshot: the next WM_SETCURSOR would put
        // the class's I-beam back.
        SetCursor(made);
        other = CreateCursor(0, 1, 1, 32, 32, and_plane, xor_plane);
        destroyed = DestroyCursor(other);
        again = DestroyCursor(other);
    });
    ASSERT_NE(made, 0);
    EXPECT_EQ(s.cursor(), made);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(again);

    int w = 0;
    const std::vector<uint32_t> png = snapshot_with_pointer(s, w);
    const auto at = [&](int px, int py) { return png[size_t(py) * size_t(w) + size_t(px)]; };
    EXPECT_EQ(at(x, y), 0u);
    EXPECT_EQ(at(x + 7, y + 7), 0u);
    EXPECT_EQ(at(x + 3, y + 4), 0xFFFFFFu);
    EXPECT_EQ(at(x + 4, y + 4), 0xFFFFFFu);
    EXPECT_EQ(at(x + 8, y + 3), s.pixel(x + 8, y + 3)) << "beside it, the screen";

    // made is never destroyed by the program, so its picture can leave the table just through the
    // clean-up at the task's end.
    ASSERT_TRUE(s.close_all());
    EXPECT_EQ(s.session().cursors().find(made), nullptr) << "freed when its task ended";
}

TEST_F(Cursors, SetCursorNullHidesThePointer) {
    start();
    const int x = r.left + 60, y = (r.top + r.bottom) / 2;
    w16::Driver(s.session()).hover(x, y);
    int w = 0;
    const std::vector<uint32_t> shown = snapshot_with_pointer(s, w);
    // 1 is no cursor's handle, so the check below proves that SetCursor returned the shape it
    // replaced.
    HCURSOR before = 1;
    s.in_task(task, [&] { before = SetCursor(0); });
    EXPECT_EQ(before, shape(IDC_IBEAM));
    EXPECT_EQ(s.cursor(), HCURSOR(0));
    const std::vector<uint32_t> hidden = snapshot_with_pointer(s, w);
    EXPECT_NE(shown, hidden);
    EXPECT_TRUE(hidden == snapshot_with_pointer(s, w, false)) << "no pointer drawn";
}

TEST_F(Cursors, CursorResourceOfAProgram) {
    std::string error;
    const HTASK prog = s.start_module(MODALPROG_MODULE, "", error);
    ASSERT_NE(prog, 0) << error;
    s.run_until_idle();
    HWND hwnd = 0;
    // The module is started from its own file and does not set the window variable the other tests
    // use, so its window is looked up by class name.
    for (HWND h : s.top_level_windows()) {
        char name[32] = {};
        if (GetClassName(h, name, sizeof name) > 0 && std::string(name) == "modalprog") hwnd = h;
    }
    ASSERT_NE(hwnd, 0);
    HCURSOR loaded = 0, twice = 0, any_case = 0, missing = 1, by_number = 1;
    s.in_task(prog, [&] {
        const HINSTANCE instance = GetWindowWord(hwnd, GWW_HINSTANCE);
        loaded = LoadCursor(instance, "MODAL_CURSOR");
        twice = LoadCursor(instance, "MODAL_CURSOR");
        any_case = LoadCursor(instance, "modal_cursor");
        missing = LoadCursor(instance, "NO_SUCH_CURSOR");
        // With an instance given, the lookup stays in that program's resources; the system arrow,
        // which LoadCursor(0, IDC_ARROW) would find, is not a fallback.
        by_number = LoadCursor(instance, IDC_ARROW);
        SetCursor(loaded);
    });
    ASSERT_NE(loaded, 0);
    EXPECT_EQ(twice, loaded);
    EXPECT_EQ(any_case, loaded);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(by_number, 0) << "the program has no resource of that number";
    const w16::CursorImage* c = s.session().cursors().find(loaded);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->hot, (w16::Point{15, 15}));
    // Its picture: a 16 x 16 square at (8, 8), black round a white middle.
    EXPECT_FALSE(c->and_bit(8, 8));
    EXPECT_FALSE(c->xor_bit(8, 8));
    EXPECT_FALSE(c->and_bit(15, 15));
    EXPECT_TRUE(c->xor_bit(15, 15));
    // The square takes up 8 to 23 both ways, so column 7 and the point (24, 24) are the first
    // cells outside it: AND 1 and XOR 0, transparent.
    EXPECT_TRUE(c->and_bit(7, 15));
    EXPECT_FALSE(c->xor_bit(7, 15));
    EXPECT_TRUE(c->and_bit(24, 24));
    EXPECT_EQ(s.cursor(), loaded);
}

}  // namespace
