// The X CLIPBOARD selection, both ways: the session's text offered to other X clients
// (as UTF8_STRING, STRING and TEXT, with the TARGETS that name them), and another
// client's text fetched when a program looks at the clipboard. Text inside is Windows
// Latin 1 with CR LF line ends; outside it is UTF-8 or ISO Latin-1 with LF.
//
// What another client sends is outside input: a reply is read only up to max_bytes and
// only as 8-bit text; one sent in pieces (INCR) or in any other form is refused.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>

namespace w16::x11 {

class Selection {
public:
    static constexpr long max_bytes = 1L << 20;

    Selection(Display* display, Window window);

    // Takes the selection with this text; it is kept to answer requests until another
    // client takes the selection.
    void offer(const std::string& cp1252);
    // Gives the selection up, if the session holds it: it has no text to offer any more.
    void withdraw();
    // The text another client holds: nothing when the session holds the selection, when
    // nobody does, or when no usable answer comes within timeout. Other events that
    // arrive meanwhile stay queued.
    std::optional<std::string> fetch(std::chrono::milliseconds timeout);
    // SelectionRequest and SelectionClear are answered here; true for those.
    bool handle(const XEvent& ev);
    bool owned() const { return owned_; }

private:
    // Converts the selection to target and reads the answer; nothing when refused.
    std::optional<std::string> convert(Atom target, std::chrono::steady_clock::time_point deadline);
    void answer(const XSelectionRequestEvent& request);

    Display* display_;
    Window window_;
    Atom clipboard_, targets_, utf8_, text_target_, incr_, property_;
    bool owned_ = false;
    std::string text_;  // Windows Latin 1, as offered
};

}  // namespace w16::x11
