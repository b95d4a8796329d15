// make_x11_backend without a usable display: nullptr and a message a user can act on.
#include <gtest/gtest.h>

#include <cstdlib>

#include "screen/backend.h"

namespace w16 {
namespace {

TEST(X11Availability, WithoutDisplayVariable) {
    // The environment belongs to the whole process and is not restored, so each test here sets
    // DISPLAY for itself.
    unsetenv("DISPLAY");
    std::string error;
    EXPECT_EQ(make_x11_backend({}, error), nullptr);
    EXPECT_EQ(error, x11_backend_built() ? "DISPLAY is not set" : "this build has no X11 support");
}

TEST(X11Availability, WithADisplayThatIsNotThere) {
    // Display numbers this high have no server in any test setting.
    setenv("DISPLAY", ":977", 1);
    std::string error;
    // The default options pass the size checks, so the error is about the display.
    EXPECT_EQ(make_x11_backend({}, error), nullptr);
    EXPECT_EQ(error, x11_backend_built() ? "cannot open X display ':977'"
                                         : "this build has no X11 support");
}

TEST(X11Availability, RefusesScreensNoWindowCanShow) {
    if (!x11_backend_built()) GTEST_SKIP() << "no X11 support in this build";
    // No server answers here, so getting a size message instead of "cannot open X display" proves
    // that the options are checked before connecting.
    setenv("DISPLAY", ":977", 1);
    struct Case {
        BackendOptions options;
        const char* error;
    };
    // Two separate limits apply: 640 at scale 52 is 33280 pixels wide and does not fit in an X
    // window, while scale 16 gives 10240x7680, which gets the "too large to show" message instead.
    const Case cases[] = {
        {{640, 480, 0}, "a screen of 640x480 at scale 0 does not fit in an X window"},
        {{640, 480, 52}, "a screen of 640x480 at scale 52 does not fit in an X window"},
        {{640, 480, 16}, "a screen of 640x480 at scale 16 is too large to show"},
        {{40000, 10, 1}, "a screen of 40000x10 at scale 1 does not fit in an X window"},
        {{0, 480, 1}, "screen size 0x480 is not valid"},
        {{640, -3, 1}, "screen size 640x-3 is not valid"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(make_x11_backend(c.options, error), nullptr);
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace w16
