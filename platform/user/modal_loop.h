// What the modal loops share: telling input from the task's other messages, the
// system's own window classes, and the pointer from such a window to the loop state
// that paints it.
#pragma once

#include <cstring>

#include <w16/windows.h>

#include "screen/geometry.h"
#include "user/window.h"

namespace w16 {

bool is_key_message(UINT msg);
// Client and non-client mouse messages alike.
bool is_mouse_message(UINT msg);
bool is_button_down(UINT msg);
bool is_button_up(UINT msg);
// Where the mouse was for a message, in screen coordinates.
Point message_point(const MSG& msg);

// The running task's next message; false at WM_QUIT, which is put back so that the
// task's own loop sees it once the modal loop has ended.
bool next_message(MSG& msg);

// Creates an invisible top-level window of one of the system's classes (registered
// for the session on first use, with room for one pointer), owned by owner.
HWND create_system_window(const char* class_name, WNDPROCFN proc, const char* text,
                          DWORD style, const Rect& rect, HWND owner);

// Puts a window not yet shown above every other, open menus included, and keeps it
// there while it lives.
void make_topmost(Window& w);

// The loop state a system window shows, kept in its extra bytes.
template <class T>
void set_loop_state(Window& w, T* state) {
    if (w.extra.size() >= sizeof state) std::memcpy(w.extra.data(), &state, sizeof state);
}

template <class T>
T* loop_state(const Window* w) {
    T* state = nullptr;
    if (w && w->extra.size() >= sizeof state) std::memcpy(&state, w->extra.data(), sizeof state);
    return state;
}

}  // namespace w16
