// The console programs in an X window: typed into with real X keys, scrolled with the
// keyboard and with the mouse on the scroll bar, closed by closing the X window.
#include "x11e2e/x11_session.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace w16::x11e2e {
namespace {

// SM_CXVSCROLL; the arrows are square and so is the thumb.
constexpr int kBar = 17;
constexpr int kLines = 100;  // fits the console's buffer: nothing is dropped
constexpr int kLastLine = kLines - 1;

std::string numbered_file(const std::string& name) {
    std::string path = ::testing::TempDir() + name;
    std::ofstream out(path);
    for (int i = 0; i < kLines; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%03d abcdefghijklmnopqrstuvwxyz", i);
        out << line << (i + 1 < kLines ? "\n" : "");
    }
    return path;
}

// The number at the start of the window's top row, or -1.
int top_number(const CapturedWindow& w) {
    if (w.rows.empty() || w.rows[0].size() < 3) return -1;
    return std::atoi(w.rows[0].substr(0, 3).c_str());
}

using X11VechoTest = X11Session;

TEST_F(X11VechoTest, TypedLineIsEditedEchoedAndCtrlZEndsInput) {
    ASSERT_NO_FATAL_FAILURE(start({"vecho"}, "vecho"));
    Image shown = image();
    ASSERT_NO_FATAL_FAILURE(type("hello"));
    ASSERT_FALSE((shown = changed_from(shown)).empty()) << "typing showed nothing";
    ASSERT_NO_FATAL_FAILURE(key({"BackSpace"}));
    ASSERT_FALSE((shown = changed_from(shown)).empty()) << "Backspace changed nothing";
    ASSERT_NO_FATAL_FAILURE(type("p"));
    ASSERT_FALSE((shown = changed_from(shown)).empty());
    ASSERT_NO_FATAL_FAILURE(key({"Return"}));
    ASSERT_FALSE((shown = changed_from(shown)).empty()) << "Enter echoed nothing";
    ASSERT_NO_FATAL_FAILURE(key({"ctrl+z"}));
    ASSERT_FALSE((shown = changed_from(shown)).empty()) << "Ctrl+Z changed nothing";
    close_x_window();
    EXPECT_EQ(finish(), 0) << output();

    const std::vector<CapturedWindow> windows = capture();
    const CapturedWindow* w = find_captured(windows, "vecho");
    ASSERT_NE(w, nullptr) << output();
    const std::vector<std::string> expected = {
        "Type a line and press Enter; Ctrl+Z ends.", "hellp", "> hellp", "", "End of input.",
    };
    ASSERT_GE(w->rows.size(), expected.size()) << describe(w);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(w->rows[i], expected[i]) << "row " << i;
}

// Where on the vertical scroll bar a step acts, in the client rectangle's terms.
enum class Act {
    key,
    click_up_arrow,
    click_down_arrow,
    click_shaft_top,     // just below the up arrow
    click_shaft_bottom,  // just above the down arrow
    drag_thumb_half,     // from the top of the track, half the track down
    drag_thumb_past_end, // onto the down arrow
    wheel_down_twice,    // over the text: two notches toward the user
    wheel_up,            // one notch away
};

struct Step {
    Act act;
    const char* key = "";
};

struct ViewCase {
    const char* name;
    std::vector<Step> steps;
    // The line expected at the top, given the console's page.
    int (*expected)(int page);
    int tolerance = 0;
};

void PrintTo(const ViewCase& c, std::ostream* out) { *out << c.name; }

const Step kHome{Act::key, "Home"};
const Step kNext{Act::key, "Next"};

const ViewCase kViewCases[] = {
    {"Home", {kHome}, [](int) { return 0; }},
    {"Next", {kHome, kNext}, [](int page) { return page; }},
    {"NextNextPrior", {kHome, kNext, kNext, {Act::key, "Prior"}}, [](int page) { return page; }},
    {"End", {kHome, {Act::key, "End"}}, [](int) { return kLastLine; }},
    {"HomeAfterEnd", {kHome, {Act::key, "End"}, kHome}, [](int) { return 0; }},
    {"DownArrow", {kHome, {Act::click_down_arrow}}, [](int) { return 1; }},
    {"UpArrow", {kHome, kNext, {Act::click_up_arrow}}, [](int page) { return page - 1; }},
    {"ShaftBelowThumb", {kHome, {Act::click_shaft_bottom}}, [](int page) { return page; }},
    {"ShaftAboveThumb", {kHome, kNext, kNext, {Act::click_shaft_top}}, [](int page) { return page; }},
    // Half the track is half the range (1 to 100), give or take the rounding of a pixel.
    {"ThumbDraggedHalfway", {kHome, {Act::drag_thumb_half}}, [](int) { return kLastLine / 2; }, 2},
    {"ThumbDraggedPastTheEnd", {kHome, {Act::drag_thumb_past_end}}, [](int) { return kLastLine; }},
    // Three lines a notch.
    {"WheelDown", {kHome, {Act::wheel_down_twice}}, [](int) { return 6; }},
    {"WheelUp", {kHome, kNext, {Act::wheel_up}}, [](int page) { return page - 3; }},
};

class X11ViewTest : public X11Session, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(X11ViewTest, MovesTheViewOfALongFile) {
    const ViewCase& c = GetParam();
    std::string file = numbered_file(std::string("view_") + c.name + ".txt");

    // The geometry the X session will have, and the console's page: the same program
    // headless, a page down from the top.
    std::string script = ::testing::TempDir() + "view_" + c.name + ".script";
    std::ofstream(script) << "wait 300\nkey Home\nkey PageDown\nwait 100\n";
    LauncherProcess headless({"--backend", "headless", "--script", script, "vcat", file});
    ASSERT_TRUE(headless.wait(15000)) << headless.output();
    const std::vector<CapturedWindow> paged = parse_capture(headless.output());
    const CapturedWindow* before = find_captured(paged, file);
    ASSERT_NE(before, nullptr) << headless.output();
    const Box client = before->client;
    const int page = top_number(*before);
    ASSERT_GT(page, 5) << describe(before);

    const int bar_x = client.right + kBar / 2;
    const int up_y = client.top + kBar / 2;
    const int down_y = client.bottom - 1 - kBar / 2;
    const int track = client.height() - 3 * kBar;  // what the thumb's top can travel
    const int thumb_at_top_y = client.top + kBar + kBar / 2;

    ASSERT_NO_FATAL_FAILURE(start({"vcat", file}, file));
    Image shown = image();
    for (const Step& s : c.steps) {
        switch (s.act) {
        case Act::key: ASSERT_NO_FATAL_FAILURE(key({s.key})); break;
        case Act::click_up_arrow: ASSERT_NO_FATAL_FAILURE(click(bar_x, up_y)); break;
        case Act::click_down_arrow: ASSERT_NO_FATAL_FAILURE(click(bar_x, down_y)); break;
        case Act::click_shaft_top: ASSERT_NO_FATAL_FAILURE(click(bar_x, client.top + kBar + 3)); break;
        case Act::click_shaft_bottom:
            ASSERT_NO_FATAL_FAILURE(click(bar_x, client.bottom - kBar - 4));
            break;
        case Act::drag_thumb_half:
            ASSERT_NO_FATAL_FAILURE(drag(bar_x, thumb_at_top_y, bar_x, thumb_at_top_y + track / 2));
            break;
        case Act::drag_thumb_past_end:
            ASSERT_NO_FATAL_FAILURE(drag(bar_x, thumb_at_top_y, bar_x, down_y));
            break;
        case Act::wheel_down_twice:
        case Act::wheel_up: {
            // X buttons 4 and 5 are the wheel away from and toward the user.
            const std::string button = s.act == Act::wheel_up ? "4" : "5";
            const int repeat = s.act == Act::wheel_up ? 1 : 2;
            ASSERT_NO_FATAL_FAILURE(xdotool({"mousemove", "--sync", std::to_string(root_x(client.center_x())),
                                             std::to_string(root_y(client.center_y())), "click",
                                             "--repeat", std::to_string(repeat), button}));
            break;
        }
        }
        Image now = changed_from(shown);
        EXPECT_FALSE(now.empty()) << "the view did not change after a step";
        if (!now.empty()) shown = std::move(now);
    }
    close_x_window();
    EXPECT_EQ(finish(), 0) << output();

    const std::vector<CapturedWindow> windows = capture();
    const CapturedWindow* w = find_captured(windows, file);
    ASSERT_NE(w, nullptr) << output();
    EXPECT_EQ(w->window, before->window) << "the geometry the clicks were aimed by";
    EXPECT_EQ(w->client, before->client);
    ASSERT_FALSE(w->rows.empty()) << describe(w);
    int top = top_number(*w);
    int expected = c.expected(page);
    EXPECT_GE(top, expected - c.tolerance) << "page " << page << "\n" << describe(w);
    EXPECT_LE(top, expected + c.tolerance) << "page " << page << "\n" << describe(w);
}

INSTANTIATE_TEST_SUITE_P(Vcat, X11ViewTest, ::testing::ValuesIn(kViewCases),
                         [](const ::testing::TestParamInfo<ViewCase>& info) { return info.param.name; });

}  // namespace
}  // namespace w16::x11e2e
