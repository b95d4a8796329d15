#include "kernel/fault.h"

#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <link.h>
#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <cerrno>
#include <cstring>

#include "kernel/kernel_context.h"

namespace w16 {

namespace {

// Read at every call into program code: initial-exec spares the general TLS lookup, and
// the platform library is loaded with the program that uses it, not opened later.
thread_local TaskFaultScope* t_scope __attribute__((tls_model("initial-exec"))) = nullptr;
// Set while the handler runs on this thread: a fault in the handler itself (a stack
// walked through garbage) must still end with a message, not a silent kill.
thread_local bool t_handling __attribute__((tls_model("initial-exec"))) = false;

// Room for the handler, and for a sanitizer's report when a platform fault is passed on.
constexpr size_t kSignalStackSize = 256 * 1024;
// A SIGSEGV this close below the lowest address of a thread's stack is an overflow.
constexpr uintptr_t kOverflowReach = 64 * 1024;

uintptr_t context_pc(const void* context) {
    auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return uintptr_t(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;  // nothing counts as program code: every fault ends the session
#endif
}

const char* signal_name(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "a signal";
    }
}

// A line built without allocating, as a signal handler must.
class Line {
public:
    Line& add(const char* s) {
        while (*s && n_ < sizeof buf_ - 1) buf_[n_++] = *s++;
        return *this;
    }
    Line& hex(uintptr_t v) {
        char digits[2 + 2 * sizeof v];
        int k = 0;
        do {
            digits[k++] = "0123456789abcdef"[v & 15];
            v >>= 4;
        } while (v);
        add("0x");
        while (k > 0 && n_ < sizeof buf_ - 1) buf_[n_++] = digits[--k];
        return *this;
    }
    Line& dec(unsigned v) {
        char digits[12];
        int k = 0;
        do {
            digits[k++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        while (k > 0 && n_ < sizeof buf_ - 1) buf_[n_++] = digits[--k];
        return *this;
    }
    // The code address, relative to the object that holds it when that is known.
    Line& where(uintptr_t pc, const LoadedCode* code) {
        if (code && code->contains(pc)) return hex(pc - code->base()).add(" in ").add(code->file_name().c_str());
        return hex(pc);
    }
    // What the fault was, and where: "SIGSEGV at 0x1139 in X.w16 (address 0x0)".
    Line& fault(const Fault& f, const LoadedCode* code) {
        if (f.signal == SIGABRT) return add("abort called at ").where(f.pc, code);
        add(signal_name(f.signal)).add(" at ").where(f.pc, code);
        if (f.stack_overflow) return add(" (stack overflow)");
        if (f.signal == SIGSEGV || f.signal == SIGBUS) {
            add(" (address ").hex(f.address);
            return add(f.in_c_library ? ", in the C library function called there)" : ")");
        }
        if (f.signal == SIGFPE && (f.code == FPE_INTDIV || f.code == FPE_FLTDIV)) return add(" (division by zero)");
        if (f.signal == SIGILL) return add(" (illegal instruction)");
        return *this;
    }
    std::string str() const { return std::string(buf_, n_); }
    void write_line() {
        buf_[n_ < sizeof buf_ - 1 ? n_++ : sizeof buf_ - 2] = '\n';
        for (size_t done = 0; done < n_;) {
            ssize_t w = ::write(STDERR_FILENO, buf_ + done, n_ - done);
            if (w <= 0 && errno != EINTR) return;
            if (w > 0) done += size_t(w);
        }
    }

private:
    char buf_[512];
    size_t n_ = 0;
};

struct CodeSearch {
    uintptr_t probe;
    LoadedCode* out;
};

void* map_signal_stack(stack_t& previous) {
    void* p = ::mmap(nullptr, kSignalStackSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    // The lowest page stays unmapped in effect, so that a handler overflowing its stack
    // faults at once instead of writing over whatever lies below.
    ::mprotect(p, size_t(::getpagesize()), PROT_NONE);
    stack_t st{};
    st.ss_sp = p;
    st.ss_size = kSignalStackSize;
    if (::sigaltstack(&st, &previous) != 0) {
        ::munmap(p, kSignalStackSize);
        return nullptr;
    }
    return p;
}

void unmap_signal_stack(void* p, const stack_t& previous) {
    if (!p) return;
    stack_t restore = previous;
    if (restore.ss_flags & SS_ONSTACK) restore.ss_flags &= ~SS_ONSTACK;
    ::sigaltstack(&restore, nullptr);
    ::munmap(p, kSignalStackSize);
}

}  // namespace

// ---------------------------------------------------------------- loaded code

LoadedCode LoadedCode::containing(const void* p, const std::string& path) {
    LoadedCode code;
    CodeSearch search{reinterpret_cast<uintptr_t>(p), &code};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto& s = *static_cast<CodeSearch*>(data);
            bool ours = false;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto& ph = info->dlpi_phdr[i];
                uintptr_t start = info->dlpi_addr + ph.p_vaddr;
                if (ph.p_type == PT_LOAD && s.probe >= start && s.probe < start + ph.p_memsz) ours = true;
            }
            if (!ours) return 0;
            LoadedCode& c = *s.out;
            c.base_ = info->dlpi_addr;
            for (int i = 0; i < info->dlpi_phnum && c.count_ < kMaxRanges; ++i) {
                const auto& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
                uintptr_t start = info->dlpi_addr + ph.p_vaddr;
                c.ranges_[c.count_++] = {start, start + ph.p_memsz};
            }
            return 1;
        },
        &search);
    // A private copy of a module is loaded from a file of another name.
    Dl_info info{};
    const char* name = !path.empty() ? path.c_str() : ::dladdr(p, &info) ? info.dli_fname : nullptr;
    if (name) {
        if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
        code.file_name_ = name;
    }
    if (code.file_name_.empty()) code.file_name_ = "the program";
    return code;
}

bool LoadedCode::contains(uintptr_t pc) const {
    for (int i = 0; i < count_; ++i)
        if (pc >= ranges_[i].first && pc < ranges_[i].second) return true;
    return false;
}

// ---------------------------------------------------------------- the handler

void handle_fault(int sig, siginfo_t* info, void* context) {
    int saved_errno = errno;
    if (t_handling) {
        static const char again[] = "w16: the platform faulted while handling a fault; the session ends\n";
        (void)!::write(STDERR_FILENO, again, sizeof again - 1);
        ::signal(sig, SIG_DFL);
        return;
    }
    t_handling = true;
    TaskFaultScope* scope = t_scope;
    KernelContext* kernel = KernelContext::current();
    const FaultHandlers* handlers = kernel ? kernel->fault_handlers() : nullptr;
    Fault f;
    f.signal = sig;
    f.code = info->si_code;
    f.pc = context_pc(context);
    f.address = reinterpret_cast<uintptr_t>(info->si_addr);
    // A signal sent by kill or raise is no fault of the code it interrupted.
    bool sent = info->si_code <= 0;
    if (scope && scope->innermost_ && !sent) {
        bool program = scope->code_.contains(f.pc);
        if (!program && handlers) {
            uintptr_t caller = handlers->c_library_caller(scope->code_, f.pc);
            program = f.in_c_library = caller != 0;
            if (program) f.pc = caller;
        }
        if (program) {
            f.stack_overflow = sig == SIGSEGV && f.address < scope->stack_low_ + uintptr_t(::getpagesize()) &&
                               f.address + kOverflowReach >= scope->stack_low_;
            t_handling = false;
            scope->jump(f);
        }
    }

    Line line;
    if (sent) line.add("w16: ").add(signal_name(sig)).add(" sent by process ").dec(unsigned(info->si_pid));
    else line.add("w16: the platform faulted: ").fault(f, handlers ? &handlers->platform() : nullptr);
    if (scope) line.add(", running ").add(scope->name_.c_str()).add(" (task ").dec(unsigned(scope->number_)).add(")");
    else line.add(", outside any program's task");
    line.add("; the session ends");
    line.write_line();

    // Whoever handled the signal before takes it: a fault happens again once the handler
    // returns, a sent signal is sent again.
    if (handlers) handlers->pass_on(sig);
    else ::signal(sig, SIG_DFL);
    t_handling = false;
    if (sent || sig == SIGABRT) ::raise(sig);
    errno = saved_errno;
}

// ---------------------------------------------------------------- handlers

FaultHandlers::FaultHandlers()
    : platform_(LoadedCode::containing(reinterpret_cast<const void*>(&handle_fault))),
      c_library_(LoadedCode::containing(reinterpret_cast<const void*>(&gnu_get_libc_version))) {
    if (void* asan = ::dlsym(RTLD_DEFAULT, "__asan_init")) sanitizer_ = LoadedCode::containing(asan);
    // The thread that drives the session gets a signal stack unless it has one (a
    // sanitizer's), so that its stack overflowing is reported too.
    stack_t now{};
    if (::sigaltstack(nullptr, &now) == 0 && (now.ss_flags & SS_DISABLE)) stack_ = map_signal_stack(previous_stack_);
    struct sigaction sa{};
    sa.sa_sigaction = handle_fault;
    // Not blocked while handled, so that a fault in the handler reaches it again (see
    // t_handling) rather than having the process killed without a word.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < kCount; ++i) ::sigaction(kSignals[i], &sa, &previous_[i]);
}

FaultHandlers::~FaultHandlers() {
    for (int i = 0; i < kCount; ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    unmap_signal_stack(stack_, previous_stack_);
}

namespace {

// The return addresses of the two frames that called the one interrupted at pc.
struct CallerWalk {
    uintptr_t pc;
    bool at_fault = false;
    int frames = 0;
    int found = 0;
    uintptr_t callers[2]{};
};

_Unwind_Reason_Code walk_step(_Unwind_Context* context, void* data) {
    auto& w = *static_cast<CallerWalk*>(data);
    int before = 0;
    uintptr_t ip = _Unwind_GetIPInfo(context, &before);
    if (!w.at_fault) {
        // The handler's own frames, then the signal's, then the interrupted one.
        w.at_fault = ip == w.pc && before;
        return ++w.frames < 16 ? _URC_NO_REASON : _URC_END_OF_STACK;
    }
    // A return address: the call is the instruction before it.
    w.callers[w.found++] = ip - 1;
    return w.found < 2 ? _URC_NO_REASON : _URC_END_OF_STACK;
}

}  // namespace

uintptr_t FaultHandlers::c_library_caller(const LoadedCode& program, uintptr_t pc) const {
    if (!c_library_.contains(pc)) return 0;
    CallerWalk walk{pc};
    _Unwind_Backtrace(walk_step, &walk);
    if (walk.found > 0 && program.contains(walk.callers[0])) return walk.callers[0];
    if (walk.found > 1 && sanitizer_.contains(walk.callers[0]) && program.contains(walk.callers[1]))
        return walk.callers[1];
    return 0;
}

void FaultHandlers::pass_on(int sig) const {
    for (int i = 0; i < kCount; ++i) {
        if (kSignals[i] != sig) continue;
        struct sigaction before = previous_[i];
        // An ignored fault would only happen again, for good.
        if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN) before.sa_handler = SIG_DFL;
        ::sigaction(sig, &before, nullptr);
        return;
    }
    ::signal(sig, SIG_DFL);
}

// ---------------------------------------------------------------- task scope

TaskFaultScope::TaskFaultScope(const void* program_code, const std::string& path, std::string name, int number)
    : code_(LoadedCode::containing(program_code, path)), name_(std::move(name)), number_(number) {
    stack_ = map_signal_stack(previous_stack_);
    pthread_attr_t attr;
    if (::pthread_getattr_np(::pthread_self(), &attr) == 0) {
        void* low = nullptr;
        size_t size = 0;
        if (::pthread_attr_getstack(&attr, &low, &size) == 0) stack_low_ = reinterpret_cast<uintptr_t>(low);
        ::pthread_attr_destroy(&attr);
    }
    t_scope = this;
}

TaskFaultScope::~TaskFaultScope() {
    t_scope = nullptr;
    unmap_signal_stack(stack_, previous_stack_);
}

TaskFaultScope* TaskFaultScope::current() { return t_scope; }

std::string TaskFaultScope::message() const {
    Line line;
    line.add("w16: ").add(name_.c_str()).add(" (task ").dec(unsigned(number_)).add(") faulted: ").fault(fault_, &code_);
    return line.str();
}

void TaskFaultScope::jump(const Fault& fault) {
    // A fault while a faulted task unwinds keeps the first one as the cause.
    if (!fault_.signal) fault_ = fault;
    siglongjmp(innermost_->jump_buffer, 1);
}

// ---------------------------------------------------------------- calls into programs

ProgramCall::ProgramCall() : scope_(t_scope) {
    if (!scope_) return;
    outer_ = scope_->innermost_;
    scope_->innermost_ = this;
}

ProgramCall::~ProgramCall() {
    if (scope_) scope_->innermost_ = outer_;
}

void ProgramCall::faulted() { throw TaskFault{}; }

void program_aborted(void* return_address) {
    TaskFaultScope* scope = t_scope;
    if (!scope || !scope->innermost_ || !scope->code_.contains(reinterpret_cast<uintptr_t>(return_address))) return;
    Fault f;
    f.signal = SIGABRT;
    f.pc = reinterpret_cast<uintptr_t>(return_address);
    scope->jump(f);
}

}  // namespace w16
