// The w16 command line: options, then a program and its command line, then optionally
// '+' and further programs with theirs.
#pragma once

#include <string>
#include <vector>

namespace w16 {

struct ProgramSpec {
    std::string name;          // a program's name or a module file's path
    std::string command_line;  // its arguments, joined by single spaces
};

struct LauncherOptions {
    std::string backend;  // "" = the default for the environment
    int width = 640, height = 480;
    std::string mode = "enhanced";
    int winver_major = 3, winver_minor = 0;
    std::string script;  // "-" = standard input
    int time_ms = -1;    // -1 = not given
    std::string snapshot;
    bool cursor = false;  // snapshots draw the mouse pointer
    bool text = false;
    int scale = 1;
    bool join = false;
    bool help = false;
    bool version = false;
    std::vector<ProgramSpec> programs;
};

// False with a one-line error for a usage error. With --help or --version no program
// is needed.
bool parse_options(int argc, char** argv, LauncherOptions& options, std::string& error);

// W16_BACKEND (value may be null) chooses the backend when --backend did not.
bool backend_from_environment(LauncherOptions& options, const char* value, std::string& error);

// What a usage error prints: the one line that matters and where to read more.
std::string usage_error_line(const std::string& error);

std::string usage_text();
std::string version_text();

}  // namespace w16
