/*
 * Turns a script into driver commands and checks the screen after each one. The whole script is
 * parsed first, so a syntax error fails before anything runs. Each command then goes through the
 * driver, and the session compares the live screen with a full repaint. The first error or
 * difference becomes a test failure that quotes its line and stops the run.
 */
#include "coherence/coherence_fixture.h"

#include <sstream>
#include <vector>

#include "system/script.h"

namespace coherence {

namespace {

w16::test::Options options() {
    w16::test::Options o;
    o.module_dirs = {W16_MODULE_DIR};
    return o;
}

}  // namespace

std::string start_line(const std::string& program) {
    if (program == "VORMIC") return "start VORMIC " W16_TEST_DATA_DIR "/pcx/planes4_37x11.pcx";
    if (program == "vcat") return "start vcat " W16_TEST_DATA_DIR "/pcx/make_fixtures.py";
    return "start " + program;
}

// The driver works on the session held here, so session must stay declared before driver: members
// are built in that order and destroyed in reverse.
Coherence::Coherence() : session(options()), driver(std::make_unique<w16::Driver>(session.session())) {}

std::string Coherence::differences() {
    std::vector<RECT> diff = session.repaint_differences();
    if (diff.empty()) return "";
    std::string out = std::to_string(diff.size()) + " rectangles differ:";
    // The count above covers every rectangle; only the first eight are spelled out.
    for (size_t i = 0; i < diff.size() && i < 8; ++i)
        out += " (" + std::to_string(diff[i].left) + "," + std::to_string(diff[i].top) + "," +
               std::to_string(diff[i].right) + "," + std::to_string(diff[i].bottom) + ")";
    return out + "\n" + session.text_capture();
}

bool Coherence::run(const std::string& script) {
    std::istringstream in(script);
    std::vector<w16::ScriptCommand> commands;
    std::string error;
    if (!w16::parse_script(in, commands, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    std::istringstream lines(script);
    std::string text;
    int line_no = 0;
    size_t next = 0;
    while (std::getline(lines, text)) {
        ++line_no;
        // Commands are matched by their 1-based line number and must come in line order. A line
        // may hold several commands or none.
        for (; next < commands.size() && commands[next].line == line_no; ++next) {
            if (!driver->run(commands[next], error)) {
                ADD_FAILURE() << "line " << line_no << " (" << text << "): " << error;
                return false;
            }
            std::string diff = differences();
            if (!diff.empty()) {
                ADD_FAILURE() << "after line " << line_no << " (" << text << "): " << diff;
                return false;
            }
        }
    }
    return true;
}

}  // namespace coherence
