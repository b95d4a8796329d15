// The full-repaint check itself: it finds pixels and text that no repaint would put
// there, finds nothing on a screen that is true, and leaves the session as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <w16/testapi.h>

#include "gdi/font.h"
#include "system/session.h"
#include "system/text_capture.h"
#include "user/window_manager.h"

namespace {

HWND window = 0;
int paints = 0;
bool draw_caption_text = true;

LRESULT proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        ++paints;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (draw_caption_text) TextOut(dc, 2, 2, "true", 4);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(hwnd, msg, wp, lp);
}

INT window_main(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = inst;
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "checked";
    RegisterClass(&wc);
    window = CreateWindow("checked", "Checked", WS_OVERLAPPEDWINDOW | WS_VSCROLL, 40, 30, 300, 200, 0, 0, inst,
                          nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
    return 0;
}

bool covers(const std::vector<RECT>& rects, int x, int y) {
    for (const RECT& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

TEST(RepaintCheck, TrueScreenHasNoDifference) {
    w16::test::TestSession s;
    s.start(window_main);
    EXPECT_TRUE(s.repaint_differences().empty());
    // Again, with the update region the check leaves behind.
    EXPECT_TRUE(s.repaint_differences().empty());
}

// Stale pixels and stale text, over the desktop, a frame and a client area.
TEST(RepaintCheck, FindsWhatNoRepaintWouldDraw) {
    struct Case {
        const char* what;
        int x, y;
        bool text;
    };
    const Case cases[] = {
        {"pixels over the desktop", 500, 400, false},
        {"pixels over the caption", 120, 36, false},
        {"pixels over the scroll bar", 328, 120, false},
        {"pixels over the client area", 100, 120, false},
        {"text over the desktop", 500, 400, true},
        {"text over the client area", 100, 120, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w16::test::TestSession s;
        s.start(window_main);
        s.run_until_idle();
        w16::Surface& screen = s.session().screen();
        w16::Region all(screen.bounds());
        if (c.text)
            screen.draw_text(all, c.x, c.y, *w16::stock_font(OEM_FIXED_FONT), "stale", 5, 0, 0xFFFFFF, true);
        else
            screen.fill_rect(all, {c.x, c.y, c.x + 3, c.y + 2}, 0x123456);
        std::vector<RECT> diff = s.repaint_differences();
        ASSERT_FALSE(diff.empty());
        EXPECT_TRUE(covers(diff, c.x, c.y));
        EXPECT_FALSE(covers(diff, 5, 470));
        for (const RECT& r : diff) {
            EXPECT_GE(r.left, c.x - 1);
            EXPECT_GE(r.top, c.y - 1);
            EXPECT_LE(r.bottom, c.y + 20);
        }
    }
}

// Text the live screen lost though its pixels stayed is a difference too.
TEST(RepaintCheck, FindsTextTheCaptureLost) {
    w16::test::TestSession s;
    s.start(window_main);
    s.run_until_idle();
    w16::Surface& screen = s.session().screen();
    POINT p{2, 2};
    ClientToScreen(window, &p);
    // Copying the pixels onto themselves keeps them and forgets the cells beneath.
    std::vector<w16::Pixel> block(8 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) block[size_t(y * 8 + x)] = screen.get(p.x + x, p.y + y);
    screen.draw_pixels(w16::Region(screen.bounds()), p.x, p.y, 8, 8, block.data(), 8);
    std::vector<RECT> diff = s.repaint_differences();
    EXPECT_TRUE(covers(diff, p.x, p.y));
}

TEST(RepaintCheck, LeavesTheLiveSessionAsItWas) {
    w16::test::TestSession s;
    HTASK t = s.start(window_main);
    s.run_until_idle();
    draw_caption_text = false;
    // Pending, not yet painted: the check must leave it pending.
    w16::WindowManager& wm = s.session().wm();
    w16::Rect r{10, 10, 30, 40};
    wm.invalidate(*wm.window(window), &r, true);
    w16::Surface& screen = s.session().screen();
    std::vector<w16::Pixel> before(screen.pixels(), screen.pixels() + screen.width() * screen.height());
    std::string capture_before = w16::text_capture(s.session());
    RECT pending = s.update_rect(window);
    int paints_before = paints;
    wm.repaint_differences();
    EXPECT_EQ(paints, paints_before + 1);  // the check's own paint
    RECT after = s.update_rect(window);
    EXPECT_EQ(after.left, pending.left);
    EXPECT_EQ(after.top, pending.top);
    EXPECT_EQ(after.right, pending.right);
    EXPECT_EQ(after.bottom, pending.bottom);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), screen.pixels()));
    EXPECT_EQ(w16::text_capture(s.session()), capture_before);
    // The program now paints without its text: once it has, the screen is true again.
    EXPECT_TRUE(s.running(t));
    s.in_task(t, [] { InvalidateRect(window, nullptr, TRUE); });
    EXPECT_TRUE(s.repaint_differences().empty());
}

}  // namespace
