#include "screen/x11/screen_image.h"

#include <X11/Xutil.h>

#include <cstring>

#if __has_include(<X11/extensions/XShm.h>)
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#define W16_X11_SHM 1
#endif

#if defined(W16_X11_SHM) && defined(W16_X11_XCB)
#include <X11/Xlib-xcb.h>
#include <xcb/shm.h>
#endif

namespace w16::x11 {

#ifdef W16_X11_SHM
struct ScreenImage::Shared {
    XShmSegmentInfo info{};
};

namespace {

// Set by the error handler while an attach is being tried; Xlib's handler is process-wide,
// so this is too, and it is used only between installing and restoring it.
bool attach_failed = false;

int note_attach_error(Display*, XErrorEvent*) {
    attach_failed = true;
    return 0;
}

}  // namespace
#else
struct ScreenImage::Shared {};
#endif

ScreenImage::ScreenImage(Display* display, XImage* image, PixelFormat format)
    : display_(display), image_(image), format_(format) {}

std::unique_ptr<ScreenImage> ScreenImage::create(Display* display, Visual* visual, int depth,
                                                 int width, int height, bool try_shared,
                                                 std::string& error) {
    auto format_of = [&](XImage* image, PixelFormat& out) {
        int bpp = image->bits_per_pixel;
        if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
            error = "the X display stores pixels in " + std::to_string(bpp) +
                    " bits, which w16 cannot draw";
            return false;
        }
        out = PixelFormat(bpp, image->byte_order == MSBFirst, uint32_t(visual->red_mask),
                          uint32_t(visual->green_mask), uint32_t(visual->blue_mask));
        return true;
    };
    PixelFormat format(32, false, 0xFF0000, 0xFF00, 0xFF);

#ifdef W16_X11_SHM
    if (try_shared && XShmQueryExtension(display)) {
        auto segment = std::make_unique<Shared>();
        XImage* image = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr,
                                        &segment->info, unsigned(width), unsigned(height));
        if (image && format_of(image, format)) {
            auto result = std::make_unique<ScreenImage>(display, image, format);
            result->segment_ = std::move(segment);
            if (result->attach_shared(height)) return result;
            // Not shared after all (a remote display): the plain image below serves.
            return create(display, visual, depth, width, height, false, error);
        }
        if (image) XDestroyImage(image);
        if (!error.empty()) return nullptr;
    }
#else
    (void)try_shared;
#endif

    XImage* image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, nullptr,
                                 unsigned(width), unsigned(height), 32, 0);
    if (!image) {
        error = "cannot make an X image of " + std::to_string(width) + "x" +
                std::to_string(height);
        return nullptr;
    }
    if (!format_of(image, format)) {
        XDestroyImage(image);
        return nullptr;
    }
    auto result = std::make_unique<ScreenImage>(display, image, format);
    result->plain_ = std::make_unique<char[]>(size_t(image->bytes_per_line) * size_t(height));
    image->data = result->plain_.get();
    return result;
}

bool ScreenImage::attach_shared(int height) {
#ifdef W16_X11_SHM
    XShmSegmentInfo& info = segment_->info;
    size_t bytes = size_t(image_->bytes_per_line) * size_t(height);
    info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (info.shmid < 0) return false;
    void* address = shmat(info.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(info.shmid, IPC_RMID, nullptr);
        return false;
    }
    info.shmaddr = image_->data = static_cast<char*>(address);
    info.readOnly = False;

    XSync(display_, False);
    attach_failed = false;
    auto previous = XSetErrorHandler(note_attach_error);
    XShmAttach(display_, &info);
    XSync(display_, False);
    XSetErrorHandler(previous);
    // The segment goes away by itself once both sides have let go of it.
    shmctl(info.shmid, IPC_RMID, nullptr);
    if (attach_failed) {
        shmdt(address);
        info.shmaddr = image_->data = nullptr;
        return false;
    }
    shared_ = true;
    return true;
#else
    (void)height;
    return false;
#endif
}

ScreenImage::~ScreenImage() {
#ifdef W16_X11_SHM
    if (shared_) XShmDetach(display_, &segment_->info);
    if (segment_ && segment_->info.shmaddr) shmdt(segment_->info.shmaddr);
#endif
    image_->data = nullptr;  // the segment or plain_ owns the pixels
    XDestroyImage(image_);
}

void ScreenImage::update(const Pixel* pixels, int stride, const Rect& area, int scale) {
    Rect r = area.intersect({0, 0, image_->width / scale, image_->height / scale});
    if (r.empty()) return;
    const int bpp = format_.bytes_per_pixel();
    const size_t row_bytes = size_t(r.width()) * size_t(scale) * size_t(bpp);
    for (int y = r.top; y < r.bottom; ++y) {
        auto* first = reinterpret_cast<uint8_t*>(image_->data) +
                      size_t(y) * size_t(scale) * size_t(image_->bytes_per_line) +
                      size_t(r.left) * size_t(scale) * size_t(bpp);
        format_.convert_row(pixels + size_t(y) * size_t(stride) + size_t(r.left), r.width(),
                            scale, first);
        for (int k = 1; k < scale; ++k)
            std::memcpy(first + size_t(k) * size_t(image_->bytes_per_line), first, row_bytes);
    }
}

void ScreenImage::invert(const Rect& area) {
    Rect r = area.intersect({0, 0, image_->width, image_->height});
    if (r.empty()) return;
    const size_t bpp = size_t(format_.bytes_per_pixel());
    for (int y = r.top; y < r.bottom; ++y)
        format_.invert_row(reinterpret_cast<uint8_t*>(image_->data) + size_t(y) * size_t(image_->bytes_per_line) +
                               size_t(r.left) * bpp,
                           r.width());
}

void ScreenImage::put(Drawable drawable, GC gc, const Rect& area) {
    Rect r = area.intersect({0, 0, image_->width, image_->height});
    if (r.empty()) return;
#ifdef W16_X11_SHM
    if (shared_) {
        XShmPutImage(display_, drawable, gc, image_, r.left, r.top, r.left, r.top,
                     unsigned(r.width()), unsigned(r.height()), False);
        return;
    }
#endif
    XPutImage(display_, drawable, gc, image_, r.left, r.top, r.left, r.top,
              unsigned(r.width()), unsigned(r.height()));
}

bool ScreenImage::put_and_flush(Drawable drawable, GC gc, const Rect& area) {
#if defined(W16_X11_SHM) && defined(W16_X11_XCB)
    if (!shared_) return false;
    took_in_ = false;
    Rect r = area.intersect({0, 0, image_->width, image_->height});
    if (r.empty()) return true;
    if (!connection_) connection_ = XGetXCBConnection(display_);
    auto* c = static_cast<xcb_connection_t*>(connection_);
    const uint64_t read = xcb_total_read(c);
    // Xlib hands its own queue of requests to xcb first, so the order holds.
    xcb_shm_put_image(c, xcb_drawable_t(drawable), xcb_gcontext_t(XGContextFromGC(gc)), uint16_t(image_->width),
                      uint16_t(image_->height), uint16_t(r.left), uint16_t(r.top), uint16_t(r.width()),
                      uint16_t(r.height()), int16_t(r.left), int16_t(r.top), uint8_t(image_->depth),
                      XCB_IMAGE_FORMAT_Z_PIXMAP, 0, xcb_shm_seg_t(segment_->info.shmseg), 0);
    xcb_flush(c);
    took_in_ = xcb_total_read(c) != read;
    return true;
#else
    (void)drawable;
    (void)gc;
    (void)area;
    return false;
#endif
}

}  // namespace w16::x11
