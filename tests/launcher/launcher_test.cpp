// The launcher: options, errors, scripts, and the system reports end to end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "run_launcher.h"

namespace {

// The message field is a piece of text that must occur somewhere in the launcher's combined
// output, so a case fixes what the error names and not its full wording.
struct ErrorCase {
    const char* args;
    const char* message;
};

TEST(Launcher, UsageErrorsExitWithTwo) {
    std::string bad_line = write_temp("bad_line.txt", "wait 10\nfrobnicate 3\n");
    const ErrorCase cases[] = {
        {"", "program"},
        {"--frobnicate tamble2", "--frobnicate"},
        {"--screen 10x tamble2", "screen"},
        {"--mode turbo tamble2", "mode"},
        {"--backend gopher tamble2", "gopher"},
        {"no_such_program", "no_such_program"},
        {"--script /nonexistent/script.txt tamble2", "script"},
    };
    // A crash cannot pass for a usage error: run_w16 gives -1 for a shell ended by a signal, and a
    // shell that outlives the launcher reports 128 plus the signal number, not 2.
    for (const ErrorCase& c : cases) {
        LauncherResult r = run_w16(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
    }
    LauncherResult r = run_w16("--script " + bad_line + " tamble2");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("line 2"), std::string::npos) << r.out;
}

TEST(Launcher, ProtectedModeProgramRefusesRealMode) {
    LauncherResult r = run_w16("--mode real tamble2");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("protected mode"), std::string::npos) << r.out;
}

// The lines field is searched for as one string with its newlines, so lines listed together must
// follow each other directly and in that order.
struct ReportCase {
    const char* args;
    const char* lines;
};

TEST(Launcher, SystemReport) {
    // The first case fixes the defaults, and the others change one option each. The last also
    // spells the program in capitals, so it covers finding a module whatever the case of its name.
    const ReportCase cases[] = {
        {"tamble2", "Windows v. 3.0\nEnhanced mode\n1 tasks running\n"},
        {"--winver 3.10 tamble2", "Windows v. 3.10\n"},
        {"--mode standard TAMBLE2", "Standard mode\n"},
    };
    for (const ReportCase& c : cases) {
        LauncherResult r = run_w16(std::string("--backend headless ") + c.args);
        EXPECT_EQ(r.status, 0) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find("== Introduction to VEXLO [vexlo_class]"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.lines), std::string::npos) << c.args << "\n" << r.out;
    }
}

TEST(Launcher, TimerReportWaitsOneSecondAndFollowsTheTaskCount) {
    // The waits add up to snapshots at 900 ms, 1100 ms and 2100 ms. The first two stand on either
    // side of the one-second timer; the third leaves tamble3 a full second after tamble2 starts to
    // count again.
    std::string script = write_temp("tamble3.txt",
                                    "wait 900\nsnaptext " + ::testing::TempDir() + "t3a.txt\n"
                                    "wait 200\nsnaptext " + ::testing::TempDir() + "t3b.txt\n"
                                    "start tamble2\nwait 1000\nsnaptext " + ::testing::TempDir() + "t3c.txt\n");
    LauncherResult r = run_w16("--backend headless --script " + script + " tamble3");
    EXPECT_EQ(r.status, 0) << r.out;
    // A file that cannot be opened reads as an empty string.
    auto slurp = [](const std::string& name) {
        std::ifstream in(::testing::TempDir() + name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::string a = slurp("t3a.txt"), b = slurp("t3b.txt"), c = slurp("t3c.txt");
    EXPECT_EQ(a.find("tasks running"), std::string::npos) << a;
    EXPECT_NE(b.find("Windows v. 3.0\nEnhanced mode\n1 tasks running\n"), std::string::npos) << b;
    // tamble2's window opens over tamble3's; the count is read from tamble3's text.
    EXPECT_NE(c.find("2 tasks running"), std::string::npos) << c;
}

TEST(Launcher, SnapshotIsWritten) {
    std::string png = ::testing::TempDir() + "tamble2.png";
    // The temporary folder can outlive a run, so a picture left by an earlier one must not satisfy
    // the check below.
    std::remove(png.c_str());
    LauncherResult r = run_w16("--backend headless --snapshot " + png + " tamble2");
    EXPECT_EQ(r.status, 0) << r.out;
    std::ifstream in(png, std::ios::binary);
    // A PNG file starts with eight signature bytes, of which the second to fourth are the letters
    // PNG. The buffer starts as zeros, so a missing or empty file fails the comparison.
    char sig[8] = {};
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

}  // namespace

namespace {

TEST(Join, WithoutASessionStartsOne) {
    // This has to stand before the launcher runs, because the child inherits the changed
    // environment. The folder is removed when the test ends.
    PrivateRuntimeDir dir;
    LauncherResult r = run_w16("--join --time 300 --text tamble2");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("1 tasks running"), std::string::npos) << r.out;
}

TEST(Join, ASecondStartJoinsTheRunningSession) {
    PrivateRuntimeDir dir;
    // The thread writes this result, so it may be read only after session.join().
    LauncherResult first;
    std::thread session([&] { first = run_w16("--join --time 6000 --text tamble3"); });
    // The joining program ends with the session that runs it; its exit code comes back.
    ASSERT_TRUE(wait_for_path(PrivateRuntimeDir::socket())) << "the first session offers no socket";
    LauncherResult joined = run_w16("--join --time 5000 tamble2");
    session.join();
    EXPECT_EQ(joined.status, 0) << joined.out;
    EXPECT_EQ(first.status, 0) << first.out;
    EXPECT_NE(first.out.find("2 tasks running"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("== Introduction to VEXLO, with Timer"), std::string::npos) << first.out;
}

}  // namespace

namespace {

TEST(Session, SecondInstanceCascadesWithTheSameSize) {
    // The rectangles differ by 20 in each coordinate and have one size: 580 - 100 = 560 - 80 = 480
    // wide, and 440 - 80 = 420 - 60 = 360 high.
    LauncherResult r = run_w16("--backend headless tamble2 + tamble2");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("[vexlo_class] (100,80,580,440)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[vexlo_class] (80,60,560,420)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 tasks running"), std::string::npos) << r.out;
}

TEST(Session, OstridListsTheWindowsOfEveryProgram) {
    // ostrid starts last, so its first listing holds the others' windows.
    LauncherResult r = run_w16("--backend headless tamble2 + VORMIC none.pcx + ostrid");
    EXPECT_EQ(r.status, 0) << r.out;
    // Each text is looked for on its own, so the order of the listing is not checked. The PCX
    // title has no closing bracket here because the real title goes on after these words.
    for (const char* want : {"[#32769]   (0,0,640,480)", "[vexlo_class]", "<Introduction to VEXLO>",
                             "[VORMIC]", "<PCX - DIB Example", "tamble2.w16",
                             "VORMIC.w16", "ostrid.w16"})
        EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
}

TEST(Session, TimerReportFollowsAProgramThatEnds) {
    std::string script = write_temp("t3_end.txt",
                                    "wait 1100\nstart tamble2\nwait 1000\nsnaptext " + ::testing::TempDir() +
                                        "t3_two.txt\nclose\nwait 1000\n");
    LauncherResult r = run_w16("--backend headless --script " + script + " tamble3");
    EXPECT_EQ(r.status, 0) << r.out;
    std::ifstream in(::testing::TempDir() + "t3_two.txt");
    std::string two((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(two.find("2 tasks running"), std::string::npos) << two;
    // tamble2's window was closed (the active one); tamble3 counts one task again.
    EXPECT_NE(r.out.find("1 tasks running"), std::string::npos) << r.out;
    // The closed window's title is followed directly by its class. The title of tamble3 goes on
    // with ", with Timer", so its own heading does not match.
    EXPECT_EQ(r.out.find("== Introduction to VEXLO [vexlo_class]"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// An 8 x 8 picture of one colour: colour 1 of a 16-colour file.
std::string write_plain_pcx(const std::string& name, uint8_t r, uint8_t g, uint8_t b) {
    // Fields not set below stay zero, among them the picture's origin and the high bytes of the
    // 16-bit sizes.
    std::string pcx(128, '\0');
    pcx[0] = 10;  // maker
    pcx[1] = 5;   // version: colours from the header
    pcx[2] = 1;   // run-length encoded
    pcx[3] = 1;   // bits per pixel
    // The maximum is inclusive, so 0 to 7 makes eight columns.
    pcx[8] = 7;   // x_max
    pcx[10] = 7;  // y_max
    // The palette starts at offset 16 with three bytes per colour, so colour 1 fills offsets 19 to
    // 21.
    pcx[16 + 3] = char(r);
    pcx[16 + 4] = char(g);
    pcx[16 + 5] = char(b);
    pcx[65] = 4;  // planes
    pcx[66] = 1;  // bytes per line
    // Each row holds one byte for each of four planes. 0xC1 is a run of one, needed because a
    // plain 0xFF would itself read as a run marker. Only the lowest plane has its bits set, which
    // gives colour 1. The length 5 is passed because the text contains zero bytes.
    for (int row = 0; row < 8; ++row) pcx += std::string("\xC1\xFF\x00\x00\x00", 5);
    std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << pcx;
    return path;
}

// Gives 0xRRGGBB from tightly packed rows of three bytes a pixel. With width 640, the pixel (2, 1)
// starts at (640 + 2) * 3 = 1926. The caller must keep x and y inside the picture.
uint32_t png_pixel(const std::vector<unsigned char>& rgb, int width, int x, int y) {
    size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
}

}  // namespace

#include <png.h>

namespace {

bool read_rgb_png(const std::string& path, int& w, int& h, std::vector<unsigned char>& rgb) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    // The format must be chosen before PNG_IMAGE_SIZE, which computes the buffer size from it.
    img.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(img));
    w = int(img.width);
    h = int(img.height);
    // A row stride of 0 asks libpng for rows without padding, which png_pixel relies on.
    return png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr) != 0;
}

TEST(Session, TwoViewersShowBothPictures) {
    std::string a = write_plain_pcx("red.pcx", 255, 0, 0);
    std::string b = write_plain_pcx("blue.pcx", 0, 0, 255);
    std::string png = ::testing::TempDir() + "two_viewers.png";
    LauncherResult r = run_w16("--backend headless --text --snapshot " + png + " VORMIC " + a + " + VORMIC " + b);
    EXPECT_EQ(r.status, 0) << r.out;
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    ASSERT_TRUE(read_rgb_png(png, w, h, rgb));
    // The second window opens cascaded over the first; a strip of the first stays in view.
    size_t second = r.out.find("== PCX - DIB Example - Resize the Window! [VORMIC] (");
    ASSERT_NE(second, std::string::npos) << r.out;
    int l1 = 0, t1 = 0, l2 = 0, t2 = 0;
    // The starred fields skip the outer rectangle and are not counted, so a full match returns 2.
    ASSERT_EQ(std::sscanf(r.out.c_str() + second, "== PCX - DIB Example - Resize the Window! [VORMIC] (%*d,%*d,%*d,%*d) client (%d,%d", &l2, &t2), 2);
    // The search starts at the next PCX heading after the topmost window's. If there is none, npos
    // is passed on as the start and the result is npos too, which the assertion below catches.
    size_t first = r.out.find("client (", r.out.find("== PCX", second + 1));
    ASSERT_NE(first, std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + first, "client (%d,%d", &l1, &t1), 2);
    // The first picture is sampled at l1 + 2, so the window on top must start clearly to the right
    // of that column.
    ASSERT_LT(l1 + 4, l2);
    EXPECT_EQ(png_pixel(rgb, w, l1 + 2, t2 + 100), 0xFF0000u);  // the first picture, in view
    EXPECT_EQ(png_pixel(rgb, w, l2 + 100, t2 + 100), 0x0000FFu);  // the second, on top
}

}  // namespace

namespace {

TEST(Join, ASessionRunningAScriptIsJoinedToo) {
    PrivateRuntimeDir dir;
    std::string shot = ::testing::TempDir() + "join_script.txt";
    std::remove(shot.c_str());
    std::string script = write_temp("join_script.s", "wait 3000\nsnaptext " + shot + "\n");
    LauncherResult first;
    std::thread session([&] { first = run_w16("--join --script " + script + " tamble3"); });
    // A second run started before the socket exists would find no session, and with neither a
    // display, --time nor --script it would be refused with status 2.
    wait_for_path(PrivateRuntimeDir::socket());
    LauncherResult joined = run_w16("--join tamble2");
    session.join();
    EXPECT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(joined.status, 0) << joined.out;
    std::ifstream in(shot);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("== Introduction to VEXLO [vexlo_class]"), std::string::npos) << text;
    EXPECT_NE(text.find("2 tasks running"), std::string::npos) << text;
}

}  // namespace
