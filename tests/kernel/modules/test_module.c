// A small program module for the loader's tests: one initialised and one uninitialised
// global, exported functions that reach them, and two resources.
#include <w16/module.h>
#include <w16/windows.h>

#ifndef KTEST_FLAGS
#define KTEST_FLAGS W16_PROTECTED_MODE_ONLY
#endif

static int ktest_counter = 7;
static char ktest_scratch[256];

int ktest_bump(void) { return ++ktest_counter; }
void* ktest_counter_address(void) { return &ktest_counter; }
void* ktest_scratch_address(void) { return ktest_scratch; }

INT WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, INT show) {
    (void)instance;
    (void)previous;
    (void)command_line;
    (void)show;
    return 0;
}

static const unsigned char icon_bytes[] = {0, 0, 1, 0};
static const char string_bytes[] = "seven";

static const W16Resource resources[] = {
    {14, "VEXLO_ICON", icon_bytes, sizeof icon_bytes},
    {6, "#7", string_bytes, sizeof string_bytes},
};

static const W16Export exports[] = {
    W16_EXPORT(ktest_bump, 1),
    W16_EXPORT(ktest_counter_address, 2),
    W16_EXPORT(ktest_scratch_address, 5),
};

W16_MODULE("KTEST", "Kernel test module", KTEST_FLAGS, 4096, 5120, exports, 3, resources, 2);
