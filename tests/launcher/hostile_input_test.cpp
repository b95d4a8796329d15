// The red-team cases: bad scripts, outputs that cannot be written, counts past the
// session's bounds. Each is refused with a clear message and exit 2, and loses nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "run_launcher.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file in a folder of this process's own: the suite may run beside itself on one
// machine, and a fixed name in the shared temporary folder would be written by both.
struct OwnFolder {
    std::string path = ::testing::TempDir() + "w16-hostile-files-" + std::to_string(getpid()) + "/";
    OwnFolder() { fs::create_directories(path); }
    ~OwnFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::string own_file(const std::string& name) {
    static const OwnFolder folder;
    return folder.path + name;
}

std::string write_own(const std::string& name, const std::string& text) {
    std::string path = own_file(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string repeat_lines(const std::string& line, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += line + "\n";
    return s;
}

struct Fixtures {
    std::string dir = ::testing::TempDir() + "w16-hostile-" + std::to_string(getpid());
    std::string folder = dir + "/folder.png";
    std::string fifo = dir + "/fifo.png";
    std::string device_link = dir + "/full.png";  // a link to /dev/full
    std::string old_png = dir + "/old.png";
    std::string old_bytes = "not yet a picture, and it must stay";
    Fixtures() {
        fs::remove_all(dir);
        fs::create_directories(folder);
        mkfifo(fifo.c_str(), 0600);
        fs::create_symlink("/dev/full", device_link);
        std::ofstream(old_png, std::ios::binary) << old_bytes;
    }
    ~Fixtures() { fs::remove_all(dir); }
    // Whatever a failed output leaves beside its target.
    size_t entries() const {
        size_t n = 0;
        for (auto it = fs::directory_iterator(dir); it != fs::directory_iterator(); ++it) ++n;
        return n;
    }
};

struct HostileCase {
    const char* what;
    std::string args;      // the launcher's arguments; "SCRIPT" stands for the script file
    std::string script;
    std::string message;   // expected in what the launcher prints
    std::function<bool()> intact = [] { return true; };
    std::string shell_prefix = "";  // run first in the shell that starts the launcher
};

TEST(HostileInput, EachCaseIsRefusedAndLosesNothing) {
    Fixtures f;
    const std::string million(1000000, 'a');
    const HostileCase cases[] = {
        {"a snapshot through a link to a device", "--snapshot " + f.device_link + " tamble2", "",
         "w16: cannot write the snapshot: " + f.device_link + ": is a symbolic link",
         [&] { return fs::is_character_file("/dev/full") && fs::is_symlink(f.device_link); }},
        {"snap onto a device", "--script SCRIPT tamble2", "snap /dev/full\nwait 10\n",
         "line 1: /dev/full: is a device", [] { return fs::is_character_file("/dev/full"); }},
        {"snaptext onto a device", "--script SCRIPT tamble2", "wait 10\nsnaptext /dev/full\n",
         "line 2: /dev/full: is a device", [] { return fs::is_character_file("/dev/full"); }},
        {"a snapshot onto a folder", "--snapshot " + f.folder + " tamble2", "", "is a folder",
         [&] { return fs::is_directory(f.folder); }},
        {"snaptext onto a fifo", "--script SCRIPT tamble2", "snaptext " + f.fifo + "\n", "is a fifo",
         [&] { return fs::is_fifo(f.fifo); }},
        {"a snapshot that outgrows the file-size limit", "--snapshot " + f.old_png + " tamble2", "",
         "w16: cannot write the snapshot: " + f.old_png + ": File too large",
         [&] { return slurp(f.old_png) == f.old_bytes; }, "ulimit -f 2; trap '' XFSZ;"},
        {"snap that outgrows the file-size limit", "--script SCRIPT tamble2", "snap " + f.old_png + "\n",
         "line 1: " + f.old_png + ": File too large", [&] { return slurp(f.old_png) == f.old_bytes; },
         "ulimit -f 2; trap '' XFSZ;"},
        {"a drag past the coordinates", "--script SCRIPT tamble2", "drag 0 0 2000000000 0\n",
         "line 1: drag: '2000000000' is out of range (-32767 to 32767)"},
        {"a resize past the sizes", "--script SCRIPT tamble2", "wait 5\nresize 2147483647 2147483647\n",
         "line 2: resize: '2147483647' is out of range (0 to 32767)"},
        {"a move past the coordinates", "--script SCRIPT tamble2", "move 2147483647 2147483647\n",
         "line 1: move: '2147483647' is out of range"},
        {"a move before the coordinates", "--script SCRIPT tamble2", "move -2147483647 -2147483647\n",
         "line 1: move: '-2147483647' is out of range"},
        {"sixty hours of key strokes", "--script SCRIPT tamble2", "key A x2147483647\n",
         "line 1: key: repeat count must be from 1 to 10000"},
        {"one repeat too many", "--script SCRIPT tamble2", "key A x10001\n",
         "line 1: key: repeat count must be from 1 to 10000"},
        {"a wait of a day", "--script SCRIPT tamble2", "wait 86400000\n",
         "line 1: wait: '86400000' is out of range (0 to 3600000)"},
        {"a type line of a million characters", "--script SCRIPT vecho", "type " + million + "\n",
         "line 1: longer than 65536 bytes"},
        {"the 65th task", "--script SCRIPT tamble2", repeat_lines("start vecho", 64),
         "line 64: cannot start vecho: the session already runs 64 tasks"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        size_t entries = f.entries();
        std::string args = c.args;
        size_t at = args.find("SCRIPT");
        if (at != std::string::npos) args.replace(at, 6, write_own("hostile.txt", c.script));
        LauncherResult r = run_w16("--backend headless " + args, c.shell_prefix);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        // One line says what went wrong.
        size_t w16_lines = 0;
        for (size_t p = r.out.find("w16: "); p != std::string::npos; p = r.out.find("w16: ", p + 1)) ++w16_lines;
        EXPECT_EQ(w16_lines, 1u) << r.out;
        EXPECT_TRUE(c.intact());
        EXPECT_EQ(f.entries(), entries) << "nothing is left beside the target";
    }
}

// At the bounds everything is taken, and the driver's arithmetic holds (the sanitizer
// build aborts on an overflow).
TEST(HostileInput, TheExtremesWithinTheBoundsRun) {
    std::string text = own_file("extremes.txt");
    std::string script = write_own("extremes.s",
                                    "move 32767 32767\nmove -32767 -32767\nresize 32767 32767\n"
                                    "resize 0 0\nresize 320 240\nmove 32767 -32767\n"
                                    "drag -32767 -32767 32767 32767\nclick 32767 -32767\n"
                                    "click -32767 32767\nmove 10 10\nsnaptext " + text + "\n");
    LauncherResult r = run_w16("--backend headless --script " + script + " tamble2");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(slurp(text).find("== Introduction to VEXLO [vexlo_class] (10,10,330,250)"), std::string::npos)
        << slurp(text);
}

// The launcher with its standard input on a pipe that the test writes as it goes.
class PipedLauncher {
public:
    // env: variables set for the launcher (an empty value unsets).
    explicit PipedLauncher(const std::string& args, const std::vector<std::pair<std::string, std::string>>& env = {}) {
        int in[2];
        EXPECT_EQ(pipe(in), 0);
        pid_ = fork();
        if (pid_ == 0) {
            for (const auto& [name, value] : env) {
                if (value.empty()) unsetenv(name.c_str());
                else setenv(name.c_str(), value.c_str(), 1);
            }
            dup2(in[0], 0);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            close(in[0]);
            close(in[1]);
            std::string cmd = std::string("exec ") + W16_LAUNCHER + " " + args;
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        writer_ = in[1];
    }
    ~PipedLauncher() {
        if (writer_ >= 0) close(writer_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    void write(const std::string& text) {
        for (size_t done = 0; done < text.size();) {
            ssize_t n = ::write(writer_, text.data() + done, text.size() - done);
            ASSERT_GT(n, 0);
            done += size_t(n);
        }
    }
    // Closes the pipe and waits for the launcher; its exit status and its peak memory.
    int finish(long& max_rss_kb) {
        close(writer_);
        writer_ = -1;
        int status = 0;
        rusage usage{};
        wait4(pid_, &status, 0, &usage);
        pid_ = -1;
        max_rss_kb = usage.ru_maxrss;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int writer_ = -1;
};

bool appears(const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Headless, the session waits for each line; in real time (as a session others may
// join runs) the screen goes on while the pipe is quiet.
TEST(HostileInput, AScriptFromAPipeRunsEachLineAsItComes) {
    char runtime[] = "/tmp/w16-piped-XXXXXX";
    ASSERT_NE(mkdtemp(runtime), nullptr);
    const std::vector<std::pair<std::string, std::string>> private_session = {{"XDG_RUNTIME_DIR", runtime},
                                                                                {"DISPLAY", ""}};
    const std::pair<std::string, std::vector<std::pair<std::string, std::string>>> ways[] = {
        {"--backend headless", {}},
        {"--join", private_session},
    };
    for (const auto& [way, env] : ways) {
        SCOPED_TRACE(way);
        std::string first = own_file("piped_first.txt");
        std::string second = own_file("piped_second.txt");
        fs::remove(first);
        fs::remove(second);
        PipedLauncher w16(way + " --script - vecho", env);
        w16.write("wait 100\ntype piped\\n\nsnaptext " + first + "\n");
        ASSERT_TRUE(appears(first)) << "the line ran while the pipe stayed open";
        EXPECT_NE(slurp(first).find("> piped"), std::string::npos) << slurp(first);
        EXPECT_FALSE(fs::exists(second));
        w16.write("type more\\n\nsnaptext " + second + "\n");
        ASSERT_TRUE(appears(second));
        EXPECT_NE(slurp(second).find("> more"), std::string::npos) << slurp(second);
        long rss = 0;
        EXPECT_EQ(w16.finish(rss), 0);
    }
    fs::remove_all(runtime);
}

// The script is not held: many lines cost no more memory than a few. Read whole, a
// line took some 280 bytes, 28 MB for these. Under the address sanitizer freed memory
// is held back for a while (256 MB of it), which would look like growth: with its
// quarantine at 0 it is not.
TEST(HostileInput, AScriptOfManyLinesRunsInConstantMemory) {
    std::string asan = getenv("ASAN_OPTIONS") ? std::string(getenv("ASAN_OPTIONS")) + ":" : "";
    asan += "quarantine_size_mb=0";
    long rss[2] = {};
    const int lines[2] = {1000, 100000};
    for (int i = 0; i < 2; ++i) {
        PipedLauncher w16("--backend headless --script - tamble2", {{"ASAN_OPTIONS", asan}});
        w16.write(repeat_lines("wait 0", lines[i]));
        EXPECT_EQ(w16.finish(rss[i]), 0);
    }
    EXPECT_LT(rss[1] - rss[0], 8 * 1024) << rss[0] << " KB for " << lines[0] << " lines, " << rss[1]
                                         << " KB for " << lines[1];
}

}  // namespace

namespace {

// The rows of the window that shows file, after its caption line.
std::string window_text(const std::string& capture) {
    size_t at = capture.find('\n');
    return at == std::string::npos ? "" : capture.substr(at + 1);
}

// NULs show as nothing, however densely they come: vcat shows what the same file
// without them shows.
TEST(HostileInput, VcatShowsNulDenseDataAsTheTextWithoutItsNuls) {
    std::string dense, plain;
    for (int i = 0; i < 4000; ++i) {
        const char* piece = i % 7 == 6 ? "line\n" : i % 3 ? "ab" : "\t";
        dense += piece + std::string(size_t(i % 4 + 1), '\0');
        plain += piece;
    }
    dense += std::string(5000, '\0') + "end";
    plain += "end";
    std::string dense_file = write_own("dense.bin", dense);
    LauncherResult a = run_w16("--backend headless --time 0 vcat " + dense_file);
    LauncherResult b = run_w16("--backend headless --time 0 vcat " + write_own("plain.txt", plain));
    EXPECT_EQ(a.status, 0) << a.out;
    EXPECT_NE(a.out.find("abab    end"), std::string::npos) << a.out;
    EXPECT_EQ(window_text(a.out), window_text(b.out));
}

}  // namespace
