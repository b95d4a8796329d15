/* A VEXLO program in C: asks for a name and greets it. */
#include <vexlo.h>

INT WinMain(HINSTANCE instance, HINSTANCE previous_instance, LPSTR command_line, INT show_state) {
    char name[VEXLO_GETS_SIZE];
    (void)command_line;
    vexlo_set_title("Greeter");
    if (!vexlo_init(instance, previous_instance, show_state, 0)) return 1;
    vexlo_puts("What is your name?");
    /* Ctrl+Z ends the input: nobody to greet. A closed console ends the program with
       0, so the window goes first for WinMain's result to be the exit status. */
    if (!vexlo_gets(name)) {
        vexlo_close();
        return 3;
    }
    vexlo_printf("Hello, %s!\n", name);
    return 0;
}

static const W16Export exports[] = {W16_EXPORT(WNDPROC, 1)};
static const W16Resource resources[] = {vexlo_icon_resource};

W16_MODULE("GREET", "Greets by name", 0, 4096, 5120, exports, 1, resources, 1);
