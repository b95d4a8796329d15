/*
 * Runs a small windowed program and records what reaches its window procedure, and gives the tests
 * the helpers to drive it and read the record. Everything is shared through globals: a test calls
 * reset_program, changes settings if it needs to, and then starts program_main, which reads them
 * while it builds the window. From then on proc appends to events, and logged and logged_wparams
 * filter that list by message. The input helpers inject one event and run the session until idle,
 * so its effects can be checked as soon as they return.
 */
#include "modal/modal_program.h"

#include <cstring>

#include "screen/backend.h"
#include "system/session.h"
#include "user/window_manager.h"

namespace modal_test {

Settings settings;
// Set when CreateWindow returns, so it is still 0 during the messages sent while the window is
// being created.
HWND window = 0;
std::vector<Logged> events;
std::vector<int> box_results;
int timer_ticks = 0;

namespace {

// #32768 is the system's window class for popup menus.
bool any_popup() {
    for (w16::Window* w : w16::Session::current()->wm().top_level_windows())
        if (w->cls->name == "#32768") return true;
    return false;
}

void record(UINT msg, WPARAM wp, LPARAM lp) { events.push_back({msg, wp, lp, any_popup()}); }

// Lets the program answer its scroll bars as an application would. Codes not listed are logged by
// proc but leave the thumb where it is.
void scroll(HWND hwnd, int bar, WPARAM code, LPARAM lp) {
    int pos = GetScrollPos(hwnd, bar);
    switch (code) {
    case SB_LINEUP: --pos; break;
    case SB_LINEDOWN: ++pos; break;
    case SB_PAGEUP: pos -= 10; break;
    case SB_PAGEDOWN: pos += 10; break;
    case SB_THUMBPOSITION:
        if (!settings.apply_thumb_position) return;
        // The cast keeps the sign of the 16-bit position: 0xFFFF becomes -1, not 65535.
        pos = int16_t(LOWORD(lp));
        break;
    default: return;
    }
    SetScrollPos(hwnd, bar, pos, TRUE);
}

LRESULT proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        // Logged before the box opens, because MessageBox returns only when it is answered and
        // proc is called again meanwhile.
        record(msg, wp, lp);
        if (wp == kAsk)
            box_results.push_back(MessageBox(settings.box_owned ? hwnd : 0,
                                             settings.box_text.c_str(), "Question",
                                             settings.box_type));
        return 0;
    case WM_SYSCOMMAND:
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
        record(msg, wp, lp);
        // Logged, then left to DefWindowProc, which carries out system commands such as minimizing
        // and closing.
        break;
    case WM_VSCROLL:
    case WM_HSCROLL:
        record(msg, wp, lp);
        scroll(hwnd, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, wp, lp);
        return 0;
    case WM_SIZE:
    case WM_MOVE:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
        record(msg, wp, lp);
        return 0;
    case WM_TIMER:
        ++timer_ticks;
        return 0;
    case WM_PAINT:
        // Its class has no icon, so a minimized window paints its own: black.
        if (IsIconic(hwnd)) {
            // Only the minimized window logs WM_PAINT, so an entry in the log means that the
            // program painted its icon.
            record(msg, wp, lp);
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            PatBlt(dc, 0, 0, 32, 32, BLACKNESS);
            EndPaint(hwnd, &ps);
            return 0;
        }
        break;
    case WM_SETCURSOR:
        // The wParam is the window under the cursor. TRUE ends the handling, so a child does not
        // set its own cursor.
        if (settings.claim_child_cursor && HWND(wp) != hwnd) {
            SetCursor(LoadCursor(0, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

w16::InputEvent mouse_event(int x, int y) {
    w16::InputEvent ev;
    ev.kind = w16::InputEvent::Kind::mouse_move;
    ev.x = x;
    ev.y = y;
    return ev;
}

}  // namespace

INT program_main(HINSTANCE instance, HINSTANCE, LPSTR, INT show) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = settings.class_cursor ? LoadCursor(0, settings.class_cursor) : 0;
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "modal_test";
    RegisterClass(&wc);

    // The & marks the letter that chooses an item, and the tab starts its shortcut text. Tests
    // also find items by position, so their order matters.
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, kNew, "&New\tCtrl+N");
    AppendMenu(file, MF_STRING, kOpen, "&Open...");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING | MF_GRAYED, kGrey, "&Grey");
    AppendMenu(file, MF_STRING, kExit, "E&xit");
    HMENU more = CreatePopupMenu();
    AppendMenu(more, MF_STRING, kDeep, "&Deep");
    HMENU edit = CreatePopupMenu();
    AppendMenu(edit, MF_STRING, kCopy, "&Copy");
    AppendMenu(edit, MF_STRING, kPaste, "&Paste");
    AppendMenu(edit, MF_POPUP, more, "&More");
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, file, "&File");
    AppendMenu(bar, MF_POPUP, edit, "&Edit");
    AppendMenu(bar, MF_STRING, kHelp, "&Help");

    window = CreateWindow("modal_test", "Modal", settings.style, settings.x, settings.y,
                          settings.width, settings.height, 0, bar, instance, nullptr);
    SetScrollRange(window, SB_VERT, 0, 100, FALSE);
    SetScrollRange(window, SB_HORZ, 0, 100, FALSE);
    // One tick each 100 ms, which tests count to see that a modal loop still dispatches messages.
    SetTimer(window, 7, 100, nullptr);
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        // Turns key messages into the WM_CHAR that the tests read as typed text.
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return INT(msg.wParam);
}

void reset_program() {
    settings = Settings{};
    window = 0;
    events.clear();
    box_results.clear();
    timer_ticks = 0;
}

std::vector<Logged> logged(UINT msg) {
    std::vector<Logged> out;
    for (const Logged& l : events)
        if (l.msg == msg) out.push_back(l);
    return out;
}

std::vector<WPARAM> logged_wparams(UINT msg) {
    std::vector<WPARAM> out;
    for (const Logged& l : logged(msg)) out.push_back(l.wp);
    return out;
}

void clear_log() { events.clear(); }

std::vector<HWND> popups(w16::test::TestSession& s) {
    std::vector<HWND> out;
    for (HWND h : s.top_level_windows()) {
        // A class name too long for the buffer is cut short and cannot match.
        char name[16] = {};
        GetClassName(h, name, sizeof name);
        if (std::strcmp(name, "#32768") == 0) out.push_back(h);
    }
    return out;
}

void mouse_move(w16::test::TestSession& s, int x, int y) {
    s.session().wm().inject(mouse_event(x, y));
    s.run_until_idle();
}

void mouse_button(w16::test::TestSession& s, int x, int y, bool down) {
    w16::InputEvent ev = mouse_event(x, y);
    ev.kind = w16::InputEvent::Kind::mouse_button;
    ev.button = 1;
    ev.down = down;
    s.session().wm().inject(ev);
    s.run_until_idle();
}

void key_event(w16::test::TestSession& s, UINT vk, bool down, bool alt) {
    w16::InputEvent ev;
    ev.kind = w16::InputEvent::Kind::key;
    ev.vk = uint16_t(vk);
    ev.down = down;
    ev.alt = alt;
    s.session().wm().inject(ev);
    s.run_until_idle();
}

RECT window_rect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

w16::NcLayout nc_layout_of(w16::test::TestSession& s, HWND hwnd) {
    // Pending work is finished first, so the layout is that of the window as it now stands.
    s.run_until_idle();
    w16::WindowManager& wm = s.session().wm();
    w16::Window* w = wm.window(hwnd);
    return w ? wm.layout(*w) : w16::NcLayout{};
}

w16::Point centre(const w16::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace modal_test
