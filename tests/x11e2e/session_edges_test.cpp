// How a session in an X window ends at its edges: its X server going away, a signal,
// and a script that runs on after the last program ended.
#include "x11e2e/x11_session.h"

#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "launcher/run_launcher.h"

namespace w16::x11e2e {
namespace {

// A runtime directory of the test's own, so that the socket of a --join session is
// nobody else's.
class X11EdgesTest : public X11Session {
protected:
    void SetUp() override {
        X11Session::SetUp();
        runtime_ = ::testing::TempDir() + "w16-x11-edges-" + std::to_string(getpid());
        mkdir(runtime_.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        X11Session::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(runtime_, ignored);
    }
    // Where the session on this test's display offers itself to --join.
    std::string join_socket() const {
        std::string display = std::getenv("DISPLAY");
        for (char& c : display)
            if (c == ':' || c == '/') c = '_';
        return runtime_ + "/w16/session" + display + ".sock";
    }
    static bool exists(const std::string& path) {
        struct stat st{};
        return stat(path.c_str(), &st) == 0;
    }

private:
    std::string runtime_;
};

size_t count(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

TEST_F(X11EdgesTest, TheXServerGoingAwayEndsTheSessionWithAMessage) {
    std::string display = std::getenv("DISPLAY");
    ASSERT_NO_FATAL_FAILURE(start({"tamble2"}, "", 1, {"--join"}));
    ASSERT_TRUE(exists(join_socket()));
    end_x_server();
    EXPECT_EQ(finish(10000), 2) << output();
    std::string out = output();
    EXPECT_EQ(count(out, "w16: the X server of display " + display + " went away\n"), 1u) << out;
    EXPECT_EQ(out.find("=="), std::string::npos) << "a capture was printed:\n" << out;
    EXPECT_FALSE(exists(join_socket())) << "the join socket was left behind";
}

TEST_F(X11EdgesTest, ASignalEndsTheSession) {
    ASSERT_NO_FATAL_FAILURE(start({"tamble2"}, "", 1, {"--join"}));
    ASSERT_EQ(kill(launcher().pid(), SIGINT), 0);
    EXPECT_TRUE(launcher().wait(10000)) << output();
    EXPECT_EQ(launcher().end_signal(), SIGINT) << output();
    EXPECT_NE(output().find("w16: ended by SIGINT\n"), std::string::npos) << output();
    EXPECT_FALSE(exists(join_socket())) << "the join socket was left behind";
}

TEST_F(X11EdgesTest, AScriptThatOutlivesItsProgramsEndsWithThem) {
    std::string script = write_temp("outlives.txt", "wait 500\nclose\nwait 60000\nwait 60000\n");
    LauncherProcess session({"--backend", "x11", "--script", script, "tamble2"});
    ASSERT_TRUE(session.started());
    EXPECT_TRUE(session.wait(20000)) << "the waits after the last program ended were waited for";
    EXPECT_EQ(session.status(), 0) << session.output();
}

}  // namespace
}  // namespace w16::x11e2e
