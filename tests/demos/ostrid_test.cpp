// ostrid: the window listing, its entries and duplicates, the menu and its commands.
#include "console_fixture.h"
#include "ostrid.h"

namespace {

// Checks the window listing and the menu commands against a made-up set of windows. A case fills
// fake.windows, starts the console and calls refresh_window_list or sends a command, then compares
// text_lines() with the expected rows or looks through the calls that the fakes recorded.
// start_listing has to come before a WM_COMMAND message is sent, since it installs command_handler
// and keeps the handler found in its place. The seen count, the enumeration pointer and the saved
// handler live outside the fixture, so SetUp puts them back for each case.
class OstridTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        seen_count = 0;
        // Cases that call refresh_window_list directly get their enumeration procedure here;
        // WinMain makes its own with MakeProcInstance.
        enum_instance = reinterpret_cast<FARPROC>(reinterpret_cast<void (*)(void)>(OSTRI));
        previous_command_handler = nullptr;
    }
    void start_listing() {
        start();
        previous_command_handler = msg_handler_set(WM_COMMAND, command_handler);
    }
    // The desktop, two top-level windows, a child and a grandchild.
    void small_tree() {
        fake.desktop = 0x10;
        // The second value is the parent: 0 marks a top-level window, and 0xFFFF matches no handle
        // here, so the desktop is nobody's child. The last value is the instance, by which
        // module_files is searched.
        fake.windows = {
            {0x10, 0xFFFF, "Desktop", "", {0, 0, 640, 480}, 0},
            {0x20, 0, "vexlo_class", "Enumerate Windows", {80, 60, 560, 420}, 5},
            {0x21, 0x20, "Button", "OK", {100, 100, 140, 120}, 5},
            {0x22, 0x21, "Static", "", {102, 102, 110, 110}, 5},
            {0x30, 0, "Other", "", {1, 2, 3, 4}, 6},
        };
        fake.module_files = {{5, "C:\\DEMOS\\OSTRID.EXE"}};
    }
};

TEST_F(OstridTest, ListsTheTreeDepthFirst) {
    small_tree();
    start_listing();
    refresh_window_list();
    // Each level indents by three spaces. Instance 5 has a module file, so 0020 gets a line for
    // it; its children share the instance but get none, and neither does 0030, whose instance 6 is
    // unknown. The empty string at the end is the line after the last newline.
    EXPECT_EQ(text_lines(), (std::vector<std::string>{
                                "0010   [Desktop]   (0,0,640,480)   ",
                                "0020   [vexlo_class]   (80,60,560,420)   <Enumerate Windows>",
                                "   C:\\DEMOS\\OSTRID.EXE",
                                "   0021   [Button]   (100,100,140,120)   <OK>",
                                "      0022   [Static]   (102,102,110,110)   ",
                                "0030   [Other]   (1,2,3,4)   ",
                                "",
                            }));
    EXPECT_EQ(seen_count, 4) << "the desktop is not entered";
}

TEST_F(OstridTest, EntryParts) {
    start_listing();
    struct Case {
        FakeWindow window;
        std::string module;
        int16_t depth;
        std::vector<std::string> lines;
    };
    // An empty class loses its brackets as well, while an empty caption leaves the three spaces
    // before it. Depth 2 indents by six spaces and shows no module line although M.EXE is known.
    // Handles are padded to four hex digits, as in 0042.
    const Case cases[] = {
        {{0x1A2B, 0, "Cls", "Caption", {-5, -6, 7, 8}, 9}, "", 0,
         {"1A2B   [Cls]   (-5,-6,7,8)   <Caption>", ""}},
        {{0x0042, 0, "", "Only caption", {0, 0, 1, 1}, 9}, "M.EXE", 0,
         {"0042   (0,0,1,1)   <Only caption>", "   M.EXE", ""}},
        {{0x0043, 0, "", "", {0, 0, 1, 1}, 9}, "M.EXE", 2, {"      0043   (0,0,1,1)   ", ""}},
        {{0xFFFF, 0, "C", "", {0, 0, 0, 0}, 9}, "", 1, {"   FFFF   [C]   (0,0,0,0)   ", ""}},
    };
    for (const Case& c : cases) {
        // The console is started once for the whole table, so the text of the previous case has to
        // go before the next comparison.
        vexlo_clear();
        fake.windows = {c.window};
        fake.module_files.clear();
        if (!c.module.empty()) fake.module_files[9] = c.module;
        print_window_line(c.window.handle, c.depth);
        EXPECT_EQ(text_lines(), c.lines) << "window " << c.window.handle;
        std::vector<FakeCall> class_query = fake_calls("GetClassName");
        EXPECT_EQ(class_query.back().args[1], 128);
        EXPECT_EQ(fake_calls("GetWindowText").back().args[1], 128);
    }
}

TEST_F(OstridTest, ModuleLineOnlyForTopLevelWindows) {
    small_tree();
    start_listing();
    fake_clear_calls();
    refresh_window_list();
    // The children 0x21 and 0x22 have an instance too, but must not be asked for it; the three
    // handles allowed are those at depth 0.
    for (const FakeCall& call : fake_calls("GetWindowWord")) {
        EXPECT_TRUE(call.args[0] == 0x10 || call.args[0] == 0x20 || call.args[0] == 0x30)
            << "asked for window " << call.args[0];
        EXPECT_EQ(call.args[1], GWW_HINSTANCE);
    }
    EXPECT_EQ(fake_count("GetWindowWord"), 3u);
}

TEST_F(OstridTest, EnumWindowsFailure) {
    small_tree();
    fake.enum_windows_result = FALSE;
    // Only the desktop remains. Its entry is printed before the enumeration fails, so it stays
    // above the message.
    fake.windows.resize(1);
    start_listing();
    refresh_window_list();
    EXPECT_EQ(text_lines(), (std::vector<std::string>{"0010   [Desktop]   (0,0,640,480)   ",
                                                      "EnumWindows failed", ""}));
}

TEST_F(OstridTest, ScratchBufferMissingEndsTheEntryAfterItsHandle) {
    small_tree();
    start_listing();
    // Set after start_listing, so that start-up still gets its memory and the first local
    // allocation of the listing fails.
    fake.local_allocs_before_failure = 0;
    refresh_window_list();
    // Without the buffer an entry stops after its handle and three spaces, with no newline, so all
    // share one line. The tree is still walked: 0021 follows six spaces, three from the entry
    // before and three of its own indent, and 0022 follows nine.
    EXPECT_EQ(text_lines(),
              (std::vector<std::string>{"0010   0020      0021         0022   0030   "}));
    EXPECT_EQ(fake_count("GetClassName"), 0u);
}

TEST_F(OstridTest, ListingRunsWithPaintingOffAndRepaintsOnce) {
    small_tree();
    start_listing();
    fake_clear_calls();
    refresh_window_list();
    EXPECT_EQ(fake_count("PeekMessage"), 0u) << "nothing dispatched during the listing";
    std::vector<FakeCall> invalid = fake_calls("InvalidateRect");
    ASSERT_EQ(invalid.size(), 1u);
    // A null rectangle means the whole client area, so this one call covers the full listing.
    EXPECT_TRUE(invalid[0].null_rect);
    EXPECT_EQ(cs.paint_enabled, 1);
    EXPECT_EQ(cs.top_line, 0) << "the view shows the start of the list";
}

TEST_F(OstridTest, RefreshTwiceGivesOneListing) {
    small_tree();
    start_listing();
    refresh_window_list();
    std::vector<std::string> first = text_lines();
    // Sent through the window procedure, so the way to command_handler is covered too. The text
    // would be doubled if the old one were kept, and entries would be missing if windows stayed
    // marked as seen.
    WNDPROC(CONSOLE_WINDOW, WM_COMMAND, IDM_REFRESH, 0);
    EXPECT_EQ(text_lines(), first);
}

TEST_F(OstridTest, ListingLongerThanTheBufferShowsItsEnd) {
    fake.windows.push_back({0x10, 0xFFFF, "Desktop", "", {0, 0, 640, 480}, 0});
    // An entry takes 37 characters and its NUL, so 400 of them need 15200 bytes. The last handle
    // is 0x100 + 399, or 0x28F.
    for (HWND w = 0x100; w < 0x100 + 400; ++w) fake.windows.push_back({w, 0, "Frame", "Window", {1, 2, 3, 4}, 0});
    start_listing();
    print_lines(30);  // a view away from the top, before the refresh
    refresh_window_list();
    EXPECT_EQ(cs.top_line, VIEW_UNKNOWN) << "lines were dropped while painting was off";
    paint_all();
    // Painting settles the unknown view: cursor_line is the empty line after the last entry, and
    // the top row lies 12 lines above it.
    EXPECT_EQ(cs.top_line, cs.cursor_line - 12);
    EXPECT_EQ(cs.top_line_ptr, line_pointer(cs.top_line));
    std::vector<FakeCall> rows = fake_calls("TextOut");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().text, "028F   [Frame]   (1,2,3,4)   <Window>");
    EXPECT_TRUE(text_well_formed());
}

// The table keeps 1024 windows; windows past it are listed each time they are met.
TEST_F(OstridTest, MoreThan1024Windows) {
    fake.windows.push_back({0x10, 0xFFFF, "", "", {0, 0, 0, 0}, 0});
    for (HWND w = 0x1000; w < 0x1000 + 1100; ++w) fake.windows.push_back({w, 0, "", "", {0, 0, 0, 0}, 0});
    // This window hangs under the last top-level one, which is itself past the 1024 kept, and
    // 0x3001 hangs under this one.
    fake.windows.push_back({0x3000, 0x1000 + 1099, "", "", {0, 0, 0, 0}, 0});
    fake.windows.push_back({0x3001, 0x3000, "", "", {0, 0, 0, 0}, 0});
    start_listing();
    refresh_window_list();
    EXPECT_EQ(seen_count, 1024);
    // Counted as asked for rather than from the buffer, which has dropped lines.
    int listed_3001 = 0;
    for (const FakeCall& call : fake_calls("GetWindowRect")) listed_3001 += call.args[0] == 0x3001;
    // Enumerating a window's children also yields their descendants. 0x3001 is met below 0x3000,
    // then again as a descendant of the top-level window; with the table full, nothing marks it as
    // already listed.
    EXPECT_EQ(listed_3001, 2) << "met at depth 2 and again at depth 1";
    EXPECT_EQ(fake_count("GetWindowRect"), 1 + 1100 + 1 + 2u);
}

TEST_F(OstridTest, AboutBoxIsOwnedByTheConsole) {
    start_listing();
    EXPECT_EQ(WNDPROC(CONSOLE_WINDOW, WM_COMMAND, IDM_ABOUT, 0), 0);
    std::vector<FakeCall> boxes = fake_calls("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].args, (std::vector<int32_t>{CONSOLE_WINDOW, MB_OK}));
    const std::string prefix = "Enumerate Windows|Enumerate Windows\nVersion 1.0\n";
    ASSERT_EQ(boxes[0].text.substr(0, prefix.size()), prefix);
    std::string credits = boxes[0].text.substr(prefix.size());
    // The wording of the credits is left open: one newline means two lines.
    EXPECT_EQ(std::count(credits.begin(), credits.end(), '\n'), 1) << "two credit lines";
    EXPECT_FALSE(credits.empty());
}

TEST_F(OstridTest, OtherCommandsGoToThePreviousHandler) {
    start_listing();
    fake.def_window_proc_result = 321;
    // 102 is neither refresh (100) nor about (101). The result 321 has to come back unchanged from
    // the default procedure through the saved handler.
    EXPECT_EQ(WNDPROC(CONSOLE_WINDOW, WM_COMMAND, 102, 7), 321);
    std::vector<FakeCall> def = fake_calls("DefWindowProc");
    ASSERT_EQ(def.size(), 1u);
    EXPECT_EQ(def[0].args, (std::vector<int32_t>{CONSOLE_WINDOW, WM_COMMAND, 102, 7}));
}

TEST_F(OstridTest, WinMainBuildsTheMenuAndLists) {
    small_tree();
    // Once listed, the window goes by vexlo_close's path, so that WinMain returns.
    fake.on_idle = [] {
        // Waiting for EnumWindows keeps the window open until the listing has begun, and the test
        // of initialised avoids a second close on a later idle call.
        if (console_state.initialised && fake_count("EnumWindows") > 0) vexlo_close();
    };
    // SetUp has filled this already; it is cleared so that the value used has to be WinMain's own.
    enum_instance = NULL;
    EXPECT_EQ(WinMain(3, 0, const_cast<char*>(""), SW_SHOWNORMAL), 0);
    EXPECT_EQ(fake_calls("CreateWindow")[0].text, "vexlo_class|Enumerate Windows");
    // The program's own menu; the library's items go into the system menu (0x503).
    std::vector<FakeCall> items;
    for (const FakeCall& c : fake_calls("AppendMenu"))
        if (c.args[0] != 0x503) items.push_back(c);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].args, (std::vector<int32_t>{0x502, MF_STRING, 100}));
    EXPECT_EQ(items[0].text, "&Refresh");
    EXPECT_EQ(items[1].args, (std::vector<int32_t>{0x502, MF_STRING, 101}));
    EXPECT_EQ(items[1].text, "&About...");
    // With MF_POPUP the third value is the popup's handle, not a command number: 0x502, filled by
    // the two items above, is hung on the menu bar 0x501.
    EXPECT_EQ(items[2].args, (std::vector<int32_t>{0x501, MF_POPUP, 0x502}));
    EXPECT_EQ(items[2].text, "&Ostrid");
    EXPECT_EQ(fake_calls("SetMenu")[0].args, (std::vector<int32_t>{CONSOLE_WINDOW, 0x501}));
    EXPECT_EQ(fake_count("DrawMenuBar"), 1u);
    EXPECT_EQ(cs.font, ANSI_FIXED_FONT);
    EXPECT_EQ(fake_calls("MakeProcInstance")[0].args[0], 3);
    EXPECT_EQ(fake_count("EnumWindows"), 1u);
    EXPECT_EQ(msg_handler_get(WM_COMMAND), &command_handler);
    EXPECT_EQ(previous_command_handler, &default_handler);
    EXPECT_EQ(fake_count("GetWindowRect"), 5u) << "listed once";
    free_enum_instance();
    EXPECT_EQ(fake_count("FreeProcInstance"), 1u);
}

}  // namespace
