// w16-soak: long random sessions, checked at every step, for runs longer than the test
// suite's. A failing seed prints the shortest script that still fails.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "soak/files.h"
#include "soak/runner.h"
#include "soak/shrink.h"

using namespace w16::soak;

namespace {

// The exit status tells the cases apart: 0 when no run showed a fault or help was asked for, 1
// when one did, and 2 when an argument, the replay script or the soak's files could not be used.
const char kUsage[] =
    "usage: w16-soak [--seed N] [--seeds K] [--steps M] [--timeout S] [--no-shrink] [--print]\n                [--output] [--no-screen]\n"
    "       w16-soak --replay FILE PROGRAM [ARGS]\n"
    "  --seed N      the first seed (default 1)\n"
    "  --seeds K     how many seeds from N on (default 1)\n"
    "  --steps M     script lines per seed (default 1000)\n"
    "  --timeout S   real seconds a run may take (default 600)\n"
    "  --no-shrink   print a failing script as it was played\n"
    "  --print       print every script played, failing or not\n"
    "  --output      pass on what each session printed\n"
    "  --no-screen   skip the screen check, to look past its faults for others\n"
    "  --replay      play a script with the checks, starting PROGRAM first\n";

int usage(const char* message) {
    std::fprintf(stderr, "w16-soak: %s\n%s", message, kUsage);
    return 2;
}

// Takes the text only when strtoll consumed all of it: "12x" stops at the x, "" leaves end at
// text, and an overflow shows only in errno, which is why that is cleared first. out is written
// even when the result is false.
bool number(const char* text, long long lo, long long hi, long long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(text, &end, 10);
    return errno == 0 && end != text && *end == 0 && out >= lo && out <= hi;
}

// Prints the fault and the script, shrunk unless asked not to; true when there was none.
bool report(const std::string& title, Case c, Outcome outcome, const RunOptions& options, bool shrink,
            bool print) {
    // The case and the outcome are copies, since shrinking below replaces both and the caller's
    // stay as they were played.
    if (!outcome.failed()) {
        std::printf("%s: %zu lines, no fault\n", title.c_str(), c.lines.size());
        if (print) std::printf("%s", script_text(c, title).c_str());
        return true;
    }
    std::printf("%s: %s\n", title.c_str(), describe(outcome).c_str());
    // Shrinking plays many candidates and can take long, so the fault found is put out before it
    // starts.
    std::fflush(stdout);
    if (shrink) {
        size_t before = c.lines.size();
        // shrink_case also overwrites outcome with that of the shrunk script, so the messages
        // below give its line numbers, not those of the first run.
        c = shrink_case(c, outcome, options);
        std::printf("shrunk from %zu lines to %zu: %s\n", before, c.lines.size(), describe(outcome).c_str());
    }
    std::printf("%s", script_text(c, title + ": " + describe(outcome)).c_str());
    std::fflush(stdout);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    long long seed = 1, seeds = 1, steps = 1000, timeout = 600;
    bool shrink = true, print = false, output = false;
    RunOptions options;
    options.module_dir = W16_MODULE_DIR;
    std::string replay;
    Program replay_first;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i on to the option's value, so the loop does not read it as an option next. When
        // the option is the last argument, the test before && fails and argv is not read past its
        // end.
        auto value = [&](long long lo, long long hi, long long& out) {
            return i + 1 < argc && number(argv[++i], lo, hi, out);
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--seed") {
            // The bound leaves room for seed + seeds in the loop below: 2^62 plus at most 1000000
            // still fits a long long.
            if (!value(0, (1ll << 62), seed)) return usage("--seed takes a number");
        } else if (a == "--seeds") {
            if (!value(1, 1000000, seeds)) return usage("--seeds takes a number from 1 to 1000000");
        } else if (a == "--steps") {
            if (!value(1, 10000000, steps)) return usage("--steps takes a number from 1 to 10000000");
        } else if (a == "--timeout") {
            if (!value(1, 86400, timeout)) return usage("--timeout takes seconds from 1 to 86400");
        } else if (a == "--no-shrink") {
            shrink = false;
        } else if (a == "--no-screen") {
            options.check_screen = false;
        } else if (a == "--output") {
            output = true;
        } else if (a == "--print") {
            print = true;
        } else if (a == "--replay") {
            if (i + 2 >= argc) return usage("--replay takes a script file and a program");
            replay = argv[++i];
            replay_first.name = argv[++i];
            // Everything after PROGRAM becomes its arguments, joined by single spaces, so the
            // tool's own options must come before --replay. For example, "--replay s.txt vcat a b"
            // starts vcat with "a b".
            for (++i; i < argc; ++i) replay_first.args += (replay_first.args.empty() ? "" : " ") + std::string(argv[i]);
        } else {
            return usage(("unknown option " + a).c_str());
        }
    }

    // This replaces the default of 120 in RunOptions even when --timeout is not given; the
    // option's limit of 86400 keeps the cast within int.
    options.timeout_seconds = int(timeout);
    options.show_output = output;

    if (!replay.empty()) {
        std::ifstream in(replay);
        if (!in) return usage(("cannot read " + replay).c_str());
        Case c{replay_first, {}};
        std::string line;
        while (std::getline(in, line)) {
            size_t first = line.find_first_not_of(" \t\r");
            if (first != std::string::npos && line[first] != '#') c.lines.push_back(line);
        }
        return report(replay, c, play(c, options), options, shrink, print) ? 0 : 1;
    }

    const char* tmp = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    SoakFiles files(tmp && *tmp ? tmp : "/tmp", W16_TEST_DATA_DIR "/pcx");
    if (!files.ok()) {
        std::fprintf(stderr, "w16-soak: %s\n", files.error().c_str());
        return 2;
    }
    int failures = 0;
    for (long long s = seed; s < seed + seeds; ++s) {
        Case played;
        Outcome o = soak(uint64_t(s), int(steps), files.generator_options(), options, played);
        if (!report("seed " + std::to_string(s), played, o, options, shrink, print)) ++failures;
    }
    if (failures) {
        // The printed scripts can name these files, so they have to outlast files for a later
        // --replay to work.
        files.keep();
        std::printf("%d of %lld seeds failed; the scripts' files are in %s\n", failures, seeds, files.folder().c_str());
    }
    return failures ? 1 : 0;
}
