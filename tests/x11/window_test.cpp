// The X window's properties as a window manager sees them, and closing it.
// gtest first: Xlib's macros (None) would break its declarations.
#include "x11/backend_fixture.h"

#include <X11/Xutil.h>

#include "user/cursor.h"
#include "x11/cursor_probe.h"

namespace w16 {
namespace {

using WindowTest = testing::BackendTest;

// Equal minimum and maximum sizes are how a window tells the window manager that it cannot be
// resized. Both have to be the unscaled size times kScale, like the real size.
TEST_F(WindowTest, HasTheScaledSizeAndCannotBeResized) {
    Display* d = probe_->display();
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(d, backend_->window(), &a));
    EXPECT_EQ(a.width, kWidth * kScale);
    EXPECT_EQ(a.height, kHeight * kScale);
    XSizeHints hints;
    long supplied;
    ASSERT_TRUE(XGetWMNormalHints(d, backend_->window(), &hints, &supplied));
    // The size fields mean something only when their flags are set, so the flags are asserted
    // before any field is compared.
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
    // The probe reads over a connection of its own, so the server must have handled the title
    // change before the probe asks for it.
    backend_->sync();
    EXPECT_EQ(probe_->property(backend_->window(), "WM_NAME"), "Caf\xE9 ? list");
    // The UTF-8 property keeps both characters: E9 is U+00E9 and is stored as C3 A9, 80 is U+20AC
    // and is stored as E2 82 AC.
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

class CursorTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A skip in the base SetUp returns from that function only, so it has to be checked here
        // before probe_ is used.
        if (IsSkipped()) return;
        if (!testing::can_read_cursor(probe_->display())) GTEST_SKIP() << "the server cannot show its cursor";
        // The server shows the cursor of the window under the pointer, so the pointer must be
        // inside the backend's window before a picture is compared.
        xdotool({"mousemove", "--window", window_id(), "20", "20"});
    }
    // Sets the picture through the backend and compares it through the probe. The sync between
    // them matters: without it the probe could still see the previous cursor.
    int differences(const CursorImage& picture) {
        backend_->set_cursor(picture);
        backend_->sync();
        return testing::cursor_differences(probe_->display(), picture, kScale);
    }
};

TEST_F(CursorTest, SystemCursorsShowTheirPicturesScaledWithTheirHotSpots) {
    const int ids[] = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642, 32643, 32644, 32645};
    for (int id : ids) {
        const CursorImage* picture = system_cursor(HCURSOR(id));
        ASSERT_NE(picture, nullptr) << id;
        EXPECT_EQ(differences(*picture), 0) << "cursor " << id;
    }
    // Ten other cursors have been shown since the arrow, so it has to be brought back rather than
    // merely left in place.
    EXPECT_EQ(differences(*system_cursor(HCURSOR(32512))), 0) << "the arrow again, from the cache";
}

TEST_F(CursorTest, InvertingPixelsComeOutBlackAndNoneShowsNothing) {
    constexpr std::string_view rows[] = {"#o~.", "~~~~", "oooo"};
    EXPECT_EQ(differences(cursor_from_rows(rows, {1, 2})), 0);
    EXPECT_EQ(differences(CursorImage{}), 0);
}

TEST_F(CursorTest, ManyPicturesOneAfterAnother) {
    // More than the backend keeps at once: the oldest are made again when shown again.
    for (int round = 0; round < 2; ++round)
        for (int n = 0; n < 80; ++n) {
            CursorImage picture;
            // Makes all 80 pictures of a round differ: two values of n clear the same mask entry
            // only when they are a multiple of kCursorSize apart, and then the hot spot's x
            // differs. For example, n = 0 and n = kCursorSize both clear entry 0, with x 0 and 1.
            picture.and_mask[size_t(n % kCursorSize)] = 0;
            picture.hot = {n / kCursorSize, 3};
            EXPECT_EQ(differences(picture), 0) << n;
        }
}

}  // namespace
}  // namespace w16
