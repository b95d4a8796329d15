// What USER's code reaches of the running session: its own tables, GDI, the screen and
// its backend, and the kernel below. The session (system/) provides it; USER never sees
// the session itself.
#pragma once

#include "kernel/kernel_context.h"

namespace w16 {

class Backend;
class Clipboard;
class CursorTable;
class Gdi;
class MenuTable;
class Surface;
class WindowManager;

class UserContext : public KernelContext {
public:
    // The running session's; null with none. The one session is a UserContext.
    static UserContext* current() { return static_cast<UserContext*>(KernelContext::current()); }

    WindowManager& wm() { return *user_.wm; }
    MenuTable& menus() { return *user_.menus; }
    Clipboard& clipboard() { return *user_.clipboard; }
    CursorTable& cursors() { return *user_.cursors; }
    Gdi& gdi() { return *user_.gdi; }
    Surface& screen() { return *user_.screen; }
    Backend& backend() { return *user_.backend; }

protected:
    // As KernelContext's parts: owned by the session, set as it makes them.
    struct Parts {
        WindowManager* wm = nullptr;
        MenuTable* menus = nullptr;
        Clipboard* clipboard = nullptr;
        CursorTable* cursors = nullptr;
        Gdi* gdi = nullptr;
        Surface* screen = nullptr;
        Backend* backend = nullptr;
    };
    Parts user_;

    ~UserContext() = default;
};

}  // namespace w16
