/*
 * Queues shared-memory image puts and rectangle fills directly on the xcb connection beneath a
 * Display, then sends them with a flush that reports whether the connection read anything
 * meanwhile. The first call after a flush notes the connection's read count, and flush compares
 * the count with that note. Without W16_X11_XCB the methods do nothing and connection_ stays null,
 * which is what available() tests.
 */
#include "screen/x11/direct.h"

#include <cstdint>
#include <vector>

#if defined(W16_X11_XCB)
#include <X11/Xlib-xcb.h>
#include <xcb/shm.h>
#endif

namespace w16::x11 {

#if defined(W16_X11_XCB)

namespace {

xcb_connection_t* of(void* c) { return static_cast<xcb_connection_t*>(c); }

}  // namespace

Direct::Direct(Display* display) : connection_(XGetXCBConnection(display)) {}

// Only the first call of a round takes the count. A later one would hide what was read in between,
// and flush would report false for it.
void Direct::asking() {
    // Handing the socket over from Xlib may already send, and read, before the request.
    if (!asked_) read_ = xcb_total_read(of(connection_));
    asked_ = true;
}

void Direct::shm_put(Drawable drawable, GC gc, unsigned long segment, int width, int height, int depth,
                     const Rect& r) {
    asking();
    // Source and destination use the same corner, so image and drawable share coordinates. The
    // zeros ask for no completion event and place the pixels at the start of the segment.
    xcb_shm_put_image(of(connection_), xcb_drawable_t(drawable), xcb_gcontext_t(XGContextFromGC(gc)),
                      uint16_t(width), uint16_t(height), uint16_t(r.left), uint16_t(r.top),
                      uint16_t(r.width()), uint16_t(r.height()), int16_t(r.left), int16_t(r.top),
                      uint8_t(depth), XCB_IMAGE_FORMAT_Z_PIXMAP, 0, xcb_shm_seg_t(segment), 0);
}

void Direct::fill(Drawable drawable, GC gc, const Rect* rects, size_t count) {
    // A caret is a rectangle or a few: they are converted on the stack.
    constexpr size_t kOnStack = 8;
    xcb_rectangle_t few[kOnStack];
    std::vector<xcb_rectangle_t> many;
    xcb_rectangle_t* out = few;
    if (count > kOnStack) {
        many.resize(count);
        out = many.data();
    }
    for (size_t i = 0; i < count; ++i)
        out[i] = {int16_t(rects[i].left), int16_t(rects[i].top), uint16_t(rects[i].width()),
                  uint16_t(rects[i].height())};
    asking();
    xcb_poly_fill_rectangle(of(connection_), xcb_drawable_t(drawable), xcb_gcontext_t(XGContextFromGC(gc)),
                            uint32_t(count), out);
}

bool Direct::flush() {
    // Covers a flush with no request before it, which would otherwise compare with the count of an
    // earlier round.
    asking();
    asked_ = false;
    xcb_flush(of(connection_));
    // xcb may read while it waits for the socket to take its output, so the count can move though
    // no reply was asked for.
    return xcb_total_read(of(connection_)) != read_;
}

#else

Direct::Direct(Display*) {}
void Direct::asking() {}
void Direct::shm_put(Drawable, GC, unsigned long, int, int, int, const Rect&) {}
void Direct::fill(Drawable, GC, const Rect*, size_t) {}
bool Direct::flush() { return false; }

#endif

}  // namespace w16::x11
