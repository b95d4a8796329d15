// The library's lifecycle with real windows: a headless session of the platform runs
// each WinMain below as a task.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <w16/testapi.h>

#include "state.h"

namespace {

// Runs small WinMain functions as tasks of a headless session and checks how the window, the
// handlers and the task come to an end. A case starts a task, lets the session run until it is
// idle, types or closes, and lets it run idle again before it looks at results. The mains and the
// cases share globals: the mains write flags, events, a close result and a line of input, and the
// cases read them once the session is idle. A wait for idle must therefore stand between an action
// and its checks.
bool close_handler_ran = false;
bool went_on = false;
std::vector<std::string> events;

void note_close() {
    close_handler_ran = true;
    events.push_back("close handler");
}

void note_exit_function() { events.push_back("earlier exit function"); }

// Every case starts from the library's initial state, also when cases share a process.
class ConsoleSession : public ::testing::Test {
protected:
    // close_result, line_read and line_ok are not reset here. One case uses each of them, so
    // another case that reads them has to clear them first.
    void SetUp() override {
        console_state = ConsoleState{};
        close_handler_ran = false;
        went_on = false;
        events.clear();
    }
};

INT report_main(HINSTANCE instance, HINSTANCE previous, LPSTR, INT show) {
    vexlo_set_title("Session test");
    if (!vexlo_init(instance, previous, show, 0)) return 1;
    vexlo_set_close_handler(note_close);
    vexlo_printf("first line\n%s\n", "second line");
    // The window outlives this return, and a later close must not report this value: the exit code
    // is then 0.
    return 5;
}

TEST_F(ConsoleSession, WindowOpensWithCaptionPlacementAndText) {
    w16::test::TestSession s;
    HTASK t = s.start(report_main);
    s.run_until_idle();
    EXPECT_TRUE(s.running(t)) << "the window stays open after WinMain returns";
    std::string capture = s.text_capture();
    // The four numbers are the left, top, right and bottom edges, so the window is 480 wide and
    // 360 high.
    EXPECT_NE(capture.find("== Session test [vexlo_class] (80,60,560,420)"), std::string::npos) << capture;
    EXPECT_NE(capture.find("first line\nsecond line\n"), std::string::npos) << capture;
    ASSERT_EQ(s.top_level_windows().size(), 1u);
    EXPECT_EQ(s.top_level_windows()[0], console_state.window);
    EXPECT_GT(console_state.rows_visible, 0);
    EXPECT_GT(console_state.columns_visible, 0);
}

INT ordered_exit_main(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, INT show) {
    atexit(note_exit_function);  // before vexlo_init: runs after the library's
    return report_main(instance, previous, command_line, show);
}

TEST_F(ConsoleSession, ClosingAfterWinMainEndsWithZeroAndRunsTheExitList) {
    w16::test::TestSession s;
    HTASK t = s.start(ordered_exit_main);
    s.run_until_idle();
    ASSERT_TRUE(s.running(t));
    s.close_active();
    s.run_until_idle();
    EXPECT_FALSE(s.running(t));
    EXPECT_EQ(s.exit_code(t), 0) << "not WinMain's 5";
    // Comparing the whole list checks the order and also that each function ran once: a second
    // call of the close handler would add a third entry.
    EXPECT_EQ(events, (std::vector<std::string>{"close handler", "earlier exit function"}));
    EXPECT_EQ(console_state.initialised, 0);
}

INT waiting_main(HINSTANCE instance, HINSTANCE previous, LPSTR, INT show) {
    if (!vexlo_init(instance, previous, show, 0)) return 1;
    vexlo_set_close_handler(note_close);
    vexlo_puts("press a key");
    vexlo_getch();
    // Reached when a key ends the wait. A close during the wait ends the task inside vexlo_getch,
    // so this flag tells the two apart.
    went_on = true;
    return 9;
}

TEST_F(ConsoleSession, ClosingDuringAKeyWaitEndsTheProgram) {
    w16::test::TestSession s;
    HTASK t = s.start(waiting_main);
    s.run_until_idle();
    ASSERT_TRUE(s.running(t));
    s.close_active();
    s.run_until_idle();
    EXPECT_FALSE(s.running(t));
    EXPECT_EQ(s.exit_code(t), 0);
    EXPECT_TRUE(close_handler_ran);
    EXPECT_FALSE(went_on) << "the wait does not return to the program";
}

TEST_F(ConsoleSession, TypedKeysEndTheWait) {
    w16::test::TestSession s;
    HTASK t = s.start(waiting_main);
    s.run_until_idle();
    s.type("k");
    s.run_until_idle();
    EXPECT_TRUE(went_on);
    EXPECT_TRUE(s.running(t)) << "the window stays open";
}

int16_t close_result = 0;

INT closing_main(HINSTANCE instance, HINSTANCE previous, LPSTR, INT show) {
    if (!vexlo_init(instance, previous, show, 0)) return 1;
    vexlo_set_close_handler(note_close);
    // The program closes its own window here, and the call returns, so the lines below still run
    // and WinMain's result becomes the exit code.
    close_result = vexlo_close();
    // True only if control got this far and the print reported 0.
    went_on = vexlo_printf("gone") == 0;
    return 7;
}

TEST_F(ConsoleSession, CloseLetsTheProgramGoOn) {
    w16::test::TestSession s;
    HTASK t = s.start(closing_main);
    s.run_until_idle();
    EXPECT_FALSE(s.running(t));
    EXPECT_EQ(s.exit_code(t), 7) << "WinMain's own result: nothing ended it early";
    EXPECT_NE(close_result, 0);
    EXPECT_TRUE(close_handler_ran);
    EXPECT_TRUE(went_on) << "output after the close does nothing";
    EXPECT_TRUE(s.top_level_windows().empty());
}

char line_read[VEXLO_GETS_SIZE];
bool line_ok = false;

INT reading_main(HINSTANCE instance, HINSTANCE previous, LPSTR, INT show) {
    if (!vexlo_init(instance, previous, show, 0)) return 1;
    line_ok = vexlo_gets(line_read) != NULL;
    return 0;
}

TEST_F(ConsoleSession, TypedLineWithEditing) {
    w16::test::TestSession s;
    HTASK t = s.start(reading_main);
    s.run_until_idle();
    // Escape drops "wrong"; then "ri" is typed, the backspace takes the "i", and "ight" completes
    // "right". The hex escape ends before the "r", which is no hex digit.
    s.type("wrong\x1bri\bight\n");
    s.run_until_idle();
    EXPECT_TRUE(line_ok);
    EXPECT_STREQ(line_read, "right");
    EXPECT_NE(s.text_capture().find("\nright\n"), std::string::npos) << s.text_capture();
    EXPECT_TRUE(s.running(t));
}

// Every program carries the icon; the library loads it by its name in any case.
TEST_F(ConsoleSession, ProgramsCarryTheIcon) {
    for (const char* program : {"tamble2", "tamble3", "ostrid", "vcat", "vecho"}) {
        w16::test::TestSession s;
        std::string error;
        HTASK t = s.start_module(std::string(W16_MODULE_DIR) + "/" + program + ".w16", "", error);
        ASSERT_NE(t, 0) << program << ": " << error;
        s.run_until_idle();
        std::vector<HWND> windows = s.top_level_windows();
        ASSERT_FALSE(windows.empty()) << program;
        // missing starts at 1 so that the 0 expected below has to come from LoadIcon; the other
        // two start at 0 so that a failed load is noticed.
        HICON lower = 0, upper = 0, missing = 1;
        s.in_task(t, [&] {
            HINSTANCE instance = GetWindowWord(windows[0], GWW_HINSTANCE);
            lower = LoadIcon(instance, "vexlo_icon");
            upper = LoadIcon(instance, "VEXLO_ICON");
            missing = LoadIcon(instance, "no_such_icon");
        });
        EXPECT_EQ(missing, 0) << program;
        EXPECT_NE(lower, 0) << program;
        // Equal handles show that both spellings found the same icon.
        EXPECT_EQ(lower, upper) << program;
        s.close_all();
    }
}

}  // namespace
