// vecho: reads lines typed into the console and prints each back, until Ctrl+Z.
#include "vexlo.h"

INT WinMain(HINSTANCE instance, HINSTANCE previous_instance, LPSTR, INT show_state) {
    vexlo_set_title("vecho");
    if (!vexlo_init(instance, previous_instance, show_state, 0)) return 1;
    vexlo_puts("Type a line and press Enter; Ctrl+Z ends.");
    // vexlo_gets is told no size, so a smaller array would be overrun.
    char line[VEXLO_GETS_SIZE];
    while (vexlo_gets(line) != NULL) vexlo_printf("> %s\n", line);
    // Ctrl+Z echoes no newline, so this one ends the current line before the closing message.
    vexlo_puts("");
    vexlo_puts("End of input.");
    return 0;
}

static const W16Export exports[] = {W16_EXPORT(WNDPROC, 1)};
static const W16Resource resources[] = {vexlo_icon_resource};

// Each 1 after an array counts its entries; change them together.
W16_MODULE("VECHO", "Echoes typed lines in a console window", 0, 4096, 5120, exports, 1,
           resources, 1);
