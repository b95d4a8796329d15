// The C run-time's exit list for programs. Program modules are linked with
// --wrap=exit --wrap=atexit --wrap=abort, so that their calls land here: exit ends the
// task, never the host process, and abort ends it as a fault of the program.
#include <cstdlib>

#include "kernel/fault.h"
#include "kernel/kernel_context.h"
#include "kernel/scheduler.h"

extern "C" {

__attribute__((visibility("default"))) int __wrap_atexit(void (*fn)(void)) {
    w16::KernelContext* k = w16::KernelContext::current();
    if (!k || !k->scheduler().running_task()) return std::atexit(fn);
    return k->scheduler().add_exit_function(fn);
}

[[noreturn]] __attribute__((visibility("default"))) void __wrap_exit(int status) {
    w16::KernelContext* k = w16::KernelContext::current();
    if (!k || !k->scheduler().running_task()) std::exit(status);
    k->scheduler().exit_task(status);
}

[[noreturn]] __attribute__((visibility("default"), noinline)) void __wrap_abort(void) {
    w16::program_aborted(__builtin_return_address(0));
    std::abort();
}

}  // extern "C"
