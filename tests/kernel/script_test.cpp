/*
 * Checks the two ways a script is read. The parse_script function takes a whole stream and yields
 * all its commands or one error, while ScriptReader delivers a command at a time as lines arrive,
 * here over a pipe that the test fills by hand. Both number lines from 1, counting blanks and
 * comments, and their errors begin with that number. Most tests are tables of literal lines, and
 * the last ones follow the reader from waiting through commands to its end or an error.
 */
#include "system/script.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "temp_dir.h"

namespace w16 {
namespace {

using Kind = ScriptCommand::Kind;

// Expects success without stopping the test, so callers assert the size of the result before they
// index into it.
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
        "start tamble2\n"
        "clipboard-set in put.txt\n"
        "CLIPBOARD-GET out.txt # the clipboard\n"
        "wheel 100 -20 -3\n"
        "hover 5 -6\n"
        "snap --cursor  shot two.png\n");
    ASSERT_EQ(c.size(), 18u);
    EXPECT_EQ(c[0].kind, Kind::wait);
    EXPECT_EQ(c[0].numbers, std::vector<int>{500});
    EXPECT_EQ(c[0].line, 2);
    EXPECT_EQ(c[1].kind, Kind::type);
    EXPECT_EQ(c[1].text, "hello");
    EXPECT_EQ(c[2].kind, Kind::key);
    EXPECT_EQ(c[2].key.vk, 'O');
    EXPECT_TRUE(c[2].key.alt);
    // A key without an xN counts as one press, so code that runs the command can loop over repeat
    // without a special case.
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
    // The words after the program are joined again with single blanks, so the run of three blanks
    // in the script shrinks to one. It matches how the launcher joins a program's arguments.
    EXPECT_EQ(c[11].args, "some picture.pcx");
    EXPECT_EQ(c[12].text, "tamble2");
    EXPECT_EQ(c[12].args, "");
    EXPECT_EQ(c[12].line, 14);
    EXPECT_EQ(c[13].kind, Kind::clipboard_set);
    EXPECT_EQ(c[13].text, "in put.txt");
    // The script has this command in capitals: command words are matched in any case. The comment
    // after the file name is cut off, along with the blank before it.
    EXPECT_EQ(c[14].kind, Kind::clipboard_get);
    EXPECT_EQ(c[14].text, "out.txt");
    EXPECT_EQ(c[15].kind, Kind::wheel);
    EXPECT_EQ(c[15].numbers, (std::vector<int>{100, -20, -3}));
    EXPECT_EQ(c[16].kind, Kind::hover);
    EXPECT_EQ(c[16].numbers, (std::vector<int>{5, -6}));
    // This snap has no --cursor, so the flag must be off, while the last command sets it and its
    // file name starts after the option and the blanks.
    EXPECT_FALSE(c[9].cursor);
    EXPECT_EQ(c[17].kind, Kind::snap);
    EXPECT_TRUE(c[17].cursor);
    EXPECT_EQ(c[17].text, "shot two.png");
}

TEST(Script, CommentsBlanksAndLineEnds) {
    // A "#" starts a comment even directly after a word, as in "close#", and the blanks before it
    // are dropped, so the file name is "a.png" and not "a.png ". A carriage return before the line
    // end is dropped as well.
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

// Exactly one blank or tab after the word is the separator, and the rest is text: three blanks in
// the script leave two, trailing blanks stay, and "#" starts no comment. Escapes become single
// characters. UTF-8 is turned into one byte a character, so C3 A9 becomes E9, and a byte that is
// not valid UTF-8 is kept as it is.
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

// Each row is one line with one fault, and the message shows which check finds it. In "wait 1O"
// the last character is a letter, so it is no number, whereas a number too long for an int is
// reported as out of range and must not wrap round. "typex" is an unknown command, but in
// "type#abc" the "#" ends the word, so type is recognised and lacks its text.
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
        {"wait 99999999999", "line 1: wait: '99999999999' is out of range (0 to 3600000)"},
        {"wait 3600001", "line 1: wait: '3600001' is out of range (0 to 3600000)"},
        {"click 32768 0", "line 1: click: '32768' is out of range (-32767 to 32767)"},
        {"click 0 -32768", "line 1: click: '-32768' is out of range"},
        {"drag 0 0 2000000000 0", "line 1: drag: '2000000000' is out of range"},
        {"drag -99999999999999999999 0 0 0", "line 1: drag: '-99999999999999999999' is out of range"},
        {"move 2147483647 2147483647", "line 1: move: '2147483647' is out of range"},
        {"move -2147483647 -2147483647", "line 1: move: '-2147483647' is out of range"},
        {"resize 2147483647 2147483647", "line 1: resize: '2147483647' is out of range (0 to 32767)"},
        {"resize 32768 1", "line 1: resize: '32768' is out of range"},
        {"key A x10001", "line 1: key: repeat count must be from 1 to 10000"},
        {"key A x2147483647", "line 1: key: repeat count must be from 1 to 10000"},
        {"key A x99999999999999999999", "line 1: key: repeat count must be from 1 to 10000"},
        {"click 1", "line 1: click: needs 2 numbers, got 1 (click X Y)"},
        {"drag 1 2 3", "line 1: drag: needs 4 numbers, got 3"},
        {"resize -1 5", "line 1: resize: '-1' must not be negative"},
        {"move 1 2 3", "line 1: move: unexpected '3'"},
        {"close now", "line 1: close: unexpected 'now'"},
        {"key", "line 1: key: missing key name"},
        {"key Foo", "line 1: key: unknown key name 'Foo'"},
        {"key Down x0", "line 1: key: repeat count must be from 1 to 10000"},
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
        {"snap --cursor", "line 1: snap: missing file name"},
        {"snap --cursor  # no file", "line 1: snap: missing file name"},
        {"hover 1", "line 1: hover: needs 2 numbers, got 1 (hover X Y)"},
        {"hover 1 40000", "line 1: hover: '40000' is out of range (-32767 to 32767)"},
        {"snaptext   # none", "line 1: snaptext: missing file name"},
        {"start", "line 1: start: missing program"},
        {"clipboard-set", "line 1: clipboard-set: missing file name"},
        {"clipboard-get #", "line 1: clipboard-get: missing file name"},
        {"wheel 1 2", "line 1: wheel: needs 3 numbers, got 2 (wheel X Y N)"},
        {"wheel 1 2 1001", "line 1: wheel: '1001' is out of range (-1000 to 1000 notches)"},
        {"wheel 1 2 -99999999999", "line 1: wheel: '-99999999999' is out of range"},
        {"wheel 40000 2 1", "line 1: wheel: '40000' is out of range (-32767 to 32767)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::istringstream in(std::string(c.line) + "\n");
        std::vector<ScriptCommand> commands;
        std::string error;
        EXPECT_FALSE(parse_script(in, commands, error));
        // Only the beginning has to match, so a row may leave out the usage hint in brackets that
        // follows many of the messages.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

// The other side of the limits in BadLines: 3600000 is taken where 3600001 is refused, 32767 where
// 32768 is, and x10000 where x10001 is. A change to a bound has to be made in both tests.
TEST(Script, NumbersUpToTheirBoundsAreTaken) {
    auto c = parse_ok(
        "wait 3600000\n"
        "click -32767 32767\n"
        "drag 32767 -32767 -32767 32767\n"
        "move -32767 -32767\n"
        "resize 32767 0\n"
        "key A x10000\n");
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(c[0].numbers, std::vector<int>{3600000});
    EXPECT_EQ(c[1].numbers, (std::vector<int>{-32767, 32767}));
    EXPECT_EQ(c[2].numbers, (std::vector<int>{32767, -32767, -32767, 32767}));
    EXPECT_EQ(c[3].numbers, (std::vector<int>{-32767, -32767}));
    EXPECT_EQ(c[4].numbers, (std::vector<int>{32767, 0}));
    EXPECT_EQ(c[5].repeat, 10000);
}

TEST(Script, LinesAreBoundedAt64KB) {
    const size_t most = script_limits::line_bytes;
    // The limit is 65536 bytes, so this is 65531 letters after the 5 bytes of "type ". The
    // carriage return and newline added below do not count towards it.
    std::string text(most - 5, 'a');  // "type " and the text fill the line exactly
    auto c = parse_ok("type " + text + "\r\n");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].text, text);

    // Longer lines are refused wherever they stand, whether or not a line end follows,
    // and without holding a line of a million bytes.
    for (std::string script : {"wait 1\ntype " + text + "a\n", "wait 1\ntype " + std::string(1000000, 'b'),
                               "wait 1\n" + std::string(most + 1, '#') + "\nwait 2\n"}) {
        std::istringstream in(script);
        std::vector<ScriptCommand> commands;
        std::string error;
        EXPECT_FALSE(parse_script(in, commands, error));
        EXPECT_EQ(error, "line 2: longer than 65536 bytes");
    }
}

TEST(Script, ErrorNamesItsLineAndKeepsWhatWasThere) {
    std::istringstream in("wait 1\n\n# fine so far\nclick 1 2\nclick x 2\nwait 3\n");
    // Starts with one element, so a parser that added the two good commands before failing would
    // leave 3 and one that cleared the list first would leave 0. Only an untouched list has 1.
    std::vector<ScriptCommand> commands(1);
    std::string error;
    EXPECT_FALSE(parse_script(in, commands, error));
    EXPECT_EQ(error, "line 5: click: 'x' is not a number (click X Y)");
    EXPECT_EQ(commands.size(), 1u);
}

TEST(Script, TypedTextIsTypableKeyByKey) {
    auto c = parse_ok("type Hello, World! ~`{}|\\\\:\"<>?\\n\n");
    ASSERT_EQ(c.size(), 1u);
    // The text includes the newline made from the escape, so that must have a key too.
    for (char ch : c[0].text) {
        KeyStroke k;
        // Plain char may be signed, so the byte goes through uint8_t. Without it a character from
        // 0x80 up would reach key_for_char, and the failure message, as a negative number.
        EXPECT_TRUE(key_for_char(uint8_t(ch), k)) << int(uint8_t(ch));
    }
}

TEST(Script, CommandNames) {
    EXPECT_STREQ(script_command_name(Kind::snaptext), "snaptext");
    EXPECT_STREQ(script_command_name(Kind::start), "start");
}

}  // namespace
}  // namespace w16

namespace w16 {
namespace {

// A pipe whose writing end the test holds, and a reader on its other end.
struct PipeScript {
    int fds[2] = {-1, -1};
    std::unique_ptr<ScriptReader> reader;
    // Opens the reading end by its /dev/fd path, so the reader goes through the same open as for a
    // named file. The original descriptor stays open until the destructor, so the test can go on
    // writing without a broken-pipe signal even if the reader has given up.
    PipeScript() {
        EXPECT_EQ(::pipe(fds), 0);
        // Room for a whole script, so that a writer never waits on a reader that stopped.
        ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
        std::string error;
        reader = ScriptReader::open("/dev/fd/" + std::to_string(fds[0]), error);
        EXPECT_TRUE(reader) << error;
    }
    // The writing end may be closed already by close_writer, which leaves -1 behind. Closing its
    // old number again could hit a descriptor that has since been given to something else.
    ~PipeScript() {
        if (fds[1] >= 0) ::close(fds[1]);
        ::close(fds[0]);
    }
    // One call has to take all the bytes, since a short write would leave the script cut off and
    // the test would then blame the reader.
    void write(const std::string& bytes) { ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // The reader sees the end of the script only when no writing end is left open. This is how a
    // test says that nothing more will come.
    void close_writer() {
        ::close(fds[1]);
        fds[1] = -1;
    }
};

using Status = ScriptReader::Status;

TEST(ScriptReader, TakesEachLineAsItComes) {
    PipeScript p;
    ScriptCommand c;
    std::string error;
    // With a timeout of 0 an empty pipe is answered with waiting at once, which is not an error
    // and not the end: the same reader goes on when bytes arrive.
    EXPECT_EQ(p.reader->next(c, error, 0), Status::waiting);
    p.write("wait 5\n# a comment\n\nclick 1");
    ASSERT_EQ(p.reader->next(c, error, 0), Status::command) << error;
    EXPECT_EQ(c.kind, ScriptCommand::Kind::wait);
    EXPECT_EQ(c.line, 1);
    EXPECT_EQ(p.reader->next(c, error, 0), Status::waiting) << "half a line is not run";
    // Completes the "click 1" left over from the first write, so the reader must have kept that
    // half line. It also leaves a new unfinished line, "move 3 4", behind it.
    p.write(" 2\r\nmove 3 4");
    ASSERT_EQ(p.reader->next(c, error, 0), Status::command) << error;
    EXPECT_EQ(c.numbers, (std::vector<int>{1, 2}));
    EXPECT_EQ(c.line, 4);
    p.close_writer();
    ASSERT_EQ(p.reader->next(c, error), Status::command) << "the last line needs no line end";
    EXPECT_EQ(c.numbers, (std::vector<int>{3, 4}));
    EXPECT_EQ(p.reader->next(c, error), Status::end);
    // Asking again after the end gives the end again, so a caller may poll without remembering
    // that it is over.
    EXPECT_EQ(p.reader->next(c, error), Status::end);
}

TEST(ScriptReader, StopsAtABadLine) {
    struct Case {
        std::string script;
        const char* error;
    } cases[] = {
        {"wait 1\nwait x\nwait 2\n", "line 2: wait: 'x' is not a number"},
        {"wait 1\n" + std::string(200000, 'w'), "line 2: longer than 65536 bytes"},
        {"wait 1\nkey A x10001\n", "line 2: key: repeat count must be from 1 to 10000"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.error);
        PipeScript p;
        // The whole script is written before the reader is first asked, on the same thread. The
        // second row comes to 200007 bytes, more than a pipe holds by default on Linux, so without
        // the enlarged pipe this write would block for good.
        p.write(k.script);
        p.close_writer();
        ScriptCommand c;
        std::string error;
        // The good first line is delivered although a later one is bad, unlike parse_script, which
        // gives no commands at all when a line fails. Whoever runs the commands must expect an
        // error after some have been carried out.
        EXPECT_EQ(p.reader->next(c, error), Status::command) << error;
        EXPECT_EQ(p.reader->next(c, error), Status::error);
        EXPECT_EQ(error.rfind(k.error, 0), 0u) << error;
    }
}

TEST(ScriptReader, OpensFilesAndRefusesWhatIsNone) {
    TempDir dir;
    std::string error;
    auto reader = ScriptReader::open(dir.write("s.txt", "close\n"), error);
    ASSERT_TRUE(reader) << error;
    ScriptCommand c;
    EXPECT_EQ(reader->next(c, error, 0), Status::command);
    EXPECT_EQ(reader->next(c, error, 0), Status::end);
    // On Linux a folder can be opened for reading and fails only when it is read, so the reader
    // has to find that out while opening and not at the first command. The reason after the path
    // is left free here.
    for (const std::string& bad : {dir.file("missing.txt"), dir.path()}) {
        error.clear();
        EXPECT_FALSE(ScriptReader::open(bad, error));
        EXPECT_EQ(error.rfind("cannot read script " + bad + ": ", 0), 0u) << error;
    }
}

}  // namespace
}  // namespace w16
