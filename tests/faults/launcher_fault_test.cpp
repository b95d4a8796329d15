// Faults seen from the launcher: its status when the first program faulted, the others
// going on, and a fault of the platform ending the session with a message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "launcher/run_launcher.h"

namespace {

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(LauncherFault, FirstProgramFaultingGivesItsStatus) {
    LauncherResult r = run_w16(std::string("--time 500 ") + FAULTER_MODULE + " null paint");
    EXPECT_EQ(r.status, 128 + 11) << r.out;
    EXPECT_EQ(count_of(r.out, "faulted"), 1) << r.out;
    EXPECT_NE(r.out.find("w16: FAULTER (task 1) faulted: SIGSEGV at 0x"), std::string::npos) << r.out;
}

TEST(LauncherFault, OthersGoOnAfterOneFaults) {
    std::string script = write_temp("fault_others.txt", std::string("wait 300\nstart ") + FAULTER_MODULE +
                                                            " abort timer\nwait 500\n");
    LauncherResult r = run_w16("--script " + script + " tamble2");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("w16: FAULTER (task 2) faulted: abort called at 0x"), std::string::npos) << r.out;
    // The text capture at the end: tamble2's window with its report, no trace of the other.
    EXPECT_NE(r.out.find("== Introduction to VEXLO"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("== Faulter"), std::string::npos) << r.out;
}

struct PlatformCase {
    bool at_load;
    const char* args;
    const char* says;
};

TEST(LauncherFault, PlatformFaultEndsTheSessionWithAMessage) {
    const PlatformCase cases[] = {
        // A bad pointer handed to the platform faults in the platform's code, not the program's.
        {false, " platform", "running FAULTER (task 1); the session ends"},
        // Deep in the C library, where the program's output stream is locked.
        {false, " printf", "running FAULTER (task 1); the session ends"},
        {true, "", "outside any program's task; the session ends"},
    };
    for (const PlatformCase& c : cases) {
        std::string cmd = std::string("--time 500 ") + FAULTER_MODULE + c.args;
        if (c.at_load) setenv("FAULTER_AT_LOAD", "1", 1);
        LauncherResult r = run_w16(cmd);
        unsetenv("FAULTER_AT_LOAD");
        EXPECT_NE(r.status, 0) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find("w16: the platform faulted: SIGSEGV at 0x"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(") faulted"), std::string::npos) << r.out;
    }
}

}  // namespace
