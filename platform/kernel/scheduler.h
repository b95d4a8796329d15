// The scheduler: the tasks of one session and the time that passes for them. Tasks run
// one at a time, passing control only at their wait points (GetMessage, PeekMessage,
// SendMessage to another task, modal loops), and when every task is idle the scheduler
// lets time pass. What a task's messages and windows are it leaves to the layers above,
// which it asks through Scheduler::Host.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <w16/module.h>
#include <w16/windows.h>

#include "kernel/baton.h"
#include "kernel/task.h"
#include "screen/backend.h"

namespace w16 {

// What the kernel reports of itself and where it looks for program modules.
struct KernelOptions {
    int mode = 2;  // 0 real, 1 standard, 2 enhanced
    int winver_major = 3;
    int winver_minor = 0;
    std::vector<std::string> module_dirs;  // empty: the default folders
};

class Scheduler {
public:
    // What the scheduler asks of the layers above it; the session provides it.
    class Host {
    public:
        // Whether the task's queue holds a message for its GetMessage or PeekMessage.
        virtual bool has_message(Task& task) = 0;
        // Frees what an ending task owned: windows, menus, GDI objects, memory, files...
        virtual void release_task(Task& task) = 0;
        // The task's module instance has gone: its classes go with the module's last one.
        virtual void release_module(const std::string& module, HTASK ending) = 0;
        // When the next timer falls due after now; UINT64_MAX for none.
        virtual uint64_t next_timer_due_after(uint64_t now) = 0;
        // When the caret next turns on or off; UINT64_MAX with no caret shown.
        virtual uint64_t next_caret_blink() = 0;
        // Shows what changed on the screen (real-time backends).
        virtual void present() = 0;
        // Hands an input event to the windows.
        virtual void route_input(const InputEvent& event) = 0;
        // The task lets others run: what it left for later on the screen is drawn now,
        // before anything can show or read it.
        virtual void turn_ends(Task& task) = 0;

    protected:
        ~Host() = default;
    };

    Scheduler(Host& host, Backend& backend, const KernelOptions& options);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // ------------------------------------------------------------ tasks
    // Starts a program module found by name or path; 0 with error set when it cannot.
    HTASK start_module(const std::string& name_or_path, const std::string& command_line,
                       std::string& error, int show = SW_SHOWNORMAL);
    // Runs a function as a task's WinMain, as the run-time start-up would.
    HTASK start_function(W16WinMainProc win_main, const std::string& command_line,
                         const std::string& module_name = "TEST", int show = SW_SHOWNORMAL);
    Task* task(HTASK handle);
    Task* task_of_instance(HINSTANCE instance);
    Task* running_task();  // the task whose thread is running, null on the driver thread
    int task_count() const;
    bool all_tasks_finished() const { return task_count() == 0; }
    const std::vector<std::unique_ptr<Task>>& tasks() const { return tasks_; }
    std::shared_ptr<ModuleInstance> module_of_instance(HINSTANCE instance);
    // The path of the platform itself: the module file of the system's own windows.
    const std::string& system_module_path() const { return system_module_path_; }
    HINSTANCE system_instance() const { return 1; }

    // ------------------------------------------------------------ driving (driver thread)
    // Runs tasks until none has anything to do.
    void run_until_idle();
    // Lets ms of session time pass, running tasks as timers fall due.
    void advance(uint64_t ms);
    // Runs until every task has ended or the time limit passes; true when all ended.
    bool run_until_finished(uint64_t limit_ms);
    // Runs until every task is idle and then waits for input or the next timer (real-
    // time backends); returns false once the backend reports that the user quit.
    bool pump_real_time(int max_wait_ms);

    // Session time, ms.
    uint64_t now() const { return real_time_ ? backend_.clock_ms() - real_start_ : virtual_now_; }
    // The backend's clock_ms at session time ms (with a display; headless they are one).
    uint64_t backend_clock_at(uint64_t ms) const { return real_time_ ? ms + real_start_ : ms; }

    // Asks the session to end (a signal came): time stops passing, and a wait for the
    // backend returns. Any thread may call it.
    void interrupt();
    bool interrupted() const { return interrupted_.load(); }

    // ------------------------------------------------------------ called by tasks
    // Gives control away from a task that has nothing to do and returns when the
    // session gives it back (after something happened).
    void yield_task(Task& task, Task::State state);
    // Runs call in the thread of target (a task's window procedure) and returns its
    // result; from the driver thread or from another task.
    LRESULT call_in_task(HTASK target, const std::function<LRESULT()>& call);
    // Handles calls sent to this task while it waits.
    void serve_incoming(Task& task);
    // Ends the running task: exit list, unwinding, clean-up (never returns).
    [[noreturn]] void exit_task(int status);
    int add_exit_function(void (*fn)());

    // True when a task polling PeekMessage may go on at once instead of yielding: it did
    // work since it last polled or has had no "no message" answer in this turn, no other
    // task has anything to do, and the screen is current. The yield would only hand
    // control straight back. Counts as the task's answer for the turn.
    bool poll_may_continue(Task& task);

    // Something happened that may give a task work (a posted message, an invalidation).
    void note_activity() { ++activity_; }
    // Exit codes of ended tasks, by handle.
    int exit_code_of(HTASK handle) const;
    bool task_ended(HTASK handle) const;

private:
    HTASK launch(const std::shared_ptr<ModuleInstance>& module, W16WinMainProc win_main,
                 std::unique_ptr<LocalHeap> heap, HINSTANCE prev, const std::string& command_line,
                 int show);
    void task_main(Task* task);
    void clean_up_task(Task& task);
    void switch_to(Task& task);
    Task* next_task_with_work();
    bool task_has_work(Task& task);
    HTASK new_task_handle();
    HINSTANCE new_instance_handle();
    uint64_t next_event_time();
    void release_pollers();
    void keep_screen_current();
    void reap_threads();

    Host& host_;
    Backend& backend_;
    const bool real_time_;  // the backend's, which it keeps for its life; asked at every poll
    const KernelOptions& options_;
    // Held by pointer: a session that ends with tasks still blocked in it leaves their
    // baton behind rather than destroy what they wait on.
    std::unique_ptr<Baton> baton_ptr_ = std::make_unique<Baton>();
    Baton& baton_ = *baton_ptr_;
    const int driver_ = 0;  // the driver thread's identity on the baton
    std::vector<std::unique_ptr<Task>> tasks_;
    std::vector<std::shared_ptr<ModuleInstance>> modules_;
    std::vector<std::pair<HTASK, int>> ended_;
    int tasks_started_ = 0;
    uint16_t next_task_ = 0x0100;
    uint16_t next_instance_ = 0x1000;
    uint64_t virtual_now_ = 0;
    uint64_t real_start_ = 0;
    uint64_t activity_ = 0;
    uint64_t last_present_ = 0;
    bool computing_ = false;  // a poller ran a while between two polls in this turn
    std::deque<InputEvent> pending_input_;  // read from the backend, not yet routed
    size_t round_robin_ = 0;
    std::string system_module_path_;
    std::atomic<bool> interrupted_{false};
};

}  // namespace w16
