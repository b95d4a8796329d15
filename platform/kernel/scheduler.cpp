#include "kernel/scheduler.h"

#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kernel/current.h"
#include "kernel/fault.h"
#include "kernel/module.h"
#include "kernel/session_limits.h"

namespace w16 {

namespace {

// Read by nearly every Windows call. Initial-exec spares the general TLS lookup: the
// platform library is loaded with the program that uses it, never opened later.
thread_local Task* t_task __attribute__((tls_model("initial-exec"))) = nullptr;

// The CPU time of the calling thread: what a task has spent since it was last answered.
uint64_t thread_cpu_ns() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

// A poller that spent this much CPU since its last answer was computing, not idling.
constexpr uint64_t kComputingNs = 2000000;

std::string own_library_path() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&own_library_path), &info) && info.dli_fname) return info.dli_fname;
    return "w16";
}

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

HTASK current_task() { return t_task ? t_task->handle : 0; }

// ---------------------------------------------------------------- life

Scheduler::Scheduler(Host& host, Backend& backend, const KernelOptions& options)
    : host_(host), backend_(backend), real_time_(backend.real_time()), options_(options) {
    real_start_ = backend_.clock_ms();
    system_module_path_ = own_library_path();
    baton_.pass(&driver_);
}

Scheduler::~Scheduler() {
    // Tasks still running are abandoned where they wait; their threads are detached so
    // that the process can end. (The launcher closes every window first.)
    reap_threads();
    bool stuck = false;
    for (auto& t : tasks_)
        if (t->thread.joinable()) {
            t->thread.detach();
            stuck = true;
        }
    if (stuck) {
        // Their threads wait on the baton for good; the process ends them.
        (void)baton_ptr_.release();
        for (auto& t : tasks_) (void)t.release();
        tasks_.clear();
    }
}

// ---------------------------------------------------------------- tasks

HTASK Scheduler::new_task_handle() {
    next_task_ = uint16_t(next_task_ + 0x10);
    return next_task_;
}

HINSTANCE Scheduler::new_instance_handle() {
    next_instance_ = uint16_t(next_instance_ + 0x10);
    return next_instance_;
}

Task* Scheduler::task(HTASK handle) {
    for (auto& t : tasks_)
        if (t->handle == handle && t->state != Task::State::finished) return t.get();
    return nullptr;
}

Task* Scheduler::task_of_instance(HINSTANCE instance) {
    for (auto& t : tasks_)
        if (t->instance() == instance && t->state != Task::State::finished) return t.get();
    return nullptr;
}

std::shared_ptr<ModuleInstance> Scheduler::module_of_instance(HINSTANCE instance) {
    for (auto& m : modules_)
        if (m->instance == instance) return m;
    return nullptr;
}

Task* Scheduler::running_task() { return t_task; }

int Scheduler::task_count() const {
    int n = 0;
    for (const auto& t : tasks_)
        if (t->state != Task::State::finished) ++n;
    return n;
}

int Scheduler::exit_code_of(HTASK handle) const {
    for (const auto& [h, code] : ended_)
        if (h == handle) return code;
    return 0;
}

bool Scheduler::task_ended(HTASK handle) const {
    for (const auto& [h, code] : ended_)
        if (h == handle) return true;
    return false;
}

HTASK Scheduler::start_module(const std::string& name_or_path, const std::string& command_line,
                            std::string& error, int show) {
    if (size_t(task_count()) >= limits::tasks) {
        error = "cannot start " + name_or_path + ": the session already runs " +
                std::to_string(limits::tasks) + " tasks, as many as it can hold";
        return 0;
    }
    std::vector<std::string> dirs = options_.module_dirs;
    if (dirs.empty()) dirs = default_module_dirs();
    std::string path = find_module_file(name_or_path, dirs, error);
    if (path.empty()) return 0;

    // A further instance of a running module gets a private copy, so that its data
    // starts fresh; hPrevInstance names the most recent instance still running.
    HINSTANCE prev = 0;
    for (auto it = modules_.rbegin(); it != modules_.rend(); ++it)
        if ((*it)->module && (*it)->path == path && task_of_instance((*it)->instance)) {
            prev = (*it)->instance;
            break;
        }
    std::unique_ptr<Module> module =
        prev ? Module::load_private_copy(path, error) : Module::load(path, error);
    if (!module) return 0;
    const W16ModuleDescriptor& d = module->descriptor();
    if (options_.mode == 0 && module->protected_mode_only()) {
        error = "cannot run " + module->name() +
                ": this program needs protected mode and Windows is running in real mode";
        return 0;
    }
    auto mi = std::make_shared<ModuleInstance>();
    mi->name = upper(module->name());
    mi->path = module->path();
    W16WinMainProc win_main = d.win_main;
    auto heap = std::make_unique<LocalHeap>(d.heap_size, d.stack_size);
    mi->module = std::move(module);
    return launch(mi, win_main, std::move(heap), prev, command_line, show);
}

HTASK Scheduler::launch(const std::shared_ptr<ModuleInstance>& mi, W16WinMainProc win_main,
                      std::unique_ptr<LocalHeap> heap, HINSTANCE prev, const std::string& command_line,
                      int show) {
    mi->instance = new_instance_handle();
    modules_.push_back(mi);
    auto task = std::make_unique<Task>();
    task->handle = new_task_handle();
    task->number = ++tasks_started_;
    task->module = mi;
    task->prev_instance = prev;
    task->command_line = command_line;
    task->show = show;
    task->win_main = win_main;
    task->local_heap = std::move(heap);
    mi->task = task->handle;
    Task* raw = task.get();
    tasks_.push_back(std::move(task));
    raw->thread = std::thread([this, raw] { task_main(raw); });
    note_activity();
    return raw->handle;
}

HTASK Scheduler::start_function(W16WinMainProc win_main, const std::string& command_line,
                              const std::string& module_name, int show) {
    auto mi = std::make_shared<ModuleInstance>();
    mi->name = upper(module_name);
    mi->path = system_module_path_;
    return launch(mi, win_main, std::make_unique<LocalHeap>(4096), 0, command_line, show);
}

void Scheduler::task_main(Task* task) {
    const ModuleInstance& program = *task->module;
    TaskFaultScope faults(reinterpret_cast<const void*>(task->win_main), program.module ? program.path : "",
                          program.name, task->number);
    baton_.wait_for(task);
    t_task = task;
    task->state = Task::State::running;
    if (real_time_) task->cpu_at_answer_ns = thread_cpu_ns();
    try {
        INT result = call_program([task] {
            return task->win_main(task->instance(), task->prev_instance, task->command_line.data(),
                                  INT(task->show));
        });
        exit_task(result);
    } catch (const TaskExit&) {
    } catch (const TaskFault&) {
        // The exit list is not run: the program is not trusted to run any more of its code.
        task->exit_code = faults.exit_code();
        std::fprintf(stderr, "%s\n", faults.message().c_str());
        std::fflush(stderr);
    }
    clean_up_task(*task);
    task->state = Task::State::finished;
    t_task = nullptr;
    baton_.pass(&driver_);
}

int Scheduler::add_exit_function(void (*fn)()) {
    Task* t = t_task;
    if (!t || t->exit_count >= int(t->exit_list.size())) return 1;
    t->exit_list[size_t(t->exit_count++)] = fn;
    return 0;
}

void Scheduler::exit_task(int status) {
    Task* t = t_task;
    t->exit_code = status;
    t->exiting = true;
    // An exit called from one of these functions goes on with the ones not yet run, so
    // each runs at most once.
    while (t->exit_count > 0) {
        void (*fn)() = t->exit_list[size_t(--t->exit_count)];
        call_program(fn);
    }
    throw TaskExit{};
}

void Scheduler::clean_up_task(Task& task) {
    host_.release_task(task);
    // Calls that other tasks sent and that this task can no longer answer.
    for (SentCall* call : task.incoming) call->done = true;
    task.incoming.clear();
    ended_.emplace_back(task.handle, task.exit_code);
    if (task.module) {
        std::erase(modules_, task.module);
        host_.release_module(task.module->name, task.handle);
    }
    note_activity();
}

void Scheduler::reap_threads() {
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        Task& t = **it;
        if (t.state == Task::State::finished && baton_.holder() == &driver_) {
            if (t.thread.joinable()) t.thread.join();
            // The module instance (and its file) goes last, once no code of it runs.
            t.module.reset();
            it = tasks_.erase(it);
        } else {
            ++it;
        }
    }
}

// ---------------------------------------------------------------- scheduling

bool Scheduler::task_has_work(Task& t) {
    switch (t.state) {
    case Task::State::starting:
        return true;
    case Task::State::waiting_reply:
        return (t.awaiting && t.awaiting->done) || !t.incoming.empty();
    case Task::State::waiting:
    case Task::State::polling:
        return !t.incoming.empty() || host_.has_message(t);
    default:
        return false;
    }
}

Task* Scheduler::next_task_with_work() {
    size_t n = tasks_.size();
    for (size_t i = 0; i < n; ++i) {
        size_t k = (round_robin_ + i) % n;
        if (task_has_work(*tasks_[k])) {
            round_robin_ = k + 1;
            return tasks_[k].get();
        }
    }
    return nullptr;
}

void Scheduler::switch_to(Task& task) { baton_.pass_and_wait(&driver_, &task); }

void Scheduler::release_pollers() {
    for (auto& t : tasks_) t->released = false;
}

void Scheduler::run_until_idle() {
    // A program that invalidates and polls in an endless loop must not hang the session.
    constexpr int kMaxBusyPolls = 1 << 20;
    int busy_polls = 0;
    for (;;) {
        reap_threads();
        if (Task* t = next_task_with_work()) {
            switch_to(*t);
            keep_screen_current();
            continue;
        }
        // Pollers get their "no message" answer once per turn of the session, so that
        // a program polling PeekMessage goes on without spinning the host.
        Task* poller = nullptr;
        for (auto& t : tasks_)
            if (t->state == Task::State::polling && !t->released) {
                poller = t.get();
                break;
            }
        if (!poller) break;
        poller->released = true;
        uint64_t before = activity_;
        switch_to(*poller);
        keep_screen_current();
        // A poller that did something before polling again (painted, posted, printed) is
        // busy, not idle: it goes on in this same turn.
        // The task may have marked itself owed an answer; past the bound the turn ends
        // all the same.
        if (activity_ != before) poller->released = ++busy_polls >= kMaxBusyPolls;
    }
}

void Scheduler::keep_screen_current() {
    // With a display, a long stream of output is shown as it goes: at most a frame
    // behind, and input keeps arriving meanwhile.
    if (!real_time_) return;
    uint64_t t = now();
    if (t - last_present_ < 16) return;
    last_present_ = t;
    host_.present();
    InputEvent ev;
    while (backend_.poll(ev)) pending_input_.push_back(ev);
}

uint64_t Scheduler::next_event_time() {
    // Timers already due but not taken (a task that waits for other messages) are no
    // event to wait for.
    return host_.next_timer_due_after(now());
}

void Scheduler::advance(uint64_t ms) {
    uint64_t target = now() + ms;
    for (;;) {
        run_until_idle();
        if (all_tasks_finished() || interrupted()) break;
        uint64_t next = next_event_time();
        if (next > target) break;
        if (!real_time_) virtual_now_ = std::max(virtual_now_, next);
        release_pollers();
    }
    if (!real_time_ && !interrupted()) virtual_now_ = std::max(virtual_now_, target);
    release_pollers();
    run_until_idle();
}

void Scheduler::interrupt() {
    interrupted_ = true;
    backend_.wake();
}

bool Scheduler::run_until_finished(uint64_t limit_ms) {
    uint64_t end = now() + limit_ms;
    while (!all_tasks_finished()) {
        run_until_idle();
        if (all_tasks_finished()) break;
        uint64_t next = std::min(next_event_time(), end);
        if (now() >= end) break;
        if (!real_time_) virtual_now_ = std::max(virtual_now_, next);
        else backend_.wait(int(std::max<uint64_t>(1, std::min<uint64_t>(next - now(), 50))));
        release_pollers();
    }
    run_until_idle();
    reap_threads();
    return all_tasks_finished();
}

bool Scheduler::pump_real_time(int max_wait_ms) {
    run_until_idle();
    host_.present();
    last_present_ = now();
    // The session sleeps until input, the next timer or the caret's next blink; a blink
    // is only presented, at the next turn.
    const uint64_t timer = next_event_time();
    uint64_t next = std::min(timer, host_.next_caret_blink());
    uint64_t t = now();
    int wait = max_wait_ms;
    if (next != UINT64_MAX) wait = int(std::min<uint64_t>(next > t ? next - t : 0, uint64_t(max_wait_ms)));
    if (computing_) wait = 0;  // only a look for input
    backend_.wait(wait);
    InputEvent ev;
    while (backend_.poll(ev)) pending_input_.push_back(ev);
    // Input is routed one event at a time, each after what the one before it caused:
    // a click right after a drag goes to the window now under the pointer.
    bool quit = false;
    while (!pending_input_.empty()) {
        ev = pending_input_.front();
        pending_input_.pop_front();
        if (ev.kind == InputEvent::Kind::quit) {
            quit = true;
            continue;
        }
        host_.route_input(ev);
        release_pollers();
        run_until_idle();
    }
    // A blink, or a wait that ran out with nothing due, changes nothing a task can see,
    // so nothing is run for it. When a timer fell due, pollers get another turn too, as
    // time passing headless gives them; and so do they when one of them was computing.
    if (timer <= now() || computing_) {
        computing_ = false;
        release_pollers();
        run_until_idle();
    }
    return !quit;
}

bool Scheduler::poll_may_continue(Task& task) {
    // A poller that did work since it last polled is owed another answer, as is one not
    // yet answered in this turn; when nothing else is waiting, it gets it without the
    // trip through the driver, which would only hand control straight back. Only an
    // answer to a poll with nothing done before it is the turn's one: after work the
    // program still has its turn's answer to come, so work that leaves no trace (a
    // write that shows nothing, a computation) between two polls does not end its turn.
    const bool worked = activity_ != task.activity_seen;
    if (worked) task.released = false;
    task.activity_seen = activity_;
    // With a display, a program that ran a while since its last answer was computing
    // between polls with nothing to show for it yet: Windows lets it run on, so it goes
    // on, and the session does not sleep before its next turn.
    const uint64_t cpu = real_time_ ? thread_cpu_ns() : 0;
    const bool computing = !worked && real_time_ && cpu - task.cpu_at_answer_ns >= kComputingNs;
    if (computing) computing_ = true;
    if (task.released && !computing) return false;
    if (real_time_ && now() - last_present_ >= 16) return false;
    for (auto& t : tasks_)
        if (t.get() != &task && task_has_work(*t)) return false;
    if (!worked && !computing) task.released = true;
    if (real_time_) task.cpu_at_answer_ns = cpu;
    return true;
}

void Scheduler::yield_task(Task& task, Task::State state) {
    host_.turn_ends(task);
    task.state = state;
    baton_.pass_and_wait(&task, &driver_);
    task.state = Task::State::running;
    if (real_time_) task.cpu_at_answer_ns = thread_cpu_ns();
    serve_incoming(task);
}

void Scheduler::serve_incoming(Task& task) {
    while (!task.incoming.empty()) {
        SentCall* call = task.incoming.front();
        task.incoming.pop_front();
        task.state = Task::State::running;
        ++task.send_depth;
        struct Done {
            SentCall* call;
            Task& task;
            ~Done() {
                call->done = true;
                --task.send_depth;
            }
        } done{call, task};
        call->result = call_program(call->call);
    }
}

LRESULT Scheduler::call_in_task(HTASK target, const std::function<LRESULT()>& fn) {
    Task* self = t_task;
    Task* dest = task(target);
    if (!dest) return 0;
    if (dest == self) return fn();
    SentCall call;
    call.call = fn;
    call.sender = self ? static_cast<const void*>(self) : &driver_;
    dest->incoming.push_back(&call);
    if (self) {
        Task::State saved = self->state;
        self->awaiting = &call;
        while (!call.done) {
            host_.turn_ends(*self);
            self->state = Task::State::waiting_reply;
            if (dest->state != Task::State::finished && !dest->incoming.empty() &&
                dest->state != Task::State::running)
                baton_.pass_and_wait(self, dest);
            else
                baton_.pass_and_wait(self, &driver_);
            self->state = Task::State::running;
            serve_incoming(*self);
        }
        self->awaiting = nullptr;
        self->state = saved;
    } else {
        // From the driver: run the scheduler until the call has been answered.
        while (!call.done) {
            if (!task(target)) {
                // The task ended without answering.
                std::erase(dest->incoming, &call);
                break;
            }
            if (dest->state == Task::State::waiting || dest->state == Task::State::polling ||
                dest->state == Task::State::waiting_reply)
                switch_to(*dest);
            else if (Task* t = next_task_with_work())
                switch_to(*t);
            else
                break;
            reap_threads();
        }
    }
    return call.result;
}

}  // namespace w16
