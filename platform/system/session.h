// The session: one running Windows system. It puts the kernel, USER, GDI and the screen
// together: it owns the screen and its backend, the kernel's tables and scheduler, GDI
// and the window manager, and it is what their calls reach through their contexts.
#pragma once

#include <memory>

#include "kernel/fault.h"
#include "kernel/scheduler.h"
#include "screen/backend.h"
#include "screen/surface.h"
#include "user/user_context.h"

namespace w16 {

struct SessionOptions : KernelOptions {
    int width = 640;
    int height = 480;
    std::unique_ptr<Backend> backend;  // null: headless
};

class Session final : public UserContext, private Scheduler::Host {
public:
    explicit Session(SessionOptions options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The session of this process (at most one runs at a time).
    static Session* current();

    const SessionOptions& options() const { return options_; }

private:
    bool has_message(Task& task) override;
    void release_task(Task& task) override;
    void release_module(const std::string& module, HTASK ending) override;
    uint64_t next_timer_due_after(uint64_t now) override;
    uint64_t next_caret_blink() override;
    void present() override;
    void route_input(const InputEvent& event) override;
    void turn_ends(Task& task) override;

    SessionOptions options_;
    std::unique_ptr<FaultHandlers> faults_;
    std::unique_ptr<Surface> screen_;
    std::unique_ptr<Gdi> gdi_;
    std::unique_ptr<MenuTable> menus_;
    std::unique_ptr<GlobalMemory> global_;
    std::unique_ptr<Clipboard> clipboard_;
    std::unique_ptr<CursorTable> cursors_;
    std::unique_ptr<FileTable> files_;
    std::unique_ptr<ProcInstances> procs_;
    std::unique_ptr<WindowManager> wm_;
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<Scheduler> scheduler_;
};

}  // namespace w16
