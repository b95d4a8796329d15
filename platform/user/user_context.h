// What USER's code reaches of the running session: its own tables, GDI, the screen and
// its backend, and the kernel below. The session (system/) provides it; USER never sees
// the session itself.
#pragma once

#include "kernel/kernel_context.h"

namespace w16 {

class Backend;
class Clipboard;
class Gdi;
class MenuTable;
class Surface;
class WindowManager;

class UserContext : public KernelContext {
public:
    // The running session's; null with none.
    static UserContext* current();

    virtual WindowManager& wm() = 0;
    virtual MenuTable& menus() = 0;
    virtual Clipboard& clipboard() = 0;
    virtual Gdi& gdi() = 0;
    virtual Surface& screen() = 0;
    virtual Backend& backend() = 0;

protected:
    ~UserContext() = default;
};

}  // namespace w16
