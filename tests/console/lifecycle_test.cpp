// Start-up, the window and its class, closing, and the message boxes.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>

#include "console_fixture.h"

namespace {

using LifecycleTest = ConsoleTest;
using LifecycleDeathTest = ConsoleTest;

TEST_F(LifecycleTest, InitRegistersCreatesAndShows) {
    // vexlo_init is called directly because start() leaves the call log empty, and this test reads
    // the calls made during start-up.
    ASSERT_EQ(vexlo_init(7, 0, SW_SHOWMAXIMIZED, 0), 1);
    EXPECT_EQ(cs.initialised, 1);
    const WNDCLASS& wc = fake.registered_class;
    EXPECT_EQ(wc.style, 0x1003);
    // WNDPROC is the library's window procedure here, not the Windows pointer type of that name.
    EXPECT_EQ(wc.lpfnWndProc, &WNDPROC);
    EXPECT_EQ(wc.hInstance, 7);
    EXPECT_EQ(wc.hIcon, 0x601);
    EXPECT_EQ(wc.hCursor, 0x602);
    EXPECT_EQ(wc.hbrBackground, 0x700 + WHITE_BRUSH);
    EXPECT_STREQ(wc.lpszClassName, "vexlo_class");
    EXPECT_EQ(wc.lpszMenuName, nullptr);
    ASSERT_EQ(fake_count("LoadIcon"), 1u);
    EXPECT_EQ(fake_calls("LoadIcon")[0].text, "vexlo_icon");

    // 640 x 480: at (80, 60), 480 x 360, hidden until shown.
    std::vector<FakeCall> create = fake_calls("CreateWindow");
    ASSERT_EQ(create.size(), 1u);
    EXPECT_EQ(create[0].text, "vexlo_class|Console I/O");
    EXPECT_EQ(create[0].args, (std::vector<int32_t>{0x00FF0000, 80, 60, 480, 360, 0, 0, 7, 0}));
    std::vector<FakeCall> show = fake_calls("ShowWindow");
    ASSERT_EQ(show.size(), 1u);
    EXPECT_EQ(show[0].args[1], SW_SHOWMAXIMIZED);
    EXPECT_EQ(fake_count("UpdateWindow"), 1u);
    EXPECT_EQ(vexlo_window(), CONSOLE_WINDOW);

    // The font was measured before the show's WM_SIZE divided by it.
    EXPECT_EQ(cs.char_width, 8);
    EXPECT_EQ(cs.line_height, 16);
    // The client area less the scroll bars, in whole characters: (640 - 16) / 8 = 78 and (400 -
    // 16) / 16 = 24.
    EXPECT_EQ(cs.columns_visible, 78);
    EXPECT_EQ(cs.rows_visible, 24);
    // The byte before the text belongs to the block too, so cs.buffer points inside its allocation
    // and not at its start.
    EXPECT_EQ(cs.buffer[-1], 0) << "the sentinel";
    EXPECT_TRUE(text_well_formed());
    EXPECT_GT(fake_count("PeekMessage"), 0u) << "waiting messages are dispatched";
}

TEST_F(LifecycleTest, SecondInitChangesNothing) {
    start();
    char* buffer = cs.buffer;
    // The refused call asks for 2000 bytes. The buffer must keep its size and address, because
    // pointers such as top_line_ptr lead into it.
    EXPECT_EQ(vexlo_init(1, 0, SW_SHOWNORMAL, 2000), 0);
    EXPECT_EQ(fake.calls.size(), 0u);
    EXPECT_EQ(cs.buffer, buffer);
    EXPECT_EQ(cs.buffer_size, 8192u);
}

TEST_F(LifecycleTest, BufferSizes) {
    struct Case {
        uint16_t asked;
        uint32_t allocated;
    };
    // 0 asks for the default of 8192, 1 to 1023 are raised to 1024, and sizes from 1024 to 65535
    // are taken as they are. Each case needs a renewed fixture, since vexlo_init refuses to run
    // while the library is started.
    for (Case c : {Case{0, 8192}, Case{1, 1024}, Case{500, 1024}, Case{1024, 1024},
                   Case{1025, 1025}, Case{20000, 20000}, Case{65535, 65535}}) {
        TearDown();
        SetUp();
        ASSERT_EQ(vexlo_init(1, 0, SW_SHOWNORMAL, c.asked), 1);
        std::vector<FakeCall> allocs = fake_calls("GlobalAlloc");
        ASSERT_EQ(allocs.size(), 2u);
        EXPECT_EQ(allocs[0].args, (std::vector<int32_t>{GMEM_MOVEABLE, int32_t(c.allocated)}))
            << "asked " << c.asked;
        EXPECT_EQ(allocs[1].args, (std::vector<int32_t>{GMEM_MOVEABLE, 256}));
        EXPECT_EQ(cs.buffer_size, c.allocated);
    }
}

TEST_F(LifecycleTest, StartUpFailuresShowTheirMessage) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* message;
        int blocks_left;
    };
    // Each case lets start-up get one step further: text block, ring, class, window. blocks_left
    // is the number of blocks allocated by then, because a failed vexlo_init frees none of them.
    const Case cases[] = {
        {"text buffer", [] { fake.global_allocs_before_failure = 0; },
         "Could not allocate\nconsole I/O buffer", 0},
        {"type-ahead ring", [] { fake.global_allocs_before_failure = 1; },
         "Could not allocate\ntype ahead buffer", 1},
        {"class", [] { fake.register_class_result = FALSE; }, "Could not create class", 2},
        {"window", [] { fake.create_window_result = 0; }, "Could not create window", 2},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // The fault is set between SetUp and vexlo_init. The class and window cases need both
        // allocations to succeed, so they rely on the renewed fixture having lifted the limit of
        // the case before.
        c.arrange();
        EXPECT_EQ(vexlo_init(1, 0, SW_SHOWNORMAL, 0), 0) << c.name;
        EXPECT_EQ(cs.initialised, 0) << c.name;
        std::vector<FakeCall> boxes = fake_calls("MessageBox");
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes[0].text, std::string("ERROR|") + c.message);
        EXPECT_EQ(boxes[0].args, (std::vector<int32_t>{0, MB_OK})) << "no owner, OK only";
        EXPECT_EQ(fake.live_global_blocks, c.blocks_left) << "a failed start undoes nothing";
        EXPECT_EQ(vexlo_printf("x"), 0) << "the library did not start";
    }
}

// Each coordinate grows by one caption height, 20, and falls back to an eighth of the screen,
// independently of the other, once it is past a quarter. From (140, 120), x becomes 160, which is
// not past 160 and stays, while y becomes 140, past 120, and so 60. From (160, 60), x would be 180
// and becomes 80.
TEST_F(LifecycleTest, FurtherInstancesCascadeFromThePrevious) {
    struct Case {
        int16_t x, y;
        int16_t expected_x, expected_y;
    };
    // Screen 640 x 480, caption 20: a quarter is 160 x 120, an eighth 80 x 60.
    for (Case c : {Case{80, 60, 100, 80}, Case{140, 120, 160, 60}, Case{160, 60, 80, 80}}) {
        TearDown();
        SetUp();
        int16_t placement[4] = {c.x, c.y, 300, 200};
        // The previous instance hands over four int16_t values, x, y, width and height: 8 bytes,
        // the count GetInstanceData must ask for.
        memcpy(fake.previous_instance_data, placement, 8);
        ASSERT_EQ(vexlo_init(2, 1, SW_SHOWNORMAL, 0), 1);
        EXPECT_EQ(fake_count("RegisterClass"), 0u) << "registered by the first instance";
        std::vector<FakeCall> data = fake_calls("GetInstanceData");
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(data[0].args, (std::vector<int32_t>{1, 8}));
        std::vector<FakeCall> create = fake_calls("CreateWindow");
        ASSERT_EQ(create.size(), 1u);
        EXPECT_EQ(create[0].args[1], c.expected_x) << "previous at " << c.x << "," << c.y;
        EXPECT_EQ(create[0].args[2], c.expected_y) << "previous at " << c.x << "," << c.y;
        EXPECT_EQ(create[0].args[3], 300) << "the size is the previous instance's";
        EXPECT_EQ(create[0].args[4], 200);
    }
}

TEST_F(LifecycleTest, MeasureFontSubtractsTheScrollBars) {
    start();
    // The font changes after start-up, so measure_font has to replace the stored 8 and 16. Height
    // and leading add up to 14; 624 / 7 gives 89 columns and 384 / 14 gives 27 rows, fractions
    // dropped.
    fake.text_metrics.tmAveCharWidth = 7;
    fake.text_metrics.tmHeight = 12;
    fake.text_metrics.tmExternalLeading = 2;
    measure_font();
    EXPECT_EQ(cs.char_width, 7);
    EXPECT_EQ(cs.line_height, 14);
    EXPECT_EQ(cs.columns_visible, (640 - 16) / 7);
    EXPECT_EQ(cs.rows_visible, (400 - 16) / 14);
    std::vector<FakeCall> select = fake_calls("SelectObject");
    ASSERT_EQ(select.size(), 1u);
    EXPECT_EQ(select[0].args[1], 0x700 + SYSTEM_FIXED_FONT);
    EXPECT_EQ(fake_count("ReleaseDC"), 1u);
}

TEST_F(LifecycleTest, FontWithoutMetricsDividesByNothing) {
    // Character width and line height are both 0 here, so the divisions for the visible columns
    // and rows must be skipped and give 0, while output still works. The 13 below is 12 characters
    // and the newline.
    fake.text_metrics = TEXTMETRIC{};
    ASSERT_EQ(vexlo_init(1, 0, SW_SHOWNORMAL, 0), 1);
    EXPECT_EQ(cs.columns_visible, 0);
    EXPECT_EQ(cs.rows_visible, 0);
    EXPECT_EQ(vexlo_printf("still %s\n", "writes"), 13);
    EXPECT_EQ(text_lines()[0], "still writes");
}

TEST_F(LifecycleTest, TitleKeepsAtMost127Characters) {
    std::string long_title(200, 't');
    vexlo_set_title(long_title.c_str());
    EXPECT_EQ(std::string(cs.title), std::string(127, 't'));
    EXPECT_EQ(fake_count("SetWindowText"), 0u) << "before start-up only stored";
    start();
    vexlo_set_title("Report");
    std::vector<FakeCall> set = fake_calls("SetWindowText");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].text, "Report");
    // The longer first title must be gone, not just cut off by a terminator: the rest of the 128
    // bytes is zero.
    for (int i = 6; i < 128; ++i) ASSERT_EQ(cs.title[i], 0) << i;
}

TEST_F(LifecycleTest, TitleBeforeInitIsTheCaption) {
    vexlo_set_title("Enumerate Windows");
    ASSERT_EQ(vexlo_init(1, 0, SW_SHOWNORMAL, 0), 1);
    EXPECT_EQ(fake_calls("CreateWindow")[0].text, "vexlo_class|Enumerate Windows");
}

TEST_F(LifecycleTest, AskShowsItsButtonsAndAnswers) {
    struct Case {
        int16_t ok_cancel;
        INT answer;
        UINT type;
        int16_t result;
    };
    vexlo_set_title("Caption");
    // No start-up is needed for vexlo_ask, so clearing the log between cases is enough. IDOK gives
    // 1 and IDCANCEL gives 0.
    for (Case c : {Case{0, IDOK, MB_OK, 1}, Case{1, IDOK, MB_OKCANCEL, 1},
                   Case{1, IDCANCEL, MB_OKCANCEL, 0}}) {
        fake_clear_calls();
        fake.message_box_answer = c.answer;
        EXPECT_EQ(vexlo_ask(c.ok_cancel, "%s %d", "value", 3), c.result);
        std::vector<FakeCall> boxes = fake_calls("MessageBox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Caption|value 3");
        EXPECT_EQ(boxes[0].args, (std::vector<int32_t>{0, c.type}));
    }
}

TEST_F(LifecycleTest, AskCutsALongTextToItsBuffer) {
    std::string long_text(1000, 'L');
    vexlo_ask(0, "%s", long_text.c_str());
    std::vector<FakeCall> boxes = fake_calls("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Console I/O|" + std::string(255, 'L'));
}

TEST_F(LifecycleTest, ErrorBoxHasNoOwner) {
    EXPECT_EQ(vexlo_error_box("bad"), 0);
    std::vector<FakeCall> boxes = fake_calls("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "ERROR|bad");
    EXPECT_EQ(boxes[0].args, (std::vector<int32_t>{0, MB_OK}));
}

// Shared by the tests of this process, so a test that counts sets it to 0 first.
int close_calls = 0;
void count_close() { ++close_calls; }

// vexlo_close destroys the window and returns, where a plain DestroyWindow ends the program
// (ClosingTheWindowEndsTheProgram). A second close finds nothing to do: it returns 0 and does not
// run the handler again.
TEST_F(LifecycleTest, CloseDestroysWithoutEndingTheProgram) {
    EXPECT_EQ(vexlo_close(), 0) << "no window yet";
    start();
    close_calls = 0;
    vexlo_set_close_handler(count_close);
    EXPECT_NE(vexlo_close(), 0);
    EXPECT_EQ(close_calls, 1);
    EXPECT_EQ(cs.initialised, 0);
    EXPECT_EQ(cs.exit_on_destroy, 1);
    EXPECT_EQ(fake.live_global_blocks, 0) << "both blocks freed";
    EXPECT_EQ(fake_count("GlobalUnlock"), 2u);
    EXPECT_EQ(vexlo_close(), 0);
    EXPECT_EQ(close_calls, 1);
    EXPECT_EQ(vexlo_window(), CONSOLE_WINDOW) << "the handle is kept";
    // The library now behaves as not started.
    EXPECT_EQ(vexlo_printf("gone"), 0);
    EXPECT_EQ(vexlo_putchar('a'), 0);
    EXPECT_EQ(vexlo_set_paint(0), 0);
    vexlo_clear();
}

TEST_F(LifecycleTest, CloseHandlerStillSeesTheBuffers) {
    start();
    static bool saw_running = false;
    // The handler has to run before the blocks are freed, while output still works: vexlo_printf
    // returns 3 for the three characters. The lambda captures nothing, so its result goes through
    // a static.
    vexlo_set_close_handler([] { saw_running = console_state.initialised && vexlo_printf("bye") == 3; });
    vexlo_close();
    EXPECT_TRUE(saw_running);
}

TEST_F(LifecycleTest, InitResetsTheCloseHandlerAndTheTable) {
    // Unlike a title, a close handler set before start-up is lost, so it has to be set after
    // vexlo_init. HandlersSetBeforeInitAreLost checks the same for the message table.
    vexlo_set_close_handler(count_close);
    start();
    EXPECT_EQ(cs.close_handler, nullptr);
}

TEST_F(LifecycleTest, YieldDispatchesEverythingWaiting) {
    start();
    static int seen = 0;
    msg_handler_set(0x300, [](HWND, UINT, WPARAM w, LPARAM) -> LRESULT {
        seen += w;
        return 0;
    });
    fake_post(CONSOLE_WINDOW, 0x300, 1, 0);
    fake_post(CONSOLE_WINDOW, 0x300, 2, 0);
    // One yield must empty the queue: 1 + 2 = 3, where a single dispatch would leave 1.
    vexlo_yield();
    EXPECT_EQ(seen, 3);
    EXPECT_TRUE(fake.queue.empty());
}

// EXPECT_EXIT runs its block in a child process and matches the child's stderr, so the handler
// prints instead of setting a variable. The abort in the blocks makes the test fail if control
// comes back, since the exit is then not a normal one with code 0.
void print_closed() { fprintf(stderr, "close handler ran\n"); }

TEST_F(LifecycleDeathTest, ClosingTheWindowEndsTheProgram) {
    EXPECT_EXIT(
        {
            start();
            vexlo_set_close_handler(print_closed);
            DestroyWindow(CONSOLE_WINDOW);
            fprintf(stderr, "went on\n");
            abort();
        },
        ::testing::ExitedWithCode(0), "close handler ran");
}

// WM_CLOSE is posted once vexlo_getch has found the queue empty. Here the program ends, whereas
// vexlo_close from the same hook makes vexlo_getch return -1 (CloseDuringTheWaitEndsTheInput).
TEST_F(LifecycleDeathTest, ClosingDuringAKeyWaitEndsTheProgram) {
    EXPECT_EXIT(
        {
            start();
            vexlo_set_close_handler(print_closed);
            fake.on_idle = [] { fake_post(CONSOLE_WINDOW, WM_CLOSE, 0, 0); };
            vexlo_getch();
            abort();  // not reached: the wait does not return to the program
        },
        ::testing::ExitedWithCode(0), "close handler ran");
}

void print_first_exit_function() { fprintf(stderr, "earlier exit function ran\n"); }

// WinMain returned (exit 5); the library's exit function keeps the window open until
// it is closed, then the exit functions registered before it still run once, and the
// program ends with 0.
TEST_F(LifecycleDeathTest, WindowStaysOpenAfterMainReturns) {
    // Exit functions run in reverse order of registration, so the one registered before start()
    // comes after the library's; the pattern checks that order.
    EXPECT_EXIT(
        {
            atexit(print_first_exit_function);
            start();
            vexlo_set_close_handler(print_closed);
            static int idle_turns = 0;
            fake.on_idle = [] {
                // Closing at the third empty look shows that the window outlasts the first two.
                if (++idle_turns == 3) fake_post(CONSOLE_WINDOW, WM_CLOSE, 0, 0);
            };
            exit(5);
        },
        ::testing::ExitedWithCode(0), "close handler ran\n(.|\n)*earlier exit function ran");
}

}  // namespace
