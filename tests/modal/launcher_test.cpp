// The modal loops end to end: a program run by the launcher with an input script,
// checked in the text captures the script takes, a snapshot and the exit status.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <w16/windows.h>

#include "launcher/run_launcher.h"
#include "screen/png.h"
#include "user/metrics.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string temp_path(const std::string& name) { return ::testing::TempDir() + name; }

// The rows of the window whose caption line starts with "== caption [".
std::vector<std::string> window_rows(const std::string& capture, const std::string& caption) {
    std::vector<std::string> rows;
    std::istringstream in(capture);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("== ", 0) == 0) {
            inside = line.rfind("== " + caption + " [", 0) == 0;
            continue;
        }
        if (inside) rows.push_back(line);
    }
    return rows;
}

bool has_row(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& row : rows)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

// The number after "label " in the program's rows, -1 when missing.
int number(const std::string& capture, const std::string& label) {
    for (const std::string& row : window_rows(capture, "Modal Test"))
        if (row.rfind(label + " ", 0) == 0) return std::atoi(row.c_str() + label.size() + 1);
    return -1;
}

// The rectangle on the caption line of the first window of a class.
bool window_rect(const std::string& capture, const std::string& cls, int r[4]) {
    const size_t at = capture.find("[" + cls + "] (");
    if (at == std::string::npos) return false;
    return std::sscanf(capture.c_str() + at + cls.size() + 3, "(%d,%d,%d,%d)", &r[0], &r[1],
                       &r[2], &r[3]) == 4;
}

class ModalProgram : public ::testing::Test {
protected:
    // Runs the script, taking a text capture after each step into step(i).
    void run(const std::vector<std::string>& steps) {
        std::string script = "wait 300\n";
        for (size_t i = 0; i < steps.size(); ++i)
            script += steps[i] + "\nsnaptext " + step(i) + "\n";
        const std::string path = temp_path(name() + "_script.txt");
        std::ofstream(path) << script;
        result = run_w16("--backend headless --text --script " + path + " " MODALPROG_MODULE);
    }
    std::string name() const {
        return ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    std::string step(size_t i) const {
        return temp_path(name() + "_" + std::to_string(i) + ".txt");
    }
    std::string capture(size_t i) const { return slurp(step(i)); }

    LauncherResult result;
};

TEST_F(ModalProgram, MenuOpensChoosesOnceAndCloses) {
    const std::string shot = temp_path("modal_popup.png");
    run({"key Alt+F", "snap " + shot, "key C", "key Alt+F\nkey Esc", "key Esc\ntype q"});
    ASSERT_EQ(result.status, 0) << result.out;

    const std::string open = capture(0);
    EXPECT_EQ(open.rfind("==  [#32768] (", 0), 0u) << "the popup, listed first\n" << open;
    const std::vector<std::string> items = window_rows(open, "");
    EXPECT_TRUE(has_row(items, "Ask...")) << open;
    EXPECT_TRUE(has_row(items, "Count")) << open;
    EXPECT_TRUE(has_row(items, "Exit")) << open;
    EXPECT_EQ(number(open, "count"), -1) << "the row under the popup is covered\n" << open;

    // The snapshot shows the popup's first item highlighted and the rest on menu white.
    int r[4];
    ASSERT_TRUE(window_rect(open, "#32768", r)) << open;
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    std::string error;
    ASSERT_TRUE(w16::read_png(shot, w, h, pixels, error)) << error;
    const auto at = [&](int x, int y) { return pixels[size_t(y) * size_t(w) + size_t(x)]; };
    EXPECT_EQ(at(r[0] + 3, r[1] + 3), w16::sys_pixel(COLOR_HIGHLIGHT));
    EXPECT_EQ(at(r[0] + 3, r[3] - 3), w16::sys_pixel(COLOR_MENU));
    EXPECT_EQ(at(r[0], r[1] + 3), w16::sys_pixel(COLOR_WINDOWFRAME)) << "the popup's border";

    const std::string chosen = capture(2);
    EXPECT_EQ(number(chosen, "count"), 1) << "exactly one command\n" << chosen;
    EXPECT_EQ(chosen.find("#32768"), std::string::npos) << chosen;
    EXPECT_EQ(capture(3).find("#32768"), std::string::npos) << "Esc closed the popup";
    // The second Esc left the menu: the next letter is typed into the window.
    EXPECT_TRUE(has_row(window_rows(capture(4), "Modal Test"), "typed: q")) << capture(4);
    EXPECT_EQ(number(capture(4), "count"), 1);
}

TEST_F(ModalProgram, MessageBoxIsModalAndAnswers) {
    run({"key Alt+F\nkey A", "click 200 120\ntype x", "wait 1000", "key Tab\nkey Enter",
         "key Alt+F\nkey A\nkey Esc", "type ok"});
    ASSERT_EQ(result.status, 0) << result.out;

    const std::string box = capture(0);
    EXPECT_EQ(box.rfind("== Question [#32770] (", 0), 0u) << box;
    const std::vector<std::string> rows = window_rows(box, "Question");
    EXPECT_TRUE(has_row(rows, "Really ask?")) << box;
    for (const char* label : {"Yes", "No", "Cancel"}) EXPECT_TRUE(has_row(rows, label)) << box;

    // The owner takes neither the click nor the key, but goes on ticking and painting.
    const std::string meanwhile = capture(1);
    EXPECT_EQ(number(meanwhile, "clicks"), 0) << meanwhile;
    EXPECT_TRUE(has_row(window_rows(meanwhile, "Modal Test"), "typed:"));
    EXPECT_FALSE(has_row(window_rows(meanwhile, "Modal Test"), "typed: x"));
    EXPECT_GE(number(capture(2), "ticks"), number(meanwhile, "ticks") + 9) << capture(2);
    EXPECT_NE(capture(2).find("[#32770]"), std::string::npos);

    const std::string answered = capture(3);
    EXPECT_EQ(number(answered, "answer"), IDNO) << answered;
    EXPECT_EQ(answered.find("#32770"), std::string::npos) << answered;
    EXPECT_EQ(number(capture(4), "answer"), IDCANCEL) << capture(4);
    // The owner has the keyboard again, and the launcher's own capture shows it.
    EXPECT_TRUE(has_row(window_rows(capture(5), "Modal Test"), "typed: ok")) << capture(5);
    EXPECT_NE(result.out.find("typed: ok"), std::string::npos) << result.out;
}

TEST_F(ModalProgram, SessionEndsWhileTheBoxIsOpen) {
    run({"key Alt+F\nkey A"});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(capture(0).find("[#32770]"), std::string::npos) << capture(0);
}

TEST_F(ModalProgram, WindowMovedAndSizedWithTheMouse) {
    // The caption is at y 10 and the bottom-right corner at (398, 178).
    run({"drag 200 10 260 50", "drag 458 218 498 238"});
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_NE(capture(0).find("== Modal Test [modalprog] (60,40,460,220)"), std::string::npos)
        << capture(0);
    EXPECT_NE(capture(1).find("== Modal Test [modalprog] (60,40,500,240)"), std::string::npos)
        << capture(1);
}

}  // namespace
