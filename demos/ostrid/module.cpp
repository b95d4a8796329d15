/*
 * Declares the program's module; OSTRI is exported beside WNDPROC because Windows calls it during
 * enumeration.
 */
#include "ostrid.h"

static const W16Export exports[] = {W16_EXPORT(OSTRI, 1), W16_EXPORT(WNDPROC, 2)};
static const W16Resource resources[] = {vexlo_icon_resource};

W16_MODULE("OSTRID", "Window list of the system", W16_PROTECTED_MODE_ONLY, 4096, 5120, exports, 2,
           resources, 1);
