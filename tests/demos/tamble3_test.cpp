// tamble3: the timer, the report on change, and the failure path.
#include "console_fixture.h"
#include "tamble3.h"

namespace {

class Tamble3Test : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // The program keeps this count in a global that outlives a test. Starting from 0 makes the
        // first tick see a change whatever ran before.
        task_count = 0;
    }
    // Calls the window procedure directly, past the queue, with the timer id 1 that WinMain gives
    // to SetTimer. WinMain has returned by then, so each test decides when a tick comes.
    void tick() { WNDPROC(CONSOLE_WINDOW, WM_TIMER, 1, 0); }
};

TEST_F(Tamble3Test, StartsEmptyWithAOneSecondTimer) {
    EXPECT_EQ(WinMain(1, 0, const_cast<char*>(""), SW_SHOWNORMAL), 0);
    std::vector<FakeCall> timers = fake_calls("SetTimer");
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].args, (std::vector<int32_t>{CONSOLE_WINDOW, 1, 1000, 0}));
    EXPECT_EQ(msg_handler_get(WM_TIMER), &timer_handler);
    EXPECT_EQ(cs.buffer_used, 0);
    EXPECT_EQ(fake_count("GetNumTasks"), 0u);
    EXPECT_EQ(fake_calls("CreateWindow")[0].text, "vexlo_class|Introduction to VEXLO, with Timer");
}

TEST_F(Tamble3Test, TicksReportOnlyWhenTheCountChanges) {
    fake.version = 0x0A03;
    fake.win_flags = WF_STANDARD;
    // Each change is asked twice: by the handler and by the report, whose value counts.
    fake.task_counts = {2, 2, 2, 5, 6};
    ASSERT_EQ(WinMain(1, 0, const_cast<char*>(""), SW_SHOWNORMAL), 0);
    // Uses up the first two counts, 2 for the handler and 2 for the report; WinMain itself asks
    // for none.
    tick();
    EXPECT_EQ(text_lines(),
              (std::vector<std::string>{"Windows v. 3.10", "Standard mode", "2 tasks running", ""}));
    EXPECT_EQ(task_count, 2);
    // Without this the zero counts below would include the calls made by the first report.
    fake_clear_calls();
    // Takes only the third 2, which leaves 5 and 6 for the last tick.
    tick();  // still 2
    EXPECT_EQ(fake_count("SetScrollRange"), 0u) << "no clear, no output";
    EXPECT_EQ(fake_count("InvalidateRect"), 0u);
    tick();  // 5 for the handler, 6 for the report
    EXPECT_EQ(text_lines(),
              (std::vector<std::string>{"Windows v. 3.10", "Standard mode", "6 tasks running", ""}))
        << "the new report replaces the old";
    EXPECT_EQ(task_count, 6);
}

// The report's own output dispatches the tick that waits meanwhile; it must find the
// count already stored.
TEST_F(Tamble3Test, TickDuringTheReportFindsTheCountStored) {
    ASSERT_EQ(WinMain(1, 0, const_cast<char*>(""), SW_SHOWNORMAL), 0);
    // Posted after WinMain has returned, so it is still queued when the direct tick starts its
    // report.
    fake_post(CONSOLE_WINDOW, WM_TIMER, 1, 0);
    tick();
    // A nested tick that found the old count would report too and ask a fourth time.
    EXPECT_EQ(fake_count("GetNumTasks"), 3u) << "handler, report, and the nested tick";
    EXPECT_TRUE(fake.queue.empty());
    EXPECT_EQ(text_lines().size(), 4u);
}

TEST_F(Tamble3Test, TimerFailureShowsABoxAndCloses) {
    fake.set_timer_result = 0;
    EXPECT_EQ(WinMain(1, 0, const_cast<char*>(""), SW_SHOWNORMAL), 0);
    std::vector<FakeCall> boxes = fake_calls("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Introduction to VEXLO, with Timer|can't create timer");
    EXPECT_EQ(boxes[0].args, (std::vector<int32_t>{0, MB_OK}));
    EXPECT_EQ(fake_count("DestroyWindow"), 1u);
    EXPECT_EQ(cs.initialised, 0) << "closed without ending the program";
}

TEST_F(Tamble3Test, FailedStartSetsNoTimer) {
    // The very first allocation fails, so WinMain returns 1 before it installs the timer or its
    // handler.
    fake.global_allocs_before_failure = 0;
    EXPECT_EQ(WinMain(1, 0, const_cast<char*>(""), SW_SHOWNORMAL), 1);
    EXPECT_EQ(fake_count("SetTimer"), 0u);
    EXPECT_EQ(msg_handler_get(WM_TIMER), nullptr);
}

}  // namespace
