// The X window's properties as a window manager sees them, and closing it.
// gtest first: Xlib's macros (None) would break its declarations.
#include "x11/backend_fixture.h"

#include <X11/Xutil.h>

#ifdef W16_TEST_XFIXES
#include <X11/extensions/Xfixes.h>
#endif

namespace w16 {
namespace {

using WindowTest = testing::BackendTest;

TEST_F(WindowTest, HasTheScaledSizeAndCannotBeResized) {
    Display* d = probe_->display();
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(d, backend_->window(), &a));
    EXPECT_EQ(a.width, kWidth * kScale);
    EXPECT_EQ(a.height, kHeight * kScale);
    XSizeHints hints;
    long supplied;
    ASSERT_TRUE(XGetWMNormalHints(d, backend_->window(), &hints, &supplied));
    ASSERT_TRUE(hints.flags & PMinSize);
    ASSERT_TRUE(hints.flags & PMaxSize);
    EXPECT_EQ(hints.min_width, kWidth * kScale);
    EXPECT_EQ(hints.max_width, kWidth * kScale);
    EXPECT_EQ(hints.min_height, kHeight * kScale);
    EXPECT_EQ(hints.max_height, kHeight * kScale);
}

TEST_F(WindowTest, TitleIsSetInBothEncodings) {
    EXPECT_EQ(probe_->property(backend_->window(), "WM_NAME"), "w16");
    EXPECT_EQ(probe_->property(backend_->window(), "_NET_WM_NAME"), "w16");
    // Windows Latin 1: e acute is in ISO Latin-1 too, the euro sign is not.
    backend_->set_title("Caf\xE9 \x80 list");
    backend_->sync();
    EXPECT_EQ(probe_->property(backend_->window(), "WM_NAME"), "Caf\xE9 ? list");
    EXPECT_EQ(probe_->property(backend_->window(), "_NET_WM_NAME"), "Caf\xC3\xA9 \xE2\x82\xAC list");
}

TEST_F(WindowTest, CloseRequestBecomesQuit) {
    Atom* protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(probe_->display(), backend_->window(), &protocols, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(protocols[0], XInternAtom(probe_->display(), "WM_DELETE_WINDOW", False));
    XFree(protocols);

    probe_->send_delete_window(backend_->window());
    std::vector<InputEvent> events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InputEvent::Kind::quit);
    // Closing is the session's business: the window is still there.
    XWindowAttributes a;
    EXPECT_TRUE(XGetWindowAttributes(probe_->display(), backend_->window(), &a));
}

#ifdef W16_TEST_XFIXES
// The cursor the server shows over the window, as an image.
std::vector<unsigned long> cursor_image(Display* d) {
    XFixesCursorImage* c = XFixesGetCursorImage(d);
    if (!c) return {};
    std::vector<unsigned long> out(c->pixels, c->pixels + size_t(c->width) * c->height);
    out.push_back(c->width);
    out.push_back(c->height);
    XFree(c);
    return out;
}

TEST_F(WindowTest, CursorShapesDifferAndComeBack) {
    int event_base, error_base;
    if (!XFixesQueryExtension(probe_->display(), &event_base, &error_base))
        GTEST_SKIP() << "the server has no XFIXES";
    xdotool({"mousemove", "--window", window_id(), "20", "20"});
    const int ids[] = {32512, 32513, 32514, 32515, 32642, 32643, 32644, 32645};
    std::vector<std::vector<unsigned long>> images;
    for (int id : ids) {
        backend_->set_cursor(id);
        backend_->sync();
        images.push_back(cursor_image(probe_->display()));
        ASSERT_FALSE(images.back().empty());
    }
    for (size_t i = 0; i < images.size(); ++i)
        for (size_t j = i + 1; j < images.size(); ++j)
            EXPECT_NE(images[i], images[j]) << "cursors " << ids[i] << " and " << ids[j];
    backend_->set_cursor(32512);
    backend_->sync();
    EXPECT_EQ(cursor_image(probe_->display()), images[0]);
}
#endif

}  // namespace
}  // namespace w16
