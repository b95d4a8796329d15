// Presentation backends: what shows the screen and where input comes from. The session
// talks to exactly one, through this interface; the choice is made in make_backend.
#pragma once

#include <time.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "screen/cursor_image.h"
#include "screen/region.h"

namespace w16 {

class Surface;

struct InputEvent {
    enum class Kind : uint8_t {
        none,
        key,           // a key went down or up
        mouse_move,    // the pointer moved to pos
        mouse_button,  // a button went down or up at pos
        wheel,         // the wheel turned over pos
        quit,          // the user closed the screen's window, or it went away
    };
    Kind kind = Kind::none;
    bool down = false;
    uint16_t vk = 0;        // Windows virtual-key code (key)
    uint8_t ch = 0;         // character the key types, Windows Latin 1; 0 for none
    bool shift = false;     // modifier state with the event
    bool ctrl = false;
    bool alt = false;
    int button = 0;         // 1 left, 2 right, 3 middle (mouse_button)
    int x = 0;              // screen pixels (mouse events)
    int y = 0;
    int notches = 0;        // wheel: turned toward the user (down) when positive
};

struct BackendOptions {
    int width = 640;
    int height = 480;
    int scale = 1;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    // True where session time is wall-clock time (a display); false where it is virtual
    // and jumps over idle periods (headless). Fixed for the backend's life: the scheduler
    // asks once.
    virtual bool real_time() const = 0;
    // The clock of session time where it is real, in ms from any fixed start: the wall
    // clock, or a clock of a test's own that its waits move on.
    virtual uint64_t clock_ms() const {
        // The steady clock's, read here and not through the C++ library: an idle session
        // reads it at every wake-up, where each library it passes through costs.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
    }
    // Shows the damaged part of the framebuffer. The session calls it at most once a
    // frame and when it goes idle.
    virtual void present(const Surface& screen, const Region& damage) = 0;
    // The next pending input event, without waiting; false when there is none.
    virtual bool poll(InputEvent& event) = 0;
    // Blocks until input may be pending, wake() is called, or timeout_ms passes (-1:
    // no limit). Returns at once when input is already pending.
    virtual void wait(int timeout_ms) = 0;
    // Ends a wait() from any thread.
    virtual void wake() = 0;
    // Whether the backend blinks the caret itself, in its waits and polls, so that a
    // blink costs the session no turn. Where it does not, the session draws the caret
    // into what it presents and wakes for every blink.
    virtual bool blinks_caret() const { return false; }
    // Where it does: the screen's pixels in area (never held in the framebuffer) show
    // inverted while the caret is on, which it is for the first half_ms of every 2 *
    // half_ms from epoch_ms (clock_ms) on. An empty area is no caret.
    virtual void set_caret(const Region& /*area*/, uint64_t /*epoch_ms*/, int /*half_ms*/) {}
    // From now on wait() also ends when fd has something to read (a script that comes
    // through a pipe); -1 for no descriptor. Where time is virtual, waits end at once anyway.
    virtual void watch_input(int) {}
    virtual void set_title(const std::string&) {}
    // The mouse pointer's picture over the screen from now on.
    virtual void set_cursor(const CursorImage&) {}
    // Why the screen can no longer be shown (its X server went away), reported as a
    // quit event too; empty while it can.
    virtual std::string lost_reason() const { return {}; }
    // The clipboard of the backend's own system, where it has one. offer_clipboard gives
    // it the session's new text (Windows Latin 1), or nothing when the session's clipboard
    // now holds no text; fetch_clipboard returns the text that
    // another program put there since, converted to Windows Latin 1, or nothing when the
    // session's own text is still the latest.
    virtual void offer_clipboard(const std::optional<std::string>&) {}
    virtual std::optional<std::string> fetch_clipboard() { return std::nullopt; }
};

// Headless: virtual session time, unless real_time (a session others may join runs on
// the wall clock, since its programs come and go at human pace).
std::unique_ptr<Backend> make_headless_backend(bool real_time = false);
// nullptr with error set when no display can be opened or X11 support is not built.
std::unique_ptr<Backend> make_x11_backend(const BackendOptions& options, std::string& error);
bool x11_backend_built();

}  // namespace w16
