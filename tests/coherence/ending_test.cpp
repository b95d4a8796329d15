// Programs that end or change their own windows, over another program: every way a task
// can leave the screen repaints what its windows covered.
#include <cstdlib>
#include <string>

#include "coherence/coherence_fixture.h"

namespace coherence {
namespace {

enum class Ending {
    exit_in_destroy,    // closed; WM_DESTROY ends the task with exit, as console programs do
    exit_in_timer,      // exit from inside a window procedure, the window still open
    return_with_window, // WinMain returns with its window open
    destroy_itself,     // DestroyWindow, the task going on without windows
    hide_itself,
    minimize_itself,
    move_itself,
    size_itself,
};

Ending ending = Ending::exit_in_destroy;
HWND window = 0;

LRESULT proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        TextOut(dc, 0, 0, "ending", 6);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_TIMER:
        KillTimer(hwnd, 1);
        switch (ending) {
        case Ending::exit_in_timer: exit(4);
        case Ending::return_with_window: PostQuitMessage(5); break;
        case Ending::destroy_itself: DestroyWindow(hwnd); break;
        case Ending::hide_itself: ShowWindow(hwnd, SW_HIDE); break;
        case Ending::minimize_itself: ShowWindow(hwnd, SW_MINIMIZE); break;
        case Ending::move_itself: MoveWindow(hwnd, 200, 150, 300, 200, TRUE); break;
        case Ending::size_itself: MoveWindow(hwnd, 60, 40, 120, 90, TRUE); break;
        default: break;
        }
        return 0;
    case WM_DESTROY:
        if (ending == Ending::exit_in_destroy) exit(3);
        PostQuitMessage(6);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

INT ending_main(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = inst;
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "ending";
    RegisterClass(&wc);
    window = CreateWindow("ending", "Ending", WS_OVERLAPPEDWINDOW | WS_VSCROLL, 60, 40, 400, 300, 0, 0, inst,
                          nullptr);
    // A child too: it must go with its parent.
    CreateWindow("ending", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 30, 100, 60, window, 0, inst, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    if (ending != Ending::exit_in_destroy) SetTimer(window, 1, 200, nullptr);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
    return INT(msg.wParam);
}

struct Row {
    const char* name;
    Ending ending;
    int exit_code;  // -1: still running
};

const Row rows[] = {
    {"ExitInDestroy", Ending::exit_in_destroy, 3},   {"ExitInTimer", Ending::exit_in_timer, 4},
    {"ReturnWithWindowOpen", Ending::return_with_window, 5}, {"DestroyItself", Ending::destroy_itself, 6},
    {"HideItself", Ending::hide_itself, -1},         {"MinimizeItself", Ending::minimize_itself, -1},
    {"MoveItself", Ending::move_itself, -1},         {"SizeItself", Ending::size_itself, -1},
};

class Ends : public Coherence, public ::testing::WithParamInterface<Row> {};

TEST_P(Ends, WhatItCoveredIsRepainted) {
    const Row& row = GetParam();
    ending = row.ending;
    ASSERT_TRUE(run(start_line("VORMIC") + "\nwait 300\n"));
    HTASK task = session.start(ending_main);
    ASSERT_TRUE(run("wait 100\n"));
    ASSERT_NE(session.text_capture().find("ending"), std::string::npos);
    ASSERT_TRUE(run(ending == Ending::exit_in_destroy ? "close\nwait 300\n" : "wait 300\n"));
    if (row.exit_code >= 0) {
        EXPECT_FALSE(session.running(task));
        EXPECT_EQ(session.exit_code(task), row.exit_code);
        EXPECT_EQ(session.text_capture().find("ending"), std::string::npos) << session.text_capture();
        EXPECT_EQ(session.top_level_windows().size(), 1u);
    } else {
        EXPECT_TRUE(session.running(task));
    }
}

INSTANTIATE_TEST_SUITE_P(Tasks, Ends, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& p) { return std::string(p.param.name); });

// vecho's input ends with Ctrl+Z; its window stays until the user closes it.
TEST_F(Coherence, ConsoleProgramEndedThenClosed) {
    ASSERT_TRUE(run(start_line("VORMIC") + "\nwait 300\nstart vecho\nwait 300\nmove 90 70\ntype hello\\n\n"
                    "key Ctrl+Z\nwait 300\nclose\nwait 300\n"));
    EXPECT_EQ(session.top_level_windows().size(), 1u) << session.text_capture();
}

}  // namespace
}  // namespace coherence
