// The KERNEL calls: memory, instance data, procedure instances, system information,
// files and strings, over the session's tables.
#include <cstring>
#include <strings.h>

#include <w16/windows.h>

#include "kernel/file_table.h"
#include "kernel/global_memory.h"
#include "kernel/kernel_context.h"
#include "kernel/module.h"
#include "kernel/proc_instances.h"
#include "kernel/scheduler.h"

using namespace w16;

namespace {

// Needs a running session, since current() is null without one and is dereferenced here.
KernelContext& kernel() { return *KernelContext::current(); }
Scheduler& scheduler() { return kernel().scheduler(); }
// 0 when no task is running; blocks and files are then recorded under owner 0.
HTASK owner() {
    Task* t = scheduler().running_task();
    return t ? t->handle : 0;
}
// Null when no task is running or it has no heap; the Local calls then return their failure
// values.
LocalHeap* local_heap() {
    Task* t = scheduler().running_task();
    return t ? t->local_heap.get() : nullptr;
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------- global memory

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) { return kernel().global_memory().alloc(flags, bytes, owner()); }
void* GlobalLock(HGLOBAL mem) { return kernel().global_memory().lock(mem); }
BOOL GlobalUnlock(HGLOBAL mem) { return kernel().global_memory().unlock(mem); }
HGLOBAL GlobalFree(HGLOBAL mem) { return kernel().global_memory().free(mem); }
DWORD GlobalSize(HGLOBAL mem) { return kernel().global_memory().size(mem); }
// No owner is passed: a block stays with the task that allocated it, whichever task resizes it.
HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags) {
    return kernel().global_memory().realloc(mem, bytes, flags);
}

// ---------------------------------------------------------------- local memory

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
    LocalHeap* h = local_heap();
    return h ? h->alloc(flags, bytes) : 0;
}
void* LocalLock(HLOCAL mem) {
    LocalHeap* h = local_heap();
    return h ? h->lock(mem) : nullptr;
}
BOOL LocalUnlock(HLOCAL mem) {
    LocalHeap* h = local_heap();
    return h ? h->unlock(mem) : FALSE;
}
// Without a heap the handle comes back, which is also how the heap reports a failed free.
HLOCAL LocalFree(HLOCAL mem) {
    LocalHeap* h = local_heap();
    return h ? h->free(mem) : mem;
}
UINT LocalSize(HLOCAL mem) {
    LocalHeap* h = local_heap();
    return h ? h->size(mem) : 0;
}

// ---------------------------------------------------------------- instances

// Copies count bytes from the data of another instance of the caller's module, at the
// same place as data lies in the caller's own.
INT GetInstanceData(HINSTANCE instance, BYTE* data, INT count) {
    Task* self = scheduler().running_task();
    auto theirs = scheduler().module_of_instance(instance);
    if (!self || !self->module || !theirs || !data || count <= 0) return 0;
    const Module* mine = self->module->module.get();
    const Module* other = theirs->module.get();
    // An offset means the same variable in both data segments only if both instances come from the
    // same module file, hence the comparison of paths.
    if (!mine || !other || theirs->path != self->module->path) return 0;
    auto [my_base, my_size] = mine->data_segment();
    auto [their_base, their_size] = other->data_segment();
    // data serves twice: its address selects the place to read in the other instance, and it
    // receives the bytes. The whole range must therefore lie in the caller's own segment.
    if (data < my_base || data + count > my_base + my_size) return 0;
    // With data 512 bytes into the caller's segment and count 16, bytes 512 to 527 of the other
    // segment are copied to data. The other segment's size is checked separately, as it need not
    // equal the caller's.
    size_t offset = size_t(data - my_base);
    if (offset + size_t(count) > their_size) return 0;
    std::memcpy(data, their_base + offset, size_t(count));
    return count;
}

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance) {
    if (!proc) return nullptr;
    return kernel().procs().make(proc, instance);
}

void FreeProcInstance(FARPROC proc) { kernel().procs().free(proc); }

// ---------------------------------------------------------------- system information

DWORD GetVersion(void) {
    // With winver_major 3 and winver_minor 10 the result is 0x031F0A03. The uint8_t casts keep
    // each number within its own byte.
    const KernelOptions& o = kernel().options();
    // Windows 3.0 reports DOS 3.31 in the high word; the low word holds the major
    // version in its low byte and the minor version in its high byte.
    return DWORD(uint8_t(o.winver_major)) | (DWORD(uint8_t(o.winver_minor)) << 8) | (0x031Fu << 16);
}

DWORD GetWinFlags(void) {
    // Mode 0 is the only one reported without WF_PMODE; any value other than 0 and 1 counts as
    // enhanced mode.
    switch (kernel().options().mode) {
    case 0:
        return WF_CPU386 | WF_80x87;
    case 1:
        return WF_PMODE | WF_STANDARD | WF_CPU386 | WF_80x87;
    default:
        return WF_PMODE | WF_ENHANCED | WF_CPU386 | WF_80x87;
    }
}

INT GetNumTasks(void) { return INT(scheduler().task_count()); }

INT GetModuleFileName(HINSTANCE instance, LPSTR out, INT size) {
    if (!out || size <= 0) return 0;
    std::string path;
    if (instance == scheduler().system_instance()) {
        path = scheduler().system_module_path();
    } else if (auto mi = scheduler().module_of_instance(instance)) {
        path = mi->path;
    } else {
        out[0] = 0;
        return 0;
    }
    // One byte is kept for the terminator, so a 10-character path with size 8 yields 7 characters
    // and returns 7. The result does not tell a cut path from one that just fits.
    size_t n = std::min(path.size(), size_t(size - 1));
    std::memcpy(out, path.data(), n);
    out[n] = 0;
    return INT(n);
}

HANDLE GetModuleHandle(LPCSTR name) {
    if (!name) return 0;
    // Finished tasks are passed over, so a module is found only while a task of it lives. With
    // several instances, the first in the scheduler's list is returned.
    for (const auto& t : scheduler().tasks())
        if (t->state != Task::State::finished && t->module && strcasecmp(t->module->name.c_str(), name) == 0)
            return t->module->instance;
    return 0;
}

HTASK GetCurrentTask(void) {
    Task* t = scheduler().running_task();
    return t ? t->handle : 0;
}

DWORD GetTickCount(void) { return DWORD(scheduler().now()); }

void Yield(void) {
    MSG msg;
    // In 16-bit Windows, peeking at the queue gives other tasks a turn. PM_NOREMOVE leaves any
    // message found for the program's own loop, so msg can be dropped.
    PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
}

// ---------------------------------------------------------------- files

HFILE OpenFile(LPCSTR name, OFSTRUCT* of, UINT style) {
    if (!name) return HFILE_ERROR;
    return kernel().files().open(name, of, style, owner());
}

// Goes through OpenFile so that the null check and the recording of the owner apply here too. The
// record is scratch space, and the DOS error code left in it is lost to the caller.
HFILE _lopen(LPCSTR path, INT mode) {
    OFSTRUCT of;
    return OpenFile(path, &of, UINT(mode));
}

// Unlike OpenFile, these four pass no task: the handle alone selects the file.
UINT _lread(HFILE file, void* buffer, UINT bytes) { return kernel().files().read(file, buffer, bytes); }
UINT _lwrite(HFILE file, const void* buffer, UINT bytes) { return kernel().files().write(file, buffer, bytes); }
LONG _llseek(HFILE file, LONG offset, INT origin) { return kernel().files().seek(file, offset, origin); }
HFILE _lclose(HFILE file) { return kernel().files().close(file); }

// ---------------------------------------------------------------- strings

LPSTR lstrcpy(LPSTR dest, LPCSTR src) {
    // A null on either side leaves dest untouched. Otherwise dest must have room for src and its
    // terminator, as no length is passed.
    if (!dest || !src) return nullptr;
    return std::strcpy(dest, src);
}

LPSTR lstrcat(LPSTR dest, LPCSTR src) {
    if (!dest || !src) return nullptr;
    return std::strcat(dest, src);
}

INT lstrlen(LPCSTR s) { return s ? INT(std::strlen(s)) : 0; }
// strcmp must not be given a null pointer, so a literal stands in for one; two nulls compare
// equal.
INT lstrcmp(LPCSTR a, LPCSTR b) { return INT(std::strcmp(a ? a : "", b ? b : "")); }
INT lstrcmpi(LPCSTR a, LPCSTR b) { return INT(strcasecmp(a ? a : "", b ? b : "")); }

}  // extern "C"
