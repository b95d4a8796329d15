// The soak's generator: long, plausible user sessions as input-script lines. It looks
// at the live session before each step (which windows are where, which is active), so
// that clicks and drags land on captions, boxes, menu bars, frames and scroll bars
// rather than anywhere; the session is deterministic, so a seed always gives the same
// script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace w16 {
class Session;
}

namespace w16::soak {

// A program the generator may start, with its command line.
struct Program {
    std::string name;
    std::string args;
};

struct GeneratorOptions {
    std::vector<std::string> pictures;  // PCX files for the viewer
    std::string large_file;             // a long text file for vcat
    int max_tasks = 5;                  // no start while this many run
};

// A small, portable generator of numbers: the same seed gives the same numbers on every
// library, which std's distributions do not promise.
class Random {
public:
    // The seed is mixed first: splitmix's state only steps by a constant, so neighbouring
    // seeds taken as they are would give the same numbers one step apart.
    explicit Random(uint64_t seed) : state_(mix(seed)) {}
    uint64_t next();
    int below(int n);                // 0 .. n-1; 0 when n <= 0
    int between(int lo, int hi);     // lo .. hi, both included
    bool chance(int percent);

private:
    static uint64_t mix(uint64_t z);
    uint64_t state_;
};

class Generator {
public:
    Generator(uint64_t seed, GeneratorOptions options);

    // The program that the session starts with, as the launcher's PROGRAM argument.
    Program first_program();
    // The next step: one script line or a few that belong together (a menu opened and
    // then worked). The session is idle when this is called.
    std::vector<std::string> next(Session& session);

private:
    Program any_program();
    std::vector<std::string> start(Session& session);
    std::vector<std::string> click(Session& session);
    std::vector<std::string> drag(Session& session);
    std::vector<std::string> wheel(Session& session);
    std::vector<std::string> key();
    std::vector<std::string> type();
    std::vector<std::string> menu(Session& session);

    Random random_;
    GeneratorOptions options_;
};

}  // namespace w16::soak
