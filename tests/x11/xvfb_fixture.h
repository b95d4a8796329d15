// A private X server for the x11 backend's tests, a second connection to look at what
// the backend shows, and xdotool to act as the user.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "screen/surface.h"

namespace w16::testing {

// The path of a program found on PATH, empty when there is none.
std::string find_program(const std::string& name);

// Runs a program with arguments and waits for it; its exit status, or -1.
int run_program(const std::vector<std::string>& argv);

// Xvfb on a display number it picks itself; DISPLAY points at it while it runs.
class Xvfb {
public:
    // depth: 24 or 16. Check running() afterwards.
    explicit Xvfb(int depth = 24);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool running() const { return pid_ > 0 && !display_.empty(); }
    const std::string& display() const { return display_; }
    int pid() const { return pid_; }
    // Ends the server now, as a crash would: its clients' connections break.
    void kill_now();

private:
    int pid_ = -1;
    std::string display_;
};

// A second client of the server, which reads back windows and sends them events.
class Probe {
public:
    explicit Probe(const std::string& display);
    ~Probe();
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    Display* display() const { return display_; }
    // Waits until the window is mapped and viewable; false after a few seconds.
    bool wait_viewable(Window window);
    // The window's pixels as 0x00RRGGBB, each channel widened to 8 bits.
    std::vector<Pixel> read(Window window, int width, int height);
    // What a pixel looks like after a trip through the window's visual.
    Pixel through_visual(Window window, Pixel p);
    // A text property of the window, as stored.
    std::string property(Window window, const char* name);
    // Gives a key code that has no symbols these two; its number, or 0.
    int map_spare_key(KeySym lower, KeySym upper);
    void send_delete_window(Window window);
    // Maps a small window of the probe's own and gives it the keyboard focus.
    void focus_own_window();
    // Clears the window to its background and has the server send it exposures.
    void clear_with_exposures(Window window);

private:
    Display* display_ = nullptr;
};

}  // namespace w16::testing
