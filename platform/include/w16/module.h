// The module descriptor: what a Windows module definition file and resource script
// said about a program. Every program module defines exactly one, with W16_MODULE.
#pragma once

#include <w16/windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#define W16_MODULE_MAGIC 0x36315733u  // "3W16"
#define W16_MODULE_VERSION 1u

// Module flags.
#define W16_PROTECTED_MODE_ONLY 0x0001u

typedef struct W16Export {
    const char* name;  // exported name, e.g. "WNDPROC"
    uint16_t ordinal;  // entry number
    void (*proc)(void);
} W16Export;

// One resource. For RT_GROUP_ICON the data is a Windows .ico file image (ICONDIR
// followed by its images); the platform reads the first image.
typedef struct W16Resource {
    uint16_t type;     // RT_ number, e.g. 14 for a group icon
    const char* name;  // resource name, matched without regard to case
    const void* data;
    uint32_t size;
} W16Resource;

typedef INT (*W16WinMainProc)(HINSTANCE, HINSTANCE, LPSTR, INT);

typedef struct W16ModuleDescriptor {
    uint32_t magic;    // W16_MODULE_MAGIC
    uint32_t version;  // W16_MODULE_VERSION
    const char* name;  // module name, e.g. "TAMBLE2"
    const char* description;
    uint32_t flags;       // W16_PROTECTED_MODE_ONLY
    uint16_t heap_size;   // local heap, bytes
    uint16_t stack_size;  // bytes
    const W16Export* exports;
    uint16_t export_count;
    const W16Resource* resources;
    uint16_t resource_count;
    W16WinMainProc win_main;
} W16ModuleDescriptor;

// The symbol the loader looks for in a module file.
#define W16_MODULE_SYMBOL "w16_module_descriptor"

#ifdef __cplusplus
}
#define W16_EXTERN_C extern "C"
#else
#define W16_EXTERN_C
#endif

#define W16_EXPORT(fn, ordinal) {#fn, (ordinal), (void (*)(void))(fn)}

// Defines the module's descriptor; use once per program, at file scope:
//   static const W16Export exports[] = {W16_EXPORT(WNDPROC, 1)};
//   W16_MODULE("TAMBLE2", "System report", W16_PROTECTED_MODE_ONLY, 4096, 5120,
//              exports, 1, resources, 1);
#define W16_MODULE(name, description, flags, heap, stack, exports, export_count, resources, \
                   resource_count)                                                        \
    W16_EXTERN_C __attribute__((visibility("default")))                                    \
    const W16ModuleDescriptor w16_module_descriptor = {                                    \
        W16_MODULE_MAGIC, W16_MODULE_VERSION, (name),    (description),                    \
        (flags),          (heap),             (stack),   (exports),                        \
        (export_count),   (resources),        (resource_count), WinMain}
