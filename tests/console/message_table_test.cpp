// The 1024-slot message table and the window procedure in front of it.
#include "console_fixture.h"

namespace {

using MessageTableTest = ConsoleTest;

// The two results differ, so the value WNDPROC returns tells which handler ran.
LRESULT handler_a(HWND, UINT, WPARAM, LPARAM) { return 11; }
LRESULT handler_b(HWND, UINT, WPARAM, LPARAM) { return 22; }

TEST_F(MessageTableTest, SetReturnsWhatItReplaces) {
    start();
    EXPECT_EQ(msg_handler_set(WM_COMMAND, handler_a), &default_handler);
    EXPECT_EQ(msg_handler_set(WM_COMMAND, handler_b), &handler_a);
    EXPECT_EQ(WNDPROC(CONSOLE_WINDOW, WM_COMMAND, 0, 0), 22);
    EXPECT_EQ(msg_handler_set(WM_COMMAND, nullptr), &handler_b);
    EXPECT_EQ(msg_handler_get(WM_COMMAND), &default_handler) << "null stores the default";
}

// Before start-up a slot is null and msg_handler_get shows that, while msg_handler_set reports
// default_handler in its place. vexlo_init then fills the whole table, so handlers have to be
// installed after it.
TEST_F(MessageTableTest, HandlersSetBeforeInitAreLost) {
    EXPECT_EQ(msg_handler_get(WM_COMMAND), nullptr) << "empty before start-up";
    EXPECT_EQ(msg_handler_set(WM_COMMAND, handler_a), &default_handler);
    EXPECT_EQ(msg_handler_get(WM_COMMAND), &handler_a);
    start();
    EXPECT_EQ(msg_handler_get(WM_COMMAND), &default_handler);
}

TEST_F(MessageTableTest, NumbersFrom1024HaveNoSlot) {
    start();
    EXPECT_EQ(msg_handler_set(1024, handler_a), nullptr);
    EXPECT_EQ(msg_handler_get(1024), nullptr);
    EXPECT_EQ(msg_handler_get(0xFFFF), nullptr);
    // With no slot to look up, the window procedure passes the message and its parameters straight
    // to DefWindowProc and returns its result.
    fake.def_window_proc_result = 99;
    EXPECT_EQ(WNDPROC(CONSOLE_WINDOW, 1024, 1, 2), 99);
    std::vector<FakeCall> def = fake_calls("DefWindowProc");
    ASSERT_EQ(def.size(), 1u);
    EXPECT_EQ(def[0].args, (std::vector<int32_t>{CONSOLE_WINDOW, 1024, 1, 2}));
    // The last slot is a slot.
    msg_handler_set(1023, handler_a);
    EXPECT_EQ(WNDPROC(CONSOLE_WINDOW, 1023, 0, 0), 11);
}

TEST_F(MessageTableTest, InitInstallsTheLibraryHandlers) {
    start();
    struct Slot {
        UINT message;
        MessageHandler handler;
    };
    const Slot installed[] = {
        {WM_PAINT, paint_handler},       {WM_SIZE, size_handler},
        {WM_DESTROY, destroy_handler},   {WM_CHAR, char_handler},
        {WM_HSCROLL, hscroll_handler},   {WM_VSCROLL, vscroll_handler},
        {WM_SETFOCUS, setfocus_handler}, {WM_KILLFOCUS, killfocus_handler},
        {WM_KEYDOWN, keydown_handler},   {WM_SYSCOMMAND, syscommand_handler},
    };
    // The loop compares all 1024 slots, so a handler in a wrong slot fails too. The count shows
    // that the ten entries name ten different messages below 1024; a repeated one would leave 9.
    int library_slots = 0;
    for (UINT message = 0; message < 1024; ++message) {
        MessageHandler expected = default_handler;
        for (const Slot& slot : installed) {
            if (slot.message == message) expected = slot.handler;
        }
        if (expected != default_handler) ++library_slots;
        ASSERT_EQ(msg_handler_get(static_cast<uint16_t>(message)), expected) << "message " << message;
    }
    EXPECT_EQ(library_slots, 10);
}

TEST_F(MessageTableTest, DefaultHandlerPassesOnDefWindowProcsResult) {
    start();
    // WM_SETTEXT is not among the ten library messages, so it reaches default_handler, which must
    // hand back 1234 and not a fixed value.
    fake.def_window_proc_result = 1234;
    EXPECT_EQ(WNDPROC(CONSOLE_WINDOW, WM_SETTEXT, 5, 6), 1234);
}
}  // namespace
