// A program's own system menu: the copy GetSystemMenu gives, changed with the menu calls,
// shown by Alt+Space and the mouse, its commands sent as WM_SYSCOMMAND, and put back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modal/modal_program.h"
#include "system/session.h"
#include "user/menu.h"

using namespace modal_test;

namespace {

// Changes a window's own copy of the system menu through the menu calls, then opens it by key or
// mouse and checks what it shows and which WM_SYSCOMMAND messages reach the window. The program is
// already running when a test body begins. Menu calls go through as_program(), so that they are
// made by the program's task, while keys and clicks come from the test. The copy lasts until it is
// reset or destroyed or its window goes, and several tests check the handle after that.
constexpr UINT kHello = 0x0100, kNested = 0x0110;

// What reached the window as WM_SYSCOMMAND, SC_KEYMENU left out.
std::vector<UINT> system_commands() {
    std::vector<UINT> out;
    // The low four bits are masked for the comparison, as the system may use them: 0xF103 counts
    // as SC_KEYMENU, 0xF100. What is kept is the unmasked value, so expected ids must match in
    // full.
    for (WPARAM wp : logged_wparams(WM_SYSCOMMAND))
        if ((wp & 0xFFF0) != SC_KEYMENU) out.push_back(UINT(wp));
    return out;
}

class SystemMenu : public ::testing::Test {
protected:
    SystemMenu() { reset_program(); }
    void SetUp() override {
        task = s.start(program_main);
        s.run_until_idle();
        clear_log();
    }
    // Runs fn as the program's code.
    template <class F>
    auto as_program(F fn) {
        // Holds what fn returns, so fn must return a value, even if only a 0. It is filled by
        // reference, which relies on in_task() running fn before it returns.
        decltype(fn()) result{};
        s.in_task(task, [&] { result = fn(); });
        return result;
    }
    // The first call makes the copy; later ones give the same handle until the copy is gone.
    HMENU own_copy() {
        return as_program([] { return GetSystemMenu(window, FALSE); });
    }
    // Adds two items, so the standard seven become nine with Hello last.
    void add_hello(HMENU menu) {
        as_program([menu] {
            AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
            return AppendMenu(menu, MF_STRING, kHello, "&Hello");
        });
    }
    // Leaves the menu open, so the next key goes to it.
    std::string open_by_keys() {
        s.key("Alt+Space");
        return s.text_capture();
    }

    w16::test::TestSession s;
    HTASK task = 0;
};

TEST_F(SystemMenu, CopyHoldsTheStandardItemsAndIsTheSameUntilReset) {
    const HMENU copy = own_copy();
    ASSERT_NE(copy, 0);
    EXPECT_EQ(own_copy(), copy);
    const w16::Menu* m = s.session().menus().get(copy);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->owner, task);
    // The 0 is the separator before Close.
    const UINT ids[] = {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0, SC_CLOSE};
    ASSERT_EQ(m->items.size(), std::size(ids));
    for (size_t i = 0; i < std::size(ids); ++i) EXPECT_EQ(m->items[i].id, ids[i]) << i;
    // As the window is now: a normal window cannot be restored.
    EXPECT_EQ(as_program([] { return GetMenuState(GetSystemMenu(window, FALSE), SC_RESTORE,
                                                  MF_BYCOMMAND); }),
              UINT(MF_GRAYED));
    // With TRUE the call drops the copy and gives back 0, not a new handle.
    EXPECT_EQ(as_program([] { return GetSystemMenu(window, TRUE); }), 0);
    EXPECT_EQ(s.session().menus().get(copy), nullptr) << "reset destroys the copy";
    EXPECT_EQ(as_program([] { return GetSystemMenu(0x1234, FALSE); }), 0);
}

TEST_F(SystemMenu, AddedItemIsShownAndSendsItsCommand) {
    add_hello(own_copy());
    const std::string shown = open_by_keys();
    EXPECT_NE(shown.find("Hello"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Restore"), std::string::npos) << shown;
    // The menu says it is the system menu as it opens.
    const std::vector<Logged> init = logged(WM_INITMENUPOPUP);
    ASSERT_EQ(init.size(), 1u);
    // wParam is the copy's own handle, so the program can recognise its menu.
    EXPECT_EQ(HMENU(init[0].wp), own_copy());
    // The high word of lParam marks the system menu.
    EXPECT_EQ(HIWORD(init[0].lp), TRUE);
    s.key("H");
    EXPECT_EQ(system_commands(), std::vector<UINT>{kHello});
    EXPECT_TRUE(popups(s).empty());
    EXPECT_TRUE(IsWindow(window)) << "an unknown system command does nothing in DefWindowProc";
}

TEST_F(SystemMenu, ItemChosenWithTheMouse) {
    add_hello(own_copy());
    const w16::Rect box = nc_layout_of(s, window).sysmenu_box;
    s.click(centre(box).x, centre(box).y);
    const std::vector<HWND> open = popups(s);
    ASSERT_EQ(open.size(), 1u);
    const RECT r = window_rect(open[0]);
    // Hello is the last item, at the bottom of the popup.
    s.click((r.left + r.right) / 2, r.bottom - 5);
    EXPECT_EQ(system_commands(), std::vector<UINT>{kHello});
}

TEST_F(SystemMenu, NestedPopupInTheSystemMenuSendsSystemCommands) {
    const HMENU copy = own_copy();
    as_program([copy] {
        const HMENU more = CreatePopupMenu();
        AppendMenu(more, MF_STRING, kNested, "&Inner");
        return AppendMenu(copy, MF_POPUP, more, "&Extra");
    });
    open_by_keys();
    s.key("E");
    s.key("I");
    EXPECT_EQ(system_commands(), std::vector<UINT>{kNested});
    // The nested popup belongs to the system menu, so its items must not come as WM_COMMAND.
    EXPECT_TRUE(logged(WM_COMMAND).empty());
}

// edit is a plain function pointer, so the lambdas in the table cannot capture anything. shown and
// hidden are looked for in the screen text after the first key.
struct EditCase {
    const char* name;
    void (*edit)(HMENU copy);
    std::vector<std::string> keys;
    std::vector<UINT> commands;
    size_t beeps;
    std::vector<std::string> shown, hidden;
};

// A greyed item beeps once and sends nothing. In InsertedFirstIsChosenByDown the new item at
// position 0 is already selected when the keyboard opens the menu, so Enter alone sends kNested.
const EditCase kEdits[] = {
    {"GreyedAddedItemBeeps",
     [](HMENU m) { EnableMenuItem(m, kHello, MF_BYCOMMAND | MF_GRAYED); },
     {"Alt+Space", "H"}, {}, 1, {"Hello"}, {}},
    {"DeletedStandardItemIsGone", [](HMENU m) { DeleteMenu(m, SC_MOVE, MF_BYCOMMAND); },
     {"Alt+Space"}, {}, 0, {"Restore", "Hello"}, {"Move"}},
    {"InsertedFirstIsChosenByDown",
     [](HMENU m) { InsertMenu(m, 0, MF_BYPOSITION | MF_STRING, kNested, "&Top"); },
     {"Alt+Space", "Enter"}, {kNested}, 0, {}, {}},
    // The program may grey Close; the system does not enable it again.
    {"ProgramGreysClose",
     [](HMENU m) { EnableMenuItem(m, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED); },
     {"Alt+Space", "C"}, {}, 1, {"Close"}, {}},
    // The state items follow the window, whatever the program set.
    {"StateItemsAreTheSystems",
     [](HMENU m) { EnableMenuItem(m, SC_RESTORE, MF_BYCOMMAND | MF_ENABLED); },
     {"Alt+Space", "R"}, {}, 1, {"Restore"}, {}},
};

class SystemMenuEdits : public SystemMenu, public ::testing::WithParamInterface<EditCase> {};

TEST_P(SystemMenuEdits, Sequence) {
    const EditCase& c = GetParam();
    const HMENU copy = own_copy();
    add_hello(copy);
    as_program([&] {
        c.edit(copy);
        return 0;
    });
    std::string capture;
    for (const std::string& key : c.keys) {
        s.key(key);
        // Taken once, after the key that opens the menu; a later key may have closed it.
        if (capture.empty()) capture = s.text_capture();
    }
    EXPECT_EQ(system_commands(), c.commands);
    EXPECT_EQ(s.beeps().size(), c.beeps);
    for (const std::string& text : c.shown)
        EXPECT_NE(capture.find(text), std::string::npos) << text << "\n" << capture;
    for (const std::string& text : c.hidden)
        EXPECT_EQ(capture.find(text), std::string::npos) << text << "\n" << capture;
    EXPECT_TRUE(IsWindow(window));
}

INSTANTIATE_TEST_SUITE_P(Table, SystemMenuEdits, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SystemMenu, RestoreIsEnabledInTheCopyOfAMaximizedWindow) {
    add_hello(own_copy());
    as_program([] { return ShowWindow(window, SW_MAXIMIZE); });
    s.run_until_idle();
    open_by_keys();
    // The same key only beeps in StateItemsAreTheSystems, where the window is not maximized.
    s.key("R");
    EXPECT_EQ(system_commands(), std::vector<UINT>{SC_RESTORE});
    EXPECT_EQ(as_program([] { return IsZoomed(window); }), FALSE);
}

TEST_F(SystemMenu, ResetBringsBackTheStandardMenu) {
    const HMENU old = own_copy();
    add_hello(old);
    as_program([] { return GetSystemMenu(window, TRUE); });
    const std::string shown = open_by_keys();
    EXPECT_EQ(shown.find("Hello"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Restore"), std::string::npos) << shown;
    // With no copy made, the standard menu opens without telling the program.
    EXPECT_TRUE(logged(WM_INITMENUPOPUP).empty());
    s.key("Esc");
    // A new copy is the standard menu again.
    const HMENU fresh = own_copy();
    ASSERT_NE(fresh, 0);
    // Five window commands, the separator and Close; the old handle gives -1, as its menu no
    // longer exists.
    EXPECT_EQ(as_program([fresh] { return GetMenuItemCount(fresh); }), 7);
    EXPECT_EQ(as_program([old] { return GetMenuItemCount(old); }), -1);
}

TEST_F(SystemMenu, CopyGoesWithTheWindowAndADestroyedCopyIsMadeAgain) {
    const HMENU copy = own_copy();
    // The program destroys the copy itself, so the window must not go on using that handle.
    as_program([copy] { return DestroyMenu(copy); });
    // The window shows the standard menu, and asking again makes a new copy.
    const std::string shown = open_by_keys();
    EXPECT_NE(shown.find("Restore"), std::string::npos) << shown;
    s.key("Esc");
    const HMENU again = own_copy();
    ASSERT_NE(again, 0);
    // Makes sure that the copy exists first, or the last check would prove nothing.
    ASSERT_NE(s.session().menus().get(again), nullptr);
    as_program([] { return DestroyWindow(window); });
    s.run_until_idle();
    EXPECT_EQ(s.session().menus().get(again), nullptr);
}

}  // namespace
