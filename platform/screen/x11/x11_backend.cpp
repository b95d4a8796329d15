#include "screen/x11/x11_backend.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include <w16/windows.h>

#include "screen/cp1252.h"
#include "screen/event_fd.h"
#include "screen/x11/direct.h"
#include "screen/x11/keys.h"
#include "screen/x11/put_plan.h"
#include "screen/x11/screen_image.h"
#include "screen/x11/selection.h"

namespace w16 {
namespace {

// The steady clock in nanoseconds, read as Backend::clock_ms reads it, without the C++
// library.
int64_t steady_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// X windows are at most 32767 pixels wide and high; the image of the whole window is
// kept in memory, so its size is bounded too (256 MB at 32 bits a pixel).
constexpr long kMaxWindowSide = 32767;
constexpr long kMaxWindowPixels = 1L << 26;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// Past this many different pictures (programs may make cursors of their own) the X
// cursors are all freed and made again as they are next shown.
constexpr size_t kMaxCursors = 64;

}  // namespace

struct X11Backend::Impl {
    // Declared first, so closed last, after everything that lives on the connection.
    std::unique_ptr<Display, DisplayCloser> display;
    Window window = 0;
    GC gc = nullptr;
    Colormap colormap = 0;  // ours when the default visual would not do, else 0
    Atom wm_protocols = 0;
    Atom wm_delete_window = 0;
    Atom net_wm_name = 0;
    Atom utf8_string = 0;
    std::unique_ptr<x11::ScreenImage> image;
    std::unique_ptr<x11::Selection> selection;
    int width = 0;
    int height = 0;
    int scale = 1;
    Tuning tuning;

    Region pending;  // framebuffer pixels already in the image, not yet sent
    Region exposed;  // image pixels the window lost
    int64_t last_send = 0;  // steady_ns
    uint64_t requests = 0;
    std::deque<InputEvent> queue;
    std::bitset<256> held;  // virtual keys reported down and not yet up
    EventFd wake_fd;
    int watched = -1;  // a descriptor whose input also ends a wait
    std::vector<std::pair<CursorImage, Cursor>> cursors;
    std::optional<CursorImage> cursor;  // the picture the window shows, once set
    std::string title;
    // The connection to the server broke (the server ended, or the network did): no
    // further request is sent, and the session is told once, as a quit.
    bool lost = false;
    bool lost_reported = false;
    // Reads of the connection that cannot find anything are left out, since on an idle
    // session they are most of what a caret's blink costs. Drained: the last call that
    // read the connection came after every request since, so whatever the server sent
    // is in Xlib's queue or still in the socket, where a wait's poll sees it. Quiet: the
    // last wait found nothing to read, and nothing has been asked of the server since.
    bool drained = false;
    bool quiet = false;
    // The caret, in window pixels, and whether the window shows it: the server inverts
    // it there with caret_gc, a fill that XORs every channel's bits, which gives what
    // converting the inverted framebuffer pixels gives. The image never holds it.
    std::vector<Rect> caret;
    uint64_t caret_epoch = 0;
    uint64_t caret_half = 500;
    bool caret_shown = false;
    GC caret_gc = nullptr;
    std::unique_ptr<x11::Direct> direct;
    std::string display_name;

    ~Impl() {
        Display* d = display.get();
        if (!d) return;
        // A flush finds a broken connection before the image's detach could need room
        // that Xlib no longer gives. With the connection broken the calls below only free
        // what Xlib holds for them.
        if (!lost) XFlush(d);
        if (lost && image) image->forget_server();
        image.reset();
        free_cursors();
        if (gc) XFreeGC(d, gc);
        if (caret_gc) XFreeGC(d, caret_gc);
        if (window) XDestroyWindow(d, window);
        if (colormap) XFreeColormap(d, colormap);
    }

    void free_cursors() {
        for (auto& [picture, c] : cursors) XFreeCursor(display.get(), c);
        cursors.clear();
    }

    // A cursor of the picture, scaled as the screen is where the server can show one that
    // large. X cursors have two colours and a mask, and cannot invert what lies beneath:
    // the picture's inverting pixels come out black.
    Cursor make_cursor(const CursorImage& picture) {
        Display* d = display.get();
        int k = scale;
        unsigned best_w = 0, best_h = 0;
        const unsigned want = unsigned(kCursorSize * k);
        if (XQueryBestCursor(d, window, want, want, &best_w, &best_h) && best_w && best_h)
            k = std::max(1, std::min({k, int(best_w) / kCursorSize, int(best_h) / kCursorSize}));
        const int side = kCursorSize * k, stride = (side + 7) / 8;
        // Bitmaps in the XBM order: leftmost pixel in the low bit of the first byte.
        std::vector<char> source(size_t(stride * side)), mask(source.size());
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const bool a = picture.and_bit(x / k, y / k), v = picture.xor_bit(x / k, y / k);
                const size_t at = size_t(y * stride + x / 8);
                const char bit = char(1 << (x % 8));
                if (v && !a) source[at] = char(source[at] | bit);
                if (!a || v) mask[at] = char(mask[at] | bit);
            }
        Pixmap s = XCreateBitmapFromData(d, window, source.data(), unsigned(side), unsigned(side));
        Pixmap m = XCreateBitmapFromData(d, window, mask.data(), unsigned(side), unsigned(side));
        XColor white{}, black{};
        white.red = white.green = white.blue = 0xFFFF;
        white.flags = black.flags = DoRed | DoGreen | DoBlue;
        Cursor c = XCreatePixmapCursor(d, s, m, &white, &black, unsigned(picture.hot.x * k + k / 2),
                                       unsigned(picture.hot.y * k + k / 2));
        XFreePixmap(d, s);
        XFreePixmap(d, m);
        return c;
    }

    Rect scaled(const Rect& r) const {
        return {r.left * scale, r.top * scale, r.right * scale, r.bottom * scale};
    }

    // Puts region (framebuffer pixels, or window pixels) from the image, and the caret
    // over what the puts covered where it shows.
    void send(const Region& region, bool framebuffer_pixels) {
        Region covered;
        auto put = [&](const Rect& r) {
            const Rect w = framebuffer_pixels ? scaled(r) : r;
            image->put(window, gc, w);
            ++requests;
            if (caret_shown) covered.add(w);
        };
        // One rectangle, as a small present, needs no plan.
        if (region.rects().size() == 1) put(region.rects()[0]);
        else
            for (const Rect& r : x11::plan_puts(region)) put(r);
        if (caret_shown) invert_caret(&covered, false);
    }

    Rect screen() const { return {0, 0, width, height}; }

    uint64_t since_caret_epoch(uint64_t now) const { return now > caret_epoch ? now - caret_epoch : 0; }
    bool caret_due(uint64_t now) const {
        return !caret.empty() && since_caret_epoch(now) / caret_half % 2 == 0;
    }
    uint64_t next_blink(uint64_t now) const {
        if (caret.empty() || lost) return UINT64_MAX;
        return now + caret_half - since_caret_epoch(now) % caret_half;
    }
    // Inverts the caret in the window, within `within` (window pixels) or all of it.
    void invert_caret(const Region* within, bool through_direct) {
        std::vector<Rect> pieces;
        if (within)
            for (const Rect& c : caret)
                for (const Rect& w : within->rects())
                    if (Rect p = c.intersect(w); !p.empty()) pieces.push_back(p);
        const std::vector<Rect>& rects = within ? pieces : caret;
        if (rects.empty()) return;
        if (through_direct) {
            direct->fill(window, caret_gc, rects.data(), rects.size());
            return;
        }
        std::vector<XRectangle> x;
        for (const Rect& r : rects)
            x.push_back({short(r.left), short(r.top), (unsigned short)(r.width()), (unsigned short)(r.height())});
        XFillRectangles(display.get(), window, caret_gc, x.data(), int(x.size()));
    }
    // Sends what was asked, through direct or through Xlib. True when that may have taken
    // in events that neither a look at Xlib's queue nor a poll of the socket would see.
    bool send_now(bool through_direct) {
        if (through_direct) {
            if (!direct->flush()) return false;
            drained = false;
            return true;
        }
        XFlush(display.get());  // which reads the connection after writing
        drained = true;
        return !nothing_queued();
    }
    // Turns the caret on or off as its time asks, at once; true when that changed it.
    // input then tells whether events may wait that a poll of the socket would not see.
    bool blink(uint64_t now, bool& input) {
        if (lost || caret_due(now) == caret_shown) return false;
        caret_shown = !caret_shown;
        quiet = false;
        invert_caret(nullptr, direct->available());
        // A server found gone while sending counts as input: the wait must end and let
        // the session see it, or it would sleep on with nothing to wake it.
        input = send_now(direct->available()) || lost;
        return true;
    }
    bool blink(uint64_t now) {
        bool input = false;
        return blink(now, input);
    }

    // Sends what present() held back; true as send_now.
    bool flush() {
        if (pending.empty() || lost) return false;
        last_send = steady_ns();
        // One rectangle (a small present) goes without the read that Xlib's flush makes
        // after writing.
        if (pending.rects().size() == 1) {
            const Rect w = scaled(pending.rects()[0]);
            if (image->put_direct(*direct, window, gc, w)) {
                ++requests;
                pending.clear();
                if (caret_shown) {
                    const Region covered(w);
                    invert_caret(&covered, true);
                }
                return send_now(true);
            }
        }
        send(pending, true);
        pending.clear();
        return send_now(false);
    }

    // Something other than presenting went to the server.
    void asked() { drained = quiet = false; }

    bool nothing_queued() { return XEventsQueued(display.get(), QueuedAlready) == 0; }

    bool frame_passed() const {
        return steady_ns() - last_send >= std::chrono::nanoseconds(kFrame).count();
    }

    void push(const InputEvent& e) {
        // Only the latest position of a run of moves matters.
        if (e.kind == InputEvent::Kind::mouse_move && !queue.empty() &&
            queue.back().kind == InputEvent::Kind::mouse_move) {
            queue.back() = e;
            return;
        }
        queue.push_back(e);
    }

    void set_modifiers(InputEvent& e, unsigned state) const {
        e.shift = state & ShiftMask;
        e.ctrl = state & ControlMask;
        e.alt = state & Mod1Mask;
    }

    int screen_x(int x) const { return std::clamp(x / scale, 0, width - 1); }
    int screen_y(int y) const { return std::clamp(y / scale, 0, height - 1); }

    // X repeats a held key as release and press with the same time stamp when the
    // server cannot be told to leave the releases out.
    bool is_repeat_release(const XKeyEvent& release) {
        if (XEventsQueued(display.get(), QueuedAfterReading) == 0) return false;
        XEvent next;
        XPeekEvent(display.get(), &next);
        return next.type == KeyPress && next.xkey.keycode == release.keycode &&
               next.xkey.time == release.time;
    }

    void key(XKeyEvent& k, bool down) {
        if (!down && is_repeat_release(k)) return;
        char text[8];
        KeySym typed = 0;
        XLookupString(&k, text, sizeof text, &typed, nullptr);
        KeySym base = XLookupKeysym(&k, 0);
        InputEvent e;
        e.kind = InputEvent::Kind::key;
        e.down = down;
        set_modifiers(e, k.state);
        x11::KeyMeaning m = x11::translate_key(typed, base, e.ctrl);
        e.vk = m.vk;
        e.ch = down ? m.ch : 0;
        // A key Windows has no name for and that types nothing (Super, the third-level
        // shift, media keys) means nothing to a program.
        if (e.vk == 0 && e.ch == 0) return;
        // The state is from before the event; a modifier's own event carries its new state.
        if (e.vk == VK_SHIFT) e.shift = down;
        if (e.vk == VK_CONTROL) e.ctrl = down;
        if (e.vk == VK_MENU) e.alt = down;
        if (e.vk < held.size()) held[e.vk] = down;
        push(e);
    }

    // Keys still held when the window loses the keyboard would never come up: let
    // them go now, as the user's fingers will.
    void release_held() {
        for (size_t vk = 1; vk < held.size(); ++vk)
            if (held[vk]) {
                InputEvent e;
                e.kind = InputEvent::Kind::key;
                e.vk = uint16_t(vk);
                push(e);
            }
        held.reset();
    }

    void button(const XButtonEvent& b, bool down) {
        static constexpr int kButtons[] = {0, 1, 3, 2};  // X left, middle, right
        if ((b.button == 4 || b.button == 5) && down) {  // the wheel: up, down
            InputEvent e;
            e.kind = InputEvent::Kind::wheel;
            e.notches = b.button == 4 ? -1 : 1;
            e.x = screen_x(b.x);
            e.y = screen_y(b.y);
            push(e);
            return;
        }
        if (b.button < 1 || b.button > 3) return;  // the wheel's release, extra buttons
        InputEvent e;
        e.kind = InputEvent::Kind::mouse_button;
        e.down = down;
        e.button = kButtons[b.button];
        e.x = screen_x(b.x);
        e.y = screen_y(b.y);
        set_modifiers(e, b.state);
        push(e);
    }

    void handle(XEvent& ev) {
        switch (ev.type) {
        case Expose:
            exposed.add(Rect{ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width,
                             ev.xexpose.y + ev.xexpose.height});
            break;
        case KeyPress: key(ev.xkey, true); break;
        case KeyRelease: key(ev.xkey, false); break;
        case ButtonPress: button(ev.xbutton, true); break;
        case ButtonRelease: button(ev.xbutton, false); break;
        case MotionNotify: {
            InputEvent e;
            e.kind = InputEvent::Kind::mouse_move;
            e.x = screen_x(ev.xmotion.x);
            e.y = screen_y(ev.xmotion.y);
            set_modifiers(e, ev.xmotion.state);
            push(e);
            break;
        }
        case ClientMessage:
            if (ev.xclient.message_type == wm_protocols && ev.xclient.format == 32 &&
                Atom(ev.xclient.data.l[0]) == wm_delete_window) {
                InputEvent e;
                e.kind = InputEvent::Kind::quit;
                push(e);
            }
            break;
        case DestroyNotify:
            // Another client destroyed the window: the user's screen is gone, as if
            // it had been closed.
            if (ev.xdestroywindow.window == window) {
                InputEvent e;
                e.kind = InputEvent::Kind::quit;
                push(e);
            }
            break;
        case FocusOut:
            // Moves of the focus inside our window, and the pointer's, change nothing.
            if (ev.xfocus.detail != NotifyInferior && ev.xfocus.detail != NotifyPointer)
                release_held();
            break;
        case MappingNotify:
            XRefreshKeyboardMapping(&ev.xmapping);
            break;
        case SelectionRequest:
        case SelectionClear:
            selection->handle(ev);
            break;
        default: break;
        }
    }

    // Takes in every event the server has sent: input is queued, exposures redrawn.
    void pump() {
        Display* d = display.get();
        while (!lost && XPending(d) > 0) {
            XEvent ev;
            XNextEvent(d, &ev);
            handle(ev);
        }
        if (lost) {
            if (!lost_reported) {
                InputEvent e;
                e.kind = InputEvent::Kind::quit;
                queue.push_back(e);
                lost_reported = true;
            }
            return;
        }
        if (!exposed.empty()) {
            send(exposed, false);
            exposed.clear();
            XFlush(d);
        }
        drained = true;
        quiet = false;
    }

    void store_title(const std::string& text) {
        Display* d = display.get();
        std::string latin1 = latin1_from_cp1252(text);
        std::string utf8 = utf8_from_cp1252(text);
        XChangeProperty(d, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1.data()),
                        int(latin1.size()));
        XChangeProperty(d, window, net_wm_name, utf8_string, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
        title = text;
    }

    bool create_window(std::string& error) {
        Display* d = display.get();
        int screen = DefaultScreen(d);
        Visual* visual = DefaultVisual(d, screen);
        int depth = DefaultDepth(d, screen);
        if (visual->c_class != TrueColor || depth < 15) {
            XVisualInfo info;
            bool found = false;
            for (int want : {24, 32, 16, 15})
                if (XMatchVisualInfo(d, screen, want, TrueColor, &info)) {
                    found = true;
                    break;
                }
            if (!found) {
                error = "the X display has no TrueColor visual of 15 to 32 bits";
                return false;
            }
            visual = info.visual;
            depth = info.depth;
            colormap = XCreateColormap(d, RootWindow(d, screen), visual, AllocNone);
        }

        const int w = width * scale, h = height * scale;
        XSetWindowAttributes attrs{};
        attrs.background_pixel = 0;
        attrs.border_pixel = 0;
        attrs.colormap = colormap ? colormap : DefaultColormap(d, screen);
        attrs.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                           PointerMotionMask | ExposureMask | FocusChangeMask | StructureNotifyMask;
        window = XCreateWindow(d, RootWindow(d, screen), 0, 0, unsigned(w), unsigned(h), 0,
                               depth, InputOutput, visual,
                               CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attrs);

        XSizeHints* size = XAllocSizeHints();
        size->flags = PMinSize | PMaxSize;
        size->min_width = size->max_width = w;
        size->min_height = size->max_height = h;
        XSetWMNormalHints(d, window, size);
        XFree(size);
        XWMHints* hints = XAllocWMHints();
        hints->flags = InputHint | StateHint;
        hints->input = True;
        hints->initial_state = NormalState;
        XSetWMHints(d, window, hints);
        XFree(hints);
        XClassHint* cls = XAllocClassHint();
        char res_name[] = "w16", res_class[] = "W16";
        cls->res_name = res_name;
        cls->res_class = res_class;
        XSetClassHint(d, window, cls);
        XFree(cls);

        wm_protocols = XInternAtom(d, "WM_PROTOCOLS", False);
        wm_delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
        net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
        utf8_string = XInternAtom(d, "UTF8_STRING", False);
        XSetWMProtocols(d, window, &wm_delete_window, 1);
        store_title("w16");
        selection = std::make_unique<x11::Selection>(d, window);

        gc = XCreateGC(d, window, 0, nullptr);
        XSetGraphicsExposures(d, gc, False);
        XFlushGC(d, gc);  // puts may be sent past Xlib, which would not send the change then
        XGCValues inverting{};
        inverting.function = GXxor;
        inverting.foreground = visual->red_mask | visual->green_mask | visual->blue_mask;
        inverting.graphics_exposures = False;
        caret_gc = XCreateGC(d, window, GCFunction | GCForeground | GCGraphicsExposures, &inverting);
        direct = std::make_unique<x11::Direct>(d);
        // Held keys then repeat as presses only, as Windows reports them.
        XkbSetDetectableAutoRepeat(d, True, nullptr);

        image = x11::ScreenImage::create(d, visual, depth, w, h, tuning.shared_memory, error);
        if (!image) return false;
        XMapWindow(d, window);
        XFlush(d);
        return true;
    }
};

X11Backend::X11Backend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X11Backend::~X11Backend() = default;

std::unique_ptr<X11Backend> X11Backend::open(const BackendOptions& options, std::string& error,
                                             const Tuning& tuning) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        error = "DISPLAY is not set";
        return nullptr;
    }
    if (options.width < 1 || options.height < 1) {
        error = "screen size " + std::to_string(options.width) + "x" +
                std::to_string(options.height) + " is not valid";
        return nullptr;
    }
    if (options.scale < 1 || long(options.width) * options.scale > kMaxWindowSide ||
        long(options.height) * options.scale > kMaxWindowSide) {
        error = "a screen of " + std::to_string(options.width) + "x" +
                std::to_string(options.height) + " at scale " + std::to_string(options.scale) +
                " does not fit in an X window";
        return nullptr;
    }
    if (long(options.width) * options.scale * long(options.height) * options.scale >
        kMaxWindowPixels) {
        error = "a screen of " + std::to_string(options.width) + "x" +
                std::to_string(options.height) + " at scale " + std::to_string(options.scale) +
                " is too large to show";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->display.reset(XOpenDisplay(nullptr));
    if (!impl->display) {
        error = std::string("cannot open X display '") + name + "'";
        return nullptr;
    }
    if (impl->wake_fd.fd() < 0) {
        error = "cannot make an event descriptor for the X backend";
        return nullptr;
    }
    impl->width = options.width;
    impl->height = options.height;
    impl->scale = options.scale;
    impl->tuning = tuning;
    // Requests that reach a window another client destroyed fail harmlessly; Xlib's own
    // handler would end the process.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // So would a broken connection, silently to the user: the session ends itself instead,
    // and says why. The first handler is Xlib's for every display; the exit handler,
    // called after it, is this display's own, and returning from it keeps the process.
    XSetIOErrorHandler([](Display*) { return 0; });
    XSetIOErrorExitHandler(
        impl->display.get(), [](Display*, void* data) { static_cast<Impl*>(data)->lost = true; },
        impl.get());
    impl->display_name = DisplayString(impl->display.get());
    if (!impl->create_window(error)) return nullptr;
    return std::make_unique<X11Backend>(std::move(impl));
}

void X11Backend::present(const Surface& screen, const Region& damage) {
    present_pixels(screen.pixels(), screen.width(), screen.height(), screen.width(), damage);
}

void X11Backend::present_pixels(const Pixel* pixels, int width, int height, int stride,
                                const Region& damage) {
    Impl& m = *impl_;
    if (m.lost) return;
    const Rect area{0, 0, std::min(width, m.width), std::min(height, m.height)};
    for (const Rect& piece : damage.rects()) {
        Rect r = piece.intersect(area);
        if (r.empty()) continue;
        m.image->update(pixels, stride, r, m.scale);
        m.pending.add(r);
    }
    // A plan of that many pieces sends the bounds anyway; keep adding to it cheap.
    if (m.pending.rects().size() > x11::kMaxPlannedPieces) {
        Rect bounds = m.pending.bounds();
        m.pending.clear();
        m.pending.add(bounds);
    }
    if (!m.tuning.coalesce || m.frame_passed()) m.flush();
}

bool X11Backend::poll(InputEvent& event) {
    Impl& m = *impl_;
    m.blink(clock_ms());
    if (!m.pending.empty() && m.frame_passed()) m.flush();
    if (!(m.quiet && m.nothing_queued())) m.pump();  // also where a broken connection is reported
    m.quiet = false;
    if (m.queue.empty()) return false;
    event = m.queue.front();
    m.queue.pop_front();
    return true;
}

void X11Backend::wait(int timeout_ms) {
    Impl& m = *impl_;
    uint64_t now = clock_ms();
    m.blink(now);
    m.flush();
    if (m.lost || !(m.drained && m.nothing_queued())) m.pump();
    if (!m.queue.empty()) return;
    const uint64_t end = timeout_ms < 0 ? UINT64_MAX : now + uint64_t(timeout_ms);
    for (;;) {
        // The caret's blinks on the way are sent as they fall due, and the wait goes on.
        const uint64_t until = std::min(end, m.next_blink(now));
        const int ms = until == UINT64_MAX ? -1 : int(std::min<uint64_t>(until - std::min(until, now), INT_MAX));
        // Without a server only a wake-up or the time can end the wait.
        pollfd fds[3] = {{m.wake_fd.fd(), POLLIN, 0}, {m.watched, POLLIN, 0},
                         {m.lost ? -1 : ConnectionNumber(m.display.get()), POLLIN, 0}};
        int n = ::poll(fds, 3, ms);
        if (n > 0 && (fds[0].revents & POLLIN)) m.wake_fd.clear();
        m.quiet = !m.lost && fds[2].revents == 0;
        if (n != 0) return;
        now = clock_ms();
        if (now >= end) return;
        bool input = false;
        if (m.blink(now, input) && input) {
            m.quiet = false;
            return;
        }
    }
}

void X11Backend::wake() { impl_->wake_fd.signal(); }

void X11Backend::set_caret(const Region& area, uint64_t epoch_ms, int half_ms) {
    Impl& m = *impl_;
    const bool direct = m.direct->available();
    bool sent = false;
    if (m.caret_shown && !m.lost) {
        m.invert_caret(nullptr, direct);
        sent = true;
    }
    m.caret_shown = false;
    m.caret.clear();
    for (const Rect& r : area.rects())
        if (Rect c = r.intersect(m.screen()); !c.empty()) m.caret.push_back(m.scaled(c));
    m.caret_epoch = epoch_ms;
    m.caret_half = uint64_t(std::max(1, half_ms));
    if (!m.blink(clock_ms()) && sent) m.send_now(direct);
}

void X11Backend::watch_input(int fd) { impl_->watched = fd; }

void X11Backend::set_title(const std::string& title) {
    Impl& m = *impl_;
    m.asked();
    if (title == m.title || m.lost) return;
    m.store_title(title);
    XFlush(m.display.get());
}

void X11Backend::set_cursor(const CursorImage& picture) {
    Impl& m = *impl_;
    m.asked();
    if (m.lost || m.cursor == picture) return;
    auto it = std::find_if(m.cursors.begin(), m.cursors.end(),
                           [&](const auto& entry) { return entry.first == picture; });
    if (it == m.cursors.end()) {
        // The window holds on to the cursor it shows, so freeing them all is safe.
        if (m.cursors.size() >= kMaxCursors) m.free_cursors();
        m.cursors.emplace_back(picture, m.make_cursor(picture));
        it = m.cursors.end() - 1;
    }
    Display* d = m.display.get();
    XDefineCursor(d, m.window, it->second);
    XFlush(d);
    m.cursor = picture;
}

void X11Backend::offer_clipboard(const std::optional<std::string>& text) {
    impl_->asked();
    if (text) impl_->selection->offer(*text);
    else impl_->selection->withdraw();
}

std::optional<std::string> X11Backend::fetch_clipboard() {
    impl_->asked();
    // A program waits for this: an owner that does not answer soon is taken as none.
    return impl_->selection->fetch(std::chrono::milliseconds(500));
}

void X11Backend::flush() { impl_->flush(); }
void X11Backend::sync() {
    impl_->asked();
    if (!impl_->lost) XSync(impl_->display.get(), False);
}

std::string X11Backend::lost_reason() const {
    if (!impl_->lost) return {};
    return "the X server of display " + impl_->display_name + " went away";
}
unsigned long X11Backend::window() const { return impl_->window; }
bool X11Backend::uses_shared_memory() const { return impl_->image->shared(); }
uint64_t X11Backend::image_requests() const { return impl_->requests; }

std::unique_ptr<Backend> make_x11_backend(const BackendOptions& options, std::string& error) {
    return X11Backend::open(options, error);
}

bool x11_backend_built() { return true; }

}  // namespace w16
