// Placeholder until the modal message box lands: answers as if the default button was
// pressed at once.
#include <w16/windows.h>

extern "C" INT MessageBox(HWND, LPCSTR, LPCSTR, UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}
