// The program the modal-loop tests drive through the test API: one overlapped window
// with scroll bars and a menu bar (File, Edit with a nested popup, and a Help command on
// the bar itself), which logs what the loops send it.
//
//   File: New (101), Open... (102), separator, Grey (103, greyed), Exit (104)
//   Edit: Copy (201), Paste (202), More -> Deep (301)
//   Help (401)
#pragma once

#include <string>
#include <vector>

#include <w16/testapi.h>
#include <w16/windows.h>

#include "user/nonclient.h"

namespace modal_test {

constexpr UINT kNew = 101, kOpen = 102, kGrey = 103, kExit = 104;
constexpr UINT kCopy = 201, kPaste = 202, kDeep = 301, kHelp = 401;
// Posted to the window, it opens a message box with the settings below.
constexpr UINT kAsk = 501;

struct Logged {
    UINT msg = 0;
    WPARAM wp = 0;
    LPARAM lp = 0;
    bool popup_open = false;  // a popup window existed when it arrived
};

struct Settings {
    DWORD style = WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL;
    int x = 40, y = 30, width = 400, height = 300;
    LPCSTR class_cursor = IDC_IBEAM;
    // What the program does with SB_THUMBPOSITION: move the thumb there, or not.
    bool apply_thumb_position = true;
    // The window decides the cursor over its children (IDC_WAIT) instead of them.
    bool claim_child_cursor = false;
    // The message box kAsk opens.
    bool box_owned = true;
    UINT box_type = MB_OK;
    std::string box_text = "Proceed?";
};

extern Settings settings;
extern HWND window;
extern std::vector<Logged> events;
extern std::vector<int> box_results;
extern int timer_ticks;

INT program_main(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, INT show);
// Settings and logs as they start, for test cases run one after another in a process.
void reset_program();

// The logged messages of one kind.
std::vector<Logged> logged(UINT msg);
std::vector<WPARAM> logged_wparams(UINT msg);
void clear_log();

// The open popup windows, topmost first.
std::vector<HWND> popups(w16::test::TestSession& s);

// Low-level input the test API has no call for: the mouse moved or a button held.
void mouse_move(w16::test::TestSession& s, int x, int y);
void mouse_button(w16::test::TestSession& s, int x, int y, bool down);
void key_event(w16::test::TestSession& s, UINT vk, bool down, bool alt = false);

RECT window_rect(HWND hwnd);
// Where the parts of a window's non-client area are, in screen coordinates.
w16::NcLayout nc_layout_of(w16::test::TestSession& s, HWND hwnd);
w16::Point centre(const w16::Rect& r);

}  // namespace modal_test
