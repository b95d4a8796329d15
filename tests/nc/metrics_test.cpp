/*
 * Pins the system metrics and the default colours to exact numbers. The metric tests pass a screen
 * size to system_metric and so can vary it freely, while GetSystemMetrics is compared with the
 * size of the current session's screen. The colour tests run one table through both sys_color and
 * GetSysColor, then check that sys_pixel returns the same colours in pixel channel order.
 */
#include <gtest/gtest.h>

#include <w16/windows.h>

#include "kernel/current.h"
#include "user/metrics.h"

namespace w16 {
namespace {

TEST(SystemMetrics, ScreenSizedMetricsFollowTheScreen) {
    EXPECT_EQ(system_metric(SM_CXSCREEN, 800, 600), 800);
    EXPECT_EQ(system_metric(SM_CYSCREEN, 800, 600), 600);
    EXPECT_EQ(system_metric(SM_CXFULLSCREEN, 800, 600), 800);
    // The full-screen height is the screen less one caption: 600 - 20 = 580. The caption is asked
    // for with a 0 by 0 screen because its height does not depend on the screen.
    EXPECT_EQ(system_metric(SM_CYFULLSCREEN, 800, 600), 600 - system_metric(SM_CYCAPTION, 0, 0));
}

TEST(SystemMetrics, FixedMetrics) {
    struct Case {
        int index;
        int value;
    };
    const Case cases[] = {
        {SM_CXVSCROLL, 17}, {SM_CYHSCROLL, 17}, {SM_CYVSCROLL, 17}, {SM_CXHSCROLL, 17},
        {SM_CYVTHUMB, 17},  {SM_CXHTHUMB, 17},  {SM_CYCAPTION, 20}, {SM_CXBORDER, 1},
        {SM_CYBORDER, 1},   {SM_CXDLGFRAME, 4}, {SM_CYDLGFRAME, 4}, {SM_CXICON, 32},
        {SM_CYICON, 32},    {SM_CXCURSOR, 32},  {SM_CYCURSOR, 32},  {SM_CYMENU, 18},
        {SM_MOUSEPRESENT, 1}, {SM_SWAPBUTTON, 0}, {SM_DEBUG, 0},    {SM_CYKANJIWINDOW, 0},
        {SM_CXMIN, 100},    {SM_CYMIN, 28},     {SM_CXSIZE, 19},    {SM_CYSIZE, 19},
        {SM_CXFRAME, 4},    {SM_CYFRAME, 4},    {SM_CXMINTRACK, 100}, {SM_CYMINTRACK, 28},
        // Unknown indexes, the reserved ones between SM_SWAPBUTTON and SM_CXMIN included.
        {24, 0}, {27, 0}, {SM_CMETRICS, 0}, {-1, 0}, {1000, 0},
    };
    // An index that names no metric gives 0, which SM_SWAPBUTTON and SM_DEBUG also return, so a 0
    // alone does not tell a caller that the index is unknown.
    for (const Case& c : cases)
        EXPECT_EQ(system_metric(c.index, 640, 480), c.value) << "index " << c.index;
}

TEST(SystemMetrics, CaptionBoxesFillTheCaptionBar) {
    // The caption bar is the caption height less the line under it.
    EXPECT_EQ(system_metric(SM_CYSIZE, 0, 0), system_metric(SM_CYCAPTION, 0, 0) - 1);
    // The boxes are square: 20 - 1 = 19 both ways.
    EXPECT_EQ(system_metric(SM_CXSIZE, 0, 0), system_metric(SM_CYSIZE, 0, 0));
}

TEST(SystemMetrics, GetSystemMetricsUsesTheSessionScreen) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), current_screen_width());
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), current_screen_height());
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 20);
    EXPECT_EQ(GetSystemMetrics(12345), 0);
}

TEST(SysColors, DefaultScheme) {
    struct Case {
        int index;
        uint32_t colorref;
    };
    const Case cases[] = {
        {COLOR_SCROLLBAR, RGB(192, 192, 192)},  {COLOR_BACKGROUND, RGB(192, 192, 192)},
        {COLOR_ACTIVECAPTION, RGB(0, 0, 128)},  {COLOR_INACTIVECAPTION, RGB(255, 255, 255)},
        {COLOR_MENU, RGB(255, 255, 255)},       {COLOR_WINDOW, RGB(255, 255, 255)},
        {COLOR_WINDOWFRAME, RGB(0, 0, 0)},      {COLOR_MENUTEXT, RGB(0, 0, 0)},
        {COLOR_WINDOWTEXT, RGB(0, 0, 0)},       {COLOR_CAPTIONTEXT, RGB(255, 255, 255)},
        {COLOR_ACTIVEBORDER, RGB(192, 192, 192)}, {COLOR_INACTIVEBORDER, RGB(192, 192, 192)},
        {COLOR_APPWORKSPACE, RGB(255, 255, 232)}, {COLOR_HIGHLIGHT, RGB(0, 0, 128)},
        {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)}, {COLOR_BTNFACE, RGB(192, 192, 192)},
        {COLOR_BTNSHADOW, RGB(128, 128, 128)},  {COLOR_GRAYTEXT, RGB(128, 128, 128)},
        {COLOR_BTNTEXT, RGB(0, 0, 0)},          {-1, 0}, {19, 0}, {255, 0},
    };
    // The last three rows lie outside the scheme and give 0, the same value as black.
    for (const Case& c : cases) {
        EXPECT_EQ(sys_color(c.index), c.colorref) << "index " << c.index;
        EXPECT_EQ(GetSysColor(INT(c.index)), c.colorref) << "index " << c.index;
    }
}

TEST(SysColors, PixelIsTheColorrefReordered) {
    // COLORREF is 0x00BBGGRR, a pixel 0x00RRGGBB: dark blue must come out blue.
    EXPECT_EQ(sys_pixel(COLOR_ACTIVECAPTION), make_pixel(0, 0, 128));
    // As a COLORREF this is 0x00E8FFFF, as a pixel 0x00FFFFE8; with the channels left unswapped
    // the pale yellow would come out pale cyan.
    EXPECT_EQ(sys_pixel(COLOR_APPWORKSPACE), make_pixel(255, 255, 232));
}

}  // namespace
}  // namespace w16
