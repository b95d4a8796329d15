/*
 * Keeps the whole pretend system in one State object: the extern "C" calls change it and note many
 * of their uses in its log, while the fake:: functions let a test set it up beforehand and inspect
 * it afterwards. A test begins with reset(), which has to free the memory blocks before it
 * replaces the State. StretchDIBits expects bitmap bits in a GlobalAlloc block and the BITMAPINFO
 * in a LocalAlloc block, because it looks up there how many bytes it may read. Messages go from
 * post() through GetMessage and DispatchMessage to the registered window procedure, without
 * waiting.
 */
#include "fake_windows.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>

#include "gdi/dib.h"

namespace fake {
namespace {

// One open handle's view of a file. It has its own copy of the bytes, so a later add_file does not
// change what the handle reads.
struct File {
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

// data comes from malloc and no destructor frees it: release() or free_all() must do so before the
// entry leaves its map.
struct Block {
    uint8_t* data = nullptr;
    size_t size = 0;
    int locks = 0;
};

struct Message {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

struct State {
    std::map<std::string, std::vector<uint8_t>> named_files;
    std::map<HFILE, File> files;
    // SIZE_MAX stands for no failure, as no position gets that far.
    size_t fail_reads_at = SIZE_MAX;
    std::vector<Read> reads;

    std::map<HANDLE, Block> global_blocks;
    std::map<HANDLE, Block> local_blocks;
    // Handles go up by a fixed step even after a free (0x1006, 0x100E, 0x1016), so a stale handle
    // is not mistaken for the next block.
    HANDLE next_global = 0x1006;
    HANDLE next_local = 0x0404;
    int fail_global_alloc = 0, fail_global_lock = 0, fail_local_alloc = 0, fail_local_lock = 0;
    size_t largest_global = 0;

    int client_width = 300, client_height = 200;
    std::unique_ptr<w16::Surface> screen;
    std::vector<Stretch> stretches;
    int live_dcs = 0;

    std::vector<std::string> log;
    bool have_class = false;
    WNDCLASS window_class{};
    std::string class_name;
    bool fail_register = false, fail_create = false;
    std::deque<Message> queue;
    bool quit = false;
    INT quit_code = 0;
    HCURSOR cursor = arrow_cursor;
};

State& state() {
    static State s;
    return s;
}

// Adds one printf-style line to the log. Text beyond 255 characters is cut off, which matters when
// a test compares a line with a long file name.
void note(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    state().log.emplace_back(text);
}

// Counts down a "fail the n-th call" setting; true when this call is the one.
bool fails(int& countdown) {
    // With 2 set, the first call leaves 1 and returns false, the second reaches 0 and returns
    // true. The setting then stays at 0, so later calls succeed again.
    if (countdown <= 0) return false;
    return --countdown == 0;
}

// The map takes ownership of the new block. Handle 0 means failure, also for a request of 0 bytes,
// and next moves on only when a block was made.
HANDLE allocate(std::map<HANDLE, Block>& blocks, HANDLE& next, HANDLE step, size_t bytes) {
    if (bytes == 0) return 0;
    Block block;
    block.data = static_cast<uint8_t*>(std::malloc(bytes));
    if (!block.data) return 0;
    // Not zeroed, unlike the platform's: the viewer must not rely on it.
    std::memset(block.data, 0xCD, bytes);
    block.size = bytes;
    const HANDLE handle = next;
    next = HANDLE(next + step);
    blocks[handle] = block;
    return handle;
}

// Locks nest: each call adds one and returns the same address. An unknown handle gives null and
// counts nothing.
void* lock(std::map<HANDLE, Block>& blocks, HANDLE handle) {
    auto it = blocks.find(handle);
    if (it == blocks.end()) return nullptr;
    ++it->second.locks;
    return it->second.data;
}

// Tells whether the block is still locked: after two locks the first call gives TRUE and the
// second FALSE. FALSE also answers an unknown handle or one without a lock, so the count cannot
// drop below 0.
BOOL unlock(std::map<HANDLE, Block>& blocks, HANDLE handle) {
    auto it = blocks.find(handle);
    if (it == blocks.end() || it->second.locks == 0) return FALSE;
    return --it->second.locks > 0;
}

// Returns 0 when freed, and the handle itself when it is unknown or still locked. A locked block
// stays in its map, so a forgotten unlock also shows up as a live block.
HANDLE release(std::map<HANDLE, Block>& blocks, HANDLE handle) {
    auto it = blocks.find(handle);
    if (it == blocks.end() || it->second.locks > 0) return handle;
    std::free(it->second.data);
    blocks.erase(it);
    return 0;
}

// Bytes from p to the end of the block holding it; 0 when no block holds it.
size_t bytes_after(const std::map<HANDLE, Block>& blocks, const void* p) {
    // In a 100-byte block, a pointer 40 bytes in gives 60. The end address belongs to no block and
    // gives 0, so the result can serve as a read limit.
    const uint8_t* q = static_cast<const uint8_t*>(p);
    for (const auto& [handle, block] : blocks)
        if (q >= block.data && q < block.data + block.size) return size_t(block.data + block.size - q);
    return 0;
}

void free_all(std::map<HANDLE, Block>& blocks) {
    for (auto& [handle, block] : blocks) std::free(block.data);
    blocks.clear();
}

// Replaces the surface, so a reference taken earlier from screen() no longer holds. A client area
// of 300 by 200 gets 301 by 201 pixels, and a paint one pixel larger still lands on it.
void make_screen() {
    State& s = state();
    s.screen = std::make_unique<w16::Surface>(s.client_width + 1, s.client_height + 1);
    s.screen->fill_rect(w16::Region(s.screen->bounds()), s.screen->bounds(), background);
}

}  // namespace

void reset() {
    State& s = state();
    // The blocks go first: assigning a new State drops the maps without freeing the memory behind
    // them.
    free_all(s.global_blocks);
    free_all(s.local_blocks);
    s = State();
    make_screen();
}

void add_file(const std::string& name, std::vector<uint8_t> bytes) {
    state().named_files[name] = std::move(bytes);
}
void fail_reads_from(size_t offset) { state().fail_reads_at = offset; }
const std::vector<Read>& reads() { return state().reads; }
int open_files() { return int(state().files.size()); }

void fail_global_alloc(int n) { state().fail_global_alloc = n; }
void fail_global_lock(int n) { state().fail_global_lock = n; }
void fail_local_alloc(int n) { state().fail_local_alloc = n; }
void fail_local_lock(int n) { state().fail_local_lock = n; }
int live_global_blocks() { return int(state().global_blocks.size()); }
int live_local_blocks() { return int(state().local_blocks.size()); }
// Counts blocks, not locks: a block locked twice adds 1.
int locked_blocks() {
    int n = 0;
    for (const auto* blocks : {&state().global_blocks, &state().local_blocks})
        for (const auto& [handle, block] : *blocks) n += block.locks > 0;
    return n;
}
size_t largest_global_block() { return state().largest_global; }

void set_client_size(int width, int height) {
    state().client_width = width;
    state().client_height = height;
    make_screen();
}
w16::Surface& screen() {
    if (!state().screen) make_screen();
    return *state().screen;
}
const std::vector<Stretch>& stretches() { return state().stretches; }
int live_dcs() { return state().live_dcs; }

const std::vector<std::string>& log() { return state().log; }
void clear_log() { state().log.clear(); }
// Points into the State, with lpszClassName null; the name has to be read through
// registered_class_name().
const WNDCLASS* registered_class() { return state().have_class ? &state().window_class : nullptr; }
std::string registered_class_name() { return state().class_name; }
// Stays in force until reset(), unlike the countdowns of the memory calls, which fail a single
// call.
void fail_register_class() { state().fail_register = true; }
void fail_create_window() { state().fail_create = true; }
void post(UINT message, WPARAM wparam, LPARAM lparam) {
    state().queue.push_back({message, wparam, lparam});
}

}  // namespace fake

using fake::state;

extern "C" {

// ---------------------------------------------------------------- KERNEL: files
HFILE OpenFile(LPCSTR filename, OFSTRUCT* of, UINT style) {
    fake::note("OpenFile(%s, 0x%04x)", filename, style);
    auto& s = state();
    fake::File file;
    auto named = s.named_files.find(filename);
    if (named != s.named_files.end()) {
        file.bytes = named->second;
    } else {
        std::ifstream in(filename, std::ios::binary);
        if (!in) {
            if (of) of->nErrCode = 2;
            return HFILE_ERROR;
        }
        // Takes in the host file whole, so nothing stays open on the host while the handle lives.
        file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    HFILE handle = 5;
    while (s.files.count(handle)) ++handle;
    s.files[handle] = std::move(file);
    if (of) {
        of->cBytes = sizeof(OFSTRUCT);
        of->nErrCode = 0;
    }
    return handle;
}

UINT _lread(HFILE handle, void* buffer, UINT bytes) {
    auto& s = state();
    auto it = s.files.find(handle);
    INT got;
    if (it == s.files.end() || it->second.position >= s.fail_reads_at) {
        got = HFILE_ERROR;
    } else {
        fake::File& file = it->second;
        // The inner min keeps the subtraction from wrapping round when _llseek has moved the
        // position past the end; the read then gets 0 bytes.
        size_t n = std::min<size_t>(bytes, file.bytes.size() - std::min(file.position, file.bytes.size()));
        // A read that would cross the failure offset stops there: with the offset at 100 and the
        // position at 90, asking for 50 gets 10, and the next read fails. The position is below
        // the offset here, so the difference is positive.
        n = std::min(n, s.fail_reads_at - file.position);
        if (n) std::memcpy(buffer, file.bytes.data() + file.position, n);
        file.position += n;
        got = INT(n);
    }
    s.reads.push_back({bytes, got});
    return UINT(got);
}

LONG _llseek(HFILE handle, LONG offset, INT origin) {
    auto& s = state();
    auto it = s.files.find(handle);
    if (it == s.files.end()) return HFILE_ERROR;
    // Origin 0 counts from the start, 1 from the current position, other values from the end. The
    // sum is made in 64 bits so that it cannot overflow before the check for a negative result.
    const int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(it->second.position)
                                                       : int64_t(it->second.bytes.size());
    const int64_t at = base + offset;
    if (at < 0) return HFILE_ERROR;
    it->second.position = size_t(at);
    return LONG(at);
}

HFILE _lclose(HFILE handle) {
    fake::note("_lclose(%d)", handle);
    return state().files.erase(handle) ? 0 : HFILE_ERROR;
}

// ---------------------------------------------------------------- KERNEL: memory
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    fake::note("GlobalAlloc(0x%04x, %u)", flags, unsigned(bytes));
    auto& s = state();
    // Comes before the size check, so a request that is too large still uses up a step of the
    // countdown.
    if (fake::fails(s.fail_global_alloc)) return 0;
    // The largest block granted is 16 MB less 64 KB, 16711680 bytes.
    if (bytes > (16u << 20) - (64u << 10)) return 0;
    s.largest_global = std::max<size_t>(s.largest_global, bytes);
    return fake::allocate(s.global_blocks, s.next_global, 8, bytes);
}
void* GlobalLock(HGLOBAL mem) {
    // A failed lock adds nothing to the block's count, so the caller owes no unlock for it.
    if (fake::fails(state().fail_global_lock)) return nullptr;
    return fake::lock(state().global_blocks, mem);
}
BOOL GlobalUnlock(HGLOBAL mem) { return fake::unlock(state().global_blocks, mem); }
HGLOBAL GlobalFree(HGLOBAL mem) {
    fake::note("GlobalFree(0x%04x)", mem);
    return fake::release(state().global_blocks, mem);
}

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
    fake::note("LocalAlloc(0x%04x, %u)", flags, bytes);
    auto& s = state();
    if (fake::fails(s.fail_local_alloc)) return 0;
    return fake::allocate(s.local_blocks, s.next_local, 4, bytes);
}
void* LocalLock(HLOCAL mem) {
    if (fake::fails(state().fail_local_lock)) return nullptr;
    return fake::lock(state().local_blocks, mem);
}
BOOL LocalUnlock(HLOCAL mem) { return fake::unlock(state().local_blocks, mem); }
HLOCAL LocalFree(HLOCAL mem) {
    fake::note("LocalFree(0x%04x)", mem);
    return fake::release(state().local_blocks, mem);
}

LPSTR lstrcpy(LPSTR dest, LPCSTR src) { return std::strcpy(dest, src); }
INT lstrlen(LPCSTR s) { return INT(std::strlen(s)); }

// ---------------------------------------------------------------- GDI and painting
HDC GetDC(HWND hwnd) {
    fake::note("GetDC(0x%04x)", hwnd);
    ++state().live_dcs;
    return 0x0500;
}
INT ReleaseDC(HWND hwnd, HDC hdc) {
    fake::note("ReleaseDC(0x%04x, 0x%04x)", hwnd, hdc);
    // Not held at 0: a release without a GetDC leaves -1, which a test for 0 catches.
    --state().live_dcs;
    return 1;
}
void GetClientRect(HWND hwnd, RECT* rect) {
    fake::note("GetClientRect(0x%04x)", hwnd);
    rect->left = rect->top = 0;
    rect->right = INT(state().client_width);
    rect->bottom = INT(state().client_height);
}

INT StretchDIBits(HDC hdc, INT dest_x, INT dest_y, INT dest_width, INT dest_height, INT src_x,
                  INT src_y, INT src_width, INT src_height, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
    fake::note("StretchDIBits(0x%04x)", hdc);
    auto& s = state();
    fake::Stretch call{dest_x, dest_y, dest_width, dest_height, src_x, src_y, src_width,
                       src_height, usage, rop, info->bmiHeader, 0, {}};
    const uint8_t* bytes = static_cast<const uint8_t*>(bits);
    // The bits are copied because the caller may free their block after the call. The length is
    // the smaller of biSizeImage and what the block holds, so an overstated size cannot read past
    // it.
    if (bytes)
        call.bits.assign(bytes, bytes + std::min<size_t>(info->bmiHeader.biSizeImage,
                                                         fake::bytes_after(s.global_blocks, bits)));
    w16::Surface& surface = fake::screen();
    // Positions and sizes become left, top, right and bottom edges. The last two arguments are the
    // bytes left in the global block behind bits and in the local block behind info; a pointer
    // outside such a block gets 0.
    call.scan_lines = w16::stretch_dib(
        surface, w16::Region(surface.bounds()),
        w16::Rect{dest_x, dest_y, dest_x + dest_width, dest_y + dest_height},
        w16::Rect{src_x, src_y, src_x + src_width, src_y + src_height}, info, bits,
        fake::bytes_after(s.global_blocks, bits), fake::bytes_after(s.local_blocks, info));
    s.stretches.push_back(call);
    return INT(call.scan_lines);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    fake::note("CreateSolidBrush(0x%06x)", unsigned(color));
    return 0x0600;
}
DWORD GetSysColor(INT index) { return index == COLOR_WINDOW ? 0x00FFFFFF : 0; }

// ---------------------------------------------------------------- USER
HICON LoadIcon(HINSTANCE, LPCSTR name) { return HICON(0x0200 + (uintptr_t(name) & 0xFF)); }
// These names are integer ids carried in a pointer, so the pointers are compared and not read as
// text.
HCURSOR LoadCursor(HINSTANCE, LPCSTR name) {
    return name == IDC_WAIT ? fake::wait_cursor : name == IDC_ARROW ? fake::arrow_cursor : 0x03FF;
}
HCURSOR SetCursor(HCURSOR cursor) {
    fake::note("SetCursor(0x%04x)", cursor);
    const HCURSOR previous = state().cursor;
    state().cursor = cursor;
    return previous;
}

BOOL RegisterClass(const WNDCLASS* wc) {
    fake::note("RegisterClass(%s)", wc->lpszClassName);
    auto& s = state();
    if (s.fail_register) return FALSE;
    s.have_class = true;
    s.window_class = *wc;
    s.class_name = wc->lpszClassName;
    // The caller's string may be gone when a test looks, so the text was copied above and the
    // pointer is cleared.
    s.window_class.lpszClassName = nullptr;
    return TRUE;
}

HWND CreateWindow(LPCSTR class_name, LPCSTR window_name, DWORD style, INT x, INT y, INT width,
                  INT height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    fake::note("CreateWindow(%s, %s, 0x%08x, %d, %d, %d, %d, 0x%04x, 0x%04x, 0x%04x, %p)", class_name,
               window_name, unsigned(style), x, y, width, height, parent, menu, instance, param);
    auto& s = state();
    if (s.fail_create || !s.have_class) return 0;
    // WM_CREATE arrives before this call returns, so the window procedure runs while the caller
    // does not have the handle yet. Its result is not looked at.
    s.window_class.lpfnWndProc(fake::window_handle, WM_CREATE, 0, 0);
    return fake::window_handle;
}

BOOL ShowWindow(HWND hwnd, INT cmd_show) {
    fake::note("ShowWindow(0x%04x, %d)", hwnd, cmd_show);
    return FALSE;
}

// Paints at once, past the queue and whether or not anything was invalidated. A class must have
// been registered, as its procedure is called.
void UpdateWindow(HWND hwnd) {
    fake::note("UpdateWindow(0x%04x)", hwnd);
    state().window_class.lpfnWndProc(hwnd, WM_PAINT, 0, 0);
}

BOOL GetMessage(MSG* msg, HWND, UINT, UINT) {
    auto& s = state();
    *msg = MSG{};
    msg->hwnd = fake::window_handle;
    // Once PostQuitMessage has been called, messages still queued are left unread. An empty queue
    // ends the loop as well, so the call does not block.
    if (!s.quit && !s.queue.empty()) {
        const fake::Message m = s.queue.front();
        s.queue.pop_front();
        msg->message = m.message;
        msg->wParam = m.wparam;
        msg->lParam = m.lparam;
        return TRUE;
    }
    msg->message = WM_QUIT;
    msg->wParam = WPARAM(s.quit_code);
    return FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LONG DispatchMessage(const MSG* msg) {
    return state().window_class.lpfnWndProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    fake::note("DefWindowProc(0x%04x, 0x%04x, 0x%04x, %d)", hwnd, message, wparam, int(lparam));
    return fake::default_result;
}

void PostQuitMessage(INT exit_code) {
    fake::note("PostQuitMessage(%d)", exit_code);
    state().quit = true;
    state().quit_code = exit_code;
}

// Only logged: no WM_PAINT follows unless the test posts one or UpdateWindow is called.
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    fake::note("InvalidateRect(0x%04x, %s, %d)", hwnd, rect ? "rect" : "NULL", erase);
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    fake::note("BeginPaint(0x%04x)", hwnd);
    *ps = PAINTSTRUCT{};
    // Differs from GetDC's 0x0500, so the logged StretchDIBits line tells which of the two was
    // drawn on. live_dcs does not count it.
    ps->hdc = 0x0501;
    return ps->hdc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT*) { fake::note("EndPaint(0x%04x)", hwnd); }

}  // extern "C"
