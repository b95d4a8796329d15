// The C run-time's exit list for programs. Program modules are linked with
// --wrap=exit --wrap=atexit, so that their calls land here: exit ends the task, never
// the host process.
#include <cstdlib>

#include "kernel/session.h"

extern "C" {

__attribute__((visibility("default"))) int __wrap_atexit(void (*fn)(void)) {
    w16::Session* s = w16::Session::current();
    if (!s || !s->running_task()) return std::atexit(fn);
    return s->add_exit_function(fn);
}

[[noreturn]] __attribute__((visibility("default"))) void __wrap_exit(int status) {
    w16::Session* s = w16::Session::current();
    if (!s || !s->running_task()) std::exit(status);
    s->exit_task(status);
}

}  // extern "C"
