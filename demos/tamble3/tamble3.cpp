#include "tamble3.h"

int16_t task_count = 0;

namespace {

constexpr UINT REPORT_TIMER = 1;
constexpr UINT REPORT_PERIOD_MS = 1000;

const char* mode_name(DWORD win_flags) {
    WORD flags = LOWORD(win_flags);
    if (flags & WF_ENHANCED) return "Enhanced";
    if (flags & WF_STANDARD) return "Standard";
    return "Real";
}

}  // namespace

void print_system_info() {
    WORD version = LOWORD(GetVersion());
    DWORD win_flags = GetWinFlags();
    // Stored before the output, whose dispatching may run the next tick: that tick
    // then finds the count unchanged.
    task_count = GetNumTasks();
    vexlo_clear();
    vexlo_printf("Windows v. %d.%d\n", LOBYTE(version), HIBYTE(version));
    vexlo_printf("%s mode\n", mode_name(win_flags));
    vexlo_printf("%d tasks running\n", task_count);
}

LRESULT timer_handler(HWND, UINT, WPARAM, LPARAM) {
    if (GetNumTasks() != task_count) print_system_info();
    return 0;
}

INT WinMain(HINSTANCE instance, HINSTANCE previous_instance, LPSTR, INT show_state) {
    vexlo_set_title("Introduction to VEXLO, with Timer");
    if (!vexlo_init(instance, previous_instance, show_state, 0)) return 1;
    // The previous handler is dropped: ticks never reach DefWindowProc.
    msg_handler_set(WM_TIMER, timer_handler);
    if (SetTimer(vexlo_window(), REPORT_TIMER, REPORT_PERIOD_MS, NULL) == 0) {
        vexlo_ask(0, "can't create timer");
        vexlo_close();
    }
    return 0;
}
