// Moving and sizing with the mouse and the keyboard, and the caption's boxes.
#include <gtest/gtest.h>

#include <vector>

#include "modal/modal_program.h"
#include "user/metrics.h"

using namespace modal_test;

namespace {

bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Shifts each edge separately. Equal shifts of opposite edges move the window: (40,30,440,330) by
// 50,30,50,30 gives (90,60,490,360). A shift of one edge alone sizes it.
RECT shifted(RECT r, int dl, int dt, int dr, int db) {
    return {INT(r.left + dl), INT(r.top + dt), INT(r.right + dr), INT(r.bottom + db)};
}

::testing::AssertionResult is(const RECT& got, const RECT& want) {
    // Returns a result with a message instead of a bool, so that a failure prints both rectangles.
    if (same(got, want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << got.left << "," << got.top << "," << got.right << "," << got.bottom
           << ") instead of (" << want.left << "," << want.top << "," << want.right << ","
           << want.bottom << ")";
}

// Fixture for the window's frame and caption. Starting the program is left to start() and not done
// in SetUp, so a test can change settings first, which the program reads only when it creates its
// window.
class MoveSize : public ::testing::Test {
protected:
    MoveSize() { reset_program(); }
    void start() {
        task = s.start(program_main);
        s.run_until_idle();
        clear_log();
        // Taken once the window is up and idle. The tests measure their moves from this rectangle.
        before = window_rect(window);
    }
    w16::Point caption() { return centre(nc_layout_of(s, window).caption); }
    // A point on the sizing frame for a hit-test code.
    w16::Point frame(int hit) {
        // The right and bottom of a window rectangle lie just outside it, so right - 2 is one
        // pixel in from the last column, as left + 1 is from the first. Edges are taken at their
        // middle, well away from the corners, which would size two edges at once.
        const RECT r = window_rect(window);
        const int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
        switch (hit) {
        case HTLEFT: return {r.left + 1, my};
        case HTRIGHT: return {r.right - 2, my};
        case HTTOP: return {mx, r.top + 1};
        case HTBOTTOM: return {mx, r.bottom - 2};
        case HTTOPLEFT: return {r.left + 1, r.top + 1};
        case HTTOPRIGHT: return {r.right - 2, r.top + 1};
        case HTBOTTOMLEFT: return {r.left + 1, r.bottom - 2};
        // Stands for HTBOTTOMRIGHT, the one corner without a case of its own.
        default: return {r.right - 2, r.bottom - 2};
        }
    }
    // The client size of the last WM_SIZE.
    std::pair<int, int> last_size() {
        // The low word of the lParam is the width and the high word the height. The pair of -1
        // says that no WM_SIZE came, which no real size can equal.
        const std::vector<Logged> sizes = logged(WM_SIZE);
        if (sizes.empty()) return {-1, -1};
        return {LOWORD(sizes.back().lp), HIWORD(sizes.back().lp)};
    }
    std::pair<int, int> client_size() {
        RECT c;
        GetClientRect(window, &c);
        // A client rectangle starts at 0,0, so its right and bottom are the width and height.
        return {c.right, c.bottom};
    }

    w16::test::TestSession s;
    HTASK task = 0;
    RECT before{};
};

TEST_F(MoveSize, CaptionDragMovesTheWindowAndSendsMoves) {
    start();
    const w16::Point c = caption();
    s.drag(c.x, c.y, c.x + 50, c.y + 30);
    EXPECT_TRUE(is(window_rect(window), shifted(before, 50, 30, 50, 30)));
    EXPECT_TRUE(logged(WM_SIZE).empty());
    const std::vector<Logged> moves = logged(WM_MOVE);
    ASSERT_GE(moves.size(), 2u) << "the window follows the mouse as it goes";
    // WM_MOVE carries the screen position of the client area's corner, not of the window's, so the
    // client origin is converted for the comparison.
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    EXPECT_EQ(LOWORD(moves.back().lp), origin.x);
    EXPECT_EQ(HIWORD(moves.back().lp), origin.y);
    // The uncovered desktop is repainted and the window's text capture line follows.
    EXPECT_NE(s.text_capture().find("(90,60,490,360)"), std::string::npos);
}

// A drag from one part of the frame. The mouse goes by dx and dy, and dl to db say how far each
// edge should follow.
struct FrameCase {
    const char* name;
    int hit;
    int dx, dy;
    int dl, dt, dr, db;  // how each edge moves
};

// The single edges are also dragged sideways to their own direction, which must change nothing:
// Right goes 40 across and 25 down, and only the right edge moves, by 40.
const FrameCase kFrameCases[] = {
    {"Right", HTRIGHT, 40, 25, 0, 0, 40, 0},
    {"Left", HTLEFT, -30, 10, -30, 0, 0, 0},
    {"Top", HTTOP, 15, -20, 0, -20, 0, 0},
    {"Bottom", HTBOTTOM, 5, 35, 0, 0, 0, 35},
    {"TopLeft", HTTOPLEFT, -10, -12, -10, -12, 0, 0},
    {"TopRight", HTTOPRIGHT, 22, -6, 0, -6, 22, 0},
    {"BottomLeft", HTBOTTOMLEFT, 8, 9, 8, 0, 0, 9},
    {"BottomRight", HTBOTTOMRIGHT, 40, 20, 0, 0, 40, 20},
};

class FrameDrag : public MoveSize, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameDrag, SizesFromThatEdgeAndSendsTheNewClientSize) {
    const FrameCase& c = GetParam();
    start();
    // Measured before the drag, so that the expected size is the old one plus the growth.
    const std::pair<int, int> client = client_size();
    const w16::Point p = frame(c.hit);
    s.drag(p.x, p.y, p.x + c.dx, p.y + c.dy);
    EXPECT_TRUE(is(window_rect(window), shifted(before, c.dl, c.dt, c.dr, c.db)));
    // Left moves the left edge by -30, so the width grows by 0 - (-30) = 30. BottomLeft moves it
    // by 8 inwards, so the width changes by -8 while the height grows by 9.
    const int grow_w = c.dr - c.dl, grow_h = c.db - c.dt;
    EXPECT_EQ(last_size(), std::make_pair(client.first + grow_w, client.second + grow_h));
    // The size the program was told has to be the size the window really has.
    EXPECT_EQ(client_size(), last_size());
}

INSTANTIATE_TEST_SUITE_P(Table, FrameDrag, ::testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MoveSize, SizeStopsAtTheMinimumTrackingSize) {
    start();
    const int min_w = w16::metric(SM_CXMINTRACK), min_h = w16::metric(SM_CYMINTRACK);
    const w16::Point left = frame(HTLEFT);
    // Pulling the left edge 1000 to the right would take it past the right edge. The left edge has
    // to stop at the minimum width, while the right one stays where it was.
    s.drag(left.x, left.y, left.x + 1000, left.y);
    RECT r = window_rect(window);
    EXPECT_EQ(r.right, before.right);
    EXPECT_EQ(r.right - r.left, min_w);
    // Asked for again, because the first drag has changed the middle of the bottom edge.
    const w16::Point bottom = frame(HTBOTTOM);
    s.drag(bottom.x, bottom.y, bottom.x, bottom.y - 1000);
    r = window_rect(window);
    EXPECT_EQ(r.top, before.top);
    EXPECT_EQ(r.bottom - r.top, min_h);
}

TEST_F(MoveSize, EscDuringADragPutsTheWindowBack) {
    start();
    const w16::Point c = caption();
    // Done step by step, since Esc has to come while the button is still down.
    mouse_move(s, c.x, c.y);
    mouse_button(s, c.x, c.y, true);
    mouse_move(s, c.x + 70, c.y + 40);
    EXPECT_TRUE(is(window_rect(window), shifted(before, 70, 40, 70, 40)));
    s.key("Esc");
    EXPECT_TRUE(is(window_rect(window), before));
    // The button is still held after Esc, so the rest of the movement and the release must no
    // longer reach a drag.
    mouse_move(s, c.x + 100, c.y + 100);
    mouse_button(s, c.x + 100, c.y + 100, false);
    EXPECT_TRUE(is(window_rect(window), before)) << "the drag ended with Esc";
}

TEST_F(MoveSize, MaximizedWindowDoesNotMove) {
    start();
    s.in_task(task, [] { ShowWindow(window, SW_MAXIMIZE); });
    // The comparison is with the maximized rectangle, since before holds the normal one.
    const RECT maximized = window_rect(window);
    const w16::Point c = caption();
    s.drag(c.x, c.y, c.x + 50, c.y + 50);
    EXPECT_TRUE(is(window_rect(window), maximized));
}

TEST_F(MoveSize, FixedFrameDoesNotSize) {
    // This style has a caption and a system menu but no sizing frame. It has to be set before
    // start().
    settings.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    start();
    s.key("Alt+Space");
    s.key("S");  // greyed
    EXPECT_EQ(s.beeps().size(), 1u);
    // The refused letter left the menu open. The first Esc closes the popup and the second leaves
    // the menu.
    s.key("Esc");
    s.key("Esc");
    EXPECT_TRUE(is(window_rect(window), before));
}

// A move or size made with the keys. The four numbers are the change of each edge after the last
// key.
struct KeyCase {
    const char* name;
    char command;  // the system menu's letter
    std::vector<std::string> keys;
    int dl, dt, dr, db;
};

// Each arrow is a step of 8 pixels: Right, Right, Down moves the window by 16 and 8. When sizing,
// the arrows work on the right and bottom edges and the first one already counts, so Right, Down,
// Down gives 8 and 16. Esc undoes the steps made before it.
const KeyCase kKeyCases[] = {
    {"MoveByArrows", 'M', {"Right", "Right", "Down", "Enter"}, 16, 8, 16, 8},
    {"MoveUpAndLeft", 'M', {"Left", "Up", "Up", "Enter"}, -8, -16, -8, -16},
    {"MoveEscPutsBack", 'M', {"Right", "Down", "Esc"}, 0, 0, 0, 0},
    {"SizeByArrows", 'S', {"Right", "Down", "Down", "Enter"}, 0, 0, 8, 16},
    {"SizeSmaller", 'S', {"Left", "Up", "Enter"}, 0, 0, -8, -8},
    {"SizeEscPutsBack", 'S', {"Right", "Esc"}, 0, 0, 0, 0},
};

class KeyboardMoveSize : public MoveSize, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyboardMoveSize, FromTheSystemMenu) {
    const KeyCase& c = GetParam();
    start();
    s.key("Alt+Space");
    // The letter chooses Move or Size and starts the loop that takes the keys after it.
    s.key(std::string(1, c.command));
    for (const std::string& key : c.keys) s.key(key);
    EXPECT_TRUE(is(window_rect(window), shifted(before, c.dl, c.dt, c.dr, c.db)));
    EXPECT_TRUE(logged(WM_CHAR).empty()) << "the keys were the loop's";
    // The loop has ended: the next arrow is the program's again.
    s.key("Right");
    EXPECT_TRUE(is(window_rect(window), shifted(before, c.dl, c.dt, c.dr, c.db)));
}

INSTANTIATE_TEST_SUITE_P(Table, KeyboardMoveSize, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MoveSize, MinimizeBoxActsOnRelease) {
    start();
    const w16::Point box = centre(nc_layout_of(s, window).min_box);
    mouse_move(s, box.x, box.y);
    mouse_button(s, box.x, box.y, true);
    EXPECT_FALSE(IsIconic(window)) << "not yet: only when let go";
    // The pointer leaves the box with the button down, so the release must not minimize. The click
    // further down presses and lets go inside the box.
    mouse_move(s, box.x, box.y + 40);
    mouse_button(s, box.x, box.y + 40, false);
    EXPECT_FALSE(IsIconic(window)) << "let go elsewhere";
    s.click(box.x, box.y);
    EXPECT_TRUE(IsIconic(window));
}

TEST_F(MoveSize, MaximizeBoxMaximizesThenRestores) {
    start();
    s.click(centre(nc_layout_of(s, window).max_box).x, centre(nc_layout_of(s, window).max_box).y);
    EXPECT_TRUE(IsZoomed(window));
    // The whole list is compared, so a second system command from the same click would fail here.
    EXPECT_EQ(logged_wparams(WM_SYSCOMMAND), std::vector<WPARAM>{SC_MAXIMIZE});
    // The box has moved with the maximized window, so its place is asked for again.
    const w16::Point box = centre(nc_layout_of(s, window).max_box);
    s.click(box.x, box.y);
    EXPECT_FALSE(IsZoomed(window));
    EXPECT_TRUE(is(window_rect(window), before));
}

TEST_F(MoveSize, MaximizeBoxIsDrawnDownWhileHeld) {
    start();
    const w16::Rect box = nc_layout_of(s, window).max_box;
    const w16::Point c = centre(box);
    // The face's top-left, right of the box's black line: light raised, shadow down.
    const int fx = box.left + 1, fy = box.top;
    // Read before the press, as the look to which the box must return when the pointer leaves it.
    const uint32_t raised = s.pixel(fx, fy);
    mouse_move(s, c.x, c.y);
    mouse_button(s, c.x, c.y, true);
    EXPECT_EQ(s.pixel(fx, fy), w16::sys_pixel(COLOR_BTNSHADOW));
    EXPECT_NE(raised, w16::sys_pixel(COLOR_BTNSHADOW));
    // The button is still held, but off the box: the face has to be drawn raised again, and the
    // release out here must not maximize.
    mouse_move(s, c.x, c.y + 60);
    EXPECT_EQ(s.pixel(fx, fy), raised);
    mouse_button(s, c.x, c.y + 60, false);
    EXPECT_FALSE(IsZoomed(window));
}

TEST_F(MoveSize, DoubleClickOnTheCaptionMaximizesAndRestores) {
    start();
    const w16::Point c = caption();
    s.click(c.x, c.y);
    s.click(c.x, c.y);
    EXPECT_TRUE(IsZoomed(window));
    // The pause separates the two pairs, so that the next click starts a new double click and does
    // not join the earlier ones.
    s.advance(1000);
    const w16::Point again = caption();
    s.click(again.x, again.y);
    s.click(again.x, again.y);
    EXPECT_FALSE(IsZoomed(window));
    EXPECT_TRUE(is(window_rect(window), before));
}

TEST_F(MoveSize, DoubleClickOnAnIconRestoresIt) {
    start();
    s.in_task(task, [] { ShowWindow(window, SW_MINIMIZE); });
    ASSERT_TRUE(IsIconic(window));
    const RECT icon = window_rect(window);
    const int x = icon.right - 10, y = (icon.top + icon.bottom) / 2;
    // The two clicks follow each other with no time advanced between them, so that they count as a
    // double click.
    s.click(x, y);
    s.click(x, y);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_TRUE(is(window_rect(window), before));
}

TEST_F(MoveSize, AnIconWithoutAClassIconIsPaintedByTheProgram) {
    start();
    s.in_task(task, [] { ShowWindow(window, SW_MINIMIZE); });
    s.run_until_idle();
    const w16::NcLayout L = nc_layout_of(s, window);
    // Minimized, the client area is the icon itself, so what the program paints there is the icon.
    EXPECT_EQ(L.client, L.icon);
    ASSERT_FALSE(logged(WM_PAINT).empty()) << "WM_PAINT goes to the program, IsIconic true";
    // The middle of the 32 by 32 square that the window procedure fills with BLACKNESS.
    EXPECT_EQ(s.pixel(L.icon.left + 16, L.icon.top + 16), 0u);
    RECT c;
    GetClientRect(window, &c);
    EXPECT_EQ(c.right, 32);
    EXPECT_EQ(c.bottom, 32);
}

TEST_F(MoveSize, DrawIconDrawsThroughTheDeviceContext) {
    start();
    // Each starts as the opposite of what is expected, so a call that never ran cannot pass.
    BOOL stock = FALSE, unknown = TRUE;
    s.in_task(task, [&] {
        HDC dc = GetDC(window);
        stock = DrawIcon(dc, 10, 20, LoadIcon(0, IDI_APPLICATION));
        // A handle that was not loaded from anywhere, to show that DrawIcon reports failure for
        // it.
        unknown = DrawIcon(dc, 50, 20, HICON(0x1234));
        ReleaseDC(window, dc);
    });
    EXPECT_TRUE(stock);
    EXPECT_FALSE(unknown);
    POINT o{0, 0};
    ClientToScreen(window, &o);
    // The stock icon's stand-in: a framed square, where the client's white was.
    EXPECT_EQ(s.pixel(o.x + 10, o.y + 20), w16::sys_pixel(COLOR_WINDOWFRAME));
    // Drawn at 10,20 and 32 pixels wide and high, the icon covers 10 to 41 across and 20 to 51
    // down. So 41,51 is its last pixel, and 42,52 is already the client's white.
    EXPECT_EQ(s.pixel(o.x + 41, o.y + 51), w16::sys_pixel(COLOR_WINDOWFRAME));
    EXPECT_EQ(s.pixel(o.x + 42, o.y + 52), 0xFFFFFFu);
    EXPECT_EQ(s.pixel(o.x + 50, o.y + 20), 0xFFFFFFu) << "an unknown icon draws nothing";
}

}  // namespace
