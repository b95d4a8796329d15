// The clipboard between a session in an X window and other X clients, through the X
// CLIPBOARD selection, with xclip as the other client.
#include "x11e2e/x11_session.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace w16::x11e2e {
namespace {

std::string temp_file(const std::string& name, const std::string& bytes) {
    const std::string path = ::testing::TempDir() + "w16-x11-clip-" + std::to_string(getpid()) + "-" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// What xclip reads from the selection as this target; "(failed)" when it cannot.
std::string xclip_out(const std::string& target) {
    const std::string command = "timeout 5 xclip -selection clipboard -o -t " + target + " 2>/dev/null";
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p) return "(failed)";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    return ::pclose(p) == 0 ? out : "(failed)";
}

// xclip holding the selection with a file's text until it is stopped.
class XclipOwner {
public:
    explicit XclipOwner(const std::string& path) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execlp("xclip", "xclip", "-selection", "clipboard", "-quiet", "-i", path.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~XclipOwner() {
        if (pid_ <= 0) return;
        // Killed outright: a signal the test process blocks stays blocked in its child.
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    XclipOwner(const XclipOwner&) = delete;
    XclipOwner& operator=(const XclipOwner&) = delete;

private:
    pid_t pid_ = -1;
};

// Polls until fn() gives want; the last result.
template <class F>
std::string wait_for(const std::string& want, F fn) {
    std::string got;
    for (int i = 0; i < 50 && (got = fn()) != want; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return got;
}

class X11ClipboardTest : public X11Session {
protected:
    void SetUp() override {
        if (testing::find_program("xclip").empty()) GTEST_SKIP() << "xclip is not installed";
        X11Session::SetUp();
    }
};

TEST_F(X11ClipboardTest, SessionTextIsReadByAnotherClient) {
    const std::string in = temp_file("in.txt", "Gr\xC3\xBC\xC3\x9F" "e\nzwei \xE2\x82\xAC");
    const std::string script = temp_file("set.txt", "clipboard-set " + in + "\nwait 20000\n");
    ASSERT_NO_FATAL_FAILURE(start({"vecho"}, "vecho", 1, {"--script", script}));
    EXPECT_EQ(wait_for("Gr\xC3\xBC\xC3\x9F" "e\nzwei \xE2\x82\xAC", [] { return xclip_out("UTF8_STRING"); }),
              "Gr\xC3\xBC\xC3\x9F" "e\nzwei \xE2\x82\xAC");
    // As Latin-1 the euro sign has no place.
    EXPECT_EQ(xclip_out("STRING"), "Gr\xFC\xDF" "e\nzwei ?");
    const std::string targets = xclip_out("TARGETS");
    EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
    EXPECT_NE(targets.find("STRING"), std::string::npos) << targets;
    close_x_window();
    EXPECT_EQ(finish(), 0) << output();
}

TEST_F(X11ClipboardTest, AnotherClientsTextIsPastedAndWrittenOut) {
    const std::string text = "Gr\xC3\xBC\xC3\x9F" "e\nzwei \xE2\x82\xAC";
    XclipOwner owner(temp_file("theirs.txt", text));
    ASSERT_EQ(wait_for(text, [] { return xclip_out("UTF8_STRING"); }), text);
    const std::string out = ::testing::TempDir() + "w16-x11-clip-" + std::to_string(getpid()) + "-out.txt";
    const std::string script =
        temp_file("get.txt", "wait 500\nclipboard-get " + out + "\nkey Alt+Space\nkey P\nwait 500\n");
    ASSERT_NO_FATAL_FAILURE(start({"vecho"}, "vecho", 1, {"--script", script}));
    EXPECT_EQ(finish(), 0) << output();
    EXPECT_EQ(slurp(out), text);
    const std::vector<CapturedWindow> windows = capture();
    const CapturedWindow* w = find_captured(windows, "vecho");
    ASSERT_NE(w, nullptr) << output();
    EXPECT_EQ(count_rows(*w, "> Gr\xC3\xBC\xC3\x9F" "e"), 1) << describe(w);
    EXPECT_EQ(count_rows(*w, "zwei"), 1) << describe(w);
}

}  // namespace
}  // namespace w16::x11e2e
