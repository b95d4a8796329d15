// A program started by the launcher in an X window on a private Xvfb, worked with
// xdotool as a user would, and read back from the X server and from the text capture
// that the launcher prints when the session ends.
#pragma once

// gtest first: Xlib's macros (None, Bool) would break its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher/launcher_process.h"
#include "screen/surface.h"
#include "x11/xvfb_fixture.h"

namespace w16::x11e2e {

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    int center_x() const { return (left + right) / 2; }
    int center_y() const { return (top + bottom) / 2; }
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Box& b);

// One top-level window of a text capture.
struct CapturedWindow {
    std::string caption;
    std::string class_name;
    Box window;
    Box client;
    std::vector<std::string> rows;  // the menu bar's labels first, when it has a menu
};

std::vector<CapturedWindow> parse_capture(const std::string& text);
// The topmost window with this caption, and this class unless it is empty; nullptr.
const CapturedWindow* find_captured(const std::vector<CapturedWindow>& windows,
                                    const std::string& caption, const std::string& class_name = "");
// Rows of the window that contain the needle.
int count_rows(const CapturedWindow& window, const std::string& needle);

// What the X window shows: the session's screen times the scale.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;
    bool empty() const { return pixels.empty(); }
    Pixel at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool operator==(const Image&) const = default;
};

// The bounding box of the pixels in which two images of one size differ; empty when
// they agree.
Box difference_bounds(const Image& a, const Image& b);

class X11Session : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the launcher with --backend x11 --text and these options, running the
    // program (its command line, '+' and more programs may follow), and waits until its
    // window shows, carries want_title (unless empty) and holds still. The screen is 640 x 480, or at a
    // larger scale what the server's 1024 x 768 screen holds. Fatal failures: wrap in
    // ASSERT_NO_FATAL_FAILURE.
    void start(const std::vector<std::string>& program, const std::string& want_title, int scale = 1,
               const std::vector<std::string>& options = {});

    Image image();
    // The image once two reads a little apart agree; empty after timeout_ms.
    Image settled(int timeout_ms = 5000);
    // Waits until the window shows something else than before and holds still; the
    // new image, or an empty one when nothing changed within timeout_ms. The caret's
    // blink (a strip at most the console's caret width across) is no change.
    Image changed_from(const Image& before, int timeout_ms = 5000);

    // Input, at session coordinates; each one xdotool invocation.
    void click(int x, int y);
    void drag(int x1, int y1, int x2, int y2);
    void key(const std::vector<std::string>& names);
    void type(const std::string& text);

    std::string title();
    bool wait_title(const std::string& title, int timeout_ms = 5000);
    // What a window manager sends when the user closes the X window.
    void close_x_window();
    // Waits for the launcher to end and returns its exit status; a launcher that does
    // not end within timeout_ms is killed and -1 returned.
    int finish(int timeout_ms = 10000);
    std::string output() const { return launcher_ ? launcher_->output() : std::string(); }
    LauncherProcess& launcher() { return *launcher_; }
    // Kills the X server under the running launcher (the probe is closed first).
    void end_x_server();
    std::vector<CapturedWindow> capture() const { return parse_capture(output()); }

    // The text capture of the program run headless on the screen start() gives at this
    // scale, by this script: where windows, popups and boxes will be. Its output goes
    // to *raw when given.
    std::vector<CapturedWindow> headless(const std::vector<std::string>& program,
                                         const std::string& script, int scale = 1,
                                         std::string* raw = nullptr);

    // Session pixel to X root coordinates: the middle of the scaled pixel.
    int root_x(int x) const { return origin_x_ + x * scale_ + scale_ / 2; }
    int root_y(int y) const { return origin_y_ + y * scale_ + scale_ / 2; }

    int scale() const { return scale_; }
    int screen_width() const { return width_; }
    int screen_height() const { return height_; }
    Window window() const { return window_; }
    testing::Probe& probe() { return *probe_; }

    // The session's screen size at this scale.
    static int screen_width_at(int scale) { return scale == 1 ? 640 : 1024 / scale; }
    static int screen_height_at(int scale) { return scale == 1 ? 480 : 768 / scale; }

    // Runs xdotool with these arguments and expects it to succeed.
    void xdotool(const std::vector<std::string>& args);

private:
    std::unique_ptr<testing::Xvfb> server_;
    std::unique_ptr<testing::Probe> probe_;
    std::unique_ptr<LauncherProcess> launcher_;
    Window window_ = 0;
    int scale_ = 1;
    int width_ = 0;
    int height_ = 0;
    int origin_x_ = 0;
    int origin_y_ = 0;
};

// Lines of a text capture of one window, for failure messages.
std::string describe(const CapturedWindow* window);

}  // namespace w16::x11e2e
