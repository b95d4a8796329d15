/*
 * Sorts the messages of a modal loop, fetches them, and makes the system's own popup windows. A
 * loop calls next_message until it returns false and picks its action with the message tests. A
 * popup is created hidden, raised with make_topmost and only then shown.
 */
#include "user/modal_loop.h"

#include <algorithm>

#include "kernel/scheduler.h"
#include "user/user_context.h"
#include "user/window_manager.h"

namespace w16 {

bool is_key_message(UINT msg) { return msg >= WM_KEYDOWN && msg <= WM_SYSCHAR; }

bool is_mouse_message(UINT msg) {
    return (msg >= WM_MOUSEMOVE && msg <= WM_RBUTTONDBLCLK) ||
           (msg >= WM_NCMOUSEMOVE && msg <= WM_NCLBUTTONDBLCLK);
}

bool is_button_down(UINT msg) {
    return msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_NCLBUTTONDOWN ||
           msg == WM_NCLBUTTONDBLCLK;
}

bool is_button_up(UINT msg) { return msg == WM_LBUTTONUP || msg == WM_NCLBUTTONUP; }

// Screen coordinates for client and nonclient messages alike, unlike lParam.
Point message_point(const MSG& msg) { return {msg.pt.x, msg.pt.y}; }

bool next_message(MSG& msg) {
    if (GetMessage(&msg, 0, 0, 0)) return true;
    // GetMessage took WM_QUIT off; posting it again lets the task's outer loop end too, with the
    // same exit code.
    PostQuitMessage(INT(msg.wParam));
    return false;
}

HWND create_system_window(const char* class_name, WNDPROCFN proc, const char* text,
                          DWORD style, const Rect& r, HWND owner) {
    UserContext& s = *UserContext::current();
    WindowManager& wm = s.wm();
    const HINSTANCE system = s.scheduler().system_instance();
    // Registered on first use; later calls keep the first proc, whatever they pass.
    if (!wm.find_class(class_name, system)) {
        WNDCLASS wc{};
        wc.lpfnWndProc = proc;
        wc.cbWndExtra = INT(sizeof(void*));
        wc.hInstance = system;
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        wc.lpszClassName = class_name;
        // The system's classes belong to no program's module.
        if (!wm.register_class(wc, "")) return 0;
    }
    // WS_VISIBLE is stripped because make_topmost ignores visible windows.
    return wm.create_window(class_name, text, style & ~DWORD(WS_VISIBLE), r.left, r.top,
                            r.width(), r.height(), owner, 0, system, nullptr);
}

void make_topmost(Window& w) {
    Window* desktop = UserContext::current()->wm().desktop();
    if (w.parent != desktop || w.visible()) return;
    // Hidden, so moving it in the Z order changes nothing on the screen.
    std::erase(desktop->children, &w);
    // The front of the list is the top.
    desktop->children.insert(desktop->children.begin(), &w);
    w.topmost = true;
}

}  // namespace w16
