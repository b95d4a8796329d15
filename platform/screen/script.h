// Input scripts: one command a line, read whole before the session starts.
//
//   wait MS              let MS milliseconds of session time pass
//   type TEXT            type characters; \n Enter, \t Tab, \b Backspace, \e Esc,
//                        \\ a backslash
//   key NAME [xN]        press and release a key N times (names in keys.h)
//   click X Y            left-button click
//   drag X1 Y1 X2 Y2     press, move, release
//   resize W H           give the active top-level window this outer size
//   move X Y             move the active top-level window's top-left corner there
//   close                close the active window as a user would
//   snap FILE            write the screen as PNG now
//   snaptext FILE        write the text capture now
//   start PROGRAM [ARGS] start a further program in the session
//
// '#' starts a comment that runs to the end of the line, except in a type line: its
// text runs to the end of the line, '#' included, since text may contain it. The text
// begins after the one blank that follows "type"; further blanks are typed. Command
// names match without regard to case; leading blanks and a trailing carriage return are
// ignored on every line. Type text that is UTF-8 is taken as the Windows Latin 1
// characters it spells; bytes that are not UTF-8 are taken as Latin 1 as they stand.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "screen/keys.h"

namespace w16 {

struct ScriptCommand {
    enum class Kind { wait, type, key, click, drag, resize, move, close, snap, snaptext, start };
    Kind kind = Kind::wait;
    int line = 0;               // 1-based line of the script
    std::vector<int> numbers;   // wait: MS; click, move: X Y; drag: X1 Y1 X2 Y2; resize: W H
    std::string text;           // type: the characters, escapes decoded ('\n' for Enter,
                                // each one typable by key_for_char); snap, snaptext: the
                                // file; start: the program
    std::string args;           // start: the program's command line, joined by single spaces
    KeyStroke key;              // key
    int repeat = 1;             // key
};

const char* script_command_name(ScriptCommand::Kind kind);

// Appends the script's commands. On the first bad line, false with error
// "line N: what is wrong"; commands is then left as it was.
bool parse_script(std::istream& in, std::vector<ScriptCommand>& commands, std::string& error);

}  // namespace w16
