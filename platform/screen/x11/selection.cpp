/*
 * Keeps the session's clipboard text and trades it with other X clients through window properties.
 * Outgoing, offer() stores the text and claims the selection, and handle() passes each later
 * request to answer(), which writes the converted text into the asking client's window. Incoming,
 * fetch() has convert() ask the owner for the text and waits for the reply. Both ways hang on
 * owned_, which follows the server's view of who owns the selection, so SelectionRequest and
 * SelectionClear events must reach handle().
 */
#include "screen/x11/selection.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <memory>

#include "screen/cp1252.h"

namespace w16::x11 {

namespace {

struct XFreer {
    void operator()(unsigned char* p) const {
        if (p) XFree(p);
    }
};

}  // namespace

// False makes the server create an atom that does not exist yet, so none of these is None and the
// comparisons below can rely on them.
Selection::Selection(Display* display, Window window)
    : display_(display),
      window_(window),
      clipboard_(XInternAtom(display, "CLIPBOARD", False)),
      targets_(XInternAtom(display, "TARGETS", False)),
      utf8_(XInternAtom(display, "UTF8_STRING", False)),
      text_target_(XInternAtom(display, "TEXT", False)),
      incr_(XInternAtom(display, "INCR", False)),
      property_(XInternAtom(display, "W16_SELECTION", False)) {}

void Selection::offer(const std::string& cp1252) {
    text_ = cp1252;
    XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
    // Setting the owner brings no reply, so the server is asked who holds the selection now.
    owned_ = XGetSelectionOwner(display_, clipboard_) == window_;
    XFlush(display_);
}

void Selection::answer(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // None tells the requestor it was refused; it stays so unless a branch below writes the
    // property.
    reply.property = None;
    // Clients of the old conventions name no property: the target is the property then.
    const Atom property = request.property != None ? request.property : request.target;
    if (owned_ && request.selection == clipboard_) {
        // One request must carry the whole text; a larger one is refused.
        const long limit = std::max(XExtendedMaxRequestSize(display_), XMaxRequestSize(display_)) * 4 - 1024;
        if (request.target == targets_) {
            const Atom list[] = {targets_, utf8_, XA_STRING, text_target_};
            // Format 32 data is passed to Xlib as an array of longs, which is what Atom is, even
            // where a long has 64 bits.
            XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list), 4);
            reply.property = property;
        } else if (request.target == utf8_ || request.target == XA_STRING ||
                   request.target == text_target_) {
            const std::string unix_text = lf_from_crlf(text_);
            const bool utf8 = request.target == utf8_;
            const std::string data = utf8 ? utf8_from_cp1252(unix_text) : latin1_from_cp1252(unix_text);
            // Xlib counts request sizes in units of four bytes, and the extended size is 0 where
            // the server lacks big requests. With a maximum of 65535 units, the limit is 65535 * 4
            // - 1024 = 261116 bytes, the 1024 leaving room for the request's own fields.
            if (long(data.size()) <= limit) {
                XChangeProperty(display_, request.requestor, property, utf8 ? utf8_ : XA_STRING, 8,
                                PropModeReplace,
                                reinterpret_cast<const unsigned char*>(data.data()),
                                int(data.size()));
                reply.property = property;
            }
        }
    }
    XEvent ev{};
    ev.xselection = reply;
    // Sent for refusals too, or the requestor would wait for an answer that never comes.
    XSendEvent(display_, request.requestor, False, NoEventMask, &ev);
    XFlush(display_);
}

void Selection::withdraw() {
    text_.clear();
    if (!owned_) return;
    // Another client may have taken the selection while its SelectionClear is still queued here;
    // its ownership must be left alone.
    if (XGetSelectionOwner(display_, clipboard_) == window_)
        XSetSelectionOwner(display_, clipboard_, None, CurrentTime);
    owned_ = false;
    XFlush(display_);
}

bool Selection::handle(const XEvent& ev) {
    if (ev.type == SelectionRequest) {
        answer(ev.xselectionrequest);
        return true;
    }
    if (ev.type == SelectionClear) {
        // The text stays, but answer() refuses requests while owned_ is false.
        if (ev.xselectionclear.selection == clipboard_) owned_ = false;
        return true;
    }
    return false;
}

std::optional<std::string> Selection::convert(Atom target,
                                              std::chrono::steady_clock::time_point deadline) {
    // An answer left from an earlier conversion must not be read as this one's.
    XDeleteProperty(display_, window_, property_);
    XConvertSelection(display_, clipboard_, target, property_, window_, CurrentTime);
    XFlush(display_);
    XEvent ev;
    for (;;) {
        if (XCheckTypedWindowEvent(display_, window_, SelectionNotify, &ev)) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        // Sleeps at most 50 ms, then looks at Xlib's queue again, since an event Xlib has already
        // read no longer wakes a poll of the socket.
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        ::poll(&fd, 1, int(std::min<long long>(left.count(), 50)));
    }
    if (ev.xselection.property == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* raw = nullptr;
    // The length is in 32-bit units: 1048576 / 4 = 262144.
    const int status = XGetWindowProperty(display_, window_, property_, 0, max_bytes / 4, True,
                                          AnyPropertyType, &type, &format, &items, &after, &raw);
    std::unique_ptr<unsigned char, XFreer> data(raw);
    if (status != Success || !data || format != 8 || type == incr_) return std::nullopt;
    if (type != utf8_ && type != XA_STRING && type != text_target_) return std::nullopt;
    // Past the bound the rest is left out, as the clipboard would cut it anyway.
    const std::string bytes(reinterpret_cast<const char*>(data.get()),
                            std::min<unsigned long>(items, max_bytes));
    return crlf_from_lf(type == utf8_ ? cp1252_from_utf8(bytes) : cp1252_from_latin1(bytes));
}

std::optional<std::string> Selection::fetch(std::chrono::milliseconds timeout) {
    const Window owner = XGetSelectionOwner(display_, clipboard_);
    if (owner == None || owner == window_) return std::nullopt;
    // Someone else owns the selection, even if the SelectionClear has not been handled yet.
    owned_ = false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Both tries share one deadline: if UTF-8 is refused after 120 of 500 ms, STRING has 380 left.
    if (std::optional<std::string> text = convert(utf8_, deadline)) return text;
    return convert(XA_STRING, deadline);
}

}  // namespace w16::x11
