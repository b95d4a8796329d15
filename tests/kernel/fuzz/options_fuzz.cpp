// The launcher's command line, as NUL-separated arguments: any of them must parse into
// options within their ranges, or give an error.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/options.h"

namespace {

// Aborts in builds with NDEBUG too, where assert would vanish; the fuzzer reports the abort as a
// crash.
void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

// The bytes "a", NUL, "b" become the arguments w16, a and b. Empty input still gives one empty
// argument, as does a trailing NUL.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"w16"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(char(data[i]));
        }
    }
    args.push_back(current);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change from here on.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    w16::LauncherOptions o;
    std::string error;
    if (!w16::parse_options(int(args.size()), argv.data(), o, error)) {
        // A refusal must come with a message.
        check(!error.empty());
        return 0;
    }
    check(o.help || o.version || !o.programs.empty());
    check(o.width >= 16 && o.width <= 8192 && o.height >= 16 && o.height <= 8192);
    check(o.scale >= 1 && o.scale <= 8);
    check(o.mode == "enhanced" || o.mode == "standard" || o.mode == "real");
    check(o.winver_minor >= 0 && o.winver_minor <= 255);
    for (const w16::ProgramSpec& p : o.programs) check(!p.name.empty() && p.name != "+");
    return 0;
}
