// The main of every test program: each test process gets a folder of its own for the
// files it writes, made with mkdtemp (mode 0700, a name nobody can guess), so that fixed
// file names in tests can neither collide with another run nor be planted by another
// user in the shared temporary folder. Children (the launcher) inherit it as TMPDIR.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/w16-test-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("cannot make a private temporary folder");
        return 1;
    }
    setenv("TMPDIR", pattern.c_str(), 1);
    setenv("TEST_TMPDIR", pattern.c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return result;
}
