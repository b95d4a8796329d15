/*
 * Checks how a launcher command line becomes a LauncherOptions, using literal argument lists and
 * the exact fields or error texts expected from them. Valid lines go through parse_ok, which fails
 * the test on a refusal, and refused ones go straight to parse, which builds the argv for both.
 * The backend variable is tested apart: backend_from_environment runs on options already parsed
 * and takes the variable's value as an argument, so no test has to change the process environment.
 * Tables hold one case a row, with a trace that names the row that failed.
 */
#include "launcher/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace w16 {
namespace {

// Takes args by value because argv needs writable strings that live until parse_options returns.
// The program name goes in first: inserting can move the strings, so pointers taken before it
// would dangle. The closing null follows the C convention for argv and is not counted, so {"x"}
// gives a count of 2 and three pointers.
bool parse(std::vector<std::string> args, LauncherOptions& o, std::string& error) {
    args.insert(args.begin(), "w16");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return parse_options(int(args.size()), argv.data(), o, error);
}

// Uses EXPECT and not ASSERT, since a fatal assertion can't return from a function that has a
// result. After a refusal the caller still gets an object and its own checks run on it.
LauncherOptions parse_ok(const std::vector<std::string>& args) {
    LauncherOptions o;
    std::string error;
    EXPECT_TRUE(parse(args, o, error)) << error;
    return o;
}

// Reduces each ProgramSpec to a name and command line pair, which gtest can compare and print
// without operators for ProgramSpec.
std::vector<std::pair<std::string, std::string>> programs(const LauncherOptions& o) {
    std::vector<std::pair<std::string, std::string>> p;
    for (const ProgramSpec& s : o.programs) p.emplace_back(s.name, s.command_line);
    return p;
}

using Programs = std::vector<std::pair<std::string, std::string>>;

TEST(Options, Defaults) {
    LauncherOptions o = parse_ok({"tamble2"});
    EXPECT_EQ(programs(o), (Programs{{"tamble2", ""}}));
    EXPECT_EQ(o.backend, "");
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 480);
    EXPECT_EQ(o.mode, "enhanced");
    EXPECT_EQ(o.winver_major, 3);
    EXPECT_EQ(o.winver_minor, 0);
    EXPECT_EQ(o.script, "");
    // -1 stands for no --time at all, which has to differ from --time=0, a valid value that
    // EqualsForms expects back as 0.
    EXPECT_EQ(o.time_ms, -1);
    EXPECT_EQ(o.snapshot, "");
    EXPECT_FALSE(o.text);
    EXPECT_EQ(o.scale, 1);
    EXPECT_FALSE(o.join);
    EXPECT_FALSE(o.help);
}

// The first word that is no option names a program, and what follows up to a lone "+" is its
// command line, joined with single spaces: "my", "picture.pcx" becomes "my picture.pcx". Options
// end there too, so "--text" after tamble2 belongs to tamble2. A leading "--" ends them early and
// lets a program name begin with dashes.
TEST(Options, ProgramsAndTheirCommandLines) {
    struct Case {
        std::vector<std::string> args;
        Programs expected;
    } cases[] = {
        {{"VORMIC", "picture.pcx"}, {{"VORMIC", "picture.pcx"}}},
        {{"VORMIC", "my", "picture.pcx"}, {{"VORMIC", "my picture.pcx"}}},
        {{"VORMIC", "a  b"}, {{"VORMIC", "a  b"}}},  // one argument stays as it is
        {{"tamble2", "--text", "-x"}, {{"tamble2", "--text -x"}}},  // after the program: its own
        {{"tamble2", "+", "VORMIC", "a.pcx"}, {{"tamble2", ""}, {"VORMIC", "a.pcx"}}},
        {{"a", "1", "+", "b", "+", "c", "2", "3"}, {{"a", "1"}, {"b", ""}, {"c", "2 3"}}},
        {{"--", "--odd-name", "x"}, {{"--odd-name", "x"}}},
        {{"./build/modules/x.w16"}, {{"./build/modules/x.w16", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(programs(parse_ok(c.args)), c.expected);
    }
}

TEST(Options, EveryOption) {
    LauncherOptions o = parse_ok({"--backend", "headless", "--screen", "800x600", "--mode", "real",
                                  "--winver", "3.10", "--script", "-", "--time", "5000",
                                  "--snapshot", "shot.png", "--text", "--scale", "2", "--join",
                                  "--cursor", "ostrid"});
    EXPECT_EQ(o.backend, "headless");
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_EQ(o.mode, "real");
    EXPECT_EQ(o.winver_major, 3);
    // The part after the dot is read as a whole number, not as a decimal fraction, so 3.10 is
    // minor 10 and differs from 3.1.
    EXPECT_EQ(o.winver_minor, 10);
    EXPECT_EQ(o.script, "-");
    EXPECT_EQ(o.time_ms, 5000);
    EXPECT_EQ(o.snapshot, "shot.png");
    EXPECT_TRUE(o.text);
    EXPECT_EQ(o.scale, 2);
    EXPECT_TRUE(o.join);
    EXPECT_TRUE(o.cursor);
    // The default of cursor is checked here, as the Defaults test does not look at it.
    EXPECT_FALSE(parse_ok({"ostrid"}).cursor);
    EXPECT_EQ(programs(o), (Programs{{"ostrid", ""}}));
}

TEST(Options, EqualsForms) {
    // Only the first "=" parts the option from its value, so --snapshot=a=b.png keeps "a=b.png".
    // The screen size takes a capital X as well as a small one.
    LauncherOptions o = parse_ok({"--backend=x11", "--screen=1024X768", "--mode=standard",
                                  "--winver=3.1", "--script=run.txt", "--time=0",
                                  "--snapshot=a=b.png", "--scale=3", "tamble3"});
    EXPECT_EQ(o.backend, "x11");
    EXPECT_EQ(o.width, 1024);
    EXPECT_EQ(o.height, 768);
    EXPECT_EQ(o.mode, "standard");
    EXPECT_EQ(o.winver_minor, 1);  // as written: 3.1 is minor 1
    EXPECT_EQ(o.script, "run.txt");
    EXPECT_EQ(o.time_ms, 0);
    EXPECT_EQ(o.snapshot, "a=b.png");
    EXPECT_EQ(o.scale, 3);
}

// Both requests are accepted with an empty program list, where other lines without a program are
// refused with "no program given".
TEST(Options, HelpAndVersionNeedNoProgram) {
    for (const char* help : {"--help", "-h"}) {
        LauncherOptions o = parse_ok({help});
        EXPECT_TRUE(o.help);
        EXPECT_TRUE(o.programs.empty());
    }
    for (const char* version : {"--version", "-V"}) {
        LauncherOptions o = parse_ok({version});
        EXPECT_TRUE(o.version);
        EXPECT_FALSE(o.help);
    }
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with "w16 " and leaves the version after it free.
    EXPECT_EQ(version_text().rfind("w16 ", 0), 0u) << version_text();
    EXPECT_NE(version_text().find("\nWindows 3.0 "), std::string::npos) << version_text();
}

TEST(Options, HelpNamesEveryOptionProgramAndKey) {
    // Holds the help text to the features by key words only, so its wording can change freely but
    // a new option or program needs a word added here by hand.
    std::string help = usage_text();
    for (const char* word : {"--backend", "--screen", "--scale", "--mode", "--winver", "--script",
                             "--time", "--snapshot", "--cursor", "hover", "--text", "--join", "--version", "--help",
                             "ostrid", "tamble2", "tamble3", "VORMIC", "vcat", "vecho", "W16_PATH",
                             "W16_BACKEND", "DISPLAY", "simulated", "Escape", "KP_Enter", "Prior",
                             "proportional System", "Copy all", "Paste", "icon", "wheel", "clipboard-set",
                             "clipboard-get", "I-beam"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    // Walks the text from one line end to the next and measures what lies between, without the
    // newline itself. 79 columns keep a line from wrapping on an 80-column terminal. Text after
    // the last newline is not measured.
    size_t start = 0;
    for (size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
}

// The mode is stored in lower case whatever was typed, so later code can compare it with one
// spelling. The snapshot name is kept exactly as given, and only the check of its ending ignores
// case. ".x.png" passes because something stands before the ending, while "dir/.png" is refused in
// UsageErrors.
TEST(Options, ModeInAnyCaseAndSnapshotOnlyAsPng) {
    EXPECT_EQ(parse_ok({"--mode", "Enhanced", "x"}).mode, "enhanced");
    EXPECT_EQ(parse_ok({"--mode=REAL", "x"}).mode, "real");
    for (const char* name : {"shot.png", "shot.PNG", "dir/a.Png", ".x.png"})
        EXPECT_EQ(parse_ok({"--snapshot", name, "x"}).snapshot, name);
}

TEST(Options, BackendFromTheEnvironment) {
    struct Case {
        const char* option;  // nullptr: no --backend
        const char* environment;
        const char* backend;  // nullptr: refused
    } cases[] = {
        {nullptr, nullptr, ""},       {nullptr, "", ""},
        {nullptr, "x11", "x11"},      {nullptr, "headless", "headless"},
        {"headless", "x11", "headless"},  // the option wins
        {"x11", "bogus", "x11"},      // and an unused variable is not looked at
        {nullptr, "bogus", nullptr},  {nullptr, "X11", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option ? c.option : "-") + " " + (c.environment ? c.environment : "-"));
        LauncherOptions o = c.option ? parse_ok({"--backend", c.option, "x"}) : parse_ok({"x"});
        std::string error;
        // Works on options that are already parsed: a backend set by --backend stays and the
        // variable isn't examined, so "x11" with "bogus" succeeds. With no option, an unset or
        // empty variable leaves backend empty, and a known name is copied in. Names are matched
        // with case, so "X11" is refused.
        bool ok = backend_from_environment(o, c.environment, error);
        EXPECT_EQ(ok, c.backend != nullptr) << error;
        if (ok) EXPECT_EQ(o.backend, c.backend);
        else EXPECT_EQ(error, std::string("W16_BACKEND: unknown backend '") + c.environment +
                                  "' (headless or x11)");
    }
}

TEST(Options, UsageErrorIsOneLineWithAHint) {
    // The prefix, the hint and the line end are added here, which is why the messages in the table
    // below carry none of them.
    EXPECT_EQ(usage_error_line("unknown option --foo"), "w16: unknown option --foo (see w16 --help)\n");
}

// A word that starts with two dashes is not taken as a value, so "--screen --text" lacks one, but
// a single dash is let through to the option's own check: "-640x480" is a bad size and "-5" a bad
// time. A refused value is quoted as typed, so "Turbo" keeps its capital. Empty program names and
// misplaced "+" signs each have their own message.
TEST(Options, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{}, "no program given"},
        {{"--text"}, "no program given"},
        {{"--foo", "x"}, "unknown option --foo"},
        {{"-x", "prog"}, "unknown option -x"},
        {{"--foo=1", "x"}, "unknown option --foo"},
        {{"--screen"}, "--screen needs a value"},
        {{"--screen", "--text", "x"}, "--screen needs a value"},
        {{"--snapshot=", "x"}, "--snapshot needs a value"},
        {{"--snapshot", "x.bmp", "x"}, "--snapshot writes PNG: 'x.bmp' does not end in .png"},
        {{"--snapshot", "png", "x"}, "--snapshot writes PNG: 'png' does not end in .png"},
        {{"--snapshot", "dir/.png", "x"}, "--snapshot writes PNG: 'dir/.png' does not end in .png"},
        {{"--screen", "640", "x"}, "bad screen size '640' (WxH, each from 16 to 8192)"},
        {{"--screen", "0x480", "x"}, "bad screen size '0x480' (WxH, each from 16 to 8192)"},
        {{"--screen", "640x", "x"}, "bad screen size '640x' (WxH, each from 16 to 8192)"},
        {{"--screen", "99999x480", "x"}, "bad screen size '99999x480' (WxH, each from 16 to 8192)"},
        {{"--screen", "-640x480", "x"}, "bad screen size '-640x480' (WxH, each from 16 to 8192)"},
        {{"--mode", "protected", "x"}, "unknown mode 'protected' (enhanced, standard or real)"},
        {{"--mode", "Turbo", "x"}, "unknown mode 'Turbo' (enhanced, standard or real)"},
        {{"--winver", "3", "x"}, "bad version '3' (X.Y, e.g. 3.0 or 3.10)"},
        {{"--winver", "3.256", "x"}, "bad version '3.256' (X.Y, e.g. 3.0 or 3.10)"},
        {{"--winver", "three.0", "x"}, "bad version 'three.0' (X.Y, e.g. 3.0 or 3.10)"},
        {{"--winver", "3.1.2", "x"}, "bad version '3.1.2' (X.Y, e.g. 3.0 or 3.10)"},
        {{"--time", "-5", "x"}, "bad time '-5' (milliseconds, 0 or more)"},
        {{"--time", "soon", "x"}, "bad time 'soon' (milliseconds, 0 or more)"},
        {{"--scale", "0", "x"}, "bad scale '0' (1 to 8)"},
        {{"--backend", "sdl", "x"}, "unknown backend 'sdl' (headless or x11)"},
        {{"--text=1", "x"}, "--text takes no value"},
        {{"--cursor=yes", "x"}, "--cursor takes no value"},
        {{""}, "empty program name"},
        {{"x", "+", ""}, "empty program name"},
        {{"+", "x"}, "no program before '+'"},
        {{"x", "+"}, "'+' must be followed by a program"},
        {{"x", "+", "+", "y"}, "'+' twice in a row"},
        {{"x", "+", "--text", "y"},
         "expected a program after '+', got --text (options go before the first program)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        LauncherOptions o;
        // 123 is neither the default width nor a value in the table, so both a half-applied parse
        // and a reset to defaults would show in the check at the end.
        o.width = 123;
        std::string error;
        EXPECT_FALSE(parse(c.args, o, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(o.width, 123);  // untouched on error
    }
}

}  // namespace
}  // namespace w16
