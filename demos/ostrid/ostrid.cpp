#include "ostrid.h"

#include <stdlib.h>

FARPROC enum_instance = NULL;
MessageHandler previous_command_handler = NULL;
HWND seen_windows[SEEN_WINDOWS];
int16_t seen_count = 0;

namespace {

constexpr UINT SCRATCH_SIZE = 128;
const char ABOUT_TEXT[] =
    "Enumerate Windows\nVersion 1.0\n"
    "Shows each window with its class, place and caption,\n"
    "drawn with the VEXLO console library.";

}  // namespace

void print_window_line(HWND window, int16_t depth) {
    for (int16_t i = 0; i < depth; ++i) vexlo_printf("   ");
    vexlo_printf("%04X   ", window);
    HLOCAL scratch_handle = LocalAlloc(LMEM_FIXED, SCRATCH_SIZE);
    char* scratch = scratch_handle != 0 ? static_cast<char*>(LocalLock(scratch_handle)) : NULL;
    if (scratch == NULL) {
        // The entry ends after its handle; the next one follows on the same line.
        if (scratch_handle != 0) LocalFree(scratch_handle);
        return;
    }
    if (GetClassName(window, scratch, SCRATCH_SIZE) != 0) vexlo_printf("[%s]   ", scratch);
    RECT rect;
    GetWindowRect(window, &rect);
    vexlo_printf("(%d,%d,%d,%d)   ", rect.left, rect.top, rect.right, rect.bottom);
    if (GetWindowText(window, scratch, SCRATCH_SIZE) != 0) vexlo_printf("<%s>", scratch);
    vexlo_putchar('\n');
    if (depth == 0) {
        HINSTANCE owner = GetWindowWord(window, GWW_HINSTANCE);
        if (GetModuleFileName(owner, scratch, SCRATCH_SIZE) != 0) vexlo_printf("   %s\n", scratch);
    }
    LocalUnlock(scratch_handle);
    LocalFree(scratch_handle);
}

BOOL OSTRI(HWND window, LPARAM lparam) {
    // EnumChildWindows reports every descendant, so a grandchild comes again with its
    // grandparent's enumeration; it is listed where it was met first.
    for (int16_t i = 0; i < seen_count; ++i) {
        if (seen_windows[i] == window) return TRUE;
    }
    if (seen_count < SEEN_WINDOWS) seen_windows[seen_count++] = window;
    print_window_line(window, static_cast<int16_t>(LOWORD(lparam)));
    EnumChildWindows(window, enum_instance, static_cast<LPARAM>(static_cast<DWORD>(lparam) + 1));
    return TRUE;
}

void refresh_window_list() {
    seen_count = 0;
    vexlo_clear();
    // One repaint at the end instead of one per entry; and no dispatching meanwhile,
    // so no second refresh can start inside this one.
    vexlo_set_paint(0);
    print_window_line(GetDesktopWindow(), 0);
    if (!EnumWindows(enum_instance, 0)) vexlo_puts("EnumWindows failed");
    vexlo_set_paint(1);
}

LRESULT command_handler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (wparam) {
    case IDM_REFRESH:
        refresh_window_list();
        return 0;
    case IDM_ABOUT:
        MessageBox(window, ABOUT_TEXT, "Enumerate Windows", MB_OK);
        return 0;
    default:
        return previous_command_handler(window, message, wparam, lparam);
    }
}

void free_enum_instance() {
    if (enum_instance != NULL) FreeProcInstance(enum_instance);
}

INT WinMain(HINSTANCE instance, HINSTANCE previous_instance, LPSTR, INT show_state) {
    vexlo_set_title("Enumerate Windows");
    if (!vexlo_init(instance, previous_instance, show_state, 0)) return 1;
    // After vexlo_init, which resets the table.
    previous_command_handler = msg_handler_set(WM_COMMAND, command_handler);
    HMENU popup = CreatePopupMenu();
    AppendMenu(popup, MF_STRING, IDM_REFRESH, "&Refresh");
    AppendMenu(popup, MF_STRING, IDM_ABOUT, "&About...");
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, popup, "&Ostrid");
    SetMenu(vexlo_window(), bar);
    DrawMenuBar(vexlo_window());
    vexlo_set_font(ANSI_FIXED_FONT);
    // Runs before the library's exit function, registered earlier by vexlo_init.
    atexit(free_enum_instance);
    enum_instance = MakeProcInstance(reinterpret_cast<FARPROC>(reinterpret_cast<void (*)(void)>(OSTRI)),
                                     instance);
    refresh_window_list();
    // Keeps the procedure instance alive as long as the window whose Refresh uses it.
    vexlo_run_until_closed();
    return 0;
}
