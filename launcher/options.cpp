/*
 * Turns the command line into a LauncherOptions and produces the texts the launcher prints about
 * itself. parse_options makes two passes over one index: leading options first, then programs
 * separated by '+', filling a local copy that reaches the caller only when the whole line is good.
 * The small parsers above it check one value each and report failure by returning false, leaving
 * the error wording to their caller. backend_from_environment belongs after parse_options, since
 * it looks at the backend already chosen and a later parse would replace the whole structure.
 * Nothing here prints or exits.
 */
#include "launcher/options.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "system/keys.h"
#include "w16/version.h"

namespace w16 {

namespace {

// These limits are used both for checking and in the error messages, but usage_text spells them
// out as literal digits, so a change here needs the same change there.
constexpr int min_screen = 16;
constexpr int max_screen = 8192;
constexpr int max_scale = 8;

// A whole decimal number, no sign, within [low, high].
bool parse_int(const std::string& s, int low, int high, int& value) {
    // Ten digits are enough for INT_MAX (2147483647), and at most 9999999999 can build up in v,
    // which a long long holds, so the loop needs no overflow check. Leading zeros count towards
    // the ten: 00000000005 is refused.
    if (s.empty() || s.size() > 10) return false;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // The range is checked before narrowing, so the conversion to int cannot lose anything, and
    // value keeps its old content on every failure.
    if (v < low || v > high) return false;
    value = int(v);
    return true;
}

// Splits at the first x or X, so 640x480 gives 640 and 480, while 640x480x2 fails because the
// second part, 480x2, is not all digits. An empty side, as in x480, fails too. The width may
// already be stored when the height is refused, so a caller must not use either after false.
bool parse_screen(const std::string& s, int& width, int& height) {
    size_t x = s.find_first_of("xX");
    if (x == std::string::npos) return false;
    return parse_int(s.substr(0, x), min_screen, max_screen, width) &&
           parse_int(s.substr(x + 1), min_screen, max_screen, height);
}

bool parse_version(const std::string& s, int& major, int& minor) {
    size_t dot = s.find('.');
    if (dot == std::string::npos) return false;
    // The minor number as written: 3.10 is 10 and 3.1 is 1, as GetVersion reports them.
    return parse_int(s.substr(0, dot), 1, 255, major) &&
           parse_int(s.substr(dot + 1), 0, 255, minor);
}

// The match is exact and in lower case, unlike --mode. Both --backend and the environment value
// are checked here, so the two accept the same names; their error messages list the names
// separately.
bool valid_backend(const std::string& name) { return name == "headless" || name == "x11"; }

std::string lower(std::string s) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Requires at least one character of file name before the extension, which may be in any case:
// a.PNG passes, while .png and shots/.png do not. The size test comes first, as it keeps both the
// pointer to the last four characters and the index size - 5 inside the string.
bool is_png_name(const std::string& path) {
    return path.size() > 4 && ::strcasecmp(path.c_str() + path.size() - 4, ".png") == 0 &&
           path[path.size() - 5] != '/';
}

}  // namespace

bool parse_options(int argc, char** argv, LauncherOptions& options, std::string& error) {
    // Everything is collected here and moved to the caller at the end, so a usage error leaves the
    // caller's options as they were, even after several good options.
    LauncherOptions o;
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        // Ends the options and is itself dropped, so that a first program whose name starts with
        // '-' can be given.
        if (arg == "--") {
            ++i;
            break;
        }
        // The first argument that is not an option stays unconsumed for the program loop below. A
        // lone '-' and an empty string also end the options here; the empty one is then refused as
        // a program name.
        if (arg.size() < 2 || arg[0] != '-') break;
        // The short forms are rewritten before any matching, so the rest of the loop knows only
        // long names. They cannot be bundled: -hV is an unknown option.
        if (arg == "-h") arg = "--help";
        if (arg == "-V") arg = "--version";

        std::string name = arg, value;
        bool has_value = false;
        // Only long options are split, at the first '=', so a value may contain further ones:
        // --script=a=b gives the value a=b. A single-dash argument stays whole and appears
        // complete in the unknown option message.
        if (size_t eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            has_value = true;
        }

        bool is_flag = name == "--text" || name == "--cursor" || name == "--join" || name == "--help" ||
                       name == "--version";
        // Each name here needs its own branch in the chain below; without one, the option would be
        // accepted, its value consumed and then silently ignored.
        static const char* const valued[] = {"--backend", "--screen", "--mode", "--winver",
                                             "--script", "--time", "--snapshot", "--scale"};
        bool takes_value = false;
        for (const char* v : valued) takes_value |= name == v;
        if (!is_flag && !takes_value) {
            error = "unknown option " + name;
            return false;
        }
        if (is_flag) {
            // Tests that an '=' was present, not that something followed it, so --text= is refused
            // as well.
            if (has_value) {
                error = name + " takes no value";
                return false;
            }
            if (name == "--text") o.text = true;
            if (name == "--cursor") o.cursor = true;
            if (name == "--join") o.join = true;
            // Parsing goes on after --help and --version, so a later mistake on the same line is
            // still reported as an error.
            if (name == "--help") o.help = true;
            if (name == "--version") o.version = true;
            continue;
        }
        // Only a leading double dash marks a forgotten value. A single dash passes, which lets
        // --script - name standard input and lets --time -5 be reported as a bad time rather than
        // a missing one. Reading the second character is safe for an empty argument, because the
        // first comparison has already failed on its terminator.
        if (!has_value) {
            // A following option is a forgotten value, not a value that looks odd.
            if (i + 1 < argc && !(argv[i + 1][0] == '-' && argv[i + 1][1] == '-')) {
                value = argv[++i];
                has_value = true;
            }
        }
        // Catches three cases with one message: nothing left on the line, another long option
        // next, and an empty value such as --mode= or a quoted empty argument.
        if (!has_value || value.empty()) {
            error = name + " needs a value";
            return false;
        }

        if (name == "--backend") {
            if (!valid_backend(value)) {
                error = "unknown backend '" + value + "' (headless or x11)";
                return false;
            }
            o.backend = value;
        } else if (name == "--screen") {
            if (!parse_screen(value, o.width, o.height)) {
                error = "bad screen size '" + value + "' (WxH, each from " +
                        std::to_string(min_screen) + " to " + std::to_string(max_screen) + ")";
                return false;
            }
        } else if (name == "--mode") {
            // The lowered form is what gets stored, so later comparisons need only one spelling,
            // while the error quotes the value as it was typed.
            std::string mode = lower(value);
            if (mode != "enhanced" && mode != "standard" && mode != "real") {
                error = "unknown mode '" + value + "' (enhanced, standard or real)";
                return false;
            }
            o.mode = mode;
        } else if (name == "--winver") {
            if (!parse_version(value, o.winver_major, o.winver_minor)) {
                error = "bad version '" + value + "' (X.Y, e.g. 3.0 or 3.10)";
                return false;
            }
        } else if (name == "--script") {
            o.script = value;
        } else if (name == "--time") {
            // Starting the range at 0 keeps -1, the field's initial value, free to mean that no
            // time was given.
            if (!parse_int(value, 0, INT_MAX, o.time_ms)) {
                error = "bad time '" + value + "' (milliseconds, 0 or more)";
                return false;
            }
        } else if (name == "--snapshot") {
            // Only PNG is written; another extension would make a file that lies about
            // its contents.
            if (!is_png_name(value)) {
                error = "--snapshot writes PNG: '" + value + "' does not end in .png";
                return false;
            }
            o.snapshot = value;
        } else if (name == "--scale") {
            if (!parse_int(value, 1, max_scale, o.scale)) {
                error = "bad scale '" + value + "' (1 to " + std::to_string(max_scale) + ")";
                return false;
            }
        }
    }

    // Each round takes one program with its arguments and the '+' after it, so i stands on a
    // program name whenever the loop starts. For example, vecho a b + vcat gives vecho with the
    // command line "a b", then vcat with an empty one.
    while (i < argc) {
        std::string program = argv[i++];
        if (program.empty()) {
            error = "empty program name";
            return false;
        }
        // A '+' can only be met here at the very start or directly after another, since the one
        // that ends a command line is consumed further down; whether a program is already stored
        // tells the two apart.
        if (program == "+") {
            error = o.programs.empty() ? "no program before '+'" : "'+' twice in a row";
            return false;
        }
        // Applies from the second program on, where a leading dash most likely means a misplaced
        // option. The first program is exempt, as "--" may have introduced it. Arguments that
        // start with '-' are not affected: they belong to the command line.
        if (!o.programs.empty() && program[0] == '-') {
            error = "expected a program after '+', got " + program +
                    " (options go before the first program)";
            return false;
        }
        ProgramSpec entry{program, ""};
        // Only an argument that is exactly '+' ends the command line; a+b or ++ is passed on as
        // text.
        for (; i < argc && std::strcmp(argv[i], "+") != 0; ++i) {
            if (!entry.command_line.empty()) entry.command_line += ' ';
            entry.command_line += argv[i];
        }
        o.programs.push_back(std::move(entry));
        if (i < argc) {
            ++i;  // the '+'
            // A trailing '+' has to be caught here, because the outer loop would otherwise simply
            // end and accept it.
            if (i == argc) {
                error = "'+' must be followed by a program";
                return false;
            }
        }
    }
    if (o.programs.empty() && !o.help && !o.version) {
        error = "no program given";
        return false;
    }
    options = std::move(o);
    return true;
}

bool backend_from_environment(LauncherOptions& options, const char* value, std::string& error) {
    // A backend from the command line wins before the environment value is even checked, so a bad
    // W16_BACKEND does no harm then. An unset or empty variable counts as success and leaves the
    // backend empty, meaning the default is still to be chosen.
    if (!options.backend.empty() || !value || !*value) return true;
    if (!valid_backend(value)) {
        error = std::string("W16_BACKEND: unknown backend '") + value + "' (headless or x11)";
        return false;
    }
    options.backend = value;
    return true;
}

std::string usage_error_line(const std::string& error) { return "w16: " + error + " (see w16 --help)\n"; }

namespace {

// Words filled into lines of at most 79 columns, each line indented.
std::string wrapped(const std::string& text, const std::string& indent) {
    std::string out, line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        // The 1 is the space before the word. With an indent of 2 and 70 columns filled, a word of
        // 6 still fits (79) and one of 7 starts a new line. A word too long for any line is not
        // cut: it gets a line of its own, which then exceeds the limit.
        if (!line.empty() && indent.size() + line.size() + 1 + word.size() > 79) {
            out += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        // Steps over the space; after the last word this goes past the end of the text, which ends
        // the loop.
        start = end + 1;
    }
    if (!line.empty()) out += indent + line + "\n";
    return out;
}

}  // namespace

// The defaults and ranges quoted in this text are typed by hand, so they have to be kept in step
// with LauncherOptions, the limits at the top and the option names in parse_options. Only the key
// names at the end are taken from key_name_list, wrapped to the width of the rest.
std::string usage_text() {
    return "usage: w16 [options] PROGRAM [COMMAND LINE] [+ PROGRAM [COMMAND LINE]]...\n"
           "  PROGRAM            a program's name, in any case: ostrid, tamble2, tamble3,\n"
           "                     VORMIC and the examples vcat and vecho; or the path of a\n"
           "                     module file (NAME.w16)\n"
           "  + PROGRAM ...      start a further program in the same session\n"
           "  --backend NAME     headless or x11 (default: W16_BACKEND, else x11 when\n"
           "                     DISPLAY is set and X11 support is built, else headless;\n"
           "                     when that display cannot be opened, a warning, and the\n"
           "                     session runs headless)\n"
           "  --screen WxH       screen size in pixels, each 16 to 8192 (default 640x480)\n"
           "  --scale N          show each screen pixel as NxN, 1 to 8 (x11; default 1)\n"
           "  --mode MODE        enhanced, standard or real, in any case: what GetWinFlags\n"
           "                     reports (default enhanced)\n"
           "  --winver X.Y       the version GetVersion reports (default 3.0)\n"
           "  --script FILE      run an input script ('-' for standard input); the session\n"
           "                     ends when the script does\n"
           "  --time MS          with no script, end the session after MS milliseconds.\n"
           "                     Headless, session time is simulated: it jumps ahead while\n"
           "                     every program waits, so the run takes far less; the\n"
           "                     default is 3000. In an X11 window time is real and there\n"
           "                     is no default limit: the session ends when its programs\n"
           "                     have ended or the window is closed.\n"
           "  --snapshot FILE    write the screen as PNG when the session ends; FILE must\n"
           "                     end in .png\n"
           "  --cursor           draw the mouse pointer into every snapshot (--snapshot and\n"
           "                     the script's snap), its shape at its last position; the\n"
           "                     screen and the text capture are left without it\n"
           "  --text             print the text capture when the session ends (the default\n"
           "                     headless when no --snapshot is given); a minimized\n"
           "                     window's line ends in (iconic)\n"
           "  --join             start the program in the session already running for this\n"
           "                     user and display, and exit with its exit code; with none\n"
           "                     running, start one that later --join commands join\n"
           "                     (headless, that needs --time or --script to end it)\n"
           "  --version, -V      print the version of w16 and of Windows it reports\n"
           "  --help, -h         show this text\n"
           "Options also take the form --option=value. The rest of the command line after\n"
           "PROGRAM, joined by single spaces, is the program's command line; a lone '+'\n"
           "ends it.\n"
           "\n"
           "In a window: captions, menus and message boxes use the proportional System\n"
           "font. The system menu (its box or Alt+Space) holds Restore, Move, Size,\n"
           "Minimize, Maximize and Close, and in a console window Copy all (its text to\n"
           "the clipboard) and Paste (the clipboard's text typed in). Minimize makes a\n"
           "window its class icon, in a row from the bottom left: drag it to move it,\n"
           "double-click it to restore it. The wheel scrolls a window with a vertical\n"
           "scroll bar. The clipboard is shared by the session's programs and, in an X\n"
           "window, with X programs. The mouse pointer takes w16's own cursor pictures\n"
           "(arrow, I-beam, hourglass, sizing arrows...); --cursor draws it into snapshots.\n"
           "\n"
           "Environment:\n"
           "  W16_PATH           folders to look for programs in, separated by ':',\n"
           "                     searched before the programs installed with w16\n"
           "  W16_BACKEND        the backend when --backend is not given\n"
           "  DISPLAY            the X display of the x11 backend\n"
           "\n"
           "Exit status: the first program's exit code (its low 8 bits), or 128 plus the\n"
           "signal when it faulted (139 SIGSEGV, 136 SIGFPE, 135 SIGBUS, 132 SIGILL, 134\n"
           "abort); 2 for a usage error, a script that cannot be read or run, a program\n"
           "that cannot be started, a snapshot that cannot be written, or a lost X display.\n"
           "SIGINT, SIGTERM and SIGHUP end the session as its end does, but without the\n"
           "snapshot and the text capture; w16 then ends by the same signal.\n"
           "\n"
           "Script commands, one a line ('#' starts a comment): wait MS, type TEXT,\n"
           "key NAME [xN], click X Y, hover X Y (the mouse moved there, no button down),\n"
           "drag X1 Y1 X2 Y2, resize W H, move X Y, close, snap [--cursor] FILE (with\n"
           "--cursor, the mouse pointer drawn in), snaptext FILE, start PROGRAM [ARGS],\n"
           "clipboard-set FILE (the file's text on the clipboard), clipboard-get FILE (the\n"
           "clipboard's text to the file), wheel X Y N (N notches, down when positive).\n"
           "Key names, in any case, after any of Shift, Ctrl and Alt joined by '+'\n"
           "(Alt+F4, Shift+Tab):\n" +
           wrapped(key_name_list(), "  ");
}

std::string version_text() {
    // A fresh structure supplies the Windows version, so the text shows the built-in default even
    // when --winver is on the same command line.
    LauncherOptions defaults;
    // W16_VERSION must be a string literal, as it is joined to its neighbours by literal
    // concatenation before any + is applied.
    return "w16 " W16_VERSION "\nWindows " + std::to_string(defaults.winver_major) + "." +
           std::to_string(defaults.winver_minor) +
           " (what GetVersion reports unless --winver says otherwise)\n";
}

}  // namespace w16
