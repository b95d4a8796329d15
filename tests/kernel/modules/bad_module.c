// Modules that the loader must refuse, one fault each, chosen by BAD_KIND.
#include <w16/module.h>
#include <w16/windows.h>

INT WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, INT show) {
    (void)instance;
    (void)previous;
    (void)command_line;
    (void)show;
    return 0;
}

#define BAD_NO_DESCRIPTOR 1
#define BAD_MAGIC 2
#define BAD_VERSION 3
#define BAD_FUNCTION 4
#define BAD_NO_NAME 5
#define BAD_NO_WINMAIN 6

#if BAD_KIND == BAD_NO_DESCRIPTOR
int bad_module_has_no_descriptor(void) { return 1; }
#elif BAD_KIND == BAD_FUNCTION
// Exports the descriptor's name as a function, so a lookup by name finds a symbol whose address
// holds code and no W16ModuleDescriptor.
__attribute__((visibility("default"))) void w16_module_descriptor(void) {}
#else
#if BAD_KIND == BAD_MAGIC
#define MAGIC 0x12345678u
#else
#define MAGIC W16_MODULE_MAGIC
#endif
#if BAD_KIND == BAD_VERSION
#define VERSION 99u
#else
#define VERSION W16_MODULE_VERSION
#endif
#if BAD_KIND == BAD_NO_NAME
#define NAME 0
#else
#define NAME "BAD"
#endif
#if BAD_KIND == BAD_NO_WINMAIN
#define MAIN 0
#else
#define MAIN WinMain
#endif
// Each kind that gets here spoils one field and keeps the real value in the others, so a refusal
// can be put down to that fault: BAD_VERSION gives 99u beside the true magic, name and WinMain.
__attribute__((visibility("default"))) const W16ModuleDescriptor w16_module_descriptor = {
    MAGIC, VERSION, NAME, "bad", 0, 0, 0, 0, 0, 0, 0, MAIN};
#endif
