// The GDI calls as a program makes them, in a headless session: StretchDIBits never
// reads past the global memory block that holds the bits.
#include <gtest/gtest.h>

#include <cstring>

#include <w16/testapi.h>

namespace {

HWND window = 0;

LRESULT proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(hwnd, msg, wp, lp);
}

INT window_main(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = inst;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "dibtest";
    RegisterClass(&wc);
    window = CreateWindow("dibtest", "DIB", WS_OVERLAPPEDWINDOW, 10, 10, 200, 150, 0, 0, inst, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}

TEST(GdiSession, StretchDibitsReadsOnlyTheRowsInTheGlobalBlock) {
    w16::test::TestSession s;
    HTASK task = s.start(window_main);
    s.run_until_idle();
    ASSERT_NE(window, 0);

    // An 8-bit, 4 x 4 bottom-up DIB whose colour index is its memory row; the block
    // holds two rows and a bit of the third.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[256];
    } info{};
    info.h.biSize = sizeof info.h;
    info.h.biWidth = 4;
    info.h.biHeight = 4;
    info.h.biPlanes = 1;
    info.h.biBitCount = 8;
    info.h.biCompression = BI_RGB;
    for (int i = 0; i < 4; ++i) info.colors[i] = RGBQUAD{BYTE(i * 10), BYTE(i * 20), BYTE(i * 30), 0};
    int lines = -1, full_lines = -1;
    POINT origin{0, 0};
    s.in_task(task, [&] {
        ClientToScreen(window, &origin);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 2 * 4 + 2);
        auto* bits = static_cast<BYTE*>(GlobalLock(block));
        ASSERT_NE(bits, nullptr);
        for (int i = 0; i < 10; ++i) bits[i] = BYTE(i / 4);
        HDC dc = GetDC(window);
        lines = StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 4, 4, bits, reinterpret_cast<BITMAPINFO*>(&info),
                              DIB_RGB_COLORS, SRCCOPY);
        ReleaseDC(window, dc);
        GlobalUnlock(block);
        GlobalFree(block);

        // The same from memory that is no global block: all four rows are trusted.
        BYTE plain[16];
        for (int i = 0; i < 16; ++i) plain[i] = BYTE(i / 4);
        dc = GetDC(window);
        full_lines = StretchDIBits(dc, 10, 0, 4, 4, 0, 0, 4, 4, plain, reinterpret_cast<BITMAPINFO*>(&info),
                                   DIB_RGB_COLORS, SRCCOPY);
        ReleaseDC(window, dc);
    });
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(full_lines, 4);
    const uint32_t background = s.pixel(origin.x + 30, origin.y + 30);
    for (int y = 0; y < 4; ++y) {
        const int row = 3 - y;  // memory row shown on screen row y
        const uint32_t color = (uint32_t(row * 30) << 16) | (uint32_t(row * 20) << 8) | uint32_t(row * 10);
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(s.pixel(origin.x + x, origin.y + y), row < 2 ? color : background) << x << "," << y;
            EXPECT_EQ(s.pixel(origin.x + 10 + x, origin.y + y), color) << x << "," << y;
        }
    }
    s.close_all();
}

}  // namespace
