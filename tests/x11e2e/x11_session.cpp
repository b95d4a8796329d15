/*
 * Runs the launcher inside an X server of the test's own, works its window through xdotool and
 * reads back both the window's pixels and the text capture the launcher prints. SetUp brings up
 * the server and the probe connection; start then launches the program and fills in the window,
 * scale, size and origin that the picture and input methods depend on. After input, tests wait
 * with changed_from or settled, and finish collects the exit status. The headless run needs no
 * start: it launches a second backend on a screen of the same size and parses its output, which
 * tells tests where things will be.
 */
#include "x11e2e/x11_session.h"

#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <ostream>
#include <cstdio>
#include <sstream>
#include <thread>

namespace w16::x11e2e {

namespace {

using Clock = std::chrono::steady_clock;

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

Clock::time_point deadline_after(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

// Reads of a window that has gone away must not end the test process, as Xlib's default
// handler would.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.left << "," << b.top << "," << b.right << "," << b.bottom << ")";
}

namespace {

// "== CAPTION [CLASS] (L,T,R,B) client (L,T,R,B)", read from its end, since a caption
// may hold anything.
bool parse_header(const std::string& line, CapturedWindow& w) {
    if (line.rfind("== ", 0) != 0) return false;
    size_t client = line.rfind(" client (");
    if (client == std::string::npos) return false;
    size_t rect = line.rfind("] (", client);
    // Searching backwards from " client (" lets a caption hold brackets of its own: in "== a [b]
    // [C] (" the class is C and the caption "a [b]".
    size_t cls = rect == std::string::npos ? rect : line.rfind(" [", rect);
    if (cls == std::string::npos || cls < 2) return false;
    Box& a = w.window;
    Box& b = w.client;
    char end = 0;
    // The ninth conversion reads the closing bracket as a character, because sscanf would not
    // report a mismatch in literal text after the last number. The numbers go straight into w, so
    // after a false return w may be half filled and must be dropped.
    if (std::sscanf(line.c_str() + rect + 2, "(%d,%d,%d,%d) client (%d,%d,%d,%d%c", &a.left, &a.top,
                    &a.right, &a.bottom, &b.left, &b.top, &b.right, &b.bottom, &end) != 9 ||
        end != ')')
        return false;
    // For "== vecho [C] (", cls is 8 and rect is 11: the caption is 5 characters from 3, the class
    // 1 character from 10.
    w.caption = line.substr(3, cls - 3);
    w.class_name = line.substr(cls + 2, rect - cls - 2);
    return true;
}

}  // namespace

// Windows keep the order in which they were printed. Lines before the first header belong to no
// window and are dropped, as are those after a launcher message until another header comes.
std::vector<CapturedWindow> parse_capture(const std::string& text) {
    std::vector<CapturedWindow> windows;
    std::istringstream in(text);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        CapturedWindow w;
        if (parse_header(line, w)) {
            windows.push_back(std::move(w));
            inside = true;
        } else if (line.rfind("w16: ", 0) == 0) {
            inside = false;  // the launcher's own messages follow the capture
        } else if (inside) {
            windows.back().rows.push_back(line);
        }
    }
    return windows;
}

// Gives the first match; an empty class_name matches every class. The result points into the
// vector passed in, so it must not be used once that vector is gone.
const CapturedWindow* find_captured(const std::vector<CapturedWindow>& windows,
                                    const std::string& caption, const std::string& class_name) {
    for (const CapturedWindow& w : windows)
        if (w.caption == caption && (class_name.empty() || w.class_name == class_name)) return &w;
    return nullptr;
}

// Counts rows, not occurrences: a row holding the needle twice adds one.
int count_rows(const CapturedWindow& window, const std::string& needle) {
    int n = 0;
    for (const std::string& row : window.rows) n += row.find(needle) != std::string::npos;
    return n;
}

// Takes null, so that the result of a failed lookup can go straight into an assertion's message.
std::string describe(const CapturedWindow* window) {
    if (!window) return "(no such window in the capture)";
    std::ostringstream out;
    out << window->caption << " [" << window->class_name << "] " << window->window << " client "
        << window->client << "\n";
    for (const std::string& row : window->rows) out << "  |" << row << "\n";
    return out.str();
}

void X11Session::SetUp() {
    // A skip returns from this method only. A derived SetUp goes on running and has to check
    // IsSkipped() before it uses the server.
    if (testing::find_program("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (testing::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    server_ = std::make_unique<testing::Xvfb>();
    ASSERT_TRUE(server_->running()) << "Xvfb did not start";
    probe_ = std::make_unique<testing::Probe>(server_->display());
    ASSERT_NE(probe_->display(), nullptr);
    // The handler is process-wide and covers protocol errors only; a broken connection takes
    // another path in Xlib, which is why end_x_server drops the probe first.
    XSetErrorHandler(ignore_x_error);
}

// From here on nothing that goes through the probe may be called, such as image, title or
// close_x_window; finish still works, as it needs only the launcher.
void X11Session::end_x_server() {
    probe_.reset();  // Xlib would end the test process over its broken connection
    server_->kill_now();
}

void X11Session::TearDown() {
    launcher_.reset();  // before the server goes
    probe_.reset();
    server_.reset();
}

// Sizes are in session pixels; the X window is scale times larger each way. A failed assertion
// only returns from here, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
void X11Session::start(const std::vector<std::string>& program, const std::string& want_title, int scale,
                       const std::vector<std::string>& options) {
    scale_ = scale;
    width_ = screen_width_at(scale);
    height_ = screen_height_at(scale);
    std::vector<std::string> args{"--backend", "x11", "--text", "--scale", std::to_string(scale),
                                  "--screen", std::to_string(width_) + "x" + std::to_string(height_)};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), program.begin(), program.end());
    launcher_ = std::make_unique<LauncherProcess>(args);
    ASSERT_TRUE(launcher_->started()) << "cannot start " << W16_LAUNCHER;

    // The only client window on this server with the launcher's class.
    Display* d = probe_->display();
    auto deadline = deadline_after(15000);
    // The search runs only while window_ is unset, and nothing here clears it, so a fixture object
    // is good for one start.
    while (!window_) {
        Window root_return, parent, *children = nullptr;
        unsigned count = 0;
        // Only direct children of the root are looked at, which is enough with no window manager
        // to put frames around them.
        if (XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !window_; ++i) {
                XClassHint hint{};
                if (XGetClassHint(d, children[i], &hint)) {
                    if (hint.res_class && std::string(hint.res_class) == "W16") window_ = children[i];
                    XFree(hint.res_name);
                    XFree(hint.res_class);
                }
            }
            if (children) XFree(children);
        }
        if (window_) break;
        // Checked on each round, so that a launcher that fails early is reported with its output
        // at once and not after the full 15 seconds.
        ASSERT_FALSE(launcher_->ended()) << "the launcher ended before its window showed:\n"
                                         << launcher_->output();
        ASSERT_LT(Clock::now(), deadline) << "no X window appeared:\n" << launcher_->output();
        pause_ms(20);
    }
    // The class hint can be there before the window is mapped, and X refuses the focus to a window
    // that is not viewable.
    ASSERT_TRUE(probe_->wait_viewable(window_)) << "the X window was never mapped";
    Window child;
    XTranslateCoordinates(d, window_, DefaultRootWindow(d), 0, 0, &origin_x_, &origin_y_, &child);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(d, window_, &a));
    ASSERT_EQ(a.width, width_ * scale_);
    ASSERT_EQ(a.height, height_ * scale_);
    // Keys go where the keyboard focus is; with no window manager, nobody else sets it.
    XSetInputFocus(d, window_, RevertToParent, CurrentTime);
    // Waits until the server has handled the focus request; xdotool's keys come over another
    // connection and could otherwise overtake it.
    XSync(d, False);
    if (!want_title.empty()) {
        ASSERT_TRUE(wait_title(want_title)) << "the X window's title stayed '" << title() << "'\n"
                                           << launcher_->output();
    }
    ASSERT_FALSE(settled().empty()) << "the X window never held still";
}

// Uses scale only to choose the screen size, so the coordinates it yields are session pixels, as
// click and drag take them.
std::vector<CapturedWindow> X11Session::headless(const std::vector<std::string>& program,
                                                 const std::string& script, int scale, std::string* raw) {
    static int serial = 0;
    // The process id and the serial number keep scripts apart between test processes and between
    // runs in one test.
    std::string path = ::testing::TempDir() + "x11e2e_" + std::to_string(getpid()) + "_" +
                       std::to_string(serial++) + ".script";
    std::ofstream(path) << script;
    std::vector<std::string> args{"--backend", "headless", "--text", "--screen",
                                  std::to_string(screen_width_at(scale)) + "x" +
                                      std::to_string(screen_height_at(scale)),
                                  "--script", path};
    args.insert(args.end(), program.begin(), program.end());
    LauncherProcess run(args);
    // A run that hangs is killed and what it printed so far is parsed; the caller notices by a
    // missing window and can show raw.
    if (!run.wait(15000)) run.kill_now();
    unlink(path.c_str());
    std::string out = run.output();
    if (raw) *raw = out;
    return parse_capture(out);
}

Image X11Session::image() {
    Image img;
    img.width = width_ * scale_;
    img.height = height_ * scale_;
    img.pixels = probe_->read(window_, img.width, img.height);
    // A short or failed read leaves no pixels at all, so callers test for an empty picture and
    // never see a partial one.
    if (img.pixels.size() != size_t(img.width) * size_t(img.height)) img.pixels.clear();
    return img;
}

// Two equal readings 60 ms apart count as settled. A window that has not yet reacted to input
// passes too, so after input use changed_from. An empty picture means time ran out.
Image X11Session::settled(int timeout_ms) {
    auto deadline = deadline_after(timeout_ms);
    Image last = image();
    while (Clock::now() < deadline) {
        pause_ms(60);
        Image now = image();
        if (!now.empty() && now == last) return now;
        last = std::move(now);
    }
    return {};
}

// The box excludes its right and bottom edges: a single unlike pixel at (5,7) gives (5,7,6,8). It
// starts inside out, so with no unlike pixel right stays 0 and an empty box is returned. Unlike
// sizes or a missing picture count as a change over all of a.
Box difference_bounds(const Image& a, const Image& b) {
    Box d{a.width, a.height, 0, 0};
    if (a.width != b.width || a.height != b.height || a.empty() || b.empty()) return {0, 0, a.width, a.height};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) {
                d.left = std::min(d.left, x);
                d.top = std::min(d.top, y);
                d.right = std::max(d.right, x + 1);
                d.bottom = std::max(d.bottom, y + 1);
            }
    return d.right > d.left ? d : Box{};
}

Image X11Session::changed_from(const Image& before, int timeout_ms) {
    constexpr int kCaretWidth = 2;  // the console's CreateCaret
    auto deadline = deadline_after(timeout_ms);
    while (Clock::now() < deadline) {
        Image now = image();
        Box changed = now.empty() ? Box{} : difference_bounds(before, now);
        // A blinking caret must not pass for a change: at scale 2 a difference up to 4 X pixels
        // wide is ignored and one of 5 counts.
        if (changed.width() > kCaretWidth * scale_) {
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            // A change seen 100 ms before the deadline still gets 500 ms to settle, so the call
            // may outlast timeout_ms.
            return settled(std::max(left, 500));
        }
        pause_ms(15);
    }
    return {};
}

void X11Session::xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string line;
    for (const std::string& a : argv) line += a + " ";
    ASSERT_EQ(testing::run_program(argv), 0) << line;
}

void X11Session::click(int x, int y) {
    // With --sync xdotool waits for the pointer to arrive before it presses.
    xdotool({"mousemove", "--sync", std::to_string(root_x(x)), std::to_string(root_y(y)), "click", "1"});
}

// One xdotool run holds the button over both moves; from (100,10) to (50,50) it stops at (75,30)
// on the way.
void X11Session::drag(int x1, int y1, int x2, int y2) {
    // Through the middle, as a hand moves: a tracking loop sees more than one move.
    xdotool({"mousemove", "--sync", std::to_string(root_x(x1)), std::to_string(root_y(y1)),
             "mousedown", "1",
             "mousemove", "--sync", std::to_string(root_x((x1 + x2) / 2)), std::to_string(root_y((y1 + y2) / 2)),
             "mousemove", "--sync", std::to_string(root_x(x2)), std::to_string(root_y(y2)),
             "mouseup", "1"});
}

// The keys go to the focus window, which start set, and not to whatever lies under the pointer.
void X11Session::key(const std::vector<std::string>& names) {
    std::vector<std::string> args{"key", "--delay", "20"};
    args.insert(args.end(), names.begin(), names.end());
    xdotool(args);
}

void X11Session::type(const std::string& text) { xdotool({"type", "--delay", "20", text}); }

std::string X11Session::title() { return probe_->property(window_, "WM_NAME"); }

bool X11Session::wait_title(const std::string& want, int timeout_ms) {
    auto deadline = deadline_after(timeout_ms);
    while (title() != want) {
        if (Clock::now() > deadline) return false;
        pause_ms(15);
    }
    return true;
}

void X11Session::close_x_window() { probe_->send_delete_window(window_); }

// Returns -1 with no launcher or after having to kill it. The failure is added with ADD_FAILURE
// because the ASSERT macros cannot be used in a method that returns a value.
int X11Session::finish(int timeout_ms) {
    if (!launcher_) return -1;
    if (!launcher_->wait(timeout_ms)) {
        launcher_->kill_now();
        ADD_FAILURE() << "the launcher did not end within " << timeout_ms << " ms:\n" << launcher_->output();
        return -1;
    }
    return launcher_->status();
}

}  // namespace w16::x11e2e
