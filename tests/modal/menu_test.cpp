// Menu tracking through the test API: keyboard sequences, the mouse, the messages a
// program gets, and popups as windows above the others.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modal/modal_program.h"
#include "system/session.h"
#include "user/menu.h"
#include "user/metrics.h"
#include "user/window_manager.h"

using namespace modal_test;

namespace {

// "Alt" alone is pressed and released without another key, which the key names cannot
// say; every other name goes to the test API.
void press(w16::test::TestSession& s, const std::string& key) {
    // The press carries the alt flag and the release does not. key_event runs the session until
    // idle after each, so the press has been fully handled before the release arrives.
    if (key == "Alt") {
        key_event(s, VK_MENU, true, true);
        key_event(s, VK_MENU, false);
    } else {
        s.key(key);
    }
}

// Command ids in order of arrival since the last clear_log, so a comparison with a list also
// catches a command sent twice or too many.
std::vector<UINT> commands() {
    std::vector<UINT> out;
    for (WPARAM wp : logged_wparams(WM_COMMAND)) out.push_back(UINT(wp));
    return out;
}

// System commands other than SC_KEYMENU, which only says that a menu key was pressed.
std::vector<UINT> system_commands() {
    // The low four bits of the wParam belong to the system, so they are masked off before
    // comparing: 0xF063 counts as 0xF060, SC_CLOSE.
    std::vector<UINT> out;
    for (WPARAM wp : logged_wparams(WM_SYSCOMMAND))
        if ((wp & 0xFFF0) != SC_KEYMENU) out.push_back(UINT(wp & 0xFFF0));
    return out;
}

// Keys that a menu loop takes never become WM_CHAR in the window, so an empty string here shows
// that the menu used them up.
std::string typed() {
    std::string out;
    for (WPARAM wp : logged_wparams(WM_CHAR)) out += char(wp);
    return out;
}

// One row of the key table. A field left out is still checked: no commands means that none may
// arrive, no beeps means silence, and an empty shown list means that no popup may be left open.
struct KeyCase {
    const char* name;
    std::vector<std::string> keys;
    std::vector<UINT> commands = {};
    std::vector<UINT> system_commands = {};
    size_t beeps = 0;
    std::vector<std::string> shown = {};   // in the text capture afterwards (popup items)
    std::vector<std::string> hidden = {};  // not in it
    std::string typed = {};                // characters that reached the window
};

// A popup opened with the keyboard starts with its first item selected, and the rows count from
// there. Alt+F, Down, Enter goes from New to Open... and sends 102. A second Down passes over the
// separator to Grey, where Enter beeps, sends nothing and leaves the popup open. Sideways the bar
// is a ring that includes the system menu: from File, Left reaches the system menu and Left again
// reaches Help, whose Enter sends 401.
const KeyCase kKeyCases[] = {
    {"AltLetterOpensItsPopup", {"Alt+F"}, {}, {}, 0, {"Open...", "Exit", "Ctrl+N"}, {"Copy"}},
    {"LetterChoosesAnItem", {"Alt+F", "N"}, {kNew}, {}, 0, {}, {"Open..."}},
    {"DownThenEnter", {"Alt+F", "Down", "Enter"}, {kOpen}},
    {"UpGoesRoundToTheLastItem", {"Alt+F", "Up", "Enter"}, {kExit}},
    {"DownSkipsTheSeparatorAndAGreyItemCannotBeChosen",
     {"Alt+F", "Down", "Down", "Enter"}, {}, {}, 1, {"Open..."}},
    {"GreyItemByLetterBeeps", {"Alt+F", "G"}, {}, {}, 1, {"Open..."}},
    {"UnknownLetterBeepsAndStays", {"Alt+F", "Q"}, {}, {}, 1, {"Open..."}},
    {"EscClosesThePopupButKeepsTheBar", {"Alt+F", "Esc", "E"}, {}, {}, 0, {"Copy"}, {"Open..."}},
    {"SecondEscLeavesTheMenu", {"Alt+F", "Esc", "Esc", "E"}, {}, {}, 0, {}, {"Copy", "Open..."},
     "e"},
    {"RightOpensTheNextPopup", {"Alt+F", "Right"}, {}, {}, 0, {"Copy"}, {"Open..."}},
    {"LeftOfTheFirstIsTheSystemMenu", {"Alt+F", "Left"}, {}, {}, 0, {"Restore", "Close"}},
    {"LeftGoesRoundToTheBarCommand", {"Alt+F", "Left", "Left", "Enter"}, {kHelp}},
    {"BarCommandByAltLetter", {"Alt+H"}, {kHelp}},
    {"NestedPopupByLetters", {"Alt+E", "M", "D"}, {kDeep}},
    {"NestedPopupByArrows", {"Alt+E", "Down", "Down", "Right", "Enter"}, {kDeep}},
    {"LeftClosesOnlyTheNestedPopup", {"Alt+E", "M", "Left"}, {}, {}, 0, {"Copy"}, {"Deep"}},
    {"EscClosesOnlyTheNestedPopup", {"Alt+E", "M", "Esc"}, {}, {}, 0, {"Copy"}, {"Deep"}},
    {"AltAloneSelectsTheBarWithoutAPopup", {"Alt"}, {}, {}, 0, {}, {"Open..."}},
    {"AltAloneThenDownOpens", {"Alt", "Down"}, {}, {}, 0, {"Open..."}},
    {"AltAloneThenRightThenEnter", {"Alt", "Right", "Enter"}, {}, {}, 0, {"Copy"}},
    {"AltAloneThenLetter", {"Alt", "E", "P"}, {kPaste}},
    {"AltAloneTwiceLeaves", {"Alt", "Alt", "X"}, {}, {}, 0, {}, {}, "x"},
    {"AltLeavesAnOpenPopup", {"Alt+F", "Alt", "X"}, {}, {}, 0, {}, {"Open..."}, "x"},
    {"EscInTheBarLeaves", {"Alt", "Esc", "X"}, {}, {}, 0, {}, {}, "x"},
    {"F10SelectsTheBar", {"F10", "Enter", "Enter"}, {kNew}},
    {"F10AgainLeaves", {"F10", "F10", "X"}, {}, {}, 0, {}, {}, "x"},
    {"AltWithAnUnknownLetterBeeps", {"Alt+Q"}, {}, {}, 1, {}, {"Open..."}},
    {"AltSpaceOpensTheSystemMenu", {"Alt+Space"}, {}, {}, 0,
     {"Restore", "Move", "Size", "Minimize", "Maximize", "Close", "Alt+F4"}},
    {"SystemMenuMinimizes", {"Alt+Space", "N"}, {}, {SC_MINIMIZE}},
    {"SystemMenuCloses", {"Alt+Space", "C"}, {}, {SC_CLOSE}},
    {"RestoreIsGreyForANormalWindow", {"Alt+Space", "R"}, {}, {}, 1, {"Restore"}},
    {"RightOfTheSystemMenuIsTheBar", {"Alt+Space", "Right"}, {}, {}, 0, {"Open..."}, {"Restore"}},
};

// The program keeps its state in globals, so the constructor resets them before the test body
// starts a session. Without that, a row would see the log of the row before it.
class MenuKeys : public ::testing::TestWithParam<KeyCase> {
protected:
    MenuKeys() { reset_program(); }
};

// Runs one row: starts the program, drops the messages of its start-up from the log, presses the
// keys, and only then compares what was logged and what is on the screen.
TEST_P(MenuKeys, Sequence) {
    const KeyCase& c = GetParam();
    w16::test::TestSession s;
    s.start(program_main);
    s.run_until_idle();
    clear_log();
    for (const std::string& key : c.keys) press(s, key);
    // Taken once, so that the text checks below look at the same moment and a failure prints the
    // screen they saw.
    const std::string capture = s.text_capture();
    EXPECT_EQ(commands(), c.commands) << capture;
    EXPECT_EQ(system_commands(), c.system_commands);
    EXPECT_EQ(s.beeps().size(), c.beeps);
    EXPECT_EQ(typed(), c.typed);
    for (const std::string& text : c.shown)
        EXPECT_NE(capture.find(text), std::string::npos) << text << "\n" << capture;
    for (const std::string& text : c.hidden)
        EXPECT_EQ(capture.find(text), std::string::npos) << text << "\n" << capture;
    // A row that ends with a popup open has to name one of its items in shown, or this check
    // fails.
    if (c.shown.empty()) {
        EXPECT_TRUE(popups(s).empty()) << capture;
    }
}

// The row's name becomes the end of the test's name, as in Table/MenuKeys.Sequence/DownThenEnter,
// so it has to be unique and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Table, MenuKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Fixture for the tests that need positions, handles or several steps. Its helpers work out
// coordinates from the menu and the window's layout as they are at the time of the call, so the
// tests hold no fixed places for items.
class Menus : public ::testing::Test {
protected:
    Menus() { reset_program(); }
    // The window global is set only once the program has run, so the session must be idle before a
    // helper uses it. Clearing the log afterwards leaves only what the test itself causes.
    void SetUp() override {
        task = s.start(program_main);
        s.run_until_idle();
        clear_log();
    }
    w16::Window& win() { return *s.session().wm().window(window); }
    const w16::Menu& bar() { return *s.session().menus().get(GetMenu(window)); }
    // Positions count from 0: File is 0 and Edit is 1. Help, at 2, is a plain command without a
    // popup, so this and popup_item are for the first two.
    HMENU popup_of(int item) { return bar().items[size_t(item)].popup; }
    w16::Rect bar_item(int item) {
        return w16::menu_bar_item_rects(bar(), nc_layout_of(s, window).menu_bar)[size_t(item)];
    }
    // Where item of the popup dropped from bar item `from` lies.
    w16::Rect popup_item(int from, int item) {
        // Worked out from the menu and not from an open window, so it can be asked before the
        // popup drops. Separators count as items: in File, Open... is 1, the separator 2 and Grey
        // 3.
        const w16::Menu& m = *s.session().menus().get(popup_of(from));
        return w16::popup_layout_under(m, bar_item(from), 640, 480).items[size_t(item)];
    }
    std::string capture() { return s.text_capture(); }
    bool shows(const std::string& text) { return capture().find(text) != std::string::npos; }

    w16::test::TestSession s;
    HTASK task = 0;
};

// Walks from File to Edit and chooses Copy, then checks the order and the parameters of what the
// program was sent on the way.
TEST_F(Menus, InitMessagesComeBeforeEachPopupAndTheCommandAfterTheMenuHasGone) {
    s.key("Alt+F");
    s.key("Right");
    s.key("C");
    // The whole visit to the menu gives one WM_INITMENU, although two popups drop during it.
    const std::vector<Logged> init = logged(WM_INITMENU);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(HMENU(init[0].wp), GetMenu(window));
    const std::vector<Logged> popup = logged(WM_INITMENUPOPUP);
    ASSERT_EQ(popup.size(), 2u);
    // The wParam is the popup about to drop and the low word of the lParam its position in the
    // bar, so File comes with 0 and Edit with 1.
    EXPECT_EQ(HMENU(popup[0].wp), popup_of(0));
    EXPECT_EQ(LOWORD(popup[0].lp), 0);
    EXPECT_EQ(HMENU(popup[1].wp), popup_of(1));
    EXPECT_EQ(LOWORD(popup[1].lp), 1);
    const std::vector<Logged> command = logged(WM_COMMAND);
    ASSERT_EQ(command.size(), 1u);
    EXPECT_EQ(command[0].wp, kCopy);
    EXPECT_EQ(command[0].lp, 0);
    // The flag was taken when WM_COMMAND reached the window procedure. A command sent while the
    // popup was still up would have logged true, even if the popup had closed by now.
    EXPECT_FALSE(command[0].popup_open);
    // Nothing else is posted afterwards.
    s.advance(1000);
    EXPECT_EQ(logged(WM_COMMAND).size(), 1u);
}

TEST_F(Menus, PopupIsATopLevelWindowUnderItsItemAndItsAreaIsRepaintedWhenItCloses) {
    s.key("Alt+F");
    const std::vector<HWND> open = popups(s);
    ASSERT_EQ(open.size(), 1u);
    // The list runs from the topmost window down, so the front one is the popup.
    EXPECT_EQ(s.top_level_windows().front(), open[0]);
    EXPECT_EQ(s.active_window(), window) << "the popup takes no activation";
    const RECT r = window_rect(open[0]);
    const w16::Rect item = bar_item(0);
    EXPECT_EQ(r.left, item.left);
    EXPECT_EQ(r.top, item.bottom);  // on the line under the bar
    const std::string text = capture();
    EXPECT_EQ(text.rfind("==  [#32768] (", 0), 0u) << "listed first, as the topmost\n" << text;
    // The bar item is highlighted, and so is the popup's first item.
    const w16::Point first = centre(popup_item(0, 0));
    EXPECT_EQ(s.pixel(first.x - 20, first.y), w16::sys_pixel(COLOR_HIGHLIGHT));
    EXPECT_EQ(s.pixel(item.left + 1, item.top + 1), w16::sys_pixel(COLOR_HIGHLIGHT));
    // Two presses are needed: the first closes the popup but leaves File selected in the bar, and
    // the second leaves the bar, which takes away the highlight checked below.
    s.key("Esc");
    s.key("Esc");
    EXPECT_TRUE(popups(s).empty());
    // The window's own white shows again where the popup was, and the bar is plain.
    EXPECT_EQ(s.pixel(first.x - 20, first.y), 0xFFFFFFu);
    EXPECT_EQ(s.pixel(item.left + 1, item.top + 1), w16::sys_pixel(COLOR_MENU));
}

TEST_F(Menus, PopupStaysAboveAWindowActivatedMeanwhile) {
    s.key("Alt+F");
    // The new window is made inside the program's own task while its menu loop is running. Showing
    // it also activates it, which is what could have put it above the popup.
    s.in_task(task, [] {
        HWND other = CreateWindow("modal_test", "Other", WS_OVERLAPPEDWINDOW, 60, 40, 300, 200, 0,
                                  0, GetWindowWord(window, GWW_HINSTANCE), nullptr);
        ShowWindow(other, SW_SHOWNORMAL);
    });
    const std::vector<HWND> open = popups(s);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(s.top_level_windows().front(), open[0]);
    EXPECT_NE(s.active_window(), window);
}

TEST_F(Menus, OtherMessagesAreDispatchedWhileTheMenuIsOpen) {
    s.key("Alt+F");
    // Counted from after the popup opened, so only ticks delivered through the menu's loop are in
    // the difference. A 100 ms timer gives about ten in 1000 ms, and nine allows for where in its
    // period the timer stood.
    const int before = timer_ticks;
    s.advance(1000);
    EXPECT_GE(timer_ticks - before, 9);
    EXPECT_EQ(popups(s).size(), 1u);
}

TEST_F(Menus, ClickOnABarItemOpensItsPopupAndAClickOnAnItemChoosesIt) {
    const w16::Point file = centre(bar_item(0));
    s.click(file.x, file.y);
    ASSERT_EQ(popups(s).size(), 1u);
    EXPECT_TRUE(shows("Open..."));
    const w16::Point open = centre(popup_item(0, 1));
    s.click(open.x, open.y);
    EXPECT_EQ(commands(), std::vector<UINT>{kOpen});
    EXPECT_TRUE(popups(s).empty());
}

TEST_F(Menus, PressOnTheBarDragToAnItemAndRelease) {
    const w16::Point file = centre(bar_item(0));
    // The popup is not open yet. The press on File has to drop it during the drag, so that the
    // release falls on New.
    const w16::Point item = centre(popup_item(0, 0));
    s.drag(file.x, file.y, item.x, item.y);
    EXPECT_EQ(commands(), std::vector<UINT>{kNew});
}

TEST_F(Menus, DraggingOverTheBarSwitchesPopups) {
    const w16::Point file = centre(bar_item(0));
    const w16::Point edit = centre(bar_item(1));
    // The low-level calls are used because the button must stay down while the screen is checked,
    // and a drag would let it go at the end.
    mouse_move(s, file.x, file.y);
    mouse_button(s, file.x, file.y, true);
    EXPECT_TRUE(shows("Open..."));
    mouse_move(s, edit.x, edit.y);
    EXPECT_TRUE(shows("Copy"));
    EXPECT_FALSE(shows("Open..."));
    mouse_button(s, edit.x, edit.y, false);
    EXPECT_EQ(popups(s).size(), 1u) << "let go on the bar, the popup stays open";
    EXPECT_TRUE(commands().empty());
}

TEST_F(Menus, ClickElsewhereClosesTheMenuAndGoesNoFurther) {
    const w16::Point file = centre(bar_item(0));
    s.click(file.x, file.y);
    ASSERT_EQ(popups(s).size(), 1u);
    // With the default settings the window is (40,30,440,330), so the click lands at (380,270),
    // far from the File popup, which hangs at the left end of the bar.
    const RECT r = window_rect(window);
    s.click(r.right - 60, r.bottom - 60);  // in the client area, clear of the popup
    EXPECT_TRUE(popups(s).empty());
    EXPECT_TRUE(commands().empty());
    EXPECT_TRUE(logged(WM_LBUTTONDOWN).empty());
    // The next click is the window's again.
    s.click(r.right - 60, r.bottom - 60);
    EXPECT_EQ(logged(WM_LBUTTONDOWN).size(), 1u);
}

// The press on the item whose popup is open has to close the menu and must not drop the popup a
// second time.
TEST_F(Menus, SecondClickOnTheOpenItemClosesIt) {
    const w16::Point file = centre(bar_item(0));
    s.click(file.x, file.y);
    s.click(file.x, file.y);
    EXPECT_TRUE(popups(s).empty());
    EXPECT_TRUE(commands().empty());
}

TEST_F(Menus, ClickOnAGreyItemDoesNothing) {
    const w16::Point file = centre(bar_item(0));
    s.click(file.x, file.y);
    // Position 3 is Grey, since the separator takes position 2. The popup has to stay open after
    // the click.
    const w16::Point grey = centre(popup_item(0, 3));
    s.click(grey.x, grey.y);
    EXPECT_EQ(popups(s).size(), 1u);
    EXPECT_TRUE(commands().empty());
}

TEST_F(Menus, HoverOpensANestedPopupAndAClickChoosesInIt) {
    const w16::Point edit = centre(bar_item(1));
    s.click(edit.x, edit.y);
    // Position 2 in Edit is More. The pointer only moves there, with no button down, and that is
    // enough to open the popup.
    const w16::Point more = centre(popup_item(1, 2));
    mouse_move(s, more.x, more.y);
    std::vector<HWND> open = popups(s);
    ASSERT_EQ(open.size(), 2u);
    const RECT nested = window_rect(open[0]);  // topmost: the nested one
    // Deep is the only item of the nested popup, so a point just below its top edge is on it.
    s.click((nested.left + nested.right) / 2, nested.top + 6);
    EXPECT_EQ(commands(), std::vector<UINT>{kDeep});
    EXPECT_TRUE(popups(s).empty());
}

// Help has no popup, so the click on the bar is itself the choice.
TEST_F(Menus, BarCommandByClick) {
    const w16::Point help = centre(bar_item(2));
    s.click(help.x, help.y);
    EXPECT_EQ(commands(), std::vector<UINT>{kHelp});
    EXPECT_TRUE(popups(s).empty());
}

TEST_F(Menus, SystemMenuBoxOpensTheSystemMenuAndADoubleClickCloses) {
    const w16::Point box = centre(nc_layout_of(s, window).sysmenu_box);
    s.click(box.x, box.y);
    EXPECT_TRUE(shows("Restore"));
    // The click after it, at once and in the same place, makes a double click.
    s.click(box.x, box.y);
    EXPECT_EQ(system_commands(), std::vector<UINT>{SC_CLOSE});
    // The window procedure logs WM_SYSCOMMAND and then passes it to DefWindowProc, which does the
    // closing, so the window is really gone.
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(Menus, SystemMenuBoxClickedAgainLaterClosesOnlyTheMenu) {
    const w16::Point box = centre(nc_layout_of(s, window).sysmenu_box);
    s.click(box.x, box.y);
    // The 600 ms keep the second click from pairing with the first. Clicked at once, the two would
    // close the window, as in the test before.
    s.advance(600);
    s.click(box.x, box.y);
    EXPECT_TRUE(popups(s).empty());
    EXPECT_TRUE(system_commands().empty());
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(Menus, SystemMenuGreysWhatDoesNotApply) {
    s.in_task(task, [] { ShowWindow(window, SW_MAXIMIZE); });
    s.key("Alt+Space");
    // The refused letter beeps and leaves the menu open, so R can follow without another
    // Alt+Space.
    s.key("M");  // Move is grey for a maximized window
    EXPECT_EQ(s.beeps().size(), 1u);
    s.key("R");
    EXPECT_EQ(system_commands(), std::vector<UINT>{SC_RESTORE});
    EXPECT_FALSE(IsZoomed(window));
}

// The end of the session has to get through to the program while it is still inside the menu's
// loop, and the task must finish as well as the window close.
TEST_F(Menus, SessionEndClosesTheWindowWithItsMenuOpen) {
    s.key("Alt+F");
    EXPECT_TRUE(s.close_all());
    EXPECT_FALSE(s.running(task));
    EXPECT_TRUE(popups(s).empty());
}

TEST_F(Menus, DestroyingTheWindowMeanwhileEndsTheMenu) {
    s.key("Alt+F");
    s.in_task(task, [] { DestroyWindow(window); });
    // The popup has to be gone as soon as the window is destroyed. The task ends only after the
    // next run, because WM_DESTROY posts a quit message that the program's own loop still has to
    // fetch.
    EXPECT_TRUE(popups(s).empty());
    s.run_until_idle();
    EXPECT_FALSE(s.running(task));
}

}  // namespace
