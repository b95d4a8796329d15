// The random-session soak with a few fixed seeds, and its pieces: the generator makes valid lines from its seed alone,
// the runner finds each kind of fault where it shows, the screen check sees a screen
// that lies, and the shrinker keeps exactly what a failure needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <w16/testapi.h>

#include "soak/files.h"
#include "soak/generator.h"
#include "soak/oracle.h"
#include "soak/runner.h"
#include "soak/shrink.h"
#include "system/script.h"
#include "system/session.h"
#include "user/window_manager.h"

namespace {

using namespace w16::soak;

// Shared by the tests that play a case in a child process. Only the time limit and the module
// folder are set, so the session keeps its 640 by 480 screen, on which the fixed mouse coordinates
// below depend, and the screen check stays on.
RunOptions run_options() {
    RunOptions o;
    o.module_dir = W16_MODULE_DIR;
    o.timeout_seconds = 100;
    return o;
}

std::string picture(const char* name) { return std::string(W16_TEST_DATA_DIR "/pcx/") + name; }

// For tests that hold the session themselves rather than calling play, because they have to look
// at its windows or paint on its screen.
w16::test::Options with_modules() {
    w16::test::Options o;
    o.module_dirs = {W16_MODULE_DIR};
    return o;
}

// ASSERT_TRUE needs a function that returns void, so the helper hands nothing back; a failed start
// is recorded as a failure of the test that called it.
void start_viewer(w16::test::TestSession& s) {
    std::string error;
    ASSERT_TRUE(s.start_module("VORMIC", picture("planes4_37x11.pcx"), error)) << error;
    s.run_until_idle();
}

// Whole sessions: each seed's script checked after every line, and at the end.
class SoakSeed : public testing::TestWithParam<uint64_t> {};

TEST_P(SoakSeed, EveryStepShowsTheTrueScreenAndEveryTaskEndsWell) {
    SoakFiles files(testing::TempDir(), W16_TEST_DATA_DIR "/pcx");
    ASSERT_TRUE(files.ok()) << files.error();
    Case played;
    Outcome o = soak(GetParam(), W16_SOAK_STEPS, files.generator_options(), run_options(), played);
    // At least, not exactly, because the generator may give several lines at once. A run that
    // stops early at a fault fails here too, with the fault as the message.
    EXPECT_GE(played.lines.size(), size_t(W16_SOAK_STEPS)) << describe(o);
    if (o.failed()) {
        files.keep();
        // Bounded here; w16-soak --seed N shrinks to the end.
        Case shrunk = shrink_case(played, o, run_options(), 40);
        // By now o describes the shrunk script, since shrink_case replaced it, so the fault and
        // the script printed belong together.
        ADD_FAILURE() << describe(o) << "\n" << script_text(shrunk, "seed " + std::to_string(GetParam()));
    }
}

// Seeds 1 to 8; one that finds a fault not yet fixed is left out until the fix lands.
INSTANTIATE_TEST_SUITE_P(FixedSeeds, SoakSeed, testing::Range<uint64_t>(1, 9));

// Sessions that the soak once found showing a false screen, shrunk, kept once fixed.
TEST(SoakKept, ShrunkScriptsThatOnceFailedStayTrue) {
    // Declared before the rows because some of them name its large text file, which must be there
    // while they are played.
    SoakFiles files(testing::TempDir(), W16_TEST_DATA_DIR "/pcx");
    ASSERT_TRUE(files.ok()) << files.error();
    struct Row {
        const char* name;
        Program first;
        std::vector<std::string> lines;
    };
    // Each script starts from its own first program, and clicks and drags are absolute screen
    // positions, so a change in screen size or window placement can make a row miss what it was
    // kept for. Doubled backslashes let the escape reach the script's type command as a backslash
    // and a letter; \xC3\xA9 is one accented letter in UTF-8.
    const Row rows[] = {
        {"a console program closed over the desktop", {"ostrid", ""}, {"close"}},
        {"the console's first line of output gives its scroll bar a thumb", {"vecho", ""}, {"wait 100"}},
        {"a system menu left open when another program starts and opens its own",
         {"VORMIC", picture("planes4_padded_200x3.pcx")},
         {"key Alt+Space", "start VORMIC " + picture("packed2_19x5.pcx"), "key Alt+Space"}},
        {"a character cut by the edge of an uncovered area stays in the text capture", {"ostrid", ""},
         {"start ostrid", "click 466 76"}},
        {"a console window dragged over the first row of another", {"vecho", ""},
         {"start tamble3", "drag 136 79 90 107"}},
        {"tamble3 ticking under a picture moved over it", {"VORMIC", picture("packed4_17x5.pcx")},
         {"start tamble3", "start VORMIC " + picture("picture_160x120.pcx"), "move -11 106", "wait 2500"}},
        {"vcat's long text under tamble3 moved", {"tamble3", ""},
         {"start vcat " + files.generator_options().large_file, "start tamble3", "move 297 87"}},
        {"a second ostrid over a first, each raised by a click", {"VORMIC", picture("pillow_mono_13x5.pcx")},
         {"start vecho", "start ostrid", "drag 556 350 539 379", "click 534 74", "start ostrid", "click 464 447"}},
        {"tamble3 ticking in a window that cuts its text in the middle of a column", {"tamble3", ""},
         {"resize 54 400", "wait 2500"}},
        {"a line echoed into a window sized by keys, its last column cut", {"vecho", ""},
         {"resize 6 113", "key Alt+Space", "key S", "key Right x9", "click 354 88",
          "type 7oX\\t>6:p\\tC +1\\\\xZ\\n"}},
        {"tamble3 narrowed over vcat, which closes under it", {"vcat", files.generator_options().large_file},
         {"start tamble3", "resize 83 207", "click 466 168", "close", "wait 1100"}},
        {"typing after ostrid closed over a small vecho", {"tamble2", ""},
         {"start vecho", "resize 130 105", "drag 195 110 210 119", "start ostrid", "key Alt+F4",
          "type 0\xC3\xA9;acp\\n,\\t 58A o\"'6Xc0\\n"}},
        {"tamble3 resized after a tick redrew its scroll bar's moved thumb", {"tamble3", ""},
         {"click 180 410", "wait 1100", "resize 347 151"}},
        {"a line longer than the text shown scrolled into a restored console by a key", {"tamble2", ""},
         {"start vecho", "start vcat " + files.generator_options().large_file, "close", "key Alt+Space",
          "key N", "type o095-,|\\n~o4ta 2\\bYrl-\\\\\\n", "key Alt+Space", "key R", "key Up"}},
        {"tamble3's stale first row, the pixel row of it reported across a window over it",
         {"VORMIC", picture("pillow_mono_200x3.pcx")},
         {"start VORMIC " + picture("pillow_grey_11x4.pcx"), "start VORMIC " + picture("planes2_23x5.pcx"),
          "start tamble3", "start VORMIC " + picture("packed1_15x3.pcx"),
          "start VORMIC " + picture("indexed8_33x9.pcx"), "wait 2500", "wait 2500", "start tamble2",
          "click 77 308", "wait 500", "wait 500", "close", "close", "drag 558 61 688 231", "key Alt+Space",
          "key X", "start vcat " + files.generator_options().large_file, "wait 2500", "key Alt+Space",
          "drag 112 468 140 391", "key Alt+F4", "key Alt+Space", "key R", "key End x34", "click 567 432",
          "resize 17 231", "wait 500"}},
    };
    for (const Row& row : rows) {
        // Each row gets a child process of its own, so no row sees windows or globals left by
        // another, and one that fails does not stop the rest.
        Outcome o = play({row.first, row.lines}, run_options());
        EXPECT_FALSE(o.failed()) << row.name << ": " << describe(o);
    }
}

// The generator against one idle session: what it makes depends on the seed alone, and
// every line it makes is a script line the launcher takes.
TEST(SoakGenerator, MakesScriptLinesThatDependOnTheSeedAlone) {
    SoakFiles files(testing::TempDir(), W16_TEST_DATA_DIR "/pcx");
    ASSERT_TRUE(files.ok()) << files.error();
    w16::test::TestSession s(with_modules());
    start_viewer(s);
    // The lines are only collected, not carried out, so the session looks the same to each
    // generator and the seed is the one thing that differs between calls. next can return several
    // lines, so the result may run a little past 400.
    auto lines_of = [&](uint64_t seed) {
        Generator g(seed, files.generator_options());
        std::vector<std::string> lines{"start " + g.first_program().name};
        while (lines.size() < 400)
            for (std::string& line : g.next(s.session())) lines.push_back(std::move(line));
        return lines;
    };
    std::vector<std::string> a = lines_of(7), b = lines_of(7), c = lines_of(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Parsed one at a time, so that a failure names the very line that the launcher would refuse.
    for (const std::string& line : a) {
        std::istringstream in(line);
        std::vector<w16::ScriptCommand> commands;
        std::string error;
        EXPECT_TRUE(w16::parse_script(in, commands, error)) << line << ": " << error;
    }
}

// Each kind of fault the runner reports, and the line it shows after.
TEST(SoakRunner, ReportsEachFaultWhereItShows) {
    const Program viewer{"VORMIC", picture("planes4_37x11.pcx")};
    struct Row {
        const char* name;
        Program first;
        std::vector<std::string> lines;
        Outcome::Kind kind;
        int line;
    };
    // The expected line follows Outcome: 2 for a fault at the second script line, even when more
    // lines follow, 0 when the first program itself cannot start, and -1 for the bad exit status,
    // which is reported only once the session has ended.
    const Row rows[] = {
        {"a quiet session", viewer, {"wait 100", "key Alt+Space", "key Esc", "resize 300 200"}, Outcome::Kind::pass, 0},
        {"a line that is not a command", viewer, {"wait 10", "jump 3"}, Outcome::Kind::command, 2},
        {"a program that is not there", viewer, {"wait 10", "start nosuch", "wait 10"}, Outcome::Kind::command, 2},
        {"a first program that is not there", {"nosuch", ""}, {"wait 10"}, Outcome::Kind::command, 0},
        {"a task that ends with status 3", viewer, {"start " SOAKPROG_MODULE " status 3", "wait 10"},
         Outcome::Kind::status, -1},
        {"a task that never waits", viewer, {"wait 10", "start " SOAKPROG_MODULE " spin"}, Outcome::Kind::timeout, 2},
    };
    for (const Row& row : rows) {
        RunOptions options = run_options();
        // This row has to use up its whole time limit to pass, so it gets 2 seconds instead of
        // 100.
        if (row.kind == Outcome::Kind::timeout) options.timeout_seconds = 2;
        Outcome o = play({row.first, row.lines}, options);
        // Compared by name so that a mismatch prints words rather than numbers. One side is a
        // std::string because two char pointers would be compared by address.
        EXPECT_EQ(kind_name(o.kind), std::string(kind_name(row.kind))) << row.name << ": " << describe(o);
        EXPECT_EQ(o.line, row.line) << row.name << ": " << describe(o);
    }
}

TEST(SoakScreenCheck, SeesPixelsThatNoWindowPainted) {
    w16::test::TestSession s(with_modules());
    start_viewer(s);
    // Shows that the screen was true beforehand, so that what is found below comes from the two
    // fills alone.
    EXPECT_TRUE(screen_differences(s).empty());
    // Stray pixels over the window's client area and over the desktop.
    w16::Surface& screen = s.session().screen();
    // Painting straight on the screen surface goes round the windows: none of them knows of these
    // pixels, so a repaint would not bring them back.
    screen.fill_rect(w16::Region(screen.bounds()), {100, 100, 110, 104}, w16::make_pixel(1, 2, 3));
    screen.fill_rect(w16::Region(screen.bounds()), {500, 400, 503, 401}, w16::make_pixel(1, 2, 3));
    std::vector<w16::Rect> differ = screen_differences(s);
    w16::Rect all;
    // The check may split the differences into rectangles as it likes, so only their union is
    // compared. The fills at 100,100 to 110,104 and 500,400 to 503,401 span 100,100 to 503,401,
    // and a false difference outside that box would widen it.
    for (const w16::Rect& r : differ) all = all.unite(r);
    EXPECT_EQ(all, (w16::Rect{100, 100, 503, 401}));
}

// tamble3 reprints on a console that vexlo_clear emptied without invalidating it: after its
// view moved, rows the new report does not reach keep what they showed. The check leaves
// that to the program, but still sees what is wrong around and on its frame.
TEST(SoakScreenCheck, LeavesTamble3sStaleRowsToItButNotItsFrame) {
    // The scenario is played twice: here through the runner, which must report no fault, and then
    // step by step in a session of the test's own, where the screen can be compared and painted
    // on. The two must be kept in step.
    EXPECT_FALSE(play({{"tamble2", ""}, {"start tamble3", "wait 2500", "key Ctrl+End", "start tamble2", "wait 1100"}},
                      run_options())
                     .failed());
    w16::test::TestSession s(with_modules());
    std::string error;
    ASSERT_TRUE(s.start_module("tamble2", "", error)) << error;
    s.run_until_idle();
    // The task is kept to find this program's window later among those of the two tamble2
    // instances.
    HTASK t3 = s.start_module("tamble3", "", error);
    ASSERT_TRUE(t3) << error;
    s.advance(2500);
    s.key("Ctrl+End");
    ASSERT_TRUE(s.start_module("tamble2", "", error)) << error;
    s.advance(1100);
    // The live screen differs from a repaint only in tamble3's client area.
    std::vector<RECT> raw = s.repaint_differences();
    // Without stale rows the next check would pass for no reason, so the plain comparison must
    // find some before the oracle is expected to overlook them.
    ASSERT_FALSE(raw.empty()) << "the stale rows this test is about did not appear";
    EXPECT_TRUE(screen_differences(s).empty());
    // A stray pixel on its caption is still seen.
    w16::Window* w = nullptr;
    // A window is matched by the task that owns it, not by its title or place; the lookup may give
    // null for a handle, hence the test of c first.
    for (HWND h : s.top_level_windows())
        if (w16::Window* c = s.session().wm().window(h); c && c->task == t3) w = c;
    ASSERT_NE(w, nullptr);
    w16::Surface& screen = s.session().screen();
    // Two by two pixels, placed from the window's corner so that they fall on the caption wherever
    // the window was put, and outside the client area that the check leaves to the program.
    w16::Rect caption{w->rect.left + 40, w->rect.top + 6, w->rect.left + 42, w->rect.top + 8};
    screen.fill_rect(w16::Region(screen.bounds()), caption, w16::make_pixel(1, 2, 3));
    w16::Rect all;
    for (const w16::Rect& r : screen_differences(s)) all = all.unite(r);
    // The stale rows are still on the screen here, so equality shows both that the patch is seen
    // and that the rows stay excused.
    EXPECT_EQ(all, caption);
}

// The shrinker against failures whose cause is known.
TEST(SoakShrinker, KeepsExactlyWhatTheFailureNeeds) {
    using Lines = std::vector<std::string>;
    auto has = [](const Lines& lines, const std::string& x) {
        return std::find(lines.begin(), lines.end(), x) != lines.end();
    };
    struct Row {
        const char* name;
        StillFails still_fails;
        Lines expect;
    };
    const Lines lines{"a", "b", "c", "d", "e", "f", "g", "h", "i"};
    // Each predicate answers as StillFails asks: nothing when the failure is gone, otherwise how
    // many leading lines it needs. The row that needs nothing ends with no lines at all, which is
    // what stops the shrinker's loop there.
    const Row rows[] = {
        {"two lines apart", [&](const Lines& l) -> std::optional<size_t> {
             // From nine lines, dropping a to e or f to i loses b or h, so the chunk goes from 5
             // to 3 lines and d, e, f can go. Smaller chunks then take c and g together, then a,
             // then i, and neither line left can be dropped.
             if (has(l, "b") && has(l, "h")) return l.size();
             return std::nullopt;
         }, {"b", "h"}},
        {"one line, the rest cut after it", [&](const Lines& l) -> std::optional<size_t> {
             auto at = std::find(l.begin(), l.end(), "e");
             if (at == l.end()) return std::nullopt;
             // A count, not an index: in the full list e is at index 4, so 5 leading lines are
             // needed and the shrinker may cut the rest without another trial.
             return size_t(at - l.begin()) + 1;
         }, {"e"}},
        {"a failure that needs nothing", [](const Lines& l) -> std::optional<size_t> { return l.size(); }, {}},
        {"three in order", [&](const Lines& l) -> std::optional<size_t> {
             auto c = std::find(l.begin(), l.end(), "c"), f = std::find(l.begin(), l.end(), "f");
             // A missing c is at l.end(), which is not before f, so c < f covers that; a missing f
             // would still let c < f hold, so it needs its own test.
             if (c < f && f != l.end() && has(l, "i")) return l.size();
             return std::nullopt;
         }, {"c", "f", "i"}},
    };
    for (const Row& row : rows) EXPECT_EQ(shrink_lines(lines, row.still_fails), row.expect) << row.name;

    int trials = 0;
    // Nothing ever fails here, so each round only makes the chunks smaller: nine lines would take
    // 2 + 3 + 5 + 9 = 19 trials. The limit of 5 ends it sooner, and the lines must come back whole
    // since no drop was accepted.
    Lines left = shrink_lines(lines, [&](const Lines&) -> std::optional<size_t> {
        ++trials;
        return std::nullopt;
    }, 5);
    EXPECT_EQ(trials, 5);
    EXPECT_EQ(left, lines);
}

TEST(SoakShrinker, ShrinksAPlayedCaseToTheLineThatFails) {
    Case c{{"VORMIC", picture("planes2_23x5.pcx")}, {"wait 10", "key Down", "start nosuch", "type abc", "wait 10"}};
    Outcome o = play(c, run_options());
    ASSERT_EQ(o.kind, Outcome::Kind::command) << describe(o);
    Case shrunk = shrink_case(c, o, run_options());
    EXPECT_EQ(shrunk.lines, std::vector<std::string>{"start nosuch"});
    EXPECT_EQ(o.kind, Outcome::Kind::command);
    // The line is counted in the shrunk script, which shows that o was refreshed by the last play
    // and is not the outcome passed in.
    EXPECT_EQ(o.line, 1);
}

}  // namespace
