/*
 * Stands in for the platform: most calls append an entry to fake.calls and then answer from the
 * settings in the shared fake object. Messages that are sent or dispatched run WNDPROC at once, so
 * one call can nest others, whose entries follow its own in the log. Memory handles lead to malloc
 * blocks kept in two maps beside fake, and the clipboard functions move text between such blocks
 * and fake.clipboard_text. fake_reset has to run before a test, since it frees those blocks and
 * fills in the screen and font sizes that a plain FakeWindows lacks.
 */
#include "fake_windows.h"

#include <stdlib.h>
#include <string.h>

#include "vexlo.h"

FakeWindows fake;

namespace {

// Callers log before they act, so a call that fails or nests others still has its entry, in the
// order the calls began.
void log(const char* name, std::vector<int32_t> args = {}, std::string text = {},
         bool null_rect = false) {
    fake.calls.push_back(FakeCall{name, std::move(args), std::move(text), null_rect});
}

// The size is the one asked for. GlobalSize reports it, and SetClipboardData uses it as the limit
// when reading text.
struct Block {
    void* data;
    DWORD size;
};
// The maps own the memory: an entry is erased together with its free, so a handle freed twice is
// simply not found the second time.
std::map<HANDLE, Block> global_blocks;
std::map<HANDLE, Block> local_blocks;
// Both heaps draw from this counter and fake_reset doesn't rewind it, so handle values depend on
// what ran before and tests shouldn't expect fixed ones.
HANDLE next_handle = 0x100;

// The pointer leads into fake.windows and holds only until that vector changes.
const FakeWindow* find_window(HWND handle) {
    for (const FakeWindow& w : fake.windows) {
        if (w.handle == handle) return &w;
    }
    return nullptr;
}

// Copies at most max_count - 1 characters, adds the NUL and returns the length without it:
// "console" with max_count 4 gives "con" and 3. The first check also keeps max_count - 1 from
// wrapping when it becomes a size_t.
INT copy_text(const std::string& text, LPSTR out, INT max_count) {
    if (max_count <= 0) return 0;
    size_t n = text.size() < size_t(max_count - 1) ? text.size() : size_t(max_count - 1);
    memcpy(out, text.data(), n);
    out[n] = 0;
    return static_cast<INT>(n);
}

// Every descendant of parent, depth first, as the system reports them.
bool enum_descendants(HWND parent, WNDENUMPROC proc, LPARAM lparam) {
    // Goes by index and copies the handle before the callback, so a callback may add windows
    // during the walk. The parent links must form a tree, as a cycle would recurse without end.
    for (size_t i = 0; i < fake.windows.size(); ++i) {
        if (fake.windows[i].parent != parent) continue;
        HWND child = fake.windows[i].handle;
        if (!proc(child, lparam)) return false;
        // A refusal deep in the tree is passed up through every level and ends the whole walk, not
        // just one branch.
        if (!enum_descendants(child, proc, lparam)) return false;
    }
    return true;
}

}  // namespace

// The blocks live outside fake, so they are freed here first; assigning a new FakeWindows only
// sets the live count back to zero.
void fake_reset() {
    for (auto& [handle, block] : global_blocks) free(block.data);
    global_blocks.clear();
    for (auto& [handle, block] : local_blocks) free(block.data);
    local_blocks.clear();
    fake = FakeWindows{};
    fake.metrics = {{SM_CXSCREEN, 640}, {SM_CYSCREEN, 480},  {SM_CYCAPTION, 20},
                    {SM_CXVSCROLL, 16}, {SM_CYHSCROLL, 16}};
    // With 16-pixel scroll bars these sizes give (640 - 16) / 8 = 78 columns and (400 - 16) / 16 =
    // 24 rows.
    fake.text_metrics.tmAveCharWidth = 8;
    fake.text_metrics.tmHeight = 16;
    fake.text_metrics.tmExternalLeading = 0;
}

// Returns copies, so a result stays good after the log is cleared or grows.
std::vector<FakeCall> fake_calls(const std::string& name) {
    std::vector<FakeCall> found;
    for (const FakeCall& call : fake.calls) {
        if (call.name == name) found.push_back(call);
    }
    return found;
}

size_t fake_count(const std::string& name) { return fake_calls(name).size(); }

// Only the log goes; settings, queued messages, live blocks and the GetNumTasks position stay.
void fake_clear_calls() { fake.calls.clear(); }

// The message joins the end of the queue and does nothing until a loop peeks and dispatches it.
void fake_post(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    MSG msg = {};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wparam;
    msg.lParam = lparam;
    fake.queue.push_back(msg);
}

extern "C" {

// ---------------------------------------------------------------- KERNEL
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    log("GlobalAlloc", {flags, int32_t(bytes)});
    // The setting counts down: with 2, two allocations succeed and every later one returns 0 until
    // it is set again. A negative value is never changed, so it never fails.
    if (fake.global_allocs_before_failure == 0) return 0;
    if (fake.global_allocs_before_failure > 0) --fake.global_allocs_before_failure;
    HANDLE handle = next_handle++;
    // Garbage, not zeros: the library must not rely on a fresh block being empty.
    void* data = malloc(bytes);
    memset(data, 0xA5, bytes);
    global_blocks[handle] = Block{data, bytes};
    ++fake.live_global_blocks;
    return handle;
}

// The address is the same on each lock and no lock count is kept. An unknown or freed handle gives
// nullptr.
void* GlobalLock(HGLOBAL mem) {
    log("GlobalLock", {mem});
    auto it = global_blocks.find(mem);
    return it == global_blocks.end() ? nullptr : it->second.data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    log("GlobalUnlock", {mem});
    // FALSE is the platform's answer once a block is no longer locked.
    return FALSE;
}

DWORD GlobalSize(HGLOBAL mem) {
    auto it = global_blocks.find(mem);
    return it == global_blocks.end() ? 0 : it->second.size;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    log("GlobalFree", {mem});
    auto it = global_blocks.find(mem);
    // As on the platform, a failed free returns the handle and a successful one 0. An unknown
    // handle leaves the live count alone.
    if (it == global_blocks.end()) return mem;
    free(it->second.data);
    global_blocks.erase(it);
    --fake.live_global_blocks;
    return 0;
}

// Works like GlobalAlloc with its own countdown, but these blocks are not part of
// live_global_blocks and their contents are left as malloc gave them.
HLOCAL LocalAlloc(UINT flags, UINT bytes) {
    log("LocalAlloc", {flags, bytes});
    if (fake.local_allocs_before_failure == 0) return 0;
    if (fake.local_allocs_before_failure > 0) --fake.local_allocs_before_failure;
    HANDLE handle = next_handle++;
    local_blocks[handle] = Block{malloc(bytes), bytes};
    return handle;
}

void* LocalLock(HLOCAL mem) {
    auto it = local_blocks.find(mem);
    return it == local_blocks.end() ? nullptr : it->second.data;
}

BOOL LocalUnlock(HLOCAL) { return FALSE; }

HLOCAL LocalFree(HLOCAL mem) {
    log("LocalFree", {mem});
    auto it = local_blocks.find(mem);
    if (it == local_blocks.end()) return mem;
    free(it->second.data);
    local_blocks.erase(it);
    return 0;
}

INT GetInstanceData(HINSTANCE instance, BYTE* data, INT count) {
    log("GetInstanceData", {instance, count});
    // The setting holds eight bytes, so a larger count is cut to that. The count must not be
    // negative, as it becomes a size_t for the copy.
    INT n = count < 8 ? count : 8;
    memcpy(data, fake.previous_instance_data, size_t(n));
    return n;
}

// The procedure itself is returned, so callbacks stay directly callable and FreeProcInstance has
// nothing to release.
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance) {
    log("MakeProcInstance", {instance});
    return proc;
}

void FreeProcInstance(FARPROC) { log("FreeProcInstance"); }

DWORD GetVersion(void) {
    log("GetVersion");
    return fake.version;
}

DWORD GetWinFlags(void) {
    log("GetWinFlags");
    return fake.win_flags;
}

INT GetNumTasks(void) {
    log("GetNumTasks");
    // Each call takes the next entry and then stays on the last: {1, 3} gives 1, 3, 3. The list
    // needs at least one entry.
    size_t i = fake.task_count_calls++;
    if (i >= fake.task_counts.size()) i = fake.task_counts.size() - 1;
    return fake.task_counts[i];
}

INT GetModuleFileName(HINSTANCE module, LPSTR filename, INT size) {
    log("GetModuleFileName", {module, size});
    auto it = fake.module_files.find(module);
    // An unknown module returns 0 and leaves the buffer untouched.
    if (it == fake.module_files.end()) return 0;
    return copy_text(it->second, filename, size);
}

// ---------------------------------------------------------------- USER
BOOL RegisterClass(const WNDCLASS* wc) {
    log("RegisterClass", {wc->style}, wc->lpszClassName);
    fake.registered_class = *wc;
    return fake.register_class_result;
}

// The param pointer is logged only as set or not, since its value would differ between runs. No
// WM_CREATE is sent.
HWND CreateWindow(LPCSTR class_name, LPCSTR window_name, DWORD style, INT x, INT y, INT width,
                  INT height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    log("CreateWindow",
        {int32_t(style), x, y, width, height, parent, menu, instance, param != nullptr},
        std::string(class_name) + "|" + window_name);
    return fake.create_window_result;
}

// The size handler has run by the time this returns. For 640 by 400 the lParam is 0x01900280,
// width in the low word. The message also leaves a SendMessage entry in the log.
BOOL ShowWindow(HWND hwnd, INT cmd_show) {
    log("ShowWindow", {hwnd, cmd_show});
    // As the platform does on a first show.
    SendMessage(hwnd, WM_SIZE, SIZENORMAL, MAKELONG(fake.client_width, fake.client_height));
    return FALSE;
}

void UpdateWindow(HWND hwnd) { log("UpdateWindow", {hwnd}); }

BOOL DestroyWindow(HWND hwnd) {
    log("DestroyWindow", {hwnd});
    // The WM_DESTROY handler finishes before the call returns; fake.windows is not changed.
    WNDPROC(hwnd, WM_DESTROY, 0, 0);
    return TRUE;
}

void SetWindowText(HWND hwnd, LPCSTR text) { log("SetWindowText", {hwnd}, text); }

INT GetWindowText(HWND hwnd, LPSTR text, INT max_count) {
    log("GetWindowText", {hwnd, max_count});
    const FakeWindow* w = find_window(hwnd);
    return w == nullptr ? 0 : copy_text(w->text, text, max_count);
}

INT GetClassName(HWND hwnd, LPSTR class_name, INT max_count) {
    log("GetClassName", {hwnd, max_count});
    const FakeWindow* w = find_window(hwnd);
    return w == nullptr ? 0 : copy_text(w->class_name, class_name, max_count);
}

void GetWindowRect(HWND hwnd, RECT* rect) {
    log("GetWindowRect", {hwnd});
    const FakeWindow* w = find_window(hwnd);
    *rect = w == nullptr ? RECT{0, 0, 0, 0} : w->rect;
}

WORD GetWindowWord(HWND hwnd, INT index) {
    log("GetWindowWord", {hwnd, index});
    const FakeWindow* w = find_window(hwnd);
    return (w != nullptr && index == GWW_HINSTANCE) ? w->instance : 0;
}

HWND GetDesktopWindow(void) { return fake.desktop; }

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    log("DefWindowProc", {hwnd, message, wparam, lparam});
    // Only WM_CLOSE has an effect, that of destroying the window. A WM_SYSCOMMAND with SC_CLOSE is
    // logged and goes no further, so the console survives it.
    if (message == WM_CLOSE) DestroyWindow(hwnd);
    return fake.def_window_proc_result;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    log("PeekMessage", {hwnd, first, last, remove});
    // The hook may post messages or change state, so the queue is looked at again afterwards. It
    // is how a test gets a waiting loop to move on. The window and message filters are logged but
    // not applied.
    if (fake.queue.empty() && fake.on_idle) fake.on_idle();
    if (fake.queue.empty()) return FALSE;
    *msg = fake.queue.front();
    if (remove & PM_REMOVE) fake.queue.pop_front();
    return TRUE;
}

// No WM_CHAR is made from key messages, so a test that wants characters has to supply WM_CHAR
// itself.
BOOL TranslateMessage(const MSG*) { return FALSE; }

// Calls WNDPROC without a SendMessage entry, so posted messages don't show in that count.
LONG DispatchMessage(const MSG* msg) {
    return WNDPROC(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    log("SendMessage", {hwnd, message, wparam, lparam});
    return WNDPROC(hwnd, message, wparam, lparam);
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    log("BeginPaint", {hwnd});
    *ps = PAINTSTRUCT{};
    ps->hdc = 0x99;
    ps->rcPaint = fake.paint_rect;
    // The hook runs after the update rectangle was copied, so state it changes is seen by the rest
    // of the paint, while a new fake.paint_rect only counts for the next one.
    if (fake.on_begin_paint) fake.on_begin_paint();
    return ps->hdc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT*) { log("EndPaint", {hwnd}); }

HDC GetDC(HWND hwnd) {
    log("GetDC", {hwnd});
    // Differs from the 0x99 of BeginPaint, so the log tells drawing inside a paint from drawing
    // outside it.
    return 0x98;
}

INT ReleaseDC(HWND hwnd, HDC hdc) {
    log("ReleaseDC", {hwnd, hdc});
    return 1;
}

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (rect == nullptr) {
        // A NULL rectangle gives two arguments and the flag, a real one six arguments, so
        // whole-window and partial updates can't be confused.
        log("InvalidateRect", {hwnd, erase}, {}, true);
    } else {
        log("InvalidateRect", {hwnd, erase, rect->left, rect->top, rect->right, rect->bottom});
    }
}

void ScrollWindow(HWND hwnd, INT dx, INT dy, const RECT* scroll_rect, const RECT* clip_rect) {
    log("ScrollWindow", {hwnd, dx, dy}, {}, scroll_rect == nullptr && clip_rect == nullptr);
}

void SetScrollRange(HWND hwnd, INT bar, INT min_pos, INT max_pos, BOOL redraw) {
    log("SetScrollRange", {hwnd, bar, min_pos, max_pos, redraw});
}

INT SetScrollPos(HWND hwnd, INT bar, INT pos, BOOL redraw) {
    log("SetScrollPos", {hwnd, bar, pos, redraw});
    return 0;
}

void CreateCaret(HWND hwnd, HBITMAP bitmap, INT width, INT height) {
    log("CreateCaret", {hwnd, bitmap, width, height});
}

void DestroyCaret(void) { log("DestroyCaret"); }
void SetCaretPos(INT x, INT y) { log("SetCaretPos", {x, y}); }
void ShowCaret(HWND hwnd) { log("ShowCaret", {hwnd}); }
void HideCaret(HWND hwnd) { log("HideCaret", {hwnd}); }

// The menu bar, popup and system menu have different fixed handles, so the first AppendMenu
// argument shows which menu got an item.
HMENU CreateMenu(void) {
    log("CreateMenu");
    return 0x501;
}

HMENU CreatePopupMenu(void) {
    log("CreatePopupMenu");
    return 0x502;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT id_or_popup, LPCSTR text) {
    log("AppendMenu", {menu, flags, id_or_popup}, text ? text : "");
    return TRUE;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    log("SetMenu", {hwnd, menu});
    return TRUE;
}

void DrawMenuBar(HWND hwnd) { log("DrawMenuBar", {hwnd}); }

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    log("GetSystemMenu", {hwnd, revert});
    // As on the platform, reverting the system menu returns no handle.
    return revert ? 0 : 0x503;
}

// ---------------------------------------------------------------- clipboard
namespace {
HGLOBAL handed_out = 0;  // what GetClipboardData gave, freed on close
}

BOOL OpenClipboard(HWND hwnd) {
    log("OpenClipboard", {hwnd});
    return fake.open_clipboard_result;
}

BOOL EmptyClipboard(void) {
    log("EmptyClipboard");
    fake.clipboard_has_text = false;
    fake.clipboard_text.clear();
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE mem) {
    log("SetClipboardData", {format, mem});
    auto it = global_blocks.find(mem);
    // On a wrong format or unknown handle the block is not taken, so the caller still has to free
    // it.
    if (format != CF_TEXT || it == global_blocks.end()) return 0;
    const char* p = static_cast<const char*>(it->second.data);
    // Reading stops at the NUL or at the end of the block, whichever comes first.
    fake.clipboard_text.assign(p, strnlen(p, it->second.size));
    fake.clipboard_has_text = true;
    // Goes through GlobalFree, so it is logged and lowers the live count. The returned handle is
    // then only a sign of success, and the caller must not use the block again.
    GlobalFree(mem);  // the system's now
    return mem;
}

HANDLE GetClipboardData(UINT format) {
    log("GetClipboardData", {format});
    if (format != CF_TEXT || !fake.clipboard_has_text) return 0;
    const std::string text = fake.clipboard_text;
    // One byte more for the NUL. The block counts as live and uses up one allowed allocation,
    // until CloseClipboard frees it.
    handed_out = GlobalAlloc(GMEM_MOVEABLE, DWORD(text.size() + 1));
    memcpy(GlobalLock(handed_out), text.c_str(), text.size() + 1);
    return handed_out;
}

BOOL CloseClipboard(void) {
    log("CloseClipboard");
    if (handed_out) GlobalFree(handed_out);
    // Cleared so that the next close doesn't free the same handle again.
    handed_out = 0;
    return TRUE;
}

INT MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // The caption comes first in the logged text, the reverse of the parameter order.
    log("MessageBox", {owner, type}, std::string(caption) + "|" + text);
    return fake.message_box_answer;
}

void MessageBeep(UINT type) { log("MessageBeep", {type}); }

// No timer ever fires here; the caller just gets the configured result.
UINT SetTimer(HWND hwnd, UINT id, UINT elapse_ms, FARPROC timer_proc) {
    log("SetTimer", {hwnd, id, elapse_ms, timer_proc != nullptr});
    return fake.set_timer_result;
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    log("LoadIcon", {instance}, name);
    return 0x601;
}

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    // Stock cursors are integer ids passed as pointers, so the name is logged as a number.
    // LoadIcon logs its name as text and needs a real string.
    log("LoadCursor", {instance, int32_t(reinterpret_cast<uintptr_t>(name))});
    return 0x602;
}

INT GetSystemMetrics(INT index) {
    auto it = fake.metrics.find(index);
    // A metric that isn't set reads as 0. These lookups are not logged.
    return it == fake.metrics.end() ? 0 : it->second;
}

BOOL EnumWindows(FARPROC enum_func, LPARAM lparam) {
    log("EnumWindows", {lparam});
    WNDENUMPROC proc = reinterpret_cast<WNDENUMPROC>(enum_func);
    for (size_t i = 0; i < fake.windows.size(); ++i) {
        if (fake.windows[i].parent != 0) continue;
        // A callback that returns FALSE ends the walk, but the result is still the configured one.
        if (!proc(fake.windows[i].handle, lparam)) break;
    }
    return fake.enum_windows_result;
}

BOOL EnumChildWindows(HWND parent, FARPROC enum_func, LPARAM lparam) {
    log("EnumChildWindows", {parent, lparam});
    enum_descendants(parent, reinterpret_cast<WNDENUMPROC>(enum_func), lparam);
    return TRUE;
}

// ---------------------------------------------------------------- GDI
HGDIOBJ GetStockObject(INT index) { return static_cast<HGDIOBJ>(0x700 + index); }

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    log("SelectObject", {hdc, object});
    return 0;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
    log("GetTextMetrics", {hdc});
    *tm = fake.text_metrics;
    return TRUE;
}

BOOL TextOut(HDC hdc, INT x, INT y, LPCSTR text, INT count) {
    // The text is taken by count, as it need not end in a NUL.
    log("TextOut", {hdc, x, y, count}, std::string(text, size_t(count)));
    return TRUE;
}

INT FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    log("FillRect", {hdc, rect->left, rect->top, rect->right, rect->bottom, brush});
    return 1;
}

}  // extern "C"
