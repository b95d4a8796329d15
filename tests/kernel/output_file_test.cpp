// Files written for the user: complete or not at all, and never over what is not a file.
#include "screen/output_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace w16 {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened also reads as an empty string, so a check against "" does not prove
// that the file exists. The listing from names does that.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Everything in the folder, so that a temporary file left behind shows.
std::vector<std::string> names(const TempDir& dir) {
    // A directory iterator gives no fixed order, so the names are sorted before they are compared
    // with a literal list.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(OutputFile, WritesAndReplacesAFileKeepingItsMode) {
    TempDir dir;
    std::string path = dir.file("out.txt");
    std::string error;
    ASSERT_TRUE(write_output_file(path, "first", error)) << error;
    EXPECT_EQ(slurp(path), "first");
    // 0600 is narrower than the mode a new file commonly gets, so a replacement that forgot to
    // carry the old mode over would show below.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(write_output_file(path, "second, longer", error)) << error;
    EXPECT_EQ(slurp(path), "second, longer");
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(write_output_file(path, "", error)) << error;
    EXPECT_EQ(slurp(path), "");
    // At 255 bytes nothing can be added to the name, so a temporary file called after its target
    // plus a suffix would fail here with a name that is too long.
    std::string longest(255, 'n');  // the longest name a folder holds
    ASSERT_TRUE(write_output_file(dir.file(longest), "long", error)) << error;
    EXPECT_EQ(slurp(dir.file(longest)), "long");
    EXPECT_EQ(names(dir), (std::vector<std::string>{longest, "out.txt"}));
}

TEST(OutputFile, RefusesWhatIsNotARegularFileAndLeavesItThere) {
    TempDir dir;
    std::string folder = dir.file("folder");
    fs::create_directory(folder);
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string target = dir.write("target.txt", "keep me");
    std::string link = dir.file("link");
    fs::create_symlink(target, link);
    std::string dangling = dir.file("dangling");
    fs::create_symlink(dir.file("nowhere"), dangling);
    std::string socket_path = dir.file("socket");
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Strictly less leaves room for the terminating null that strcpy writes. A long temporary
    // folder path stops the test here instead of overrunning addr.
    ASSERT_LT(socket_path.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, socket_path.c_str());
    // Binding is what creates the socket's entry in the folder, and the entry stays after the
    // descriptor is closed, so the later listing still has it.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::vector<std::string> before = names(dir);

    struct Case {
        std::string path;
        const char* why;
    } cases[] = {
        {"/dev/full", "is a device"},   {"/dev/null", "is a device"},
        {folder, "is a folder"},        {folder + "/", "names a folder"},
        {fifo, "is a fifo"},            {link, "is a symbolic link"},
        {dangling, "is a symbolic link"}, {socket_path, "is a socket"},
        {dir.file("missing/out.txt"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        // Either step may refuse, and the error comes from the one that did. When
        // output_path_writable says no, the write isn't tried at all.
        EXPECT_FALSE(output_path_writable(c.path, error) && write_output_file(c.path, "data", error));
        // Compares only the beginning, so the message may go on after the reason.
        EXPECT_EQ(error.rfind(c.path + ": " + c.why, 0), 0u) << error;
    }
    ::close(sock);
    EXPECT_EQ(names(dir), before);
    // The link was refused and not followed, so the file it points to must still have its old
    // text.
    EXPECT_EQ(slurp(target), "keep me");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(link));
}

// A write that runs out of room (here the file-size limit) leaves the old file whole.
TEST(OutputFile, AFailedWriteLeavesTheOldFile) {
    TempDir dir;
    std::string path = dir.write("old.txt", "the old text");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file-size limit raises SIGXFSZ, which kills the process by default. Ignored,
    // it turns into a failed write with EFBIG, the "File too large" expected below.
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, because an ordinary process could not raise the hard one
    // again afterwards.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    // 100000 bytes are far over the 1024 allowed. The result is kept and checked only after the
    // limit and the handler are back, so that the checks and their output don't run under them.
    bool ok = write_output_file(path, std::string(100000, 'x'), error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, path + ": File too large");
    EXPECT_EQ(slurp(path), "the old text");
    EXPECT_EQ(names(dir), std::vector<std::string>{"old.txt"});
}

TEST(OutputFile, NothingIsWrittenUntilCommitted) {
    TempDir dir;
    std::string path = dir.write("shot.txt", "before");
    std::string error;
    {
        // The block ends without a commit, so the destructor has to discard the half-written text
        // and its temporary file. The checks after it look for both.
        OutputFile out;
        ASSERT_TRUE(out.open(path, error)) << error;
        std::fputs("half", out.stream());
        EXPECT_EQ(slurp(path), "before");
    }
    EXPECT_EQ(slurp(path), "before");
    EXPECT_EQ(names(dir), std::vector<std::string>{"shot.txt"});
    OutputFile out;
    ASSERT_TRUE(out.open(path, error)) << error;
    std::fputs("after", out.stream());
    ASSERT_TRUE(out.commit(error)) << error;
    EXPECT_EQ(slurp(path), "after");
    EXPECT_EQ(names(dir), std::vector<std::string>{"shot.txt"});
}

}  // namespace
}  // namespace w16
