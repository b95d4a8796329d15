// A small program for the modal loops' end-to-end tests: a window with a menu that
// shows its state as text. "File" holds Ask... (a Yes/No/Cancel box owned by the
// window), Count (counts its commands) and Exit; typed characters are echoed, clicks in
// the client area are counted, and a timer ticks every 100 ms. With the command line
// "stubborn" it swallows WM_CLOSE, as a program that will not be closed does. It carries
// a cursor resource, MODAL_CURSOR: a 16 x 16 white square framed in black, its hot spot
// in the middle.
#include <array>
#include <cstdint>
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

namespace {

// The cursor as a .cur file image: directory, one entry, then the bitmap's header, its
// two colours, the XOR bits and the AND bits, rows bottom-up.
constexpr std::array<uint8_t, 326> make_cursor() {
    std::array<uint8_t, 326> f{};
    size_t at = 0;
    auto u16 = [&](uint32_t v) { f[at++] = uint8_t(v); f[at++] = uint8_t(v >> 8); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    u16(0), u16(2), u16(1);
    f[at++] = 32, f[at++] = 32, f[at++] = 2, f[at++] = 0;
    u16(15), u16(15), u32(304), u32(22);
    u32(40), u32(32), u32(64), u16(1), u16(1);
    for (int i = 0; i < 6; ++i) u32(0);
    u32(0x000000), u32(0xFFFFFF);
    for (int plane = 0; plane < 2; ++plane)
        for (int row = 31; row >= 0; --row) {
            uint32_t bits = plane == 0 ? 0 : ~0u;  // XOR: black; AND: transparent
            if (row >= 8 && row < 24) {
                const uint32_t square = 0x00FFFF00u, inside = row > 8 && row < 23 ? 0x007FFE00u : 0;
                bits = plane == 0 ? inside : ~square;
            }
            for (int shift = 24; shift >= 0; shift -= 8) f[at++] = uint8_t(bits >> shift);
        }
    return f;
}

constexpr std::array<uint8_t, 326> kCursor = make_cursor();
const W16Resource kResources[] = {{12, "MODAL_CURSOR", kCursor.data(), uint32_t(kCursor.size())}};

}  // namespace

W16_MODULE("MODALPROG", "Modal loops test program", 0, 4096, 5120, nullptr, 0, kResources, 1);
