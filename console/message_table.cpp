// The window procedure and the 1024-slot message table behind it.
#include "state.h"

LRESULT WNDPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message < MESSAGE_SLOTS) {
        MessageHandler handler = console_state.handlers[message];
        // Only before vexlo_init has filled the table can a slot be empty.
        if (handler != nullptr) return handler(window, message, wparam, lparam);
    }
    return DefWindowProc(window, message, wparam, lparam);
}

LRESULT default_handler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The library's own paint fills the background around the text it draws, so that
    // no pixel is written twice; it tells so by in_begin_paint.
    if (message == WM_ERASEBKGND && console_state.in_begin_paint) {
        console_state.erase_deferred = 1;
        return 1;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

void reset_handlers() {
    for (MessageHandler& slot : console_state.handlers) slot = default_handler;
}

MessageHandler msg_handler_get(uint16_t message) {
    if (message >= MESSAGE_SLOTS) return nullptr;
    return console_state.handlers[message];
}

MessageHandler msg_handler_set(uint16_t message, MessageHandler handler) {
    if (message >= MESSAGE_SLOTS) return nullptr;
    MessageHandler old = console_state.handlers[message];
    console_state.handlers[message] = handler != nullptr ? handler : default_handler;
    // Another painter may leave anything anywhere.
    if (message == WM_PAINT || message == WM_ERASEBKGND) forget_blank();
    return old != nullptr ? old : default_handler;
}
