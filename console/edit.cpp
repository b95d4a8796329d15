// The Edit commands of the console window's system menu: Copy all puts the whole text
// on the clipboard, Paste types the clipboard's text into the program. Both come as
// WM_SYSCOMMAND, whose slot a program may take over; other system commands go on to
// DefWindowProc.
#include <string.h>

#include "state.h"

namespace {

ConsoleState& cs = console_state;

// The text as CF_TEXT: each line but the last (the output line) ended with CR LF.
void copy_all(HWND window) {
    uint32_t size = 1;
    for (uint16_t i = 0; i < cs.buffer_used; ++i) size += cs.buffer[i] == 0 ? 2u : 1u;
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
    char* out = mem != 0 ? static_cast<char*>(GlobalLock(mem)) : nullptr;
    if (out == nullptr) {
        if (mem != 0) GlobalFree(mem);
        MessageBeep(0);
        return;
    }
    uint32_t at = 0;
    for (uint16_t i = 0; i < cs.buffer_used; ++i) {
        if (cs.buffer[i] == 0) {
            out[at++] = '\r';
            out[at++] = '\n';
        } else {
            out[at++] = cs.buffer[i];
        }
    }
    out[at] = 0;
    GlobalUnlock(mem);
    if (!OpenClipboard(window)) {
        GlobalFree(mem);
        MessageBeep(0);
        return;
    }
    EmptyClipboard();
    if (SetClipboardData(CF_TEXT, mem) == 0) GlobalFree(mem);
    CloseClipboard();
}

// A copy of the clipboard's text, taken before any of it is typed: what the program
// does with a character may open the clipboard itself. 0 for none.
HGLOBAL clipboard_text(HWND window) {
    if (!OpenClipboard(window)) return 0;
    HGLOBAL copy = 0;
    HANDLE mem = GetClipboardData(CF_TEXT);
    const char* text = mem != 0 ? static_cast<const char*>(GlobalLock(mem)) : nullptr;
    if (text != nullptr) {
        DWORD size = GlobalSize(mem);
        copy = size > 0 ? GlobalAlloc(GMEM_MOVEABLE, size) : 0;
        char* to = copy != 0 ? static_cast<char*>(GlobalLock(copy)) : nullptr;
        if (to != nullptr) {
            memcpy(to, text, size);
            to[size - 1] = 0;  // the text ends inside its block, whatever it holds
            GlobalUnlock(copy);
        }
        GlobalUnlock(mem);
    }
    CloseClipboard();
    return copy;
}

// Each character as WM_CHAR, as typed: a line end (CR LF, or LF alone) is the one CR
// that Enter types. Once the ring refuses a character (and beeps), the rest is dropped.
void paste(HWND window) {
    HGLOBAL copy = clipboard_text(window);
    const char* text = copy != 0 ? static_cast<const char*>(GlobalLock(copy)) : nullptr;
    if (text == nullptr) {
        if (copy != 0) GlobalFree(copy);
        MessageBeep(0);
        return;
    }
    for (const char* p = text; *p != 0; ++p) {
        if (*p == '\n' && p > text && p[-1] == '\r') continue;
        uint8_t ch = *p == '\n' ? '\r' : static_cast<uint8_t>(*p);
        bool full = cs.typeahead != nullptr &&
                    (cs.typeahead_head + 1) % TYPEAHEAD_SLOTS == cs.typeahead_tail;
        SendMessage(window, WM_CHAR, ch, 1);
        if (full || !cs.initialised) break;
    }
    GlobalUnlock(copy);
    GlobalFree(copy);
}

}  // namespace

LRESULT syscommand_handler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (wparam & 0xFFF0) {
    case VEXLO_SC_COPY_ALL:
        copy_all(window);
        return 0;
    case VEXLO_SC_PASTE:
        paste(window);
        return 0;
    default:
        return DefWindowProc(window, message, wparam, lparam);
    }
}

void add_edit_commands(HWND window) {
    HMENU menu = GetSystemMenu(window, FALSE);
    if (menu == 0) return;
    AppendMenu(menu, MF_SEPARATOR, 0, NULL);
    AppendMenu(menu, MF_STRING, VEXLO_SC_COPY_ALL, "Copy &all");
    AppendMenu(menu, MF_STRING, VEXLO_SC_PASTE, "&Paste");
}
