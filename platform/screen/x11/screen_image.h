// The whole scaled screen as an X image in the window's format, in memory shared with
// the server where it allows (MIT-SHM), so that putting a rectangle copies no pixels
// through the connection.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "screen/geometry.h"
#include "screen/surface.h"
#include "screen/x11/direct.h"
#include "screen/x11/pixel_format.h"

namespace w16::x11 {

class ScreenImage {
public:
    // width and height are the image's own (already scaled) size. Returns nullptr with
    // error set when no image can be made.
    static std::unique_ptr<ScreenImage> create(Display* display, Visual* visual, int depth,
                                               int width, int height, bool try_shared,
                                               std::string& error);
    ScreenImage(Display* display, XImage* image, PixelFormat format);
    ~ScreenImage();
    ScreenImage(const ScreenImage&) = delete;
    ScreenImage& operator=(const ScreenImage&) = delete;

    bool shared() const { return shared_; }
    // Converts the framebuffer rectangle r (framebuffer pixels, stride pixels a row)
    // into the image at scale.
    void update(const Pixel* pixels, int stride, const Rect& r, int scale);
    // Sends the image rectangle r (image pixels) to the same place in drawable.
    void put(Drawable drawable, GC gc, const Rect& r);
    // The same through direct, where the image is in shared memory and direct is
    // available; false otherwise, and put() must serve.
    bool put_direct(Direct& direct, Drawable drawable, GC gc, const Rect& r);
    // The connection is broken: the destructor must send nothing. The server let go of
    // the shared segment itself when the connection went.
    void forget_server() { server_gone_ = true; }

private:
    bool attach_shared(int height);

    Display* display_;
    XImage* image_;
    PixelFormat format_;
    bool shared_ = false;
    bool server_gone_ = false;
    struct Shared;
    std::unique_ptr<Shared> segment_;
    std::unique_ptr<char[]> plain_;  // the pixels when not shared
};

}  // namespace w16::x11
