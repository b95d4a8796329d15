#include "launcher/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace w16 {
namespace {

bool parse(std::vector<std::string> args, LauncherOptions& o, std::string& error) {
    args.insert(args.begin(), "w16");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return parse_options(int(args.size()), argv.data(), o, error);
}

LauncherOptions parse_ok(const std::vector<std::string>& args) {
    LauncherOptions o;
    std::string error;
    EXPECT_TRUE(parse(args, o, error)) << error;
    return o;
}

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
    EXPECT_EQ(o.time_ms, -1);
    EXPECT_EQ(o.snapshot, "");
    EXPECT_FALSE(o.text);
    EXPECT_EQ(o.scale, 1);
    EXPECT_FALSE(o.join);
    EXPECT_FALSE(o.help);
}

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
                                  "ostrid"});
    EXPECT_EQ(o.backend, "headless");
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_EQ(o.mode, "real");
    EXPECT_EQ(o.winver_major, 3);
    EXPECT_EQ(o.winver_minor, 10);
    EXPECT_EQ(o.script, "-");
    EXPECT_EQ(o.time_ms, 5000);
    EXPECT_EQ(o.snapshot, "shot.png");
    EXPECT_TRUE(o.text);
    EXPECT_EQ(o.scale, 2);
    EXPECT_TRUE(o.join);
    EXPECT_EQ(programs(o), (Programs{{"ostrid", ""}}));
}

TEST(Options, EqualsForms) {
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

TEST(Options, HelpNeedsNoProgram) {
    for (const char* help : {"--help", "-h"}) {
        LauncherOptions o = parse_ok({help});
        EXPECT_TRUE(o.help);
        EXPECT_TRUE(o.programs.empty());
    }
    EXPECT_NE(usage_text().find("--winver X.Y"), std::string::npos);
}

TEST(Options, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{}, "no program given (see w16 --help)"},
        {{"--text"}, "no program given (see w16 --help)"},
        {{"--foo", "x"}, "unknown option --foo (see w16 --help)"},
        {{"-x", "prog"}, "unknown option -x (see w16 --help)"},
        {{"--foo=1", "x"}, "unknown option --foo (see w16 --help)"},
        {{"--screen"}, "--screen needs a value"},
        {{"--screen", "--text", "x"}, "--screen needs a value"},
        {{"--snapshot=", "x"}, "--snapshot needs a value"},
        {{"--screen", "640", "x"}, "bad screen size '640' (WxH, each from 16 to 8192)"},
        {{"--screen", "0x480", "x"}, "bad screen size '0x480' (WxH, each from 16 to 8192)"},
        {{"--screen", "640x", "x"}, "bad screen size '640x' (WxH, each from 16 to 8192)"},
        {{"--screen", "99999x480", "x"}, "bad screen size '99999x480' (WxH, each from 16 to 8192)"},
        {{"--screen", "-640x480", "x"}, "bad screen size '-640x480' (WxH, each from 16 to 8192)"},
        {{"--mode", "protected", "x"}, "unknown mode 'protected' (enhanced, standard or real)"},
        {{"--winver", "3", "x"}, "bad version '3' (X.Y, e.g. 3.0 or 3.10)"},
        {{"--winver", "3.256", "x"}, "bad version '3.256' (X.Y, e.g. 3.0 or 3.10)"},
        {{"--winver", "three.0", "x"}, "bad version 'three.0' (X.Y, e.g. 3.0 or 3.10)"},
        {{"--winver", "3.1.2", "x"}, "bad version '3.1.2' (X.Y, e.g. 3.0 or 3.10)"},
        {{"--time", "-5", "x"}, "bad time '-5' (milliseconds, 0 or more)"},
        {{"--time", "soon", "x"}, "bad time 'soon' (milliseconds, 0 or more)"},
        {{"--scale", "0", "x"}, "bad scale '0' (1 to 8)"},
        {{"--backend", "sdl", "x"}, "unknown backend 'sdl' (headless or x11)"},
        {{"--text=1", "x"}, "--text takes no value"},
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
        o.width = 123;
        std::string error;
        EXPECT_FALSE(parse(c.args, o, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(o.width, 123);  // untouched on error
    }
}

}  // namespace
}  // namespace w16
