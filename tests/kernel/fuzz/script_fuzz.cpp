// Input scripts come from users: any bytes must give commands that keep the parser's
// promises, or a clean error. What parses is then run, as the launcher runs it, in a
// headless session with a program that has a menu, scroll bars, a caret, a timer and a
// child window: no input may break the driver or the window manager.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <w16/windows.h>

#include "system/driver.h"
#include "system/script.h"
#include "system/session.h"

using w16::ScriptCommand;
using Kind = ScriptCommand::Kind;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

size_t numbers_for(Kind k) {
    switch (k) {
    case Kind::wait: return 1;
    case Kind::click:
    case Kind::hover:
    case Kind::resize:
    case Kind::move: return 2;
    case Kind::wheel: return 3;
    case Kind::drag: return 4;
    default: return 0;
    }
}

void check_command(const ScriptCommand& c) {
    namespace limits = w16::script_limits;
    check(c.numbers.size() == numbers_for(c.kind));
    for (int v : c.numbers) check(v >= -limits::coordinate && v <= limits::wait_ms);
    if (c.kind == Kind::wait) check(c.numbers[0] >= 0);
    if (c.kind == Kind::resize) check(c.numbers[0] >= 0 && c.numbers[1] >= 0);
    if (c.kind == Kind::click || c.kind == Kind::hover || c.kind == Kind::drag || c.kind == Kind::move ||
        c.kind == Kind::wheel)
        for (int v : c.numbers) check(v <= limits::coordinate);
    check(!c.cursor || c.kind == Kind::snap);
    if (c.kind == Kind::key) check(c.repeat >= 1 && c.repeat <= limits::repeat && c.key.vk != 0);
    if (c.kind == Kind::type) {
        check(!c.text.empty() && c.text.size() <= limits::line_bytes);
        for (char ch : c.text) {
            w16::KeyStroke k;
            check(w16::key_for_char(uint8_t(ch), k));
        }
    }
    if (c.kind == Kind::snap || c.kind == Kind::snaptext || c.kind == Kind::start)
        check(!c.text.empty() && c.text.find('#') == std::string::npos);
}

LRESULT CALLBACK program_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE:
        SetScrollRange(hwnd, SB_VERT, 0, 100, FALSE);
        SetScrollRange(hwnd, SB_HORZ, 0, 100, FALSE);
        SetTimer(hwnd, 1, 250, nullptr);
        CreateWindow("fuzzchild", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 60, 40, hwnd, 0,
                     HINSTANCE(GetWindowWord(hwnd, GWW_HINSTANCE)), nullptr);
        return 0;
    case WM_SETFOCUS:
        CreateCaret(hwnd, 0, 2, 14);
        ShowCaret(hwnd);
        return 0;
    case WM_KILLFOCUS:
        DestroyCaret();
        return 0;
    case WM_CHAR:
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_COMMAND:
        InvalidateRect(hwnd, nullptr, msg != WM_CHAR);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        TextOut(dc, 2, 2, "fuzz", 4);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

INT program_main(HINSTANCE inst, HINSTANCE prev, LPSTR, INT show) {
    if (!prev) {
        WNDCLASS wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = program_proc;
        wc.hInstance = inst;
        wc.hbrBackground = GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "fuzzprog";
        RegisterClass(&wc);
        wc.style = 0;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "fuzzchild";
        RegisterClass(&wc);
    }
    HMENU popup = CreateMenu();
    AppendMenu(popup, MF_STRING, 101, "&Open");
    AppendMenu(popup, MF_STRING, 102, "E&xit");
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, UINT(popup), "&File");
    AppendMenu(bar, MF_STRING, 103, "&Help");
    HWND hwnd = CreateWindow("fuzzprog", "Fuzz", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, CW_USEDEFAULT,
                             0, CW_USEDEFAULT, 0, 0, bar, inst, nullptr);
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}

// Runs the commands as the launcher would, with what costs time cut down (the bounds
// themselves are the parser's to check) and with nothing written or loaded from where
// the input says: snapshots go to one private file, and start runs the program above.
void run(const std::vector<ScriptCommand>& commands) {
    static const std::string out = [] {
        char dir[] = "/tmp/w16-script-fuzz-XXXXXX";
        check(mkdtemp(dir) != nullptr);
        return std::string(dir) + "/out";
    }();
    w16::SessionOptions so;
    // A small screen: its pixels are most of the cost of each run, in making it and in
    // snapshots of it.
    so.width = 320;
    so.height = 240;
    so.module_dirs = {"/nonexistent"};
    w16::Session session(std::move(so));
    w16::Driver driver(session);
    session.scheduler().start_function(program_main, "");
    session.scheduler().run_until_idle();
    int starts = 0;
    size_t ran = 0;
    for (ScriptCommand c : commands) {
        if (++ran > 64) break;
        if (c.kind == Kind::wait) c.numbers[0] = std::min(c.numbers[0], 2000);
        if (c.kind == Kind::key) c.repeat = std::min(c.repeat, 8);
        if (c.kind == Kind::type) c.text.resize(std::min<size_t>(c.text.size(), 32));
        if (c.kind == Kind::snap || c.kind == Kind::snaptext) c.text = out;
        if (c.kind == Kind::start) {
            if (++starts <= 3) session.scheduler().start_function(program_main, c.args, c.text);
            session.scheduler().run_until_idle();
            continue;
        }
        std::string error;
        if (!driver.run(c, error)) {
            check(error.rfind("line ", 0) == 0);
            break;
        }
    }
    driver.close_all(5000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<ScriptCommand> commands;
    std::string error;
    if (!w16::parse_script(in, commands, error)) {
        check(error.rfind("line ", 0) == 0 && commands.empty());
        return 0;
    }
    int last_line = 0;
    for (const ScriptCommand& c : commands) {
        check(c.line > last_line);
        last_line = c.line;
        check_command(c);
    }
    run(commands);
    return 0;
}
