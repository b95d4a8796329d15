/*
 * Keeps a client-side X image of the scaled framebuffer and sends parts of it to a drawable.
 * create tries a segment shared with the X server first and falls back to ordinary memory. After
 * that, update converts changed pixels into the image, and put or put_direct sends rectangles of
 * it, so update has to come first. Whichever memory was chosen, the XImage only borrows it.
 */
#include "screen/x11/screen_image.h"

#include <X11/Xutil.h>

#include <cstring>

#if __has_include(<X11/extensions/XShm.h>)
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#define W16_X11_SHM 1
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
    // Serves both kinds of image. On an unsupported pixel size it fills error and leaves out as it
    // was.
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
    // PixelFormat has no default constructor, so this value only holds the place until format_of
    // replaces it.
    PixelFormat format(32, false, 0xFF0000, 0xFF00, 0xFF);

#ifdef W16_X11_SHM
    if (try_shared && XShmQueryExtension(display)) {
        auto segment = std::make_unique<Shared>();
        // The image is made without pixels because its bytes_per_line decides how large the
        // segment must be; attach_shared then supplies the address.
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
        // A refused pixel size ends here, with its message. When XShmCreateImage returned null
        // there is no message, and the plain image is tried, provided error came in empty.
        if (!error.empty()) return nullptr;
    }
#else
    (void)try_shared;
#endif

    // The 0 for bytes per line lets Xlib work it out with rows padded to 32 bits, and the buffer
    // below is sized from the result.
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
        // A System V segment outlives its process unless removed, so a failed attach must remove
        // it here.
        shmctl(info.shmid, IPC_RMID, nullptr);
        return false;
    }
    info.shmaddr = image_->data = static_cast<char*>(address);
    info.readOnly = False;

    // Brings in errors from earlier requests while the former handler is still installed, so that
    // they are not taken for a failed attach.
    XSync(display_, False);
    attach_failed = false;
    auto previous = XSetErrorHandler(note_attach_error);
    XShmAttach(display_, &info);
    // XShmAttach only queues a request, and its error comes back later. This waits for the
    // server's answer before the former handler returns.
    XSync(display_, False);
    XSetErrorHandler(previous);
    // The segment goes away by itself once both sides have let go of it.
    shmctl(info.shmid, IPC_RMID, nullptr);
    if (attach_failed) {
        shmdt(address);
        // The null address keeps the destructor from detaching a second time.
        info.shmaddr = image_->data = nullptr;
        return false;
    }
    // Set only after the server has attached, since the destructor sends XShmDetach on the
    // strength of it.
    shared_ = true;
    return true;
#else
    (void)height;
    return false;
#endif
}

ScreenImage::~ScreenImage() {
#ifdef W16_X11_SHM
    // XShmDetach writes its request without checking that Xlib gave it room, which a
    // broken connection no longer does.
    if (shared_ && !server_gone_) XShmDetach(display_, &segment_->info);
    if (segment_ && segment_->info.shmaddr) shmdt(segment_->info.shmaddr);
#endif
    image_->data = nullptr;  // the segment or plain_ owns the pixels
    XDestroyImage(image_);
}

// area and stride count framebuffer pixels, before scaling, and scale must be at least 1. The
// division drops a partial pixel at the edge: an image 101 wide at scale 2 takes 50 pixels across.
void ScreenImage::update(const Pixel* pixels, int stride, const Rect& area, int scale) {
    Rect r = area.intersect({0, 0, image_->width / scale, image_->height / scale});
    if (r.empty()) return;
    const int bpp = format_.bytes_per_pixel();
    const size_t row_bytes = size_t(r.width()) * size_t(scale) * size_t(bpp);
    for (int y = r.top; y < r.bottom; ++y) {
        // At scale 2 with 4 bytes a pixel, left 3 and y 5 start 24 bytes into image row 10.
        auto* first = reinterpret_cast<uint8_t*>(image_->data) +
                      size_t(y) * size_t(scale) * size_t(image_->bytes_per_line) +
                      size_t(r.left) * size_t(scale) * size_t(bpp);
        format_.convert_row(pixels + size_t(y) * size_t(stride) + size_t(r.left), r.width(),
                            scale, first);
        // The row is converted once and then copied downwards for the other scale - 1 lines. Only
        // row_bytes are copied, so pixels beside the area stay as they are.
        for (int k = 1; k < scale; ++k)
            std::memcpy(first + size_t(k) * size_t(image_->bytes_per_line), first, row_bytes);
    }
}

// Unlike update, this takes area in image pixels, after scaling.
void ScreenImage::put(Drawable drawable, GC gc, const Rect& area) {
    Rect r = area.intersect({0, 0, image_->width, image_->height});
    if (r.empty()) return;
#ifdef W16_X11_SHM
    if (shared_) {
        // The server reads the segment when it handles the request, so an update made before then
        // can show in this put. False asks for no event on completion.
        XShmPutImage(display_, drawable, gc, image_, r.left, r.top, r.left, r.top,
                     unsigned(r.width()), unsigned(r.height()), False);
        return;
    }
#endif
    XPutImage(display_, drawable, gc, image_, r.left, r.top, r.left, r.top,
              unsigned(r.width()), unsigned(r.height()));
}

// False means nothing was queued and the caller has to use put. An area outside the image returns
// true, as there is nothing left to send.
bool ScreenImage::put_direct(Direct& direct, Drawable drawable, GC gc, const Rect& area) {
#ifdef W16_X11_SHM
    if (!shared_ || !direct.available()) return false;
    Rect r = area.intersect({0, 0, image_->width, image_->height});
    if (!r.empty())
        direct.shm_put(drawable, gc, segment_->info.shmseg, image_->width, image_->height, image_->depth, r);
    return true;
#else
    (void)direct;
    (void)drawable;
    (void)gc;
    (void)area;
    return false;
#endif
}

}  // namespace w16::x11
