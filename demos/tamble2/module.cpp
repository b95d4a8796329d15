/*
 * Declares the program's module, whose one export is the library's window procedure.
 */
#include "vexlo.h"

static const W16Export exports[] = {W16_EXPORT(WNDPROC, 1)};
static const W16Resource resources[] = {vexlo_icon_resource};

W16_MODULE("TAMBLE2", "Windows version, mode and tasks", W16_PROTECTED_MODE_ONLY, 4096, 5120,
           exports, 1, resources, 1);
