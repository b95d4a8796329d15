// Requests sent past Xlib, on the xcb connection under it, which keeps them in order
// with Xlib's own; and a flush that does not read the connection after writing, as
// Xlib's flush does. On an idle session that read finds nothing, and a blink is then
// the one request and its write.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>

#include "screen/geometry.h"

namespace w16::x11 {

class Direct {
public:
    explicit Direct(Display* display);
    // False where w16 is built without xcb: Xlib must then serve.
    bool available() const { return connection_ != nullptr; }
    // Puts the rectangle r of a shared-memory image (its segment's id, its size and
    // depth) at the same place in drawable.
    void shm_put(Drawable drawable, GC gc, unsigned long segment, int width, int height, int depth,
                 const Rect& r);
    void fill(Drawable drawable, GC gc, const Rect* rects, size_t count);
    // Sends what was asked. True when that took in what the server had sent: a poll of
    // the socket no longer sees it, and Xlib has yet to be given it.
    bool flush();

private:
    void asking();

    void* connection_ = nullptr;
    bool asked_ = false;  // since the last flush
    uint64_t read_ = 0;   // what the connection had read before that

};

}  // namespace w16::x11
