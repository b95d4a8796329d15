// A program for the soak runner's own tests: "status N" ends at once with status N,
// "spin" never ends and never waits.
#include <stdlib.h>
#include <string.h>

#include <w16/module.h>
#include <w16/windows.h>

INT WinMain(HINSTANCE, HINSTANCE, LPSTR command_line, INT) {
    const char* line = command_line != NULL ? command_line : "";
    if (strncmp(line, "status ", 7) == 0) return INT(atoi(line + 7));
    if (strcmp(line, "spin") == 0) {
        volatile unsigned long turns = 0;
        for (;;) turns = turns + 1;
    }
    return 0;
}

W16_MODULE("SOAKPROG", "Soak runner test program", 0, 4096, 5120, nullptr, 0, nullptr, 0);
