// Faults of a program's own code end its task alone, as an application error did on
// Windows 3.0; any other fault ends the session, with a message, never silently.
//
// A task's thread runs in a TaskFaultScope: an alternate signal stack (so that a stack
// overflow can be reported too) and the code of the task's program. Every call from the
// platform into program code goes through call_program. When the program's code faults,
// the signal handler jumps back to the innermost such call, abandoning only program
// frames, and the task unwinds from there as TaskFault: the platform's own frames beneath
// unwind as they do for exit, so nothing of the window manager is left half-changed.
// A fault in a C library function that the program's code called itself (strlen of a
// null pointer) is the program's too, as on Windows, where the C run-time was part of
// the program. A fault anywhere else (the platform, deeper in the C library, the driver
// thread) is the platform's: the handler prints a line and passes the signal on to
// whoever handled it before (the default action, or a sanitizer's report), which ends
// the process.
#pragma once

#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <string>
#include <utility>

namespace w16 {

// What a task's program did wrong; signal 0 while it did nothing.
struct Fault {
    int signal = 0;
    int code = 0;           // the signal's si_code
    uintptr_t pc = 0;       // the faulting instruction (the caller of abort)
    uintptr_t address = 0;  // the address touched, for SIGSEGV and SIGBUS
    bool stack_overflow = false;
    bool in_c_library = false;  // in a C library function; pc is where the program called it
};

// Thrown on a task's thread, from the innermost call into program code, once the
// program has faulted.
struct TaskFault {};

// The executable segments of one loaded object.
class LoadedCode {
public:
    // The object that holds the code at p, named by the file at path (by the file it was
    // loaded from when path is empty).
    static LoadedCode containing(const void* p, const std::string& path = {});
    bool contains(uintptr_t pc) const;
    uintptr_t base() const { return base_; }
    const std::string& file_name() const { return file_name_; }  // without its folder

private:
    static constexpr int kMaxRanges = 4;
    std::pair<uintptr_t, uintptr_t> ranges_[kMaxRanges]{};
    int count_ = 0;
    uintptr_t base_ = 0;
    std::string file_name_;
};

// The session's handlers for the fault signals, from construction to destruction; the
// handlers before are restored afterwards and are where a platform fault is passed on.
class FaultHandlers {
public:
    FaultHandlers();
    ~FaultHandlers();
    FaultHandlers(const FaultHandlers&) = delete;
    FaultHandlers& operator=(const FaultHandlers&) = delete;

    const LoadedCode& platform() const { return platform_; }
    // Called from the handler: where program called the C library function whose code
    // at pc faulted, 0 unless the program's code called it itself. Only such a leaf call
    // counts: deeper in the library, locks may be held (a stream's, the heap's).
    uintptr_t c_library_caller(const LoadedCode& program, uintptr_t pc) const;
    // Restores the handler before ours for sig; false when there was none to restore.
    void pass_on(int sig) const;

private:
    static constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
    static constexpr int kCount = int(sizeof kSignals / sizeof kSignals[0]);
    struct sigaction previous_[kCount]{};
    LoadedCode platform_;
    LoadedCode c_library_;
    LoadedCode sanitizer_;  // the sanitizer's run-time, whose interceptors stand between
    stack_t previous_stack_{};
    void* stack_ = nullptr;  // the driver thread's alternate stack, when it had none
};

class ProgramCall;

// For the life of a task's thread: its alternate signal stack and the program whose
// faults end the task.
class TaskFaultScope {
public:
    // program_code: an address in the program's code (its WinMain), in the module file
    // at path (empty for code of the running executable); name and number say which
    // task this is.
    TaskFaultScope(const void* program_code, const std::string& path, std::string name, int number);
    ~TaskFaultScope();
    TaskFaultScope(const TaskFaultScope&) = delete;
    TaskFaultScope& operator=(const TaskFaultScope&) = delete;

    const Fault& fault() const { return fault_; }
    // The status a faulted task ends with: 128 plus the signal, as a shell reports a
    // process that a signal ended.
    int exit_code() const { return 128 + fault_.signal; }
    // One line: "w16: NAME (task N) faulted: SIGSEGV at 0x1139 in NAME.w16 (address 0x0)".
    std::string message() const;

    // The scope of the calling thread, null outside a task.
    static TaskFaultScope* current();

private:
    friend class ProgramCall;
    friend void handle_fault(int, siginfo_t*, void*);
    friend void program_aborted(void*);
    [[noreturn]] void jump(const Fault& fault);

    LoadedCode code_;
    std::string name_;
    int number_;
    Fault fault_;
    ProgramCall* innermost_ = nullptr;
    TaskFaultScope* outer_ = nullptr;
    void* stack_ = nullptr;
    stack_t previous_stack_{};
    uintptr_t stack_low_ = 0;  // the lowest address of the thread's own stack
};

// One call from the platform into program code, a place a fault lands back at.
class ProgramCall {
public:
    ProgramCall();
    ~ProgramCall();
    ProgramCall(const ProgramCall&) = delete;
    ProgramCall& operator=(const ProgramCall&) = delete;

    sigjmp_buf jump_buffer;
    // Called where the jump lands: unwinds the task.
    [[noreturn]] void faulted();

private:
    TaskFaultScope* scope_;
    ProgramCall* outer_ = nullptr;
};

// Calls fn, program code, so that a fault in it ends the task from here.
template <class Fn>
decltype(auto) call_program(Fn&& fn) {
    ProgramCall call;
    // No signal mask is saved, so that a call per message stays cheap; the handler
    // leaves no signal blocked.
    if (sigsetjmp(call.jump_buffer, 0)) call.faulted();
    return fn();
}

// abort() called from program code: ends the task as a fault of the caller, when the
// caller is a task's program; returns otherwise.
void program_aborted(void* return_address);

}  // namespace w16
