// Moving and closing in an X window: the caption dragged with the X pointer, Alt+F4
// from the X keyboard, and the X window itself closed, destroyed or timed out.
#include "x11e2e/x11_session.h"

#include <chrono>
#include <fstream>

namespace w16::x11e2e {
namespace {

constexpr int kFrameAndHalfCaption = 4 + 10;  // SM_CYFRAME and half of SM_CYCAPTION

int caption_y(const CapturedWindow& w) { return w.window.top + kFrameAndHalfCaption; }

Box moved_by(Box b, int dx, int dy) { return {b.left + dx, b.top + dy, b.right + dx, b.bottom + dy}; }

std::string text_file(const std::string& name, const std::string& text) {
    std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

class X11MoveTest : public X11Session, public ::testing::WithParamInterface<int> {};

TEST_P(X11MoveTest, CaptionDragMovesTheWindowByThePointersPath) {
    std::string raw;
    std::vector<CapturedWindow> at_rest = headless({"vecho"}, "wait 300\n", GetParam(), &raw);
    const CapturedWindow* before = find_captured(at_rest, "vecho");
    ASSERT_NE(before, nullptr) << raw;
    ASSERT_NO_FATAL_FAILURE(start({"vecho"}, "vecho", GetParam()));
    const int dx = -50, dy = 40;
    const int x = before->window.center_x(), y = caption_y(*before);
    Image shown = image();
    ASSERT_NO_FATAL_FAILURE(drag(x, y, x + dx, y + dy));
    ASSERT_FALSE(changed_from(shown).empty()) << "the drag changed nothing";
    // Still the program's own window: typing reaches it where it now is.
    ASSERT_NO_FATAL_FAILURE(type("moved"));
    ASSERT_FALSE(settled().empty());
    close_x_window();
    EXPECT_EQ(finish(), 0) << output();

    std::vector<CapturedWindow> windows = capture();
    const CapturedWindow* w = find_captured(windows, "vecho");
    ASSERT_NE(w, nullptr) << output();
    EXPECT_EQ(w->window, moved_by(before->window, dx, dy)) << "was " << before->window;
    EXPECT_EQ(w->client, moved_by(before->client, dx, dy)) << "was " << before->client;
    ASSERT_GE(w->rows.size(), 2u) << describe(w);
    EXPECT_EQ(w->rows[1], "moved") << describe(w);
}

INSTANTIATE_TEST_SUITE_P(Scale, X11MoveTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "x" + std::to_string(info.param);
                         });

// Two programs at the same place: tamble2, on top, is dragged down by its caption, and
// then the caption of ostrid, now uncovered, is clicked.
class X11UncoverTest : public X11MoveTest {
protected:
    static constexpr int kDrop = 200;

    void SetUp() override {
        X11MoveTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::string raw;
        std::vector<CapturedWindow> at_rest = headless({"ostrid"}, "wait 300\n", GetParam(), &raw);
        const CapturedWindow* w = find_captured(at_rest, "Enumerate Windows", "vexlo_class");
        ASSERT_NE(w, nullptr) << raw;
        ostrid_ = *w;
        ASSERT_NO_FATAL_FAILURE(start({"ostrid", "+", "tamble2"}, "Introduction to VEXLO", GetParam()));
    }

    std::vector<std::string> press_and_drop(int x, int y) {
        return {"mousemove", "--sync", std::to_string(root_x(x)), std::to_string(root_y(y)), "mousedown", "1",
                "mousemove", "--sync", std::to_string(root_x(x)), std::to_string(root_y(y + kDrop)), "mouseup", "1"};
    }

    void check_outcome() {
        EXPECT_TRUE(wait_title("Enumerate Windows")) << "ostrid is active; the title is " << title();
        ASSERT_FALSE(settled().empty());
        close_x_window();
        EXPECT_EQ(finish(), 0) << output();
        std::vector<CapturedWindow> windows = capture();
        const CapturedWindow* w = find_captured(windows, "Enumerate Windows", "vexlo_class");
        ASSERT_NE(w, nullptr) << output();
        EXPECT_EQ(w->window, ostrid_.window) << "ostrid neither moved nor maximized";
        const CapturedWindow* tamble2 = find_captured(windows, "Introduction to VEXLO");
        ASSERT_NE(tamble2, nullptr) << output();
        EXPECT_EQ(tamble2->window, moved_by(ostrid_.window, 0, kDrop));
        ASSERT_FALSE(windows.empty());
        EXPECT_EQ(windows[0].caption, "Enumerate Windows") << "ostrid on top";
    }

    CapturedWindow ostrid_;
};

TEST_P(X11UncoverTest, PressWhereTheDragBeganIsNoDoubleClickOnTheWindowBelow) {
    // The two presses went to two windows: no double click, which would maximize ostrid.
    const int x = ostrid_.window.center_x(), y = caption_y(ostrid_);
    Image shown = image();
    ASSERT_NO_FATAL_FAILURE(xdotool(press_and_drop(x, y)));
    ASSERT_FALSE(changed_from(shown).empty()) << "the drag changed nothing";
    // Well within the double-click time of the first press.
    ASSERT_NO_FATAL_FAILURE(click(x, y));
    check_outcome();
}

TEST_P(X11UncoverTest, ClickRightAfterTheDragGoesToTheWindowNowThere) {
    // The drop and the click reach the session together: the click goes to the window
    // under it once the drop has moved tamble2 away. Pressed away from where the drag
    // began, so that it cannot make a double click.
    const int x = ostrid_.window.center_x(), y = caption_y(ostrid_);
    std::vector<std::string> args = press_and_drop(x, y);
    for (const std::string& a : {std::string("mousemove"), std::string("--sync"),
                                 std::to_string(root_x(ostrid_.window.left + 60)), std::to_string(root_y(y)),
                                 std::string("click"), std::string("1")})
        args.push_back(a);
    ASSERT_NO_FATAL_FAILURE(xdotool(args));
    check_outcome();
}

INSTANTIATE_TEST_SUITE_P(Scale, X11UncoverTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "x" + std::to_string(info.param);
                         });

struct CloseCase {
    const char* name;
    std::vector<std::string> program;  // a "FILE" argument is replaced by a text file
    const char* title;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

const CloseCase kCloseCases[] = {
    {"Ostrid", {"ostrid"}, "Enumerate Windows"},
    {"Tamble2", {"tamble2"}, "Introduction to VEXLO"},
    {"VechoWaitingForALine", {"vecho"}, "vecho"},
    {"Vcat", {"vcat", "FILE"}, nullptr},
    {"TwoPrograms", {"ostrid", "+", "tamble2"}, "Introduction to VEXLO"},
};

class X11CloseTest : public X11Session, public ::testing::WithParamInterface<CloseCase> {
protected:
    // Starts the case's program with these launcher options; the caption its window has.
    std::string start_case(const std::vector<std::string>& options = {}) {
        const CloseCase& c = GetParam();
        std::vector<std::string> program = c.program;
        std::string title = c.title ? c.title : "";
        for (std::string& arg : program)
            if (arg == "FILE") title = arg = text_file(std::string("close_") + c.name + ".txt", "one\ntwo\n");
        start(program, title, 1, options);
        return title;
    }
};

TEST_P(X11CloseTest, AltF4ClosesTheActiveWindowAndItsProgramEndsWithZero) {
    ASSERT_NO_FATAL_FAILURE(start_case());
    if (GetParam().program.size() > 2) {
        // tamble2 goes first, then ostrid, which is then the session's last window.
        ASSERT_NO_FATAL_FAILURE(key({"alt+F4"}));
        ASSERT_TRUE(wait_title("Enumerate Windows")) << "the title follows the next window: " << title();
    }
    ASSERT_NO_FATAL_FAILURE(key({"alt+F4"}));
    EXPECT_EQ(finish(), 0) << "the session ends when its last program does\n" << output();
    EXPECT_TRUE(capture().empty()) << "no window is left\n" << output();
}

TEST_P(X11CloseTest, ClosingTheXWindowEndsTheSessionWithZero) {
    std::string caption;
    ASSERT_NO_FATAL_FAILURE(caption = start_case());
    close_x_window();
    EXPECT_EQ(finish(), 0) << output();
    EXPECT_NE(find_captured(capture(), caption), nullptr) << "the capture is of the screen before the close\n"
                                                          << output();
}

TEST_P(X11CloseTest, TimeRunsOutAndTheSessionEndsWithZero) {
    const int ms = 1500;
    auto began = std::chrono::steady_clock::now();
    std::string caption;
    ASSERT_NO_FATAL_FAILURE(caption = start_case({"--time", std::to_string(ms)}));
    EXPECT_EQ(finish(), 0) << output();
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    EXPECT_GE(took.count(), ms) << "with a display, session time is wall-clock time";
    EXPECT_NE(find_captured(capture(), caption), nullptr) << output();
}

INSTANTIATE_TEST_SUITE_P(Programs, X11CloseTest, ::testing::ValuesIn(kCloseCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

using X11SessionEndTest = X11Session;

TEST_F(X11SessionEndTest, XWindowDestroyedByAnotherClientEndsTheSession) {
    // xdotool windowclose destroys the window instead of asking; the session then has
    // no screen and nothing that could ever close it.
    ASSERT_NO_FATAL_FAILURE(start({"vecho"}, "vecho"));
    ASSERT_NO_FATAL_FAILURE(xdotool({"windowclose", std::to_string(window())}));
    EXPECT_EQ(finish(5000), 0) << output();
}

TEST_F(X11SessionEndTest, ClosingTheXWindowDuringAScriptEndsTheSession) {
    std::string script = text_file("long_script.txt", "wait 8000\nwait 8000\n");
    ASSERT_NO_FATAL_FAILURE(start({"vecho"}, "vecho", 1, {"--script", script}));
    close_x_window();
    EXPECT_EQ(finish(5000), 0) << "the rest of the script is not waited for\n" << output();
}

}  // namespace
}  // namespace w16::x11e2e
