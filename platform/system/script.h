// Input scripts: one command a line, read and run a line at a time as they come.
//
//   wait MS              let MS milliseconds of session time pass
//   type TEXT            type characters; \n Enter, \t Tab, \b Backspace, \e Esc,
//                        \\ a backslash
//   key NAME [xN]        press and release a key N times (names in keys.h)
//   click X Y            left-button click
//   hover X Y            move the mouse there, no button down
//   drag X1 Y1 X2 Y2     press, move, release
//   resize W H           give the active top-level window this outer size
//   move X Y             move the active top-level window's top-left corner there
//   close                close the active window as a user would
//   snap [--cursor] FILE write the screen as PNG now; with --cursor, the mouse pointer
//                        drawn in
//   snaptext FILE        write the text capture now
//   start PROGRAM [ARGS] start a further program in the session
//   clipboard-set FILE   put the file's text on the clipboard (CF_TEXT)
//   clipboard-get FILE   write the clipboard's text to the file
//   wheel X Y N          turn the wheel over (X, Y) by N notches, toward the user
//                        (down) when N is positive, away when negative
//
// '#' starts a comment that runs to the end of the line, except in a type line: its
// text runs to the end of the line, '#' included, since text may contain it. The text
// begins after the one blank that follows "type"; further blanks are typed. Command
// names match without regard to case; leading blanks and a trailing carriage return are
// ignored on every line. Type text that is UTF-8 is taken as the Windows Latin 1
// characters it spells; bytes that are not UTF-8 are taken as Latin 1 as they stand.
//
// Numbers are bounded by what they can mean: coordinates lie within +-32767 (Windows
// coordinates are 16-bit) and sizes within 0..32767, a wait is at most an hour
// (3,600,000 ms: a longer one is several lines), a key repeats at most 10,000 times,
// and a line holds at most 64 KB. A line past a bound is refused, as any bad line is.
// Since lines run as they are read, the lines before a bad one have run by then.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "system/keys.h"

namespace w16 {

struct ScriptCommand {
    enum class Kind {
        wait, type, key, click, hover, drag, resize, move, close, snap, snaptext, start,
        clipboard_set, clipboard_get, wheel,
    };
    Kind kind = Kind::wait;
    int line = 0;               // 1-based line of the script
    std::vector<int> numbers;   // wait: MS; click, hover, move: X Y; drag: X1 Y1 X2 Y2; resize: W H;
                                // wheel: X Y N
    std::string text;           // type: the characters, escapes decoded ('\n' for Enter,
                                // each one typable by key_for_char); snap, snaptext,
                                // clipboard-set, clipboard-get: the file; start: the program
    std::string args;           // start: the program's command line, joined by single spaces
    KeyStroke key;              // key
    int repeat = 1;             // key
    bool cursor = false;        // snap: with the mouse pointer drawn in
};

namespace script_limits {
constexpr int coordinate = 32767;
constexpr int wait_ms = 3600000;
constexpr int repeat = 10000;
constexpr int notches = 1000;  // a wheel turn, either way
constexpr size_t line_bytes = 65536;  // without the line's end
}  // namespace script_limits

const char* script_command_name(ScriptCommand::Kind kind);

// Parses line number `number` of a script, without its '\n'. A blank or comment line
// gives no command. False with error "line N: what is wrong" for a bad line.
bool parse_script_line(const std::string& line, int number, std::optional<ScriptCommand>& command,
                       std::string& error);

// Appends the script's commands. On the first bad line, false with error
// "line N: what is wrong"; commands is then left as it was.
bool parse_script(std::istream& in, std::vector<ScriptCommand>& commands, std::string& error);

// Reads a script from a file or a pipe a line at a time, as the lines come: another
// program may write them while the session runs them.
class ScriptReader {
public:
    // The script at path ('-' for standard input); null with error when it cannot be opened.
    static std::unique_ptr<ScriptReader> open(const std::string& path, std::string& error);
    ~ScriptReader();
    ScriptReader(const ScriptReader&) = delete;
    ScriptReader& operator=(const ScriptReader&) = delete;

    enum class Status { command, waiting, end, error };
    // The next command. With timeout_ms >= 0, waiting when no whole line came within
    // that time; with a negative one it waits as long as the writer takes. error is
    // "line N: what is wrong" for a bad line, and says why for a failed read.
    Status next(ScriptCommand& command, std::string& error, int timeout_ms = -1);
    // What the script is read from, for a wait that should end when more of it comes.
    int fd() const { return fd_; }

private:
    ScriptReader(int fd, bool owned) : fd_(fd), owned_(owned) {}

    int fd_;
    bool owned_;
    std::string pending_;  // bytes read; those from start_ on are not yet taken as lines
    size_t start_ = 0;
    size_t scanned_ = 0;   // pending_ up to here holds no '\n' after start_
    int line_ = 0;
    bool at_end_ = false;
};

}  // namespace w16
