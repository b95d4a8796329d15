// Messages to windows: a sent one runs the window procedure, in its task's thread when
// that is another task's; a posted one waits in the queue of the window's task.
#include "user/window_manager.h"

#include "kernel/fault.h"
#include "kernel/scheduler.h"
#include "user/user_context.h"

namespace w16 {

LRESULT WindowManager::call_proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) {
    if (!w.proc) return DefWindowProc(w.handle, msg, wp, lp);
    return call_program([&] { return w.proc(w.handle, msg, wp, lp); });
}

LRESULT WindowManager::send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = window(hwnd);
    if (!w) return 0;
    if (w == desktop_.get()) return 0;
    Task* self = session_.scheduler().running_task();
    if (self && self->handle == w->task) return call_proc(*w, msg, wp, lp);
    HTASK target = w->task;
    return session_.scheduler().call_in_task(target, [this, hwnd, msg, wp, lp]() -> LRESULT {
        Window* again = window(hwnd);
        return again ? call_proc(*again, msg, wp, lp) : 0;
    });
}

bool WindowManager::post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Task* t = nullptr;
    if (hwnd) {
        Window* w = window(hwnd);
        if (!w || w == desktop_.get()) return false;
        t = session_.scheduler().task(w->task);
    } else {
        t = session_.scheduler().running_task();
    }
    if (!t) return false;
    QueuedMessage q;
    q.msg.hwnd = hwnd;
    q.msg.message = msg;
    q.msg.wParam = wp;
    q.msg.lParam = lp;
    q.msg.time = DWORD(session_.scheduler().now());
    q.msg.pt = {INT(cursor_pos_.x), INT(cursor_pos_.y)};
    t->posted.push_back(q);
    session_.scheduler().note_activity();
    return true;
}

}  // namespace w16
