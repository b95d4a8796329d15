/*
 * Builds the standard system menu from a window's style and state, and manages the copy a program
 * may change. standard_system_menu is the source for both uses: GetSystemMenu fills a new copy
 * from it, and system_menu_copy takes the grey state from it for a copy that exists. The window
 * holds the copy by handle, zero meaning none, and the handle is looked up in the menu table
 * before use because the menu may be gone.
 */
#include "user/system_menu.h"

#include "user/user_context.h"
#include "user/window_manager.h"

namespace w16 {

namespace {

MenuItem system_item(UINT id, const char* text, bool enabled) {
    MenuItem item;
    item.id = id;
    item.text = text;
    item.flags = enabled ? MF_STRING : MF_GRAYED;
    return item;
}

}  // namespace

Menu standard_system_menu(const Window& w) {
    const DWORD s = w.style;
    const bool min = s & WS_MINIMIZE, max = s & WS_MAXIMIZE;
    const bool top = !w.is_child();
    Menu m;
    m.popup = true;
    m.items.push_back(system_item(SC_RESTORE, "&Restore", min || max));
    // Depends on max alone: a minimized window can still be moved, though not sized.
    m.items.push_back(system_item(SC_MOVE, "&Move", !max));
    m.items.push_back(system_item(SC_SIZE, "&Size", (s & WS_THICKFRAME) && !min && !max));
    m.items.push_back(system_item(SC_MINIMIZE, "Mi&nimize", top && (s & WS_MINIMIZEBOX) && !min));
    m.items.push_back(system_item(SC_MAXIMIZE, "Ma&ximize", top && (s & WS_MAXIMIZEBOX) && !max));
    MenuItem separator;
    separator.flags = MF_SEPARATOR;
    m.items.push_back(separator);
    m.items.push_back(system_item(SC_CLOSE, "&Close\tAlt+F4", !(w.cls->wc.style & CS_NOCLOSE)));
    return m;
}

Menu* system_menu_copy(Window& w) {
    MenuTable& menus = UserContext::current()->menus();
    Menu* copy = menus.get(w.system_menu);
    // Forgetting the dead handle lets the next GetSystemMenu make a new copy.
    if (!copy) {
        w.system_menu = 0;
        return nullptr;
    }
    constexpr UINT kState = MF_GRAYED | MF_DISABLED;
    for (const MenuItem& standard : standard_system_menu(w).items) {
        if (standard.separator()) continue;
        MenuItem* item = menus.locate(w.system_menu, standard.id, MF_BYCOMMAND);
        // Matched by id, so items the program removed are skipped and its own additions keep their
        // state.
        if (!item) continue;
        // Close is the program's to grey; the system only greys it for CS_NOCLOSE.
        if (standard.id == SC_CLOSE) item->flags |= standard.flags & kState;
        else item->flags = (item->flags & ~kState) | (standard.flags & kState);
    }
    return copy;
}

}  // namespace w16

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    w16::UserContext& session = *w16::UserContext::current();
    w16::Window* w = session.wm().window(hwnd);
    if (!w || !(w->style & WS_SYSMENU)) return 0;
    w16::MenuTable& menus = session.menus();
    // Revert just drops the copy and returns zero; a later call without it starts again from the
    // standard items.
    if (revert) {
        if (menus.get(w->system_menu)) menus.destroy(w->system_menu);
        w->system_menu = 0;
        return 0;
    }
    // An existing copy is refreshed on the way, and the program gets the same handle as before.
    if (w16::system_menu_copy(*w)) return w->system_menu;
    // The copy belongs to the window's task: it goes with the window, or with the task.
    const HMENU copy = menus.create(true, w->task);
    if (!copy) return 0;
    menus.get(copy)->items = w16::standard_system_menu(*w).items;
    w->system_menu = copy;
    return copy;
}
