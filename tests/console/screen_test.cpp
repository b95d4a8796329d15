// What output, drops of old lines and scrolling leave on the screen of a real session:
// always what a repaint from nothing shows, with only the changed rows drawn again.
#include <gtest/gtest.h>

#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

#include <w16/testapi.h>

#include "state.h"

namespace {

ConsoleState& cs = console_state;

INT console_main(HINSTANCE instance, HINSTANCE previous, LPSTR, INT show) {
    return vexlo_init(instance, previous, show, 0) ? 0 : 1;
}

void print_lines(int first, int count, int width) {
    for (int i = first; i < first + count; ++i) vexlo_printf("%0*d\n", width, i);
}

std::string numbered_text(int first, int count, int width) {
    std::string text;
    char line[160];
    for (int i = first; i < first + count; ++i) {
        snprintf(line, sizeof line, "%0*d\n", width, i);
        text += line;
    }
    return text;
}

class ConsoleScreen : public ::testing::Test {
protected:
    void SetUp() override {
        console_state = ConsoleState{};
        task = s.start(console_main);
        s.run_until_idle();
        ASSERT_TRUE(s.running(task));
    }
    void TearDown() override { s.close_all(); }

    ::testing::AssertionResult as_repainted() {
        s.run_until_idle();
        std::vector<RECT> d = s.repaint_differences();
        if (d.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << d.size() << " rectangles differ, the first (" << d[0].left << "," << d[0].top
               << "," << d[0].right << "," << d[0].bottom << ")\n"
               << s.text_capture();
    }

    w16::test::TestSession s;
    HTASK task = 0;
};

TEST_F(ConsoleScreen, EveryStepLeavesWhatARepaintFromNothingShows) {
    struct Step {
        const char* what;
        std::function<void()> in_task;  // run as the program's code
        const char* keys;               // then these keys, if any
        int repeat;
    };
    const Step steps[] = {
        {"a write per line, through drops", [] { print_lines(0, 400, 60); }, nullptr, 0},
        {"pieces of 1000 bytes, as vcat writes",
         [] {
             std::string text = numbered_text(400, 300, 79);
             for (size_t at = 0; at < text.size(); at += 1000)
                 vexlo_printf("%.*s", int(text.size() - at < 1000 ? text.size() - at : 1000),
                              text.data() + at);
         },
         nullptr, 0},
        {"pages up", nullptr, "PageUp", 3},
        {"writes that drop while the view is paged up", [] { print_lines(700, 60, 20); }, nullptr, 0},
        {"lines down and up", nullptr, "Up", 7},
        {"painting off across drops, then on",
         [] {
             vexlo_set_paint(0);
             print_lines(760, 300, 12);
             vexlo_set_paint(1);
         },
         nullptr, 0},
        {"a line past the right edge, then a new line",
         [] {
             vexlo_printf("%s", std::string(100, 'r').c_str());
             vexlo_printf("\nback\n");
         },
         nullptr, 0},
        {"characters on the output line that make a drop",
         [] {
             for (int i = 0; i < 40; ++i) vexlo_printf("%s", std::string(60, 'c').c_str());
         },
         nullptr, 0},
    };
    for (const Step& step : steps) {
        if (step.in_task) s.in_task(task, step.in_task);
        if (step.keys) s.key(step.keys, step.repeat);
        EXPECT_TRUE(as_repainted()) << step.what;
    }
}

int erases_seen = 0;

LRESULT grey_erase(HWND window, UINT, WPARAM wparam, LPARAM) {
    ++erases_seen;
    RECT r;
    GetClientRect(window, &r);
    FillRect(static_cast<HDC>(wparam), &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    return 1;
}

LRESULT counted_default_erase(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    ++erases_seen;
    return default_handler(window, message, wparam, lparam);
}

// The paint fills the background around its text itself, but WM_ERASEBKGND still
// reaches the window: a program's own erase is kept beside the text, and one that
// passes the message on to the library gets the white background.
TEST_F(ConsoleScreen, AProgramsOwnEraseSeesNoDifference) {
    struct Case {
        MessageHandler handler;
        uint32_t background;
    };
    for (Case c : {Case{grey_erase, 0x808080}, Case{counted_default_erase, 0xFFFFFF}}) {
        erases_seen = 0;
        s.in_task(task, [&] {
            msg_handler_set(WM_ERASEBKGND, c.handler);
            vexlo_printf("short\n");
            InvalidateRect(cs.window, NULL, TRUE);
        });
        ASSERT_TRUE(as_repainted());
        EXPECT_GT(erases_seen, 0);
        POINT origin{0, 0};
        s.in_task(task, [&] { ClientToScreen(cs.window, &origin); });
        // Right of the text on its row, and the first cell's background.
        EXPECT_EQ(s.pixel(origin.x + 20 * cs.char_width, origin.y + 1), c.background);
        EXPECT_EQ(s.pixel(origin.x, origin.y), 0xFFFFFFu) << "opaque text has its own background";
    }
}

// A write that drops lines while the view follows the output scrolls the rows that stay
// instead of drawing them: the update region leaves them out.
TEST_F(ConsoleScreen, ADropRedrawsOnlyTheRowsThatChanged) {
    s.in_task(task, [] { print_lines(0, 400, 30); });
    ASSERT_TRUE(as_repainted());
    RECT update{};
    int16_t cursor_row = 0;
    s.in_task(task, [&] {
        // vexlo_write up to its dispatch, so that the update region can still be read
        // after the write that drops.
        std::string line = std::string(30, 'n') + "\n";
        for (int i = 0; i < 1000; ++i) {
            uint16_t used = cs.buffer_used;
            buffer_make_room(uint16_t(line.size()));
            bool dropped = cs.buffer_used < used;
            buffer_append(line.data(), uint16_t(line.size()));
            follow_cursor();
            if (dropped) break;
            vexlo_yield();
        }
        update = s.update_rect(cs.window);
        cursor_row = static_cast<int16_t>(cs.cursor_line - cs.top_line);
        vexlo_yield();
    });
    EXPECT_EQ(cursor_row, (cs.rows_visible + 1) / 2) << "the view was recentred";
    EXPECT_GT(update.top, 0) << "the rows that stayed were scrolled, not invalidated";
    EXPECT_LE(update.top, (cursor_row - 1) * cs.line_height);
    EXPECT_TRUE(as_repainted());
}

}  // namespace
