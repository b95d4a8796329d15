// tamble2: a three-line report on the running system, printed once.
#include "vexlo.h"

namespace {

const char* mode_name(DWORD win_flags) {
    WORD flags = LOWORD(win_flags);
    if (flags & WF_ENHANCED) return "Enhanced";
    if (flags & WF_STANDARD) return "Standard";
    return "Real";
}

}  // namespace

INT WinMain(HINSTANCE instance, HINSTANCE previous_instance, LPSTR, INT show_state) {
    // Asked before the library starts.
    WORD version = LOWORD(GetVersion());
    DWORD win_flags = GetWinFlags();
    vexlo_set_title("Introduction to VEXLO");
    if (!vexlo_init(instance, previous_instance, show_state, 0)) return 1;
    // The low byte is the major version: 3.10 reads 3 and 10.
    vexlo_printf("Windows v. %d.%d\n", LOBYTE(version), HIBYTE(version));
    vexlo_printf("%s mode\n", mode_name(win_flags));
    vexlo_printf("%d tasks running\n", GetNumTasks());
    // The library's exit function keeps the window open until the user closes it.
    return 0;
}
