// A small program for the modal loops' end-to-end tests: a window with a menu that
// shows its state as text. "File" holds Ask... (a Yes/No/Cancel box owned by the
// window), Count (counts its commands) and Exit; typed characters are echoed, clicks in
// the client area are counted, and a timer ticks every 100 ms. With the command line
// "stubborn" it swallows WM_CLOSE, as a program that will not be closed does.
#include <cstring>
#include <string>

#include <w16/module.h>
#include <w16/windows.h>

namespace {

constexpr UINT kAsk = 100;
constexpr UINT kCount = 101;
constexpr UINT kExit = 102;

HWND window = 0;
int commands = 0;
int answer = -1;
int clicks = 0;
int ticks = 0;
std::string typed;
bool stubborn = false;

std::string numbered(const char* label, int n) { return label + (" " + std::to_string(n)); }

void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    const std::string rows[] = {numbered("count", commands), numbered("answer", answer),
                                numbered("clicks", clicks), numbered("ticks", ticks),
                                "typed: " + typed};
    int y = 0;
    for (const std::string& row : rows) {
        TextOut(dc, 0, y, row.c_str(), INT(row.size()));
        y += tm.tmHeight;
    }
    EndPaint(hwnd, &ps);
}

void changed() { InvalidateRect(window, nullptr, TRUE); }

LRESULT proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_COMMAND:
        if (wp == kCount) {
            ++commands;
            changed();
        } else if (wp == kAsk) {
            answer = MessageBox(hwnd, "Really ask?", "Question", MB_YESNOCANCEL);
            changed();
        } else if (wp == kExit) {
            DestroyWindow(hwnd);
        }
        return 0;
    case WM_CHAR:
        if (wp >= 0x20 && typed.size() < 40) {
            typed += char(wp);
            changed();
        }
        return 0;
    case WM_LBUTTONDOWN:
        ++clicks;
        changed();
        return 0;
    case WM_TIMER:
        ++ticks;
        changed();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_CLOSE:
        if (stubborn) return 0;
        return DefWindowProc(hwnd, msg, wp, lp);
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

}  // namespace

INT WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, INT show) {
    stubborn = command_line && std::strcmp(command_line, "stubborn") == 0;
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "modalprog";
    if (!RegisterClass(&wc)) return 1;
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, kAsk, "&Ask...");
    AppendMenu(file, MF_STRING, kCount, "&Count");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING, kExit, "E&xit");
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, file, "&File");
    // Above the screen's middle, where message boxes go.
    window = CreateWindow("modalprog", "Modal Test", WS_OVERLAPPEDWINDOW, 0, 0, 400, 180, 0,
                          bar, instance, nullptr);
    if (!window) return 1;
    SetTimer(window, 1, 100, nullptr);
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return INT(msg.wParam);
}

W16_MODULE("MODALPROG", "Modal loops test program", 0, 4096, 5120, nullptr, 0, nullptr, 0);
