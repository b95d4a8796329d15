// What the launcher says: its version, usage errors, and the backend it falls back to.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "run_launcher.h"

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // Only the pointer to the name is kept, so the name must outlive this object; the old value is
    // copied, since setenv may invalidate what getenv returned. A null value unsets the variable.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old, had_ = true;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    // Tells a variable that was set to an empty string from one that was not set, so each is put
    // back as it was.
    bool had_ = false;
};

// Counts newlines, so a last line without one is not counted: "a\nb" gives 1.
int line_count(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

TEST(LauncherMessages, VersionNamesTheReleaseAndTheWindowsVersion) {
    LauncherResult r = run_w16("--version");
    EXPECT_EQ(r.status, 0) << r.out;
    // Searching backwards from position 0 can match only there, which makes this a test of the
    // prefix.
    EXPECT_EQ(r.out.rfind("w16 ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nWindows 3.0 "), std::string::npos) << r.out;
}

TEST(LauncherMessages, UsageErrorsAreOneLineWithAHint) {
    // A backend set in the caller's environment could otherwise change which error is reported.
    ScopedEnv backend("W16_BACKEND", nullptr);
    for (const char* args : {"", "--frobnicate tamble2", "--mode turbo tamble2", "--snapshot x.bmp tamble2",
                             "--join tamble2 + ostrid"}) {
        LauncherResult r = run_w16(args);
        EXPECT_EQ(r.status, 2) << args;
        // With a single newline in the output, the hint that ends in a newline must close the same
        // line that starts with "w16: ".
        EXPECT_EQ(line_count(r.out), 1) << args << "\n" << r.out;
        EXPECT_EQ(r.out.rfind("w16: ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find(" (see w16 --help)\n"), std::string::npos) << r.out;
    }
}

TEST(LauncherMessages, ModeInAnyCase) {
    LauncherResult r = run_w16("--backend headless --mode Standard tamble2");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Standard mode"), std::string::npos) << r.out;
}

// A display number far above those X servers take (the test fixtures' start from 0);
// the test is skipped if a server happens to hold it.
constexpr const char* kNoDisplay = ":64999";

struct DisplayCase {
    const char* name;
    const char* w16_backend;  // nullptr: unset
    const char* args;
    int status;
    const char* says;
    bool report;  // tamble2 ran headless
};

class LauncherDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(LauncherDisplay, UnreachableDisplay) {
    const DisplayCase& c = GetParam();
    // An X server for display N listens on a socket named XN in this folder.
    if (access("/tmp/.X11-unix/X64999", F_OK) == 0) GTEST_SKIP() << "an X server holds " << kNoDisplay;
    ScopedEnv display("DISPLAY", kNoDisplay);
    ScopedEnv backend("W16_BACKEND", c.w16_backend);
    LauncherResult r = run_w16(std::string(c.args) + " tamble2");
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    // Compares both ways: where report is false, the task count must be absent.
    EXPECT_EQ(r.out.find("1 tasks running") != std::string::npos, c.report) << r.out;
}

// A display that cannot be opened is an error when x11 was asked for, by option or environment;
// otherwise the launcher goes on headless. The case names become test names, so they must be
// unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Backends, LauncherDisplay,
    ::testing::Values(
        DisplayCase{"NotAskedFor", nullptr, "", 0, "w16: cannot open X display ':64999'; running headless\n", true},
        DisplayCase{"AskedByOption", nullptr, "--backend x11", 2, "cannot open X display ':64999'", false},
        DisplayCase{"AskedByEnvironment", "x11", "", 2, "cannot open X display ':64999'", false},
        DisplayCase{"OptionWinsOverEnvironment", "x11", "--backend headless", 0, "1 tasks running", true},
        DisplayCase{"HeadlessByEnvironment", "headless", "", 0, "1 tasks running", true},
        DisplayCase{"UnknownInEnvironment", "gopher", "", 2, "W16_BACKEND: unknown backend 'gopher'", false}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

TEST(LauncherMessages, ProgramsAreLookedForInW16PathFirst) {
    std::string dir = ::testing::TempDir() + "w16_path_test";
    std::string copy = "mkdir -p " + dir + " && cp " W16_MODULE_DIR "/tamble2.w16 " + dir + "/mine.w16";
    ASSERT_EQ(system(copy.c_str()), 0);
    // The search has to get past a folder that does not exist and an empty entry before it reaches
    // the copy. The capitals in MINE must still find mine.w16.
    ScopedEnv path("W16_PATH", ("/nonexistent::" + dir).c_str());
    LauncherResult r = run_w16("--backend headless MINE");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("1 tasks running"), std::string::npos) << r.out;
    EXPECT_EQ(run_w16("--backend headless no_such_program").status, 2);
}

}  // namespace
