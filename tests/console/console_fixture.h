// A running console over the fake: font 8 x 16, client area 640 x 400, scroll bars
// 16 pixels, so 78 whole columns and 24 whole rows.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_windows.h"
#include "state.h"
#include "text_helpers.h"

constexpr HWND CONSOLE_WINDOW = 0x42;

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake_reset();
        console_state = ConsoleState{};
    }
    // The exit list still holds vexlo_run_until_closed: leave nothing running for it.
    void TearDown() override {
        console_state = ConsoleState{};
        fake_reset();
    }
    void start(uint16_t buffer_size = 0) {
        ASSERT_EQ(vexlo_init(1, 0, SW_SHOWNORMAL, buffer_size), 1);
        ASSERT_EQ(console_state.columns_visible, 78);
        ASSERT_EQ(console_state.rows_visible, 24);
        fake_clear_calls();
    }
    // Writes without the formatting of vexlo_printf.
    void print(const std::string& text) {
        vexlo_write(text.data(), static_cast<uint16_t>(text.size()));
    }
    // Lines "line 0" to "line count-1", each with a newline.
    void print_lines(int count) {
        for (int i = 0; i < count; ++i) print("line " + std::to_string(i) + "\n");
    }
    // Runs the paint handler for an update rectangle; returns the TextOut calls.
    std::vector<FakeCall> paint(RECT update) {
        fake.paint_rect = update;
        fake_clear_calls();
        WNDPROC(CONSOLE_WINDOW, WM_PAINT, 0, 0);
        return fake_calls("TextOut");
    }
    std::vector<FakeCall> paint_all() { return paint(RECT{0, 0, 640, 400}); }

    ConsoleState& cs = console_state;
};
