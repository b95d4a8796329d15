// PNG snapshots: what is written reads back the same, and bad files fail cleanly.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "screen/png.h"

namespace w16 {
namespace {

namespace fs = std::filesystem;

// Writes surfaces to PNG files and reads them back, then feeds the reader damaged files. Each test
// works in a temporary directory named after the random seed and the test, made before its body
// and removed with all its contents afterwards, so files from one test can't be seen by another.
// The corrupt and truncated inputs are made from the bytes of a file that write_png has just
// produced.
class PngTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("w16_png_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const char* name) const { return (dir / name).string(); }
};

TEST_F(PngTest, RoundTripKeepsEveryPixel) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 511}, std::pair{640, 480}}) {
        Surface s(w, h);
        // Each channel follows its own formula, so swapped channels, rows or columns would show.
        // Pixel (2, 5) gets 14, 15 and 7.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) s.pixels()[size_t(y) * w + x] = make_pixel(x * 7, y * 3, x ^ y);
        std::string error;
        ASSERT_TRUE(write_png(s, path("shot.png"), error)) << error;
        int rw = 0, rh = 0;
        std::vector<Pixel> back;
        ASSERT_TRUE(read_png(path("shot.png"), rw, rh, back, error)) << error;
        ASSERT_EQ(rw, w);
        ASSERT_EQ(rh, h);
        // Comes before the loop, which runs to back.size() and would index past the surface's
        // pixels if too many came back.
        ASSERT_EQ(back.size(), size_t(w) * h);
        for (size_t i = 0; i < back.size(); ++i) ASSERT_EQ(back[i], s.pixels()[i]) << w << "x" << h << " at " << i;
    }
}

TEST_F(PngTest, WriteToAMissingDirectoryFails) {
    Surface s(4, 4);
    std::string error;
    EXPECT_FALSE(write_png(s, path("no/such/dir/shot.png"), error));
    EXPECT_NE(error.find("shot.png"), std::string::npos);
}

TEST_F(PngTest, BadFilesFailAndLeaveTheOutputsAlone) {
    Surface s(20, 10);
    std::string error;
    ASSERT_TRUE(write_png(s, path("good.png"), error));
    std::string bytes;
    {
        std::ifstream in(path("good.png"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto write = [&](const char* name, const std::string& content) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is returned for reading.
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    };
    std::string corrupt = bytes;
    corrupt[bytes.size() / 2] ^= 0x55;  // inside the image data: the checksum fails
    const std::string bad[] = {
        path("missing.png"),
        write("empty.png", ""),
        write("text.png", "this is not a picture at all"),
        write("truncated.png", bytes.substr(0, bytes.size() / 2)),
        write("header_only.png", bytes.substr(0, 8)),
        write("corrupt.png", corrupt),
    };
    for (const std::string& file : bad) {
        int w = -1, h = -1;
        // Three pixels and the -1 sizes serve as markers: a failed read must not have touched
        // them.
        std::vector<Pixel> out{1, 2, 3};
        // Without this, the message left by the previous file would satisfy the check that this
        // one reports an error.
        error.clear();
        EXPECT_FALSE(read_png(file, w, h, out, error)) << file;
        EXPECT_FALSE(error.empty()) << file;
        EXPECT_EQ(w, -1);
        EXPECT_EQ(out.size(), 3u);
    }
}

}  // namespace
}  // namespace w16
