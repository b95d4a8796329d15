// A task: one running instance of a program, with its thread, message queue, exit list
// and local heap.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <w16/module.h>
#include <w16/windows.h>

#include "kernel/local_heap.h"

namespace w16 {

class Module;

// A program module as the session holds it: loaded once per instance (each further
// instance gets a private copy so that its data starts fresh).
struct ModuleInstance {
    std::unique_ptr<Module> module;  // null for a test function run as a task
    std::string name;                // module name, upper case
    std::string path;                // host path of the module file
    HINSTANCE instance = 0;
    HTASK task = 0;
};

// A message in a task's queue, with the character the key types (for TranslateMessage).
struct QueuedMessage {
    MSG msg{};
    uint8_t ch = 0;
};

// A message sent from another task (or the session): run by the receiving task at its
// next wait point, with the sender waiting for the result.
struct SentCall {
    std::function<LRESULT()> call;
    LRESULT result = 0;
    bool done = false;
    const void* sender = nullptr;
};

struct TaskExit {};  // thrown by exit to unwind the task's thread

class Task {
public:
    enum class State {
        starting,      // thread made, WinMain not yet entered
        running,       // holds the baton
        waiting,       // in GetMessage or a modal loop, nothing to do
        polling,       // in PeekMessage, nothing to do
        waiting_reply, // in SendMessage to another task
        finished,
    };

    HTASK handle = 0;
    int number = 0;  // 1 for the session's first task, 2 for the next, ...
    std::shared_ptr<ModuleInstance> module;
    HINSTANCE prev_instance = 0;
    std::string command_line;
    int show = SW_SHOWNORMAL;
    W16WinMainProc win_main = nullptr;
    std::thread thread;

    State state = State::starting;
    bool released = false;  // a poller answered "no message" in this turn of the session
    uint64_t activity_seen = 0;  // the session's activity count when it last polled
    uint64_t cpu_at_answer_ns = 0;  // its thread's CPU time when it was last answered (display only)
    std::deque<QueuedMessage> posted;
    std::deque<QueuedMessage> input;
    std::deque<SentCall*> incoming;
    SentCall* awaiting = nullptr;  // the call this task waits on in waiting_reply
    bool quit_posted = false;
    int quit_code = 0;
    int send_depth = 0;       // sent messages being handled
    QueuedMessage last_key;   // the last key message retrieved, for TranslateMessage
    DWORD message_time = 0;
    // What the task's GetMessage or PeekMessage waits for.
    HWND wait_hwnd = 0;
    UINT wait_first = 0;
    UINT wait_last = 0;

    std::array<void (*)(), 32> exit_list{};
    int exit_count = 0;
    bool exiting = false;
    int exit_code = 0;

    std::unique_ptr<LocalHeap> local_heap;

    HINSTANCE instance() const { return module ? module->instance : 0; }
};

}  // namespace w16
