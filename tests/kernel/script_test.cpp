#include "screen/script.h"

#include <gtest/gtest.h>

#include <sstream>

namespace w16 {
namespace {

using Kind = ScriptCommand::Kind;

std::vector<ScriptCommand> parse_ok(const std::string& text) {
    std::istringstream in(text);
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_TRUE(parse_script(in, commands, error)) << error;
    return commands;
}

TEST(Script, EveryCommand) {
    auto c = parse_ok(
        "# a whole script\n"
        "wait 500\n"
        "type hello\n"
        "key Alt+O\n"
        "key Down x5\n"
        "click 10 20\n"
        "drag 1 2 300 400\n"
        "resize 320 240\n"
        "move -5 7\n"
        "close\n"
        "snap out/shot one.png\n"
        "snaptext text.txt\n"
        "start VORMIC  some   picture.pcx\n"
        "start tamble2\n");
    ASSERT_EQ(c.size(), 13u);
    EXPECT_EQ(c[0].kind, Kind::wait);
    EXPECT_EQ(c[0].numbers, std::vector<int>{500});
    EXPECT_EQ(c[0].line, 2);
    EXPECT_EQ(c[1].kind, Kind::type);
    EXPECT_EQ(c[1].text, "hello");
    EXPECT_EQ(c[2].kind, Kind::key);
    EXPECT_EQ(c[2].key.vk, 'O');
    EXPECT_TRUE(c[2].key.alt);
    EXPECT_EQ(c[2].repeat, 1);
    EXPECT_EQ(c[3].key.vk, VK_DOWN);
    EXPECT_EQ(c[3].repeat, 5);
    EXPECT_EQ(c[4].kind, Kind::click);
    EXPECT_EQ(c[4].numbers, (std::vector<int>{10, 20}));
    EXPECT_EQ(c[5].kind, Kind::drag);
    EXPECT_EQ(c[5].numbers, (std::vector<int>{1, 2, 300, 400}));
    EXPECT_EQ(c[6].kind, Kind::resize);
    EXPECT_EQ(c[6].numbers, (std::vector<int>{320, 240}));
    EXPECT_EQ(c[7].kind, Kind::move);
    EXPECT_EQ(c[7].numbers, (std::vector<int>{-5, 7}));
    EXPECT_EQ(c[8].kind, Kind::close);
    EXPECT_TRUE(c[8].numbers.empty());
    EXPECT_EQ(c[9].kind, Kind::snap);
    EXPECT_EQ(c[9].text, "out/shot one.png");
    EXPECT_EQ(c[10].kind, Kind::snaptext);
    EXPECT_EQ(c[10].text, "text.txt");
    EXPECT_EQ(c[11].kind, Kind::start);
    EXPECT_EQ(c[11].text, "VORMIC");
    EXPECT_EQ(c[11].args, "some picture.pcx");
    EXPECT_EQ(c[12].text, "tamble2");
    EXPECT_EQ(c[12].args, "");
    EXPECT_EQ(c[12].line, 14);
}

TEST(Script, CommentsBlanksAndLineEnds) {
    auto c = parse_ok(
        "\n"
        "   # indented comment\n"
        "\twait 10   # settle\r\n"
        "WAIT 20\r\n"
        "close# at once\n"
        "snap a.png # the file ends before the comment\n"
        "  \n");
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].numbers, std::vector<int>{10});
    EXPECT_EQ(c[0].line, 3);
    EXPECT_EQ(c[1].numbers, std::vector<int>{20});
    EXPECT_EQ(c[2].kind, Kind::close);
    EXPECT_EQ(c[3].text, "a.png");
}

TEST(Script, TypeTextRunsToTheEndOfTheLine) {
    struct Case {
        const char* line;
        std::string text;
    } cases[] = {
        {"type abc # not a comment", "abc # not a comment"},
        {"type   two leading blanks", "  two leading blanks"},
        {"type trailing  ", "trailing  "},
        {"type a\\nb", "a\nb"},
        {"type \\t\\b\\e\\\\", "\t\b\x1b\\"},
        {"type caf\xC3\xA9", "caf\xE9"},        // UTF-8 e acute
        {"type \xE2\x82\xAC", "\x80"},           // the euro sign's place in Latin 1
        {"type caf\xE9", "caf\xE9"},             // not UTF-8: Latin 1 as it stands
        {"type\ttab separated", "tab separated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto commands = parse_ok(std::string(c.line) + "\n");
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].kind, Kind::type);
        EXPECT_EQ(commands[0].text, c.text);
    }
}

TEST(Script, BadLines) {
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"foo 1", "line 1: unknown command 'foo'"},
        {"typex abc", "line 1: unknown command 'typex'"},
        {"wait", "line 1: wait: needs 1 number, got 0 (wait MS)"},
        {"wait -5", "line 1: wait: '-5' must not be negative"},
        {"wait 10 20", "line 1: wait: unexpected '20'"},
        {"wait abc", "line 1: wait: 'abc' is not a number"},
        {"wait 1O", "line 1: wait: '1O' is not a number"},
        {"wait -", "line 1: wait: '-' is not a number"},
        {"wait 99999999999", "line 1: wait: '99999999999' is too large"},
        {"click 1", "line 1: click: needs 2 numbers, got 1 (click X Y)"},
        {"drag 1 2 3", "line 1: drag: needs 4 numbers, got 3"},
        {"resize -1 5", "line 1: resize: '-1' must not be negative"},
        {"move 1 2 3", "line 1: move: unexpected '3'"},
        {"close now", "line 1: close: unexpected 'now'"},
        {"key", "line 1: key: missing key name"},
        {"key Foo", "line 1: key: unknown key name 'Foo'"},
        {"key Down x0", "line 1: key: repeat count must be at least 1"},
        {"key Down 5", "line 1: key: bad repeat count '5', expected xN"},
        {"key Down x-2", "line 1: key: bad repeat count 'x-2'"},
        {"key Down x5 x6", "line 1: key: unexpected 'x6'"},
        {"type", "line 1: type: missing text"},
        {"type ", "line 1: type: missing text"},
        {"type#abc", "line 1: type: missing text"},
        {"type abc\\q", "line 1: type: unknown escape \\q"},
        {"type abc\\", "line 1: type: '\\' at the end of the line"},
        {"type \xE2\x86\x92", "line 1: type: character U+2192 cannot be typed"},
        {"type a\x1e", "line 1: type: character 0x1E cannot be typed"},
        {"snap", "line 1: snap: missing file name"},
        {"snaptext   # none", "line 1: snaptext: missing file name"},
        {"start", "line 1: start: missing program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::istringstream in(std::string(c.line) + "\n");
        std::vector<ScriptCommand> commands;
        std::string error;
        EXPECT_FALSE(parse_script(in, commands, error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(Script, ErrorNamesItsLineAndKeepsWhatWasThere) {
    std::istringstream in("wait 1\n\n# fine so far\nclick 1 2\nclick x 2\nwait 3\n");
    std::vector<ScriptCommand> commands(1);
    std::string error;
    EXPECT_FALSE(parse_script(in, commands, error));
    EXPECT_EQ(error, "line 5: click: 'x' is not a number (click X Y)");
    EXPECT_EQ(commands.size(), 1u);
}

TEST(Script, TypedTextIsTypableKeyByKey) {
    auto c = parse_ok("type Hello, World! ~`{}|\\\\:\"<>?\\n\n");
    ASSERT_EQ(c.size(), 1u);
    for (char ch : c[0].text) {
        KeyStroke k;
        EXPECT_TRUE(key_for_char(uint8_t(ch), k)) << int(uint8_t(ch));
    }
}

TEST(Script, CommandNames) {
    EXPECT_STREQ(script_command_name(Kind::snaptext), "snaptext");
    EXPECT_STREQ(script_command_name(Kind::start), "start");
}

}  // namespace
}  // namespace w16
