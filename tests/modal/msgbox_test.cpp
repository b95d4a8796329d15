// The modal message box through the test API: results for each button set and key, the
// mouse, its owner, its loop, and boxes shown where there is no window at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modal/modal_program.h"
#include "user/msgbox_layout.h"

using namespace modal_test;

namespace {

// Opens message boxes in a running test program, works them with keys, mouse and clock, and checks
// the answers and the screen. A test fills in settings first, then start() runs the program and
// ask() posts the command that shows the box; answers collect in box_results. The program's state
// is global, so the fixture resets it for each test. box_window() finds the open box by its class
// name among the visible top-level windows and gives 0 when there is none, which is how tests see
// that a box has closed.
HWND box_window(w16::test::TestSession& s) {
    for (HWND h : s.top_level_windows()) {
        // Longer class names are cut to 15 characters, which cannot equal the six of "#32770".
        char name[16] = {};
        GetClassName(h, name, sizeof name);
        if (std::string(name) == "#32770" && IsWindowVisible(h)) return h;
    }
    return 0;
}

class MessageBoxes : public ::testing::Test {
protected:
    // Runs before the test body, so a test's own settings are made on top of the reset ones.
    MessageBoxes() { reset_program(); }
    // Clears the log last, so that messages from starting up are not counted by the tests.
    void start() {
        task = s.start(program_main);
        s.run_until_idle();
        clear_log();
    }
    // Opens the box from the program's own message loop, as a menu command would.
    void ask() {
        // Posted, not sent: in_task() can return at once, and the box then opens from the
        // program's loop while run_until_idle() runs. That call comes back with the box still
        // waiting for an answer.
        s.in_task(task, [] { PostMessage(window, WM_COMMAND, kAsk, 0); });
        s.run_until_idle();
    }
    // Where a button of the open box is, on the screen.
    w16::Point button(size_t index) {
        HWND box = box_window(s);
        POINT origin{0, 0};
        ClientToScreen(box, &origin);
        // Works the layout out again instead of asking the box, so text, caption and type must be
        // those the box was opened with. The rectangles are in client coordinates, hence the
        // origin added below.
        const w16::MsgBoxLayout L = w16::msgbox_layout(settings.box_text.c_str(), "Question",
                                                       settings.box_type, 640, 480);
        const w16::Point c = centre(L.buttons[index].rect);
        return {c.x + origin.x, c.y + origin.y};
    }

    w16::test::TestSession s;
    HTASK task = 0;
};

// One row of the table: the keys are pressed in order, and only the last of them may answer the
// box.
struct KeyResult {
    const char* name;
    UINT type;
    std::vector<std::string> keys;
    int result;
};

// For example, in AbortRetryIgnoreEscDoesNothing Esc is ignored, Down moves from Abort to Retry
// and Space presses it, giving IDRETRY. Left from the first button goes round to the last, so
// AbortRetryIgnoreLeftGoesRound gives IDIGNORE.
const KeyResult kKeyResults[] = {
    {"OkEnter", MB_OK, {"Enter"}, IDOK},
    {"OkEsc", MB_OK, {"Esc"}, IDOK},
    {"OkSpace", MB_OK, {"Space"}, IDOK},
    {"OkCancelEnter", MB_OKCANCEL, {"Enter"}, IDOK},
    {"OkCancelEsc", MB_OKCANCEL, {"Esc"}, IDCANCEL},
    {"OkCancelTabEnter", MB_OKCANCEL, {"Tab", "Enter"}, IDCANCEL},
    {"OkCancelTabTwiceGoesRound", MB_OKCANCEL, {"Tab", "Tab", "Enter"}, IDOK},
    {"OkCancelSecondDefault", MB_OKCANCEL | MB_DEFBUTTON2, {"Enter"}, IDCANCEL},
    {"AbortRetryIgnoreEnter", MB_ABORTRETRYIGNORE, {"Enter"}, IDABORT},
    {"AbortRetryIgnoreEscDoesNothing", MB_ABORTRETRYIGNORE, {"Esc", "Down", "Space"}, IDRETRY},
    {"AbortRetryIgnoreLeftGoesRound", MB_ABORTRETRYIGNORE, {"Left", "Enter"}, IDIGNORE},
    {"AbortRetryIgnoreThirdDefault", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {"Enter"}, IDIGNORE},
    {"YesNoCancelEsc", MB_YESNOCANCEL, {"Esc"}, IDCANCEL},
    {"YesNoCancelRightRight", MB_YESNOCANCEL, {"Right", "Right", "Enter"}, IDCANCEL},
    {"YesNoCancelShiftTab", MB_YESNOCANCEL, {"Shift+Tab", "Enter"}, IDCANCEL},
    {"YesNoCancelUp", MB_YESNOCANCEL | MB_DEFBUTTON2, {"Up", "Enter"}, IDYES},
    {"YesNoEscDoesNothing", MB_YESNO, {"Esc", "Enter"}, IDYES},
    {"YesNoSecondDefault", MB_YESNO | MB_DEFBUTTON2, {"Enter"}, IDNO},
    {"YesNoTabSpace", MB_YESNO, {"Tab", "Space"}, IDNO},
    {"RetryCancelEnter", MB_RETRYCANCEL, {"Enter"}, IDRETRY},
    {"RetryCancelEsc", MB_RETRYCANCEL, {"Esc"}, IDCANCEL},
    {"UnknownSetHasAnOkButton", 0x000E, {"Esc"}, IDOK},
};

class MessageBoxKeys : public MessageBoxes, public ::testing::WithParamInterface<KeyResult> {};

TEST_P(MessageBoxKeys, Result) {
    const KeyResult& c = GetParam();
    settings.box_type = c.type;
    start();
    ask();
    ASSERT_NE(box_window(s), HWND(0));
    for (size_t i = 0; i < c.keys.size(); ++i) {
        // Looked at before each key, so a key that should do nothing is caught if it answers: in
        // YesNoEscDoesNothing the check before Enter proves that Esc was ignored.
        EXPECT_TRUE(box_results.empty()) << "answered before " << c.keys[i];
        s.key(c.keys[i]);
    }
    // Comparing the whole vector also fails if the box answers twice.
    EXPECT_EQ(box_results, std::vector<int>{c.result});
    EXPECT_EQ(box_window(s), HWND(0));
}

INSTANTIATE_TEST_SUITE_P(Table, MessageBoxKeys, ::testing::ValuesIn(kKeyResults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageBoxes, ShowsItsTextAndButtonsAndTakesTheFocus) {
    settings.box_type = MB_YESNOCANCEL;
    settings.box_text = "Save the changes?";
    start();
    ask();
    const HWND box = box_window(s);
    ASSERT_NE(box, HWND(0));
    EXPECT_EQ(s.active_window(), box);
    // The focus is on the box window itself, not on a child window for a button.
    EXPECT_EQ(s.focus_window(), box);
    const std::string capture = s.text_capture();
    // rfind from position 0 can match only at the start, so the box has to come first in the
    // capture.
    EXPECT_EQ(capture.rfind("== Question [#32770] (", 0), 0u) << capture;
    EXPECT_NE(capture.find("Save the changes?"), std::string::npos) << capture;
    for (const char* label : {"Yes", "No", "Cancel"})
        EXPECT_NE(capture.find(label), std::string::npos) << label << "\n" << capture;
}

TEST_F(MessageBoxes, OwnerIsDisabledMeanwhileAndActiveAgainAfter) {
    start();
    ask();
    EXPECT_FALSE(IsWindowEnabled(window));
    // A click on the owner only beeps.
    const RECT r = window_rect(window);
    s.click(r.left + 30, r.bottom - 30);
    EXPECT_TRUE(logged(WM_LBUTTONDOWN).empty());
    EXPECT_EQ(s.beeps().size(), 1u);
    EXPECT_NE(box_window(s), HWND(0));
    s.key("Enter");
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_EQ(s.active_window(), window);
    // The same point now reaches the owner, which shows that the earlier click was held back by
    // the disabling and did not simply miss.
    s.click(r.left + 30, r.bottom - 30);
    EXPECT_EQ(logged(WM_LBUTTONDOWN).size(), 1u);
}

TEST_F(MessageBoxes, WithoutOwnerNoWindowIsDisabled) {
    settings.box_owned = false;
    start();
    ask();
    ASSERT_NE(box_window(s), HWND(0));
    EXPECT_TRUE(IsWindowEnabled(window));
    s.key("Enter");
    EXPECT_EQ(box_results, std::vector<int>{IDOK});
    EXPECT_EQ(s.active_window(), window) << "activation goes back to where it was";
}

TEST_F(MessageBoxes, ItsLoopDispatchesTheTasksOtherMessages) {
    start();
    ask();
    // The timer has been running since the program started, so only the difference counts.
    const int before = timer_ticks;
    s.advance(1000);
    EXPECT_GE(timer_ticks - before, 9);
    // The owner repaints what is uncovered while the box is open.
    s.in_task(task, [] { InvalidateRect(window, nullptr, TRUE); });
    // An empty update rectangle has 0 on its right side.
    EXPECT_EQ(s.update_rect(window).right, 0) << "painted, not left waiting";
    EXPECT_TRUE(box_results.empty());
}

TEST_F(MessageBoxes, ClickOnAButtonAnswers) {
    settings.box_type = MB_OKCANCEL;
    start();
    ask();
    const w16::Point cancel = button(1);
    s.click(cancel.x, cancel.y);
    EXPECT_EQ(box_results, std::vector<int>{IDCANCEL});
}

TEST_F(MessageBoxes, PressAndReleaseOnDifferentButtonsIsNoAnswer) {
    // Cancel is the default here so that the Enter at the end tells something: had the press not
    // moved the focus, it would answer IDCANCEL.
    settings.box_type = MB_OKCANCEL | MB_DEFBUTTON2;
    start();
    ask();
    const w16::Point ok = button(0), cancel = button(1);
    s.drag(ok.x, ok.y, cancel.x, cancel.y);
    EXPECT_TRUE(box_results.empty());
    ASSERT_NE(box_window(s), HWND(0));
    // The press moved the focus to OK.
    s.key("Enter");
    EXPECT_EQ(box_results, std::vector<int>{IDOK});
}

TEST_F(MessageBoxes, ButtonHeldIsDrawnDownOnlyWhileTheMouseIsOverIt) {
    settings.box_type = MB_OKCANCEL;
    start();
    ask();
    const w16::Point ok = button(0);
    // The face's left edge inside the two outlines of the focused button: light when
    // raised, shadow when down.
    const w16::MsgBoxLayout L = w16::msgbox_layout(settings.box_text.c_str(), "Question",
                                                   settings.box_type, 640, 480);
    const w16::Rect r = L.buttons[0].rect;
    // Taking half the button's width from its centre gives the left edge on the screen, and 2 more
    // steps past the outlines. With a centre at 230 and a half width of 30, fx is 202.
    const int fx = ok.x - (centre(r).x - r.left) + 2, fy = ok.y;
    const uint32_t raised = s.pixel(fx, fy);
    mouse_move(s, ok.x, ok.y);
    mouse_button(s, ok.x, ok.y, true);
    const uint32_t down = s.pixel(fx, fy);
    EXPECT_NE(down, raised);
    // Off the button but still held: it must be drawn raised, and down again when the mouse
    // returns.
    mouse_move(s, ok.x, ok.y + 100);
    EXPECT_EQ(s.pixel(fx, fy), raised);
    mouse_move(s, ok.x, ok.y);
    EXPECT_EQ(s.pixel(fx, fy), down);
    mouse_button(s, ok.x, ok.y, false);
    EXPECT_EQ(box_results, std::vector<int>{IDOK});
}

TEST_F(MessageBoxes, CloseIsEscWhereEscAnswers) {
    settings.box_type = MB_YESNO;
    start();
    ask();
    s.key("Alt+F4");
    EXPECT_TRUE(box_results.empty()) << "a Yes/No box has no answer for Close";
    s.key("Esc");
    EXPECT_TRUE(box_results.empty());
    // Enter still answers, so neither Alt+F4 nor Esc has closed the box or left an answer behind.
    s.key("Enter");
    EXPECT_EQ(box_results, std::vector<int>{IDYES});
}

TEST_F(MessageBoxes, OwnerDestroyedMeanwhileTakesTheBoxWithIt) {
    start();
    ask();
    // A disabled window gets no mouse or keyboard input, but posted messages still reach it, here
    // through the box's loop.
    s.in_task(task, [] { PostMessage(window, WM_CLOSE, 0, 0); });
    EXPECT_EQ(box_results, std::vector<int>{0});
    EXPECT_EQ(box_window(s), HWND(0));
    EXPECT_FALSE(IsWindow(window));
    s.run_until_idle();
    EXPECT_FALSE(s.running(task)) << "the program's own loop saw its WM_QUIT";
}

TEST_F(MessageBoxes, SessionEndClosesAnOwnedBoxWithItsOwner) {
    start();
    ask();
    EXPECT_TRUE(s.close_all());
    EXPECT_EQ(box_results, std::vector<int>{0});
}

TEST_F(MessageBoxes, QuitPostedMeanwhileEndsTheBoxAndReachesTheProgram) {
    start();
    ask();
    // The quit arrives while the box's loop is running. The exit code 3 below shows that it is
    // handed on to the program with its value.
    s.in_task(task, [] { PostQuitMessage(3); });
    EXPECT_EQ(box_results, std::vector<int>{0});
    s.run_until_idle();
    EXPECT_FALSE(s.running(task));
    EXPECT_EQ(s.exit_code(task), 3);
}

// Starts at -1, which is neither a button nor the 0 of a box without an answer.
int first_answer = -1;

// Stands in for the program's main function; returning the answer makes it the task's exit code as
// well.
INT box_first(HINSTANCE, HINSTANCE, LPSTR, INT) {
    // Before any window or message call.
    first_answer = MessageBox(0, "No window yet", nullptr, MB_OKCANCEL);
    return first_answer;
}

TEST(MessageBoxAlone, WorksInATaskWithNoWindowAndNoMessagesYet) {
    w16::test::TestSession s;
    HTASK t = s.start(box_first);
    s.run_until_idle();
    const std::string capture = s.text_capture();
    // A null caption gives the title "Error".
    EXPECT_NE(capture.find("== Error [#32770]"), std::string::npos) << capture;
    EXPECT_NE(capture.find("No window yet"), std::string::npos) << capture;
    s.key("Esc");
    EXPECT_EQ(first_answer, IDCANCEL);
    EXPECT_FALSE(s.running(t));
    EXPECT_EQ(s.exit_code(t), IDCANCEL);
}

TEST(MessageBoxAlone, CalledOutsideAnyTaskShowsNothing) {
    w16::test::TestSession s;
    // With no task to run the box, the call returns 0 at once instead of waiting.
    EXPECT_EQ(MessageBox(0, "text", "caption", MB_OK), 0);
    EXPECT_EQ(box_window(s), HWND(0));
}

}  // namespace
