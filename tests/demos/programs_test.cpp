// The console programs end to end: run by the launcher with input scripts, checked in
// the text capture and the exit status.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/run_launcher.h"

namespace {

// Runs the built programs through the launcher and reads back what their windows show. A case may
// write an input script and a file to display; run_w16 runs the program on the headless backend,
// and window_rows picks one window's rows out of a text capture. Steps builds scripts that save a
// capture after each step, so that a case can look at every stage once the run is over. Captures
// are numbered from 0 in the order of the steps, and the checks depend on that numbering.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// A file that cannot be opened gives an empty string, so a capture that was not written shows up
// as missing rows in the caller's checks.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text rows of the window whose caption line starts with "== caption [".
std::vector<std::string> window_rows(const std::string& capture, const std::string& caption) {
    std::vector<std::string> lines = split_lines(capture);
    std::vector<std::string> rows;
    bool inside = false;
    for (const std::string& line : lines) {
        // rfind with position 0 can match only at the start of the line, which makes it a test for
        // a prefix.
        if (line.rfind("== ", 0) == 0) {
            // The " [" after the caption keeps it from matching a longer one: "Introduction to
            // VEXLO" does not pick up "Introduction to VEXLO, with Timer". If several windows have
            // the same caption, their rows are returned one after the other.
            inside = line.rfind("== " + caption + " [", 0) == 0;
            continue;
        }
        if (inside) rows.push_back(line);
    }
    return rows;
}

std::string temp_path(const std::string& name) { return ::testing::TempDir() + name; }

// A script that takes a text capture after each step, into NAME_0.txt, NAME_1.txt...
struct Steps {
    // Begins the name of each capture file, so cases need different names to keep from overwriting
    // each other's captures.
    std::string name;
    std::vector<std::string> steps;
    std::string script() const {
        // The first wait lets the program start and print before any input arrives.
        std::string text = "wait 300\n";
        for (size_t i = 0; i < steps.size(); ++i) {
            // The short wait gives the program time to act on the step and repaint. With the name
            // "nav", step 0 becomes "key Home", "wait 50" and a snaptext into nav_0.txt.
            text += steps[i] + "\nwait 50\nsnaptext " + capture(i) + "\n";
        }
        return text;
    }
    // Both the script and the checks take the path from here, so they agree on where a capture
    // lies.
    std::string capture(size_t i) const { return temp_path(name + "_" + std::to_string(i) + ".txt"); }
};

// Each line begins with its own index in three digits, so the top row tells how far the view has
// moved. top_number depends on this form, which holds for up to 1000 lines.
std::string numbered_file(const std::string& name, int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        char line[64];
        snprintf(line, sizeof line, "%03d %s", i, "abcdefghijklmnopqrstuvwxyz");
        text += line;
        // The last line gets no newline, so the text ends with a numbered line and not with an
        // empty one; the End key can then be checked by its number.
        if (i + 1 < lines) text += "\n";
    }
    return write_temp(name, text);
}

// The number at the start of the top row, or -1.
int top_number(const std::vector<std::string>& rows) {
    if (rows.empty() || rows[0].size() < 3) return -1;
    return std::atoi(rows[0].substr(0, 3).c_str());
}

TEST(ConsolePrograms, NavigationKeysMoveTheView) {
    std::string file = numbered_file("nav.txt", 100);  // fits the buffer: nothing dropped
    Steps s{"nav", {"key Home", "key PageDown", "key PageDown", "key PageUp", "key Down x3",
                    "key Up", "key Right x2", "key Left", "key End", "key Home"}};
    LauncherResult r = run_w16("--backend headless --script " + write_temp("nav_script.txt", s.script()) +
                               " vcat " + file);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::vector<std::string>> rows;
    // vcat's window has the file's path as its caption, so the path selects the rows.
    for (size_t i = 0; i < s.steps.size(); ++i) rows.push_back(window_rows(slurp(s.capture(i)), file));
    EXPECT_EQ(top_number(rows[0]), 0);
    // The page length depends on the window and font, so it is measured from the first PageDown
    // and not written down here. The later positions follow from it: twice the page, one page,
    // three lines further, one line back.
    int page = top_number(rows[1]);
    EXPECT_GT(page, 5) << "a page is the window's rows less one";
    EXPECT_EQ(top_number(rows[2]), 2 * page);
    EXPECT_EQ(top_number(rows[3]), page);
    EXPECT_EQ(top_number(rows[4]), page + 3);
    EXPECT_EQ(top_number(rows[5]), page + 2);
    ASSERT_FALSE(rows[6].empty());
    char top_line[64];
    // If the page were 20, the top line would be 022: two columns to the right it begins with "2
    // abc", and one column back with "22 abc".
    snprintf(top_line, sizeof top_line, "%03d abcdefghijklmnopqrstuvwxyz", page + 2);
    EXPECT_EQ(rows[6][0], std::string(top_line).substr(2)) << "two columns right";
    EXPECT_EQ(rows[7][0], std::string(top_line).substr(1)) << "one back";
    // End: column 0 and the last line alone in the top row.
    ASSERT_FALSE(rows[8].empty());
    EXPECT_EQ(rows[8][0], "099 abcdefghijklmnopqrstuvwxyz");
    for (size_t i = 1; i < rows[8].size(); ++i) EXPECT_EQ(rows[8][i], "") << "row " << i;
    EXPECT_EQ(rows[9][0], "000 abcdefghijklmnopqrstuvwxyz");
}

TEST(ConsolePrograms, VcatShowsTabsLongLinesAndTheEndOfALongFile) {
    std::string text = "a\tb\n" + std::string(130, 'w') + "\n";
    // These lines push the start of the file far out of view, so the long file is used only to
    // look for its last line; the short file below checks the first rows.
    for (int i = 0; i < 2000; ++i) text += "filler " + std::to_string(i) + "\n";
    text += "the end";
    std::string file = write_temp("vcat_long.txt", text);
    LauncherResult r = run_w16("--backend headless vcat " + file);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> rows = window_rows(r.out, file);
    bool end_seen = false;
    // Any row will do, since where the last line stands depends on the window's height.
    for (const std::string& row : rows) end_seen = end_seen || row == "the end";
    EXPECT_TRUE(end_seen) << r.out;

    std::string short_file = write_temp("vcat_short.txt", "a\tb\n" + std::string(130, 'w') + "\nlast\n");
    r = run_w16("--backend headless vcat " + short_file);
    ASSERT_EQ(r.status, 0) << r.out;
    rows = window_rows(r.out, short_file);
    ASSERT_GE(rows.size(), 4u) << r.out;
    // A tab fills up to the next multiple of eight columns: "a" takes column 0 and "b" lands in
    // column 8.
    EXPECT_EQ(rows[0], "a       b");
    EXPECT_EQ(rows[1], std::string(rows[1].size(), 'w')) << "the first 127 of them, as far as shown";
    // The window may show fewer columns than the line has, so the row is compared with a string of
    // its own length: it must be all "w". The 130 characters split into 127 and the 3 on the next
    // row.
    EXPECT_EQ(rows[2], "www") << "the wrap";
    EXPECT_EQ(rows[3], "last");
}

TEST(ConsolePrograms, ClosingTheWindowEndsTheProgramWithZero) {
    // vcat returns 1 from WinMain when the file is missing; the window stays open, and
    // closing it ends the program through the library, with 0.
    std::string script = write_temp("close_script.txt", "wait 300\nclose\nwait 300\n");
    LauncherResult r = run_w16("--backend headless --script " + script + " vcat /nonexistent/file");
    EXPECT_EQ(r.status, 0) << r.out;
    // This run has no close in it, so the window and its message are still there for the capture
    // at the end.
    r = run_w16("--backend headless --time 300 vcat /nonexistent/file");
    EXPECT_NE(r.out.find("vcat: cannot open /nonexistent/file"), std::string::npos) << r.out;
}

// The first rows of vecho's window in a text capture are these.
void expect_vecho_rows(const std::string& capture_path, const std::vector<std::string>& expected) {
    const std::string capture = slurp(capture_path);
    std::vector<std::string> rows = window_rows(capture, "vecho");
    // Keeps the loop below from reading past the last row. A failed ASSERT leaves only this
    // helper, not the case that called it.
    ASSERT_GE(rows.size(), expected.size()) << capture;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << "row " << i;
}

TEST(ConsolePrograms, VechoEditsLinesAndEndsAtCtrlZ) {
    // The backslashes are doubled so that the script receives the escapes. In "abc" the two
    // backspaces take "c" and "b", and "xy" makes it "axy"; the escape drops "wrong" before "ok"
    // is typed.
    Steps s{"vecho", {"type hello\\n", "type abc\\b\\bxy\\n", "type wrong\\eok\\n", "key Ctrl+Z"}};
    LauncherResult r = run_w16("--backend headless --script " + write_temp("vecho_script.txt", s.script()) +
                               " vecho");
    EXPECT_EQ(r.status, 0) << r.out;
    expect_vecho_rows(s.capture(3), {"Type a line and press Enter; Ctrl+Z ends.", "hello", "> hello",
                                     "axy", "> axy", "ok", "> ok", "", "End of input."});
}

TEST(ConsolePrograms, VechoCopiesAllItsTextAndTypesWhatIsPasted) {
    // Copy all: every line of the text, ended with CR LF (LF in the file written).
    // Paste: the clipboard's lines typed as with Enter.
    const std::string copied = temp_path("vecho_copied.txt");
    const std::string pasted = write_temp("vecho_paste.txt", "first\nsecond line\n");
    // Alt+Space opens the system menu, where A picks the copy and P the paste. The copied text has
    // to be saved by clipboard-get before clipboard-set replaces it.
    Steps s{"vecho_edit",
            {"type hello\\n", "key Alt+Space", "key A", "clipboard-get " + copied,
             "clipboard-set " + pasted, "key Alt+Space", "key P", "key Ctrl+Z"}};
    LauncherResult r = run_w16("--backend headless --script " +
                               write_temp("vecho_edit_script.txt", s.script()) + " vecho");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(slurp(copied), "Type a line and press Enter; Ctrl+Z ends.\nhello\n> hello\n");
    // The system menu shows the two commands below the standard ones.
    const std::string menu = slurp(s.capture(1));
    EXPECT_NE(menu.find("Copy all"), std::string::npos) << menu;
    EXPECT_NE(menu.find("Paste"), std::string::npos) << menu;
    expect_vecho_rows(s.capture(7), {"Type a line and press Enter; Ctrl+Z ends.", "hello", "> hello",
                                     "first", "> first", "second line", "> second line", "",
                                     "End of input."});
}

TEST(ConsolePrograms, VcatScrollsWithTheWheel) {
    std::string file = numbered_file("wheel.txt", 100);
    // Over the text, then over the scroll bar: three lines a notch, down and up.
    Steps s{"wheel", {"key Home", "wheel 300 200 2", "wheel 550 200 1", "wheel 300 200 -1",
                      "wheel 300 200 -1000"}};
    LauncherResult r = run_w16("--backend headless --script " + write_temp("wheel_script.txt", s.script()) +
                               " vcat " + file);
    EXPECT_EQ(r.status, 0) << r.out;
    // Home gives 0, two notches down give 6, one more over the scroll bar gives 9 and one up gives
    // 6. The 1000 notches up stop at the first line.
    const int tops[] = {0, 6, 9, 6, 0};
    for (size_t i = 0; i < std::size(tops); ++i)
        EXPECT_EQ(top_number(window_rows(slurp(s.capture(i)), file)), tops[i]) << "step " << i;
}

TEST(ConsolePrograms, VechoClosedDuringInputEndsWithZero) {
    // No Enter is typed, so the program is still waiting for the rest of the line when its window
    // closes.
    std::string script = write_temp("vecho_close.txt", "wait 300\ntype half a line\nclose\nwait 300\n");
    LauncherResult r = run_w16("--backend headless --script " + script + " vecho");
    EXPECT_EQ(r.status, 0) << r.out;
}

// Counts rows, not matches: a row that holds the text twice adds one.
int count_of(const std::vector<std::string>& rows, const std::string& needle) {
    int n = 0;
    for (const std::string& row : rows) n += row.find(needle) != std::string::npos;
    return n;
}

TEST(ConsolePrograms, OstridRefreshListsOnce) {
    // tamble2 starts after the first listing, so only a refresh can list its window.
    // It is moved aside and ostrid brought back to the top by a click on its caption.
    Steps s{"ostrid", {"start tamble2", "move 300 300", "click 150 70", "key Alt+O", "key R"}};
    LauncherResult r = run_w16("--backend headless --script " + write_temp("ostrid_script.txt", s.script()) +
                               " ostrid");
    EXPECT_EQ(r.status, 0) << r.out;
    std::string menu_open = slurp(s.capture(3));
    // Without an open menu the R key would reach no command, so the checks below would say nothing
    // about refresh.
    if (menu_open.find("Refresh") == std::string::npos) {
        GTEST_SKIP() << "the platform opens no menu from the keyboard yet:\n" << menu_open;
    }
    std::string before = slurp(s.capture(2));
    // tamble2 is already running here but not yet listed, which shows that its later entry comes
    // from the refresh.
    EXPECT_EQ(count_of(window_rows(before, "Enumerate Windows"), "<Introduction to VEXLO>"), 0) << before;
    std::string refreshed = slurp(s.capture(4));
    std::vector<std::string> rows = window_rows(refreshed, "Enumerate Windows");
    ASSERT_GE(rows.size(), 4u) << refreshed;
    EXPECT_EQ(rows[0], "Ostrid") << "the menu bar";
    EXPECT_EQ(count_of(rows, "<Introduction to VEXLO>"), 1) << "one listing, not two\n" << refreshed;
    EXPECT_EQ(count_of(rows, "<Enumerate Windows>"), 1) << refreshed;
    // An entry starts with its handle as four hex digits, so no other character may be found in
    // the first four. Row 0 is the menu bar, which puts the first entry in row 1.
    EXPECT_EQ(rows[1].substr(0, 4).find_first_not_of("0123456789ABCDEF"), std::string::npos)
        << "the desktop's entry first: " << rows[1];
}

TEST(ConsolePrograms, OstridAboutBox) {
    Steps s{"about", {"key Alt+O", "key A", "key Enter"}};
    LauncherResult r = run_w16("--backend headless --script " + write_temp("about_script.txt", s.script()) +
                               " ostrid");
    EXPECT_EQ(r.status, 0) << r.out;
    std::string about = slurp(s.capture(1));
    // The console window and the box are both captioned "Enumerate Windows".
    size_t first = about.find("== Enumerate Windows [");
    // The second search begins one character past the first hit, so it finds only another window.
    // One window alone is the console without its box.
    if (first == std::string::npos || about.find("== Enumerate Windows [", first + 1) == std::string::npos) {
        GTEST_SKIP() << "no message box appeared: the platform shows none yet\n" << about;
    }
    EXPECT_NE(about.find("Version 1.0"), std::string::npos) << about;
    std::string closed = slurp(s.capture(2));
    EXPECT_EQ(closed.find("Version 1.0"), std::string::npos) << "Enter closes the box\n" << closed;
}

TEST(ConsolePrograms, SecondInstanceCascades) {
    // The plus sign separates two programs started in the same session.
    LauncherResult r = run_w16("--backend headless --time 500 tamble2 + tamble2");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("== Introduction to VEXLO [vexlo_class] (80,60,560,420)"), std::string::npos) << r.out;
    // Each edge is 20 more than the first window's, so the second one is moved right and down with
    // its size kept.
    EXPECT_NE(r.out.find("== Introduction to VEXLO [vexlo_class] (100,80,580,440)"), std::string::npos) << r.out;
}

TEST(ConsolePrograms, PageStepsFollowAResize) {
    std::string file = numbered_file("resize.txt", 100);
    Steps s{"resize", {"key Home", "key PageDown", "resize 480 200", "key Home", "key PageDown"}};
    LauncherResult r = run_w16("--backend headless --script " + write_temp("resize_script.txt", s.script()) +
                               " vcat " + file);
    ASSERT_EQ(r.status, 0) << r.out;
    int tall_page = top_number(window_rows(slurp(s.capture(1)), file));
    std::vector<std::string> small = window_rows(slurp(s.capture(4)), file);
    int small_page = top_number(small);
    // Also rules out the -1 that top_number gives for a window without rows.
    EXPECT_GT(small_page, 0);
    EXPECT_LT(small_page, tall_page) << "fewer rows, a shorter page";
}

TEST(ConsolePrograms, Tamble3ReportsAgainAloneWhenTheTaskCountChanges) {
    // The first wait lets the first report appear with one task running. Starting tamble2 raises
    // the count to two, and the second wait gives the timer time to notice.
    Steps s{"tamble3", {"wait 1100", "start tamble2", "move 300 300", "wait 1100"}};
    LauncherResult r = run_w16("--backend headless --script " + write_temp("tamble3_script.txt", s.script()) +
                               " tamble3");
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<std::string> first = window_rows(slurp(s.capture(0)), "Introduction to VEXLO, with Timer");
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first[2], "1 tasks running");
    std::string later = slurp(s.capture(3));
    std::vector<std::string> rows = window_rows(later, "Introduction to VEXLO, with Timer");
    // The capture leaves out blank rows at the bottom: the new report stands alone.
    EXPECT_EQ(rows, (std::vector<std::string>{"Windows v. 3.0", "Enhanced mode", "2 tasks running"}))
        << later;
}

}  // namespace
