// Update regions, BeginPaint's rectangle, ScrollWindow, the caret and the text capture.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <w16/testapi.h>

#include "screen/png.h"

namespace {

// Set by paint_main inside the task and read by the test bodies, so it is usable only after a
// start and run_until_idle.
HWND window = 0;
// Grows with each WM_PAINT that proc handles and is not emptied between sessions, so a test clears
// it before counting.
std::vector<RECT> paints;
// Read at paint time, not at start: set it before the task starts to have the first paint draw
// text, and clear it before a repaint that should leave the area blank.
bool paint_text = false;
// The empty fifth entry is a spare row, drawn with length 0 until a test points it at other bytes.
const char* lines[] = {"alpha", "beta", "gamma", "delta", ""};

LRESULT proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        // Copied here because BeginPaint also empties the update region; afterwards this rectangle
        // is the only trace of what was invalid.
        paints.push_back(ps.rcPaint);
        if (paint_text) {
            SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
            TEXTMETRIC tm;
            GetTextMetrics(dc, &tm);
            for (int i = 0; i < 5; ++i) TextOut(dc, 0, INT(i * tm.tmHeight), lines[i], INT(strlen(lines[i])));
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Puts WM_QUIT in the queue, which makes GetMessage return 0 and ends the loop in paint_main.
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(hwnd, msg, wp, lp);
}

void register_class(HINSTANCE inst, const char* name, WNDPROCFN proc, int brush) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = inst;
    // BeginPaint erases with this brush when an invalidation asked for erasing, so it decides what
    // a cleared area looks like.
    wc.hbrBackground = GetStockObject(brush);
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

// Creates the window and then serves messages until told to stop.
INT paint_main(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    register_class(inst, "painter", proc, WHITE_BRUSH);
    window = CreateWindow("painter", "Painter", WS_OVERLAPPEDWINDOW, 20, 20, 300, 200, 0, 0, inst, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    // Sends WM_PAINT straight to proc, so the first paint is done before the message loop begins.
    UpdateWindow(window);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}

TEST(Painting, FirstShowPaintsWholeClientThenInvalidationsAccumulate) {
    w16::test::TestSession s;
    HTASK t = s.start(paint_main);
    s.run_until_idle();
    ASSERT_FALSE(paints.empty());
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(paints[0].right, client.right);
    EXPECT_EQ(paints[0].bottom, client.bottom);
    paints.clear();
    s.in_task(t, [] {
        // The two rectangles do not touch; rcPaint is the box around both: left min(10, 50) = 10,
        // top min(10, 5) = 5, right max(20, 60) = 60, bottom max(20, 40) = 40.
        RECT a{10, 10, 20, 20}, b{50, 5, 60, 40};
        InvalidateRect(window, &a, FALSE);
        InvalidateRect(window, &b, FALSE);
    });
    ASSERT_EQ(paints.size(), 1u);  // one WM_PAINT for both
    EXPECT_EQ(paints[0].left, 10);
    EXPECT_EQ(paints[0].top, 5);
    EXPECT_EQ(paints[0].right, 60);
    EXPECT_EQ(paints[0].bottom, 40);
}

TEST(Painting, ScrollWindowMovesPixelsAndInvalidatesTheStrip) {
    w16::test::TestSession s;
    paint_text = true;
    HTASK t = s.start(paint_main);
    s.run_until_idle();
    std::string before = s.text_capture();
    ASSERT_NE(before.find("alpha\nbeta\ngamma\ndelta"), std::string::npos) << before;
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // A black pixel of the 'b' of "beta" in row 1 (16-pixel rows).
    paint_text = false;
    paints.clear();
    RECT strip{};
    s.session();
    s.in_task(t, [&] {
        // A negative distance moves the contents up: "beta", drawn at y = 16, lands at 0, and
        // "alpha" goes to -16, outside the client area.
        ScrollWindow(window, 0, -16, nullptr, nullptr);
        // Must be asked in the same call as the scroll: once the task handles its WM_PAINT,
        // BeginPaint has emptied the region. FALSE leaves the background alone.
        GetUpdateRect(window, &strip, FALSE);
    });
    RECT client;
    GetClientRect(window, &client);
    // The uncovered strip is the bottom 16 rows.
    EXPECT_EQ(strip.top, client.bottom - 16);
    EXPECT_EQ(strip.bottom, client.bottom);
    EXPECT_EQ(strip.left, 0);
    EXPECT_EQ(strip.right, client.right);
    // The text moved up one row with the pixels; the row that left is gone.
    std::string after = s.text_capture();
    EXPECT_NE(after.find("beta\ngamma\ndelta"), std::string::npos) << after;
    EXPECT_EQ(after.find("alpha"), std::string::npos) << after;
}

TEST(Painting, ErasingForgetsText) {
    w16::test::TestSession s;
    paint_text = true;
    HTASK t = s.start(paint_main);
    s.run_until_idle();
    paint_text = false;
    // A null rectangle means the whole client area and TRUE asks for erasing. With paint_text off,
    // proc puts no text back over the white background.
    s.in_task(t, [] { InvalidateRect(window, nullptr, TRUE); });
    std::string after = s.text_capture();
    EXPECT_EQ(after.find("alpha"), std::string::npos) << after;
    // The window itself is still listed, so the missing text is not just an empty capture.
    EXPECT_NE(after.find("== Painter [painter]"), std::string::npos) << after;
}

TEST(Painting, CaptureReadsTheScreenAsWindowsLatin1) {
    w16::test::TestSession s;
    paint_text = true;
    // A hex escape takes in every hex digit that follows, so each one here is followed by a space,
    // a backslash or the letter q. Byte 0x81 has no character in the code page and is expected as
    // "?".
    lines[4] = "\x80 caf\xE9 \x93q\x94 \x81\x9F";
    s.start(paint_main);
    s.run_until_idle();
    // The row was already drawn during run_until_idle, so restoring the entry does not affect the
    // capture and keeps later tests at four lines.
    lines[4] = "";
    paint_text = false;
    std::string capture = s.text_capture();
    EXPECT_NE(capture.find("delta\n\u20AC caf\u00E9 \u201Cq\u201D ?\u0178"), std::string::npos) << capture;
}

// Paints and scrolls of a window that others may cover: whatever lies above it, inside
// it or off the screen, the screen afterwards equals a repaint from nothing.
struct Arrangement {
    const char* name;
    RECT window;         // the painted window, screen coordinates
    // Empty means right is not greater than left. For a child these are client coordinates of the
    // painted window, otherwise screen coordinates.
    RECT other;          // a second window; empty for none
    bool other_is_child; // inside the painted window's client area instead of above it
    bool other_shown;
};

// Hands the case to scroller_main, whose fixed signature has no room for it; it must be filled in
// before the task starts.
Arrangement arrangement;
HWND scroller = 0;
// Has to change together with each ScrollWindow, or the moved pixels and a fresh repaint would
// show different lines.
int first_line = 0;  // the line drawn at the top of the client area
// Must be above zero before the first WM_PAINT, since the paint loop advances by it and would
// otherwise not end.
int row = 0;         // line height

LRESULT scroller_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
        RECT client;
        GetClientRect(hwnd, &client);
        for (int y = 0, line = first_line; y < client.bottom; y += row, ++line) {
            char text[16];
            int n = snprintf(text, sizeof text, "line %d", line);
            TextOut(dc, 0, INT(y), text, INT(n));
            RECT rest{INT(n * 8), INT(y), client.right, INT(y + row)};
            // The shade follows the line number, not the row, so rows left in the wrong place show
            // up in the comparison even beside the text.
            FillRect(dc, &rest, GetStockObject(line % 2 ? GRAY_BRUSH : LTGRAY_BRUSH));
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

INT scroller_main(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    register_class(inst, "scroller", scroller_proc, WHITE_BRUSH);
    register_class(inst, "other", DefWindowProc, DKGRAY_BRUSH);
    const Arrangement& a = arrangement;
    scroller = CreateWindow("scroller", "Scroller", WS_OVERLAPPEDWINDOW, a.window.left, a.window.top,
                            a.window.right - a.window.left, a.window.bottom - a.window.top, 0, 0, inst,
                            nullptr);
    // No UpdateWindow follows: WM_PAINT has to wait for the message loop, because row is measured
    // only below.
    ShowWindow(scroller, SW_SHOWNORMAL);
    HDC dc = GetDC(scroller);
    SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    ReleaseDC(scroller, dc);
    row = tm.tmHeight;
    if (a.other.right > a.other.left) {
        DWORD style = (a.other_is_child ? WS_CHILD : WS_POPUP) | WS_BORDER;
        HWND other = CreateWindow("other", "", style, a.other.left, a.other.top, a.other.right - a.other.left,
                                  a.other.bottom - a.other.top, a.other_is_child ? scroller : 0, 0, inst,
                                  nullptr);
        if (a.other_shown) ShowWindow(other, SW_SHOWNORMAL);
    }
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
    return 0;
}

TEST(Painting, PaintsAndScrollsReachOnlyWhatShows) {
    const Arrangement cases[] = {
        {"alone", {20, 20, 320, 220}, {}, false, false},
        {"covered at the bottom right", {20, 20, 320, 220}, {200, 120, 400, 300}, false, true},
        {"covered in the middle", {20, 20, 320, 220}, {100, 80, 180, 140}, false, true},
        {"beside another", {20, 20, 320, 220}, {340, 20, 500, 200}, false, true},
        {"under a hidden window", {20, 20, 320, 220}, {100, 80, 180, 140}, false, false},
        {"with a child", {20, 20, 320, 220}, {40, 30, 120, 90}, true, true},
        {"partly off the screen", {500, 380, 800, 580}, {}, false, false},
    };
    for (const Arrangement& a : cases) {
        SCOPED_TRACE(a.name);
        arrangement = a;
        // The previous case leaves this at 0 + 2 - 1 + 3 + 1 = 5.
        first_line = 0;
        w16::test::TestSession s;
        HTASK t = s.start(scroller_main);
        s.run_until_idle();
        EXPECT_TRUE(s.repaint_differences().empty()) << "at the start";
        s.in_task(t, [] { InvalidateRect(scroller, nullptr, TRUE); });
        s.run_until_idle();
        EXPECT_TRUE(s.repaint_differences().empty()) << "after a paint of everything";
        s.in_task(t, [] {
            RECT part{30, 10, 250, 70};
            InvalidateRect(scroller, &part, FALSE);
        });
        s.run_until_idle();
        EXPECT_TRUE(s.repaint_differences().empty()) << "after a paint of a part";
        // Goes both up and down, by one line and by several; first_line runs 2, 1, 4 and so never
        // turns negative.
        for (int lines : {2, -1, 3}) {
            s.in_task(t, [&] {
                first_line += lines;
                // Showing later lines means moving the contents up, hence the minus: lines = -1
                // shifts everything down by one row and uncovers the top.
                ScrollWindow(scroller, 0, -lines * row, nullptr, nullptr);
            });
            s.run_until_idle();
            EXPECT_TRUE(s.repaint_differences().empty()) << "after a scroll of " << lines;
        }
        s.in_task(t, [&] {
            // Reaches below the client area on purpose of height alone: 400 exceeds the window's
            // height in each case, so the part spans all rows but only the left 150 columns.
            RECT part{0, 0, 150, 400};
            first_line += 1;
            ScrollWindow(scroller, 0, -row, &part, nullptr);
            // Right of the part the lines did not move: draw them again as they are now.
            RECT right{150, 0, 2000, 2000};
            InvalidateRect(scroller, &right, FALSE);
        });
        s.run_until_idle();
        EXPECT_TRUE(s.repaint_differences().empty()) << "after a scroll of a part";
        s.close_all();
    }
}

TEST(Caret, ShowAndHideNest) {
    w16::test::TestSession s;
    HTASK t = s.start(paint_main);
    s.run_until_idle();
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // One pixel inside the caret, which is placed at (4, 4) and covers x 4 to 7 and y 4 to 13 of
    // the client area.
    int x = origin.x + 5, y = origin.y + 5;
    uint32_t white = s.pixel(x, y);
    std::string shot = ::testing::TempDir() + "caret.png";
    s.in_task(t, [] {
        // A zero bitmap gives a solid block, here 4 wide and 10 high.
        CreateCaret(window, 0, 4, 10);
        SetCaretPos(4, 4);
        ShowCaret(window);  // created hidden: one show makes it visible
        HideCaret(window);
        HideCaret(window);
        // Counting hides: 1 when created, 0 after the show, 2 after two hides, 1 now. The single
        // ShowCaret further down brings it to 0.
        ShowCaret(window);  // still hidden once
    });
    EXPECT_EQ(s.pixel(x, y), white);  // the framebuffer never holds the caret
    s.in_task(t, [] { ShowCaret(window); });
    // Shown now: a snapshot carries it (inverted pixels) while blinking is in its on phase.
    ASSERT_TRUE(s.snapshot(shot));
    // Taking the snapshot must not leave the caret behind in the framebuffer.
    EXPECT_EQ(s.pixel(x, y), white);
    int w = 0, h = 0;
    std::vector<uint32_t> png;
    std::string error;
    ASSERT_TRUE(w16::read_png(shot, w, h, png, error)) << error;
    // Pixels are stored row by row, hence y * w + x. The exclusive-or flips all 24 colour bits, as
    // the caret does on screen.
    EXPECT_EQ(png[size_t(y) * size_t(w) + size_t(x)], white ^ 0xFFFFFFu);
    EXPECT_EQ(png[size_t(y) * size_t(w) + size_t(origin.x + 1)], white);  // left of the caret
}

}  // namespace
