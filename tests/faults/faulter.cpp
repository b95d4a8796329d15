// A program that faults on purpose, for the tests of a task that faults. Its command
// line says how and where: "HOW WHERE", HOW one of null, divide, abort, illegal, bus,
// stack, strlen (of a null pointer), printf (of a bad string: the fault is deep in the
// C library, with its stream locked), platform (a bad pointer handed to the platform),
// none; WHERE one of main, paint,
// timer (a timer procedure), enum (an enumeration callback), exit (an exit-list
// function), menu (as its menu opens, inside the menu's loop), box (a timer procedure
// run by the loop of a message box), sent (handling WM_USER sent by another task). With
// no WHERE it faults in WinMain.
// Before it faults it has a window, a class, a timer and global memory to be released.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <w16/module.h>
#include <w16/windows.h>

namespace {

char how[16];
char where[16];
// Where the faulting computations leave their results, so that none is left out.
volatile int sink;

// The sanitizers would report these before the processor does; the fault itself is
// what is under test.
#define FAULTING __attribute__((noinline, no_sanitize("address", "undefined")))

FAULTING void read_null() {
    // Through a variable, since the compiler may drop a read of a constant null.
    volatile int* volatile p = nullptr;
    sink = *p;
}

FAULTING void length_of_null() {
    const char* volatile p = nullptr;
    sink = int(std::strlen(p));
}

FAULTING void print_bad_string() {
    // Not a format the compiler turns into puts, which measures before it locks.
    const char* volatile p = reinterpret_cast<const char*>(16);
    std::printf("[%s]\n", p);
}

FAULTING void divide_by_zero() {
    // Neither number known, or 1 / x is worked out without dividing.
    volatile int one = 1, zero = 0;
    sink = one / zero;
}

FAULTING void read_past_file() {
    // A page of a mapping beyond the end of its (empty) file.
    int fd = memfd_create("faulter", 0);
    void* p = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) sink = *static_cast<volatile char*>(p);
}

FAULTING int recurse(unsigned long long depth) {
    volatile char pad[256];
    pad[depth % sizeof pad] = char(depth);
    if (depth == ~0ull) return 0;
    return recurse(depth + 1) + pad[depth % sizeof pad];
}

void fault() {
    if (!std::strcmp(how, "null")) read_null();
    else if (!std::strcmp(how, "divide")) divide_by_zero();
    else if (!std::strcmp(how, "abort")) std::abort();
    else if (!std::strcmp(how, "illegal")) __builtin_trap();
    else if (!std::strcmp(how, "bus")) read_past_file();
    else if (!std::strcmp(how, "stack")) sink = recurse(0);
    else if (!std::strcmp(how, "strlen")) length_of_null();
    else if (!std::strcmp(how, "printf")) print_bad_string();
    else if (!std::strcmp(how, "platform")) lstrlen(reinterpret_cast<LPCSTR>(16));
}

// Set in the environment, the fault comes as the module is loaded, on the thread that
// drives the session, which is no task's.
__attribute__((constructor)) void at_load() {
    if (std::getenv("FAULTER_AT_LOAD")) read_null();
}

void at(const char* place) {
    if (!std::strcmp(where, place)) fault();
}

void CALLBACK tick(HWND, UINT, UINT, DWORD) {
    at("timer");
    at("box");
}

BOOL CALLBACK each_window(HWND, LPARAM) {
    at("enum");
    return TRUE;
}

void on_exit() { at("exit"); }

LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        TextOut(dc, 0, 0, "faulter", 7);
        at("paint");
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_INITMENUPOPUP:
        at("menu");
        return 0;
    case WM_USER:
        at("sent");
        return 1;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

}  // namespace

INT WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, INT show) {
    const char* space = std::strchr(command_line, ' ');
    size_t n = space ? size_t(space - command_line) : std::strlen(command_line);
    std::memcpy(how, command_line, n < sizeof how ? n : sizeof how - 1);
    std::strncpy(where, space ? space + 1 : "main", sizeof where - 1);

    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "faulter";
    if (!previous && !RegisterClass(&wc)) return 1;
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 1, "&Open");
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, file, "&File");
    HWND window = CreateWindow("faulter", "Faulter", WS_OVERLAPPEDWINDOW, 250, 150, 300, 200, 0, bar,
                               instance, nullptr);
    if (!window) return 1;
    GlobalAlloc(GMEM_MOVEABLE, 1000);
    SetTimer(window, 1, 100, reinterpret_cast<FARPROC>(tick));
    atexit(on_exit);
    ShowWindow(window, show);
    UpdateWindow(window);
    EnumWindows(reinterpret_cast<FARPROC>(each_window), 0);
    at("main");
    if (!std::strcmp(where, "box")) MessageBox(window, "Fault?", "Faulter", MB_OK);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // Ends with its exit list run, where "exit" faults.
    exit(INT(msg.wParam));
}

W16_MODULE("FAULTER", "Faults on purpose", 0, 4096, 5120, nullptr, 0, nullptr, 0);
