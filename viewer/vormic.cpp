// VORMIC: shows the PCX file named by its command line, stretched over its window, and
// reads it again at every paint.
#include <w16/module.h>

#include "vormic.h"

#define CLASS_NAME "VORMIC"

static const W16Export exports[] = {W16_EXPORT(VORMICWNDPROC, 1)};
W16_MODULE("VORMIC", "Convert PCX - DIB", 0 /* real or protected mode */, 10000, 20000, exports,
           1, nullptr, 0);

BOOL register_viewer_class(HINSTANCE instance) {
    WNDCLASS wc;
    wc.style = 0;  // no redraw on resize by itself: WM_SIZE invalidates
    wc.lpfnWndProc = VORMICWNDPROC;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(0, IDI_APPLICATION);
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = CLASS_NAME;
    return RegisterClass(&wc);
}

HWND create_viewer_window(HINSTANCE instance) {
    return CreateWindow(CLASS_NAME, "PCX - DIB Example - Resize the Window!", WS_OVERLAPPEDWINDOW,
                        CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, 0, 0, instance, nullptr);
}

// The path is used whole; one that does not fit file_name is refused rather than cut,
// since a cut path could name another file.
static bool fits_file_name(LPCSTR command_line) {
    for (int i = 0; i < FILE_NAME_SIZE; ++i)
        if (command_line[i] == '\0') return true;
    return false;
}

LRESULT VORMICWNDPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE: return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_SIZE: InvalidateRect(window, nullptr, TRUE); return 0;
    case WM_PAINT: {
        const HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        // Draws through a device context of its own, over the whole client area; a
        // file that cannot be shown leaves the erased background.
        show_pcx_file(file_name);
        EndPaint(window, &paint);
        SetCursor(previous);
        return 0;
    }
    case WM_COMMAND: return 0;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

INT WinMain(HINSTANCE instance, HINSTANCE previous_instance, LPSTR command_line, INT show) {
    if (!previous_instance && !register_viewer_class(instance)) return 0;
    if (!command_line || command_line[0] == '\0') return 0;
    if (!fits_file_name(command_line)) return 0;
    lstrcpy(file_name, command_line);
    main_window = create_viewer_window(instance);
    if (!main_window) return 0;
    ShowWindow(main_window, show);
    UpdateWindow(main_window);  // the first paint, before the loop
    MSG message;
    while (GetMessage(&message, 0, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
    return INT(message.wParam);
}
