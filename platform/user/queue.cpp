// Message queues: GetMessage, PeekMessage, PostMessage, SendMessage, TranslateMessage,
// DispatchMessage. A task's queue is read in Windows' order: posted messages, input,
// then WM_PAINT while an update region is not empty, then WM_TIMER when a timer is due.
#include <w16/windows.h>

#include "kernel/fault.h"
#include "kernel/proc_instances.h"
#include "kernel/scheduler.h"
#include "user/queue.h"
#include "user/user_context.h"
#include "user/window_manager.h"

using namespace w16;

namespace {

// Dereferenced unchecked, so these functions may run only while a context is current.
UserContext& session() { return *UserContext::current(); }
WindowManager& wm() { return session().wm(); }

// Both limits are inclusive, and a pair of zeros lets every message through.
bool in_range(UINT msg, UINT first, UINT last) {
    if (first == 0 && last == 0) return true;
    return msg >= first && msg <= last;
}

// A filter also accepts messages for the descendants of its window. A message whose window no
// longer exists passes only without a filter or with that very handle.
bool for_window(HWND msg_hwnd, HWND filter) {
    if (!filter) return true;
    if (msg_hwnd == filter) return true;
    Window* w = wm().window(msg_hwnd);
    Window* f = wm().window(filter);
    return w && f && wm().is_descendant(*w, *f);
}

// Takes the oldest match and leaves those passed over in their places.
bool take_from(std::deque<QueuedMessage>& q, Task& t, MSG* msg, HWND filter, UINT first,
               UINT last, bool remove) {
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (!in_range(it->msg.message, first, last) || !for_window(it->msg.hwnd, filter)) continue;
        *msg = it->msg;
        if (remove) {
            // The key must be saved before erase() ends the iterator's life. The whole entry is
            // kept because its character is not part of MSG and TranslateMessage() needs it.
            if (it->msg.message == WM_KEYDOWN || it->msg.message == WM_SYSKEYDOWN) t.last_key = *it;
            q.erase(it);
        }
        t.message_time = msg->time;
        return true;
    }
    return false;
}

// The order of the tests is the priority of the messages; with `remove` false the queues and the
// quit flag stay as they are.
bool find_message(Task& t, MSG* msg, HWND filter, UINT first, UINT last, bool remove) {
    // Most polls find both queues empty.
    if (!t.posted.empty() && take_from(t.posted, t, msg, filter, first, last, remove)) return true;
    if (!t.input.empty() && take_from(t.input, t, msg, filter, first, last, remove)) return true;
    // Quit is a flag, not a queue entry, so matching posted messages and input are delivered
    // first. The window filter does not apply to it, and if the range leaves it out it stays
    // pending.
    if (t.quit_posted && in_range(WM_QUIT, first, last)) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = WPARAM(t.quit_code);
        if (remove) t.quit_posted = false;
        return true;
    }
    if (in_range(WM_PAINT, first, last))
        if (Window* w = wm().window_needing_paint(t.handle, filter)) {
            *msg = MSG{};
            // WM_PAINT is made up on the spot, and `remove` takes nothing away: it comes again
            // until BeginPaint or validation empties the update region.
            msg->hwnd = w->handle;
            msg->message = WM_PAINT;
            msg->time = DWORD(session().scheduler().now());
            return true;
        }
    if (in_range(WM_TIMER, first, last)) return wm().take_due_timer(t.handle, filter, *msg, remove);
    return false;
}

}  // namespace

namespace w16 {

// Asks the same search as GetMessage() without taking anything, into a message that is then
// discarded.
bool queue_has_message(Task& t, HWND hwnd, UINT first, UINT last) {
    MSG msg;
    return find_message(t, &msg, hwnd, first, last, false);
}

}  // namespace w16

extern "C" {

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
    Task* t = session().scheduler().running_task();
    if (!t || !msg) return FALSE;
    for (;;) {
        // Done before every search, so also each time the task wakes.
        session().scheduler().serve_incoming(*t);
        if (find_message(*t, msg, hwnd, first, last, true)) break;
        // The filter is recorded on the task before it gives up its turn, so that what it waits
        // for is known meanwhile. Waking is no promise of a message: the loop searches again.
        t->wait_hwnd = hwnd;
        t->wait_first = first;
        t->wait_last = last;
        session().scheduler().yield_task(*t, Task::State::waiting);
    }
    return msg->message != WM_QUIT;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags) {
    Task* t = session().scheduler().running_task();
    if (!t || !msg) return FALSE;
    bool remove = (flags & PM_REMOVE) != 0;
    session().scheduler().serve_incoming(*t);
    if (find_message(*t, msg, hwnd, first, last, remove)) return TRUE;
    // With PM_NOYIELD the call ends here, before anything that could let another task run.
    if (flags & PM_NOYIELD) return FALSE;
    // A poller that goes on keeps its turn: nothing can show its bars before it yields.
    if (session().scheduler().poll_may_continue(*t)) return FALSE;
    t->wait_hwnd = hwnd;
    t->wait_first = first;
    t->wait_last = last;
    // Nothing waiting: other tasks run, and the session may let time pass.
    session().scheduler().yield_task(*t, Task::State::polling);
    // A second search lets this same call return a message that arrived while others ran.
    return find_message(*t, msg, hwnd, first, last, remove) ? TRUE : FALSE;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return wm().post(hwnd, msg, wp, lp); }

void PostQuitMessage(INT code) {
    if (Task* t = session().scheduler().running_task()) {
        // Nothing is queued; a second call before WM_QUIT is read only replaces the exit code.
        t->quit_posted = true;
        t->quit_code = code;
        session().scheduler().note_activity();
    }
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return wm().send(hwnd, msg, wp, lp); }

BOOL InSendMessage(void) {
    Task* t = session().scheduler().running_task();
    return t && t->send_depth > 0;
}

DWORD GetMessageTime(void) {
    Task* t = session().scheduler().running_task();
    return t ? t->message_time : 0;
}

BOOL TranslateMessage(const MSG* msg) {
    Task* t = session().scheduler().running_task();
    if (!t || !msg) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
    const QueuedMessage& k = t->last_key;
    // Only the key message last removed from the queue can be translated, and only if it is passed
    // on unchanged. A zero character means that the key gives none.
    if (k.ch == 0 || k.msg.hwnd != msg->hwnd || k.msg.wParam != msg->wParam ||
        k.msg.lParam != msg->lParam || k.msg.message != msg->message)
        return FALSE;
    QueuedMessage c;
    c.msg = *msg;
    c.msg.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    c.msg.wParam = k.ch;
    // Posted messages are read before input, so the character arrives ahead of any key still
    // waiting. It keeps the key's window, time and lParam.
    t->posted.push_back(c);
    return TRUE;
}

LONG DispatchMessage(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // A timer with a procedure of its own: lParam names its slot.
        FARPROC proc = session().procs().resolve(wm().timer_proc(msg->lParam));
        // If the procedure does not resolve, the message goes to the window procedure like a timer
        // without one.
        if (proc) {
            call_program([&] { reinterpret_cast<TIMERPROC>(proc)(msg->hwnd, WM_TIMER, msg->wParam, msg->time); });
            return 0;
        }
    }
    // The window may have been destroyed since the message was fetched, so the handle is looked up
    // again.
    Window* w = wm().window(msg->hwnd);
    if (!w) return 0;
    return wm().call_proc(*w, msg->message, msg->wParam, msg->lParam);
}

}  // extern "C"
