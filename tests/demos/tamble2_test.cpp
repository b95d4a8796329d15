// tamble2's report.
#include "console_fixture.h"

namespace {

using Tamble2Test = ConsoleTest;

// Runs tamble2's WinMain with a chosen version, mode flags and task count, and checks the text it
// leaves in the console buffer. The expected lines end with an empty one because the report ends
// with a newline. Two further cases check the order of the recorded platform calls and a start
// that fails.
struct ReportCase {
    DWORD version;
    DWORD win_flags;
    INT tasks;
    std::vector<std::string> lines;
};

TEST_F(Tamble2Test, ReportLines) {
    // The low byte is the major version and the next byte the minor one, so 0x0A03 gives 3.10.
    // Enhanced wins when both mode flags are set, and neither means real mode.
    const ReportCase cases[] = {
        {0x0003, WF_ENHANCED | WF_PMODE, 1, {"Windows v. 3.0", "Enhanced mode", "1 tasks running", ""}},
        {0x0A03, WF_STANDARD | WF_PMODE, 4, {"Windows v. 3.10", "Standard mode", "4 tasks running", ""}},
        {0x0003, WF_ENHANCED | WF_STANDARD, 2, {"Windows v. 3.0", "Enhanced mode", "2 tasks running", ""}},
        {0x0003, 0, 1, {"Windows v. 3.0", "Real mode", "1 tasks running", ""}},
        // Only the low 16 bits of either result count.
        {0x12340003, WF_ENHANCED << 16, 1, {"Windows v. 3.0", "Real mode", "1 tasks running", ""}},
        {0xFFFF, WF_STANDARD, 300, {"Windows v. 255.255", "Standard mode", "300 tasks running", ""}},
    };
    for (const ReportCase& c : cases) {
        // WinMain leaves the console open, so the fixture is taken down and set up again to give
        // each row a fresh start.
        TearDown();
        SetUp();
        fake.version = c.version;
        fake.win_flags = c.win_flags;
        fake.task_counts = {c.tasks};
        EXPECT_EQ(WinMain(1, 0, const_cast<char*>(""), SW_SHOWNORMAL), 0);
        EXPECT_EQ(text_lines(), c.lines);
    }
}

TEST_F(Tamble2Test, AsksBeforeStartingAndSetsTheCaption) {
    ASSERT_EQ(WinMain(1, 0, const_cast<char*>(""), SW_SHOWNORMAL), 0);
    std::vector<std::string> order;
    for (const FakeCall& call : fake.calls) order.push_back(call.name);
    auto version = std::find(order.begin(), order.end(), "GetVersion");
    auto flags = std::find(order.begin(), order.end(), "GetWinFlags");
    auto alloc = std::find(order.begin(), order.end(), "GlobalAlloc");
    auto tasks = std::find(order.begin(), order.end(), "GetNumTasks");
    EXPECT_LT(version, alloc);
    EXPECT_LT(flags, alloc);
    EXPECT_GT(tasks, alloc) << "the task count is asked after start-up";
    EXPECT_EQ(fake_calls("CreateWindow")[0].text, "vexlo_class|Introduction to VEXLO");
    EXPECT_EQ(cs.initialised, 1) << "the window stays open after WinMain";
}

TEST_F(Tamble2Test, FailedStartReturnsOne) {
    // With no window, start-up fails and WinMain returns before it asks for the task count.
    fake.create_window_result = 0;
    EXPECT_EQ(WinMain(1, 0, const_cast<char*>(""), SW_SHOWNORMAL), 1);
    EXPECT_EQ(fake_count("GetNumTasks"), 0u);
}

}  // namespace
