#include "launcher/options.h"

#include <climits>
#include <cstring>

namespace w16 {

namespace {

constexpr int min_screen = 16;
constexpr int max_screen = 8192;
constexpr int max_scale = 8;

// A whole decimal number, no sign, within [low, high].
bool parse_int(const std::string& s, int low, int high, int& value) {
    if (s.empty() || s.size() > 10) return false;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) return false;
    value = int(v);
    return true;
}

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

}  // namespace

bool parse_options(int argc, char** argv, LauncherOptions& options, std::string& error) {
    LauncherOptions o;
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') break;
        if (arg == "-h") arg = "--help";

        std::string name = arg, value;
        bool has_value = false;
        if (size_t eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            has_value = true;
        }

        bool is_flag = name == "--text" || name == "--join" || name == "--help";
        static const char* const valued[] = {"--backend", "--screen", "--mode", "--winver",
                                             "--script", "--time", "--snapshot", "--scale"};
        bool takes_value = false;
        for (const char* v : valued) takes_value |= name == v;
        if (!is_flag && !takes_value) {
            error = "unknown option " + name + " (see w16 --help)";
            return false;
        }
        if (is_flag) {
            if (has_value) {
                error = name + " takes no value";
                return false;
            }
            if (name == "--text") o.text = true;
            if (name == "--join") o.join = true;
            if (name == "--help") o.help = true;
            continue;
        }
        if (!has_value) {
            // A following option is a forgotten value, not a value that looks odd.
            if (i + 1 < argc && !(argv[i + 1][0] == '-' && argv[i + 1][1] == '-')) {
                value = argv[++i];
                has_value = true;
            }
        }
        if (!has_value || value.empty()) {
            error = name + " needs a value";
            return false;
        }

        if (name == "--backend") {
            if (value != "headless" && value != "x11") {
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
            if (value != "enhanced" && value != "standard" && value != "real") {
                error = "unknown mode '" + value + "' (enhanced, standard or real)";
                return false;
            }
            o.mode = value;
        } else if (name == "--winver") {
            if (!parse_version(value, o.winver_major, o.winver_minor)) {
                error = "bad version '" + value + "' (X.Y, e.g. 3.0 or 3.10)";
                return false;
            }
        } else if (name == "--script") {
            o.script = value;
        } else if (name == "--time") {
            if (!parse_int(value, 0, INT_MAX, o.time_ms)) {
                error = "bad time '" + value + "' (milliseconds, 0 or more)";
                return false;
            }
        } else if (name == "--snapshot") {
            o.snapshot = value;
        } else if (name == "--scale") {
            if (!parse_int(value, 1, max_scale, o.scale)) {
                error = "bad scale '" + value + "' (1 to " + std::to_string(max_scale) + ")";
                return false;
            }
        }
    }

    while (i < argc) {
        std::string program = argv[i++];
        if (program.empty()) {
            error = "empty program name";
            return false;
        }
        if (program == "+") {
            error = o.programs.empty() ? "no program before '+'" : "'+' twice in a row";
            return false;
        }
        if (!o.programs.empty() && program[0] == '-') {
            error = "expected a program after '+', got " + program +
                    " (options go before the first program)";
            return false;
        }
        ProgramSpec entry{program, ""};
        for (; i < argc && std::strcmp(argv[i], "+") != 0; ++i) {
            if (!entry.command_line.empty()) entry.command_line += ' ';
            entry.command_line += argv[i];
        }
        o.programs.push_back(std::move(entry));
        if (i < argc) {
            ++i;  // the '+'
            if (i == argc) {
                error = "'+' must be followed by a program";
                return false;
            }
        }
    }
    if (o.programs.empty() && !o.help) {
        error = "no program given (see w16 --help)";
        return false;
    }
    options = std::move(o);
    return true;
}

std::string usage_text() {
    return "usage: w16 [options] PROGRAM [COMMAND LINE] [+ PROGRAM [COMMAND LINE]]...\n"
           "  PROGRAM            a program's name (ostrid, tamble2, tamble3, VORMIC; any case)\n"
           "                     or the path of a module file\n"
           "  + PROGRAM ...      start a further program in the same session\n"
           "  --backend NAME     headless or x11 (default: x11 when DISPLAY is set and X11\n"
           "                     support is built, otherwise headless)\n"
           "  --screen WxH       screen size in pixels (default 640x480)\n"
           "  --scale N          show each screen pixel as NxN (x11; default 1)\n"
           "  --mode MODE        enhanced, standard or real: what GetWinFlags reports\n"
           "                     (default enhanced)\n"
           "  --winver X.Y       the version GetVersion reports (default 3.0)\n"
           "  --script FILE      run an input script ('-' for standard input)\n"
           "  --time MS          with no script, how long the session runs before it ends\n"
           "                     (headless)\n"
           "  --snapshot FILE    write the screen as PNG when the session ends\n"
           "  --text             print the text capture when the session ends (the default\n"
           "                     headless when no --snapshot is given)\n"
           "  --join             start the program in the session already running for this\n"
           "                     user and display, and exit with its exit code; with none\n"
           "                     running, start one that later --join commands join\n"
           "  --help             show this text\n"
           "Options also take the form --option=value. The rest of the command line after\n"
           "PROGRAM, joined by single spaces, is the program's command line; a lone '+'\n"
           "ends it.\n";
}

}  // namespace w16
