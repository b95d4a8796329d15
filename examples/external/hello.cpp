// The smallest VEXLO program: a greeting in a console window that stays open.
#include <vexlo.h>

INT WinMain(HINSTANCE instance, HINSTANCE previous_instance, LPSTR, INT show_state) {
    vexlo_set_title("Hello");
    if (!vexlo_init(instance, previous_instance, show_state, 0)) return 1;
    vexlo_printf("Hello from VEXLO, %d + %d = %d\n", 2, 2, 2 + 2);
    return 0;
}

static const W16Export exports[] = {W16_EXPORT(WNDPROC, 1)};
static const W16Resource resources[] = {vexlo_icon_resource};

W16_MODULE("HELLO", "A greeting", 0, 4096, 5120, exports, 1, resources, 1);
