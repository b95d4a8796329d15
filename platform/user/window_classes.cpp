// Window classes: registered by a module, found by name for an instance, and gone with
// the last running instance of their module.
#include "user/window_manager.h"

#include <algorithm>
#include <strings.h>

#include "kernel/scheduler.h"
#include "user/user_context.h"
#include "user/window_manager_parts.h"

namespace w16 {

namespace {

// Classes are told apart by module and name, the name compared without regard to case; a null name
// matches nothing. Registering, finding and unregistering all compare through here, after the
// instance has been turned into a module name.
bool same_name(const std::string& a, const char* b) { return b && strcasecmp(a.c_str(), b) == 0; }

}  // namespace

bool WindowManager::register_class(const WNDCLASS& wc, const std::string& module) {
    if (!wc.lpszClassName || !*wc.lpszClassName || !wc.lpfnWndProc) return false;
    // Only a second class of this name in the same module is refused; another module may use the
    // name too.
    for (auto& c : classes_)
        if (c->module == module && same_name(c->name, wc.lpszClassName)) return false;
    auto cls = std::make_shared<WindowClass>();
    cls->name = wc.lpszClassName;
    cls->wc = wc;
    // The caller's strings need not outlive the call, so the pointers are dropped; the name lives
    // on in cls->name.
    cls->wc.lpszClassName = nullptr;
    cls->wc.lpszMenuName = nullptr;
    cls->instance = wc.hInstance;
    cls->module = module;
    cls->module_base = module_base_of(session_, wc.hInstance);
    classes_.push_back(cls);
    return true;
}

bool WindowManager::unregister_class(const char* name, HINSTANCE instance) {
    auto mi = session_.scheduler().module_of_instance(instance);
    std::string module = mi ? mi->name : "";
    for (auto it = classes_.begin(); it != classes_.end(); ++it)
        if ((*it)->module == module && same_name((*it)->name, name)) {
            // A class stays while a window uses it.
            for (auto& [h, w] : windows_)
                if (w->cls == *it) return false;
            classes_.erase(it);
            return true;
        }
    return false;
}

std::shared_ptr<WindowClass> WindowManager::find_class(const char* name, HINSTANCE instance) {
    auto mi = session_.scheduler().module_of_instance(instance);
    std::string module = mi ? mi->name : "";
    for (auto& c : classes_)
        if (c->module == module && same_name(c->name, name)) return c;
    // Reached only when the module has no such class, so a module's own class hides a global one
    // of the same name.
    for (auto& c : classes_)
        if ((c->wc.style & CS_GLOBALCLASS) && same_name(c->name, name)) return c;
    return nullptr;
}

void WindowManager::release_module_classes(const std::string& module, HTASK ending, Scheduler& scheduler) {
    // A class lasts while any instance of its module runs.
    for (auto& t : scheduler.tasks())
        if (t->handle != ending && t->state != Task::State::finished && t->module &&
            t->module->name == module)
            return;
    // Only the list's hold is dropped: a window still open keeps its class through its shared_ptr.
    std::erase_if(classes_, [&](const std::shared_ptr<WindowClass>& c) { return c->module == module; });
}

}  // namespace w16
