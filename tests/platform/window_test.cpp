// Window creation and showing: the messages in their order, and calls with handles that
// name nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <w16/testapi.h>

namespace {

std::vector<std::string> log;

const char* msg_name(UINT m) {
    switch (m) {
    case WM_NCCREATE: return "WM_NCCREATE";
    case WM_CREATE: return "WM_CREATE";
    case WM_SHOWWINDOW: return "WM_SHOWWINDOW";
    case WM_SIZE: return "WM_SIZE";
    case WM_MOVE: return "WM_MOVE";
    case WM_ACTIVATE: return "WM_ACTIVATE";
    case WM_SETFOCUS: return "WM_SETFOCUS";
    case WM_KILLFOCUS: return "WM_KILLFOCUS";
    case WM_ERASEBKGND: return "WM_ERASEBKGND";
    case WM_PAINT: return "WM_PAINT";
    case WM_DESTROY: return "WM_DESTROY";
    case WM_NCDESTROY: return "WM_NCDESTROY";
    default: return nullptr;
    }
}

LRESULT logging_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (const char* n = msg_name(m)) {
        std::string entry = n;
        if (m == WM_SIZE) entry += " " + std::to_string(LOWORD(l)) + "x" + std::to_string(HIWORD(l));
        log.push_back(entry);
    }
    return DefWindowProc(h, m, w, l);
}

HWND made = 0;
RECT made_client{};
INT create_main(HINSTANCE inst, HINSTANCE, LPSTR, INT show) {
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = logging_proc;
    wc.hInstance = inst;
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "Logger";
    if (!RegisterClass(&wc)) return 1;
    if (RegisterClass(&wc)) return 2;  // a second registration of the name fails
    made = CreateWindow("LOGGER", "Logged", WS_OVERLAPPEDWINDOW, 40, 30, 300, 200, 0, 0, inst, nullptr);
    log.push_back("-- shown");
    ShowWindow(made, show);
    log.push_back("-- updated");
    UpdateWindow(made);
    GetClientRect(made, &made_client);
    log.push_back("-- destroyed");
    DestroyWindow(made);
    return 0;
}

TEST(Windows, CreationShowingAndDestructionInWindowsOrder) {
    w16::test::TestSession s;
    HTASK t = s.start(create_main);
    s.run_until_idle();
    ASSERT_FALSE(s.running(t));
    ASSERT_EQ(s.exit_code(t), 0);
    std::string size = "WM_SIZE " + std::to_string(made_client.right) + "x" + std::to_string(made_client.bottom);
    std::vector<std::string> want{
        "WM_NCCREATE", "WM_CREATE",                       // CreateWindow; hidden until shown
        "-- shown",    "WM_SHOWWINDOW", size,  "WM_MOVE",  // the first show tells the size
        "WM_ACTIVATE", "WM_SETFOCUS",                     // a shown top-level window gets the focus
        "-- updated",  "WM_PAINT",      "WM_ERASEBKGND",  // erasing happens inside BeginPaint
        "-- destroyed", "WM_SHOWWINDOW", "WM_DESTROY", "WM_NCDESTROY"};
    EXPECT_EQ(log, want);
}

INT invalid_main(HINSTANCE, HINSTANCE, LPSTR, INT) {
    const HWND bad = 0x7777;
    char buf[8] = "xxxxxxx";
    RECT r{1, 2, 3, 4};
    PAINTSTRUCT ps;
    int failures = 0;
    failures += GetWindowText(bad, buf, sizeof buf) != 0 || buf[0] != 0;
    failures += GetClassName(bad, buf, sizeof buf) != 0;
    GetWindowRect(bad, &r);
    failures += r.left != 0 || r.right != 0;
    failures += ShowWindow(bad, SW_SHOW) != FALSE;
    failures += DestroyWindow(bad) != FALSE;
    failures += SendMessage(bad, WM_USER, 0, 0) != 0;
    failures += PostMessage(bad, WM_USER, 0, 0) != FALSE;
    failures += BeginPaint(bad, &ps) != 0;
    failures += GetDC(bad) != 0;
    failures += SetScrollPos(bad, SB_VERT, 3, TRUE) != 0;
    failures += SetTimer(bad, 1, 10, nullptr) != 0;
    failures += GlobalLock(0x5555) != nullptr;
    failures += GlobalFree(0x5555) == 0;
    failures += LocalLock(0x5555) != nullptr;
    failures += _lread(HFILE(77), buf, 4) != UINT(HFILE_ERROR);
    failures += _lclose(HFILE(77)) != HFILE_ERROR;
    failures += EnumWindows(nullptr, 0) != FALSE;
    failures += SelectObject(0x5555, GetStockObject(WHITE_BRUSH)) != 0;
    failures += TextOut(0x5555, 0, 0, "x", 1) != FALSE;
    failures += GetWindowWord(bad, GWW_HINSTANCE) != 0;
    failures += CreateWindow("no such class", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr) != 0;
    InvalidateRect(bad, nullptr, TRUE);
    UpdateWindow(bad);
    ScrollWindow(bad, 1, 1, nullptr, nullptr);
    SetWindowText(bad, "x");
    return INT(failures);
}

// Runs a task whose exit code counts the calls that answered wrongly.
void expect_no_wrong_answers(W16WinMainProc task_main) {
    w16::test::TestSession s;
    HTASK t = s.start(task_main);
    s.run_until_idle();
    ASSERT_FALSE(s.running(t));
    EXPECT_EQ(s.exit_code(t), 0) << "calls that answered wrongly";
}

TEST(Windows, InvalidHandlesFailAsWindowsFails) { expect_no_wrong_answers(invalid_main); }

// A destroyed window's handle, values beside a live one and values never given name
// nothing, through every handle the session gives as it wraps round to its first.
INT nearby_main(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = inst;
    wc.lpszClassName = "plain";
    RegisterClass(&wc);
    auto make = [&] { return CreateWindow("plain", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, inst, nullptr); };
    const HWND gone = make();
    const HWND live = make();
    DestroyWindow(gone);
    struct Case {
        HWND hwnd;
        BOOL is_window;
    };
    const Case cases[] = {
        {live, TRUE},          {GetDesktopWindow(), TRUE}, {gone, FALSE},
        {HWND(live + 1), FALSE}, {HWND(live - 1), FALSE},  {HWND(live + 12), FALSE},
        {0x0FF4, FALSE},       {0xFFFF, FALSE},            {0, FALSE},
    };
    int failures = 0;
    for (const Case& c : cases) {
        failures += IsWindow(c.hwnd) != c.is_window;
        // A null window posts to the task itself.
        if (!c.is_window && c.hwnd) failures += PostMessage(c.hwnd, WM_USER, 0, 0) != FALSE;
    }
    // More windows made and destroyed than there are handles: each is found while it
    // lives and not after.
    for (int i = 0; i < 5200; ++i) {
        const HWND h = make();
        failures += h == 0 || h == live || !IsWindow(h);
        DestroyWindow(h);
        failures += IsWindow(h) != FALSE;
    }
    failures += IsWindow(live) != TRUE || IsWindow(gone) != FALSE;
    return INT(failures);
}

TEST(Windows, StaleNearbyAndWrappedHandles) { expect_no_wrong_answers(nearby_main); }

// EnumWindows walks top-level windows; EnumChildWindows every descendant, depth first.
std::vector<HWND> seen;
BOOL collect(HWND h, LPARAM) {
    seen.push_back(h);
    return TRUE;
}
HWND top_a = 0, top_b = 0, child = 0, grandchild = 0;
INT enum_main(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = inst;
    wc.lpszClassName = "plain";
    RegisterClass(&wc);
    top_a = CreateWindow("plain", "A", WS_OVERLAPPED, 0, 0, 100, 100, 0, 0, inst, nullptr);
    top_b = CreateWindow("plain", "B", WS_OVERLAPPED, 0, 0, 100, 100, 0, 0, inst, nullptr);
    child = CreateWindow("plain", "c", WS_CHILD, 0, 0, 50, 50, top_a, 0, inst, nullptr);
    grandchild = CreateWindow("plain", "g", WS_CHILD, 0, 0, 10, 10, child, 0, inst, nullptr);
    FARPROC p = MakeProcInstance(reinterpret_cast<FARPROC>(collect), inst);
    EnumChildWindows(top_a, p, 0);
    seen.push_back(0);
    EnumWindows(p, 0);
    FreeProcInstance(p);
    seen.push_back(0);
    return EnumWindows(p, 0) ? 1 : 0;  // a freed instance fails
}

TEST(Windows, EnumerationDepthFirstAndThroughProcInstances) {
    w16::test::TestSession s;
    HTASK t = s.start(enum_main);
    s.run_until_idle();
    EXPECT_EQ(s.exit_code(t), 0);
    // Children of A depth first, then the top-level windows, the newest on top.
    std::vector<HWND> want{child, grandchild, 0, top_b, top_a, 0};
    EXPECT_EQ(seen, want);
}

}  // namespace
