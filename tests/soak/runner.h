// The soak's runner: plays a session (a first program, as the launcher starts it, and
// then script lines) in a headless session of a child process, and checks it:
// - at every idle point, after each line, the screen is true (oracle.h);
// - every line can be carried out;
// - at the end, when every window left has been closed as the launcher closes them,
//   every task has ended, each with status 0;
// - the process neither crashes nor hangs, and the sanitizers, when built in, report
//   nothing (they end the child with a non-zero status).
// A child of its own per run keeps a crash from taking the caller with it and gives the
// programs' globals a fresh start each time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "soak/generator.h"

namespace w16::soak {

struct Case {
    Program first;
    std::vector<std::string> lines;
};

struct Outcome {
    enum class Kind { pass, oracle, command, not_ended, status, crash, timeout };
    Kind kind = Kind::pass;
    int line = 0;  // the 1-based script line after which it showed; 0 once the first
                   // program started, -1 at the end
    std::string message;
    bool failed() const { return kind != Kind::pass; }
};

struct RunOptions {
    std::string module_dir;
    int width = 640;
    int height = 480;
    int timeout_seconds = 120;  // of real time, for the whole run
    bool show_output = false;   // pass on what the session printed (else only a crash's summary)
    bool check_screen = true;   // off: look past screen faults for the others
};

const char* kind_name(Outcome::Kind kind);
// "the oracle found ... after line 12: ..." in one line.
std::string describe(const Outcome& outcome);

// The case as a script file for the launcher, with a comment saying how to run it.
std::string script_text(const Case& c, const std::string& heading = "");

// Plays a case and reports the first fault it shows.
Outcome play(const Case& c, const RunOptions& options);

// Generates a session of about steps lines from the seed and plays it as it is made;
// played receives what was played, up to the fault if there was one.
Outcome soak(uint64_t seed, int steps, const GeneratorOptions& generator, const RunOptions& options,
             Case& played);

// Writes a long text file for vcat: numbered lines of many lengths, tabs among them,
// some longer than a console line.
bool write_large_text(const std::string& path, int lines, std::string& error);

}  // namespace w16::soak
