// Timers: a fixed number in the session, each due a period after it was set, handed out
// as WM_TIMER to the task that set it when it asks for messages.
#include "user/window_manager.h"

#include <algorithm>

#include "kernel/scheduler.h"
#include "user/user_context.h"

namespace w16 {

UINT WindowManager::set_timer(HWND hwnd, UINT id, UINT period, FARPROC proc) {
    if (hwnd && !window(hwnd)) return 0;
    Task* t = session_.scheduler().running_task();
    uint64_t due = session_.scheduler().now() + std::max<UINT>(period, 1);
    if (hwnd)
        for (Timer& tm : timers_)
            if (tm.used && tm.hwnd == hwnd && tm.id == id) {
                tm.period = period;
                tm.due = due;
                tm.proc = proc;
                return id;
            }
    for (size_t i = 0; i < timers_.size(); ++i) {
        Timer& tm = timers_[i];
        if (tm.used) continue;
        tm.used = true;
        ++timers_set_;
        tm.hwnd = hwnd;
        tm.id = hwnd ? id : UINT(i + 1);
        tm.period = period;
        tm.due = due;
        tm.proc = proc;
        tm.task = t ? t->handle : 0;
        return hwnd ? (id ? id : UINT(1)) : tm.id;
    }
    return 0;
}

bool WindowManager::kill_timer(HWND hwnd, UINT id) {
    for (Timer& tm : timers_)
        if (tm.used && tm.hwnd == hwnd && tm.id == id) {
            free_timer(tm);
            return true;
        }
    return false;
}

void WindowManager::free_timer(Timer& tm) {
    tm = Timer{};
    --timers_set_;
}

bool WindowManager::has_due_timer(HTASK task, uint64_t now) {
    if (timers_set_ == 0) return false;
    for (const Timer& tm : timers_)
        if (tm.used && tm.task == task && tm.due <= now) return true;
    return false;
}

bool WindowManager::take_due_timer(HTASK task, HWND filter, MSG& msg, bool remove) {
    if (timers_set_ == 0) return false;
    // The timer due first is the one taken, if it is due by now.
    Timer* best = nullptr;
    for (Timer& tm : timers_)
        if (tm.used && tm.task == task && (!filter || tm.hwnd == filter))
            if (!best || tm.due < best->due) best = &tm;
    if (!best) return false;
    uint64_t now = session_.scheduler().now();
    if (best->due > now) return false;
    // Timer messages do not pile up: one is made when the timer is due, then it
    // starts its period again.
    if (remove) best->due = now + std::max<UINT>(best->period, 1);
    msg = MSG{};
    msg.hwnd = best->hwnd;
    msg.message = WM_TIMER;
    msg.wParam = best->id;
    msg.lParam = best->proc ? LPARAM(best - timers_.data() + 1) : 0;
    msg.time = DWORD(now);
    msg.pt = {INT(cursor_pos_.x), INT(cursor_pos_.y)};
    return true;
}

FARPROC WindowManager::timer_proc(LPARAM slot) const {
    if (slot < 1 || slot > LPARAM(timers_.size())) return nullptr;
    const Timer& tm = timers_[size_t(slot - 1)];
    return tm.used ? tm.proc : nullptr;
}

uint64_t WindowManager::next_timer_due_after(uint64_t now) {
    uint64_t next = UINT64_MAX;
    for (const Timer& tm : timers_)
        if (tm.used && tm.due > now) next = std::min(next, tm.due);
    return next;
}

}  // namespace w16
