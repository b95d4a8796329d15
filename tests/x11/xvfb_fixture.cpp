/*
 * Starts and stops a private Xvfb process, runs helper programs, and inspects or disturbs windows
 * over a separate X connection. The server's constructor learns the display number through a pipe
 * and exports it as DISPLAY, which programs spawned later inherit. A Probe is opened on that
 * display. Its methods that change something end with XSync, so the server has handled the change
 * when they return. Colours read back and colours expected go through the same channel conversion,
 * which lets them be compared exactly at either depth.
 */
#include "x11/xvfb_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

extern char** environ;

namespace w16::testing {

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty entry in PATH stands for the current directory, so "/bin::/usr/bin" also tries
        // "./name".
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

namespace {

// The argument array borrows the strings' own storage, so argv must outlive the call. It ends in a
// null pointer, as exec requires. Returns -1 when the program cannot be started.
pid_t spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t* actions) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), environ) != 0) return -1;
    return pid;
}

}  // namespace

// A program ended by a signal has no exit status and gives -1, the same as one that could not be
// started or waited for.
int run_program(const std::vector<std::string>& argv) {
    pid_t pid = spawn(argv, nullptr);
    if (pid < 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Xvfb::Xvfb(int depth) {
    std::string server = find_program("Xvfb");
    if (server.empty()) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    // -displayfd: the server takes a free display number and writes it to the pipe.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end is closed before the write end is copied to 3: if the read end itself were
    // descriptor 3, closing it afterwards would close the copy.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string screen = "1024x768x" + std::to_string(depth);
    pid_ = spawn({server, "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
                  "-noreset"},
                 &actions);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading, or a server that dies without writing
    // a number would leave the read below waiting forever.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // A server that started but gave no number keeps its pid_, so running() is false yet the
    // destructor still ends and reaps it.
    if (pid_ < 0 || number.empty()) return;
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
}

Xvfb::~Xvfb() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

// Returns once the process is gone and reaped. Resetting pid_ makes running() false and keeps the
// destructor from signalling a number that may belong to another process by then.
void Xvfb::kill_now() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

Probe::Probe(const std::string& display) { display_ = XOpenDisplay(display.c_str()); }

Probe::~Probe() {
    if (display_) XCloseDisplay(display_);
}

bool Probe::wait_viewable(Window window) {
    // 500 tries 10 ms apart, so about five seconds at most.
    for (int i = 0; i < 500; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display_, window, &a) && a.map_state == IsViewable) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

namespace {

// Scales one channel to 0..255, rounding to nearest. With mask F800 and value 8000 the channel is
// 16 of 31, and (16 * 255 + 15) / 31 gives 132. The mask must not be zero.
int widen(unsigned long value, unsigned long mask) {
    int shift = std::countr_zero(mask);
    unsigned long top = mask >> shift;
    return int((((value & mask) >> shift) * 255 + top / 2) / top);
}

// The reverse of widen: 132 under mask F800 gives (132 * 31 + 127) / 255 = 16, shifted back up to
// 8000.
unsigned long narrow(int c, unsigned long mask) {
    int shift = std::countr_zero(mask);
    unsigned long top = mask >> shift;
    return ((unsigned long)c * top + 127) / 255 << shift;
}

}  // namespace

// Pixels come row by row from the top, so (x, y) is at y * width + x. The window must be viewable
// and contain the rectangle, or the server answers with an error. The result is empty when no
// image comes back.
std::vector<Pixel> Probe::read(Window window, int width, int height) {
    XImage* image = XGetImage(display_, window, 0, 0, unsigned(width), unsigned(height),
                              AllPlanes, ZPixmap);
    std::vector<Pixel> out;
    if (!image) return out;
    XWindowAttributes a;
    XGetWindowAttributes(display_, window, &a);
    out.reserve(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned long v = XGetPixel(image, x, y);
            out.push_back(make_pixel(widen(v, a.visual->red_mask), widen(v, a.visual->green_mask),
                                     widen(v, a.visual->blue_mask)));
        }
    XDestroyImage(image);
    return out;
}

// Gives the colour read() should find after p was drawn. With a five-bit red channel, red 130
// narrows to 16 and comes back as 132; with eight-bit channels nothing changes.
Pixel Probe::through_visual(Window window, Pixel p) {
    XWindowAttributes a;
    XGetWindowAttributes(display_, window, &a);
    const Visual* v = a.visual;
    unsigned long value = narrow(int(p >> 16) & 0xFF, v->red_mask) |
                          narrow(int(p >> 8) & 0xFF, v->green_mask) |
                          narrow(int(p) & 0xFF, v->blue_mask);
    return make_pixel(widen(value, v->red_mask), widen(value, v->green_mask),
                      widen(value, v->blue_mask));
}

// The length limit counts 32-bit units, so at most 4096 bytes are read. The item count equals the
// byte count only for properties of format 8, as text is. A property that is not set gives an
// empty string.
std::string Probe::property(Window window, const char* name) {
    Atom atom = XInternAtom(display_, name, False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(display_, window, atom, 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        out.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return out;
}

int Probe::map_spare_key(KeySym lower, KeySym upper) {
    int min_code, max_code, per_code;
    XDisplayKeycodes(display_, &min_code, &max_code);
    KeySym* map = XGetKeyboardMapping(display_, KeyCode(min_code), max_code - min_code + 1,
                                      &per_code);
    int spare = 0;
    for (int code = max_code; code >= min_code && !spare; --code) {
        // The mapping is a flat table with per_code symbols for each key code; a code is spare
        // only if its whole row is empty.
        const KeySym* syms = map + size_t(code - min_code) * size_t(per_code);
        if (std::all_of(syms, syms + per_code, [](KeySym k) { return k == NoSymbol; }))
            spare = code;
    }
    XFree(map);
    if (!spare) return 0;
    KeySym syms[2] = {lower, upper};
    // The two symbols are the key's unshifted and shifted meanings.
    XChangeKeyboardMapping(display_, spare, 2, syms, 1);
    XSync(display_, False);
    return spare;
}

void Probe::send_delete_window(Window window) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(display_, window, False, NoEventMask, &ev);
    XSync(display_, False);
}

void Probe::focus_own_window() {
    Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display_, w);
    XSync(display_, False);
    // Focus can be given only to a viewable window; asking earlier would be an X error.
    wait_viewable(w);
    XSetInputFocus(display_, w, RevertToParent, CurrentTime);
    XSync(display_, False);
}

void Probe::clear_with_exposures(Window window) {
    // Zero width and height reach to the window's right and bottom edges, and True asks for the
    // exposure events.
    XClearArea(display_, window, 0, 0, 0, 0, True);
    XSync(display_, False);
}

}  // namespace w16::testing
