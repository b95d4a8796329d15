// Input scripts come from users: any bytes must give commands that keep the parser's
// promises, or a clean error.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "screen/script.h"

using w16::ScriptCommand;
using Kind = ScriptCommand::Kind;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

size_t numbers_for(Kind k) {
    switch (k) {
    case Kind::wait: return 1;
    case Kind::click:
    case Kind::resize:
    case Kind::move: return 2;
    case Kind::drag: return 4;
    default: return 0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<ScriptCommand> commands;
    std::string error;
    if (!w16::parse_script(in, commands, error)) {
        check(error.rfind("line ", 0) == 0 && commands.empty());
        return 0;
    }
    int last_line = 0;
    for (const ScriptCommand& c : commands) {
        check(c.line > last_line);
        last_line = c.line;
        check(c.numbers.size() == numbers_for(c.kind));
        if (c.kind == Kind::wait) check(c.numbers[0] >= 0);
        if (c.kind == Kind::resize) check(c.numbers[0] >= 0 && c.numbers[1] >= 0);
        if (c.kind == Kind::key) check(c.repeat >= 1 && c.key.vk != 0);
        if (c.kind == Kind::type) {
            check(!c.text.empty());
            for (char ch : c.text) {
                w16::KeyStroke k;
                check(w16::key_for_char(uint8_t(ch), k));
            }
        }
        if (c.kind == Kind::snap || c.kind == Kind::snaptext || c.kind == Kind::start)
            check(!c.text.empty() && c.text.find('#') == std::string::npos);
    }
    return 0;
}
