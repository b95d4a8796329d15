// What the kernel's calls reach of the running session: the scheduler and the kernel's
// tables. The session (system/) provides it; the kernel never sees the session itself.
#pragma once

namespace w16 {

class FaultHandlers;
class FileTable;
class GlobalMemory;
class ProcInstances;
class Scheduler;
struct KernelOptions;

class KernelContext {
public:
    // The running session's; null with none (at most one runs in a process). Nearly
    // every Windows call asks, so it is read inline, from a pointer the library keeps
    // to itself.
    static KernelContext* current() { return current_; }

    Scheduler& scheduler() { return *kernel_.scheduler; }
    GlobalMemory& global_memory() { return *kernel_.global_memory; }
    FileTable& files() { return *kernel_.files; }
    ProcInstances& procs() { return *kernel_.procs; }
    // Null while the session is being made or taken down.
    const FaultHandlers* fault_handlers() const { return kernel_.faults; }
    const KernelOptions& options() const { return *kernel_.options; }

protected:
    // The parts, which the session owns and sets here as it makes them. Plain pointers
    // rather than virtual calls: every Windows call goes through one of them.
    struct Parts {
        Scheduler* scheduler = nullptr;
        GlobalMemory* global_memory = nullptr;
        FileTable* files = nullptr;
        ProcInstances* procs = nullptr;
        const FaultHandlers* faults = nullptr;
        const KernelOptions* options = nullptr;
    };
    Parts kernel_;
    // Set by the session for its life.
    static KernelContext* current_ __attribute__((visibility("hidden")));

    ~KernelContext() = default;
};

}  // namespace w16
