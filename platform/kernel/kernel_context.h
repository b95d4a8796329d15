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
    // The running session's; null with none (at most one runs in a process).
    static KernelContext* current();

    virtual Scheduler& scheduler() = 0;
    virtual GlobalMemory& global_memory() = 0;
    virtual FileTable& files() = 0;
    virtual ProcInstances& procs() = 0;
    // Null while the session is being made or taken down.
    virtual const FaultHandlers* fault_handlers() const = 0;
    virtual const KernelOptions& options() const = 0;

protected:
    ~KernelContext() = default;
};

}  // namespace w16
