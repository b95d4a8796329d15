/*
 * Builds the one running system, takes it down again, and gives free functions elsewhere a way to
 * reach its parts. The constructor makes the parts in the order they depend on each other and
 * enters them in kernel_ and user_, the pointer tables that calls go through. While the session
 * runs, the scheduler calls back through its Host interface, and each callback hands the work to
 * the part that keeps the state. The destructor stops the scheduler before anything a task might
 * still use.
 */
#include "system/session.h"

#include <stdexcept>

#include "gdi/gdi.h"
#include "kernel/current.h"
#include "kernel/file_table.h"
#include "kernel/global_memory.h"
#include "kernel/proc_instances.h"
#include "user/clipboard.h"
#include "user/cursor_table.h"
#include "user/menu.h"
#include "user/queue.h"
#include "user/window_manager.h"

namespace w16 {

// ---------------------------------------------------------------- where the calls find it

KernelContext* KernelContext::current_ = nullptr;

namespace {

// A null current context stays null through the cast, and the callers below that test for it
// depend on that.
Session* the_session() { return static_cast<Session*>(UserContext::current()); }

}  // namespace

Session* Session::current() { return the_session(); }

// This and current_menus need a running session. The two screen size calls do not, and answer 640
// by 480 without one.
Gdi& current_gdi() { return the_session()->gdi(); }
MenuTable& current_menus() { return the_session()->menus(); }
int current_screen_width() { return the_session() ? the_session()->screen().width() : 640; }
int current_screen_height() { return the_session() ? the_session()->screen().height() : 480; }
size_t global_bytes_after(const void* p) {
    return the_session() ? the_session()->global_memory().bytes_after(p) : SIZE_MAX;
}

// ---------------------------------------------------------------- life

Session::Session(SessionOptions options) : options_(std::move(options)) {
    // Thrown before current_ is touched, so a refused second session leaves the running one in
    // place.
    if (current_) throw std::logic_error("a w16 session is already running in this process");
    current_ = this;
    // A part that cannot be made (a screen too large for memory) must not leave the
    // process thinking a session runs.
    try {
        faults_ = std::make_unique<FaultHandlers>();
        kernel_.faults = faults_.get();
        // The backend is moved out of options_, so options().backend is null from here on and
        // backend_ is the one to use.
        backend_ = options_.backend ? std::move(options_.backend) : make_headless_backend();
        // Host is a private base, so the conversion has to happen inside a member; make_unique
        // could not do it.
        Scheduler::Host& host = *this;  // what the scheduler may ask of the session
        scheduler_ = std::make_unique<Scheduler>(host, *backend_, options_);
        screen_ = std::make_unique<Surface>(options_.width, options_.height);
        gdi_ = std::make_unique<Gdi>(*screen_);
        menus_ = std::make_unique<MenuTable>();
        global_ = std::make_unique<GlobalMemory>();
        clipboard_ = std::make_unique<Clipboard>(*global_);
        // The backend's own clipboard (the X selection) and the session's follow each other.
        clipboard_->set_bridge(
            {[this](const std::optional<std::string>& text) { backend_->offer_clipboard(text); },
             [this] { return backend_->fetch_clipboard(); }});
        cursors_ = std::make_unique<CursorTable>();
        files_ = std::make_unique<FileTable>();
        procs_ = std::make_unique<ProcInstances>();
        kernel_ = {scheduler_.get(), global_.get(), files_.get(), procs_.get(), faults_.get(), &options_};
        // The window manager's constructor takes this session, so its entry stays null until the
        // object exists.
        user_ = {nullptr,    menus_.get(),  clipboard_.get(), cursors_.get(),
                 gdi_.get(), screen_.get(), backend_.get()};
        wm_ = std::make_unique<WindowManager>(*this);
        user_.wm = wm_.get();
    } catch (...) {
        current_ = nullptr;
        throw;
    }
}

Session::~Session() {
    // The scheduler goes first: it abandons the tasks still running where they wait,
    // before what they might reach is taken down.
    scheduler_.reset();
    // Cleared only after the scheduler is gone, so tasks being abandoned still find it through the
    // table.
    kernel_.scheduler = nullptr;
    wm_.reset();
    user_.wm = nullptr;
    faults_.reset();
    kernel_.faults = nullptr;
    // The remaining members go after this, in reverse order of declaration: the clipboard before
    // the global memory it refers to, and GDI before its screen.
    current_ = nullptr;
}

// ---------------------------------------------------------------- what the scheduler asks

bool Session::has_message(Task& t) { return queue_has_message(t, t.wait_hwnd, t.wait_first, t.wait_last); }

// The clipboard must come before the global memory: it forgets the blocks it handed to the task
// and leaves freeing them to free_all_of. Instance data is keyed by the instance, not by the task
// handle.
void Session::release_task(Task& task) {
    wm_->release_task(task.handle);
    menus_->free_all_of(task.handle);
    gdi_->free_objects_of(task.handle);
    clipboard_->release_task(task.handle);
    cursors_->release_task(task.handle);
    global_->free_all_of(task.handle);
    files_->close_all_of(task.handle);
    procs_->free_all_of(task.instance());
}

void Session::release_module(const std::string& module, HTASK ending) {
    wm_->release_module_classes(module, ending, *scheduler_);
}

uint64_t Session::next_timer_due_after(uint64_t now) { return wm_->next_timer_due_after(now); }
uint64_t Session::next_caret_blink() { return wm_->next_caret_blink(); }
void Session::present() { wm_->present(); }
void Session::route_input(const InputEvent& event) { wm_->inject(event); }

void Session::turn_ends(Task& task) { wm_->redraw_stale_scroll_bars(task.handle); }

}  // namespace w16
