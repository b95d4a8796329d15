// GDI: device contexts, stock and created objects, and the drawing calls behind the
// Windows GDI functions. The session owns one Gdi for its screen; the Windows calls
// reach it through current_gdi(). Every call takes handles from programs and so
// tolerates invalid ones: it fails with 0/FALSE and changes nothing.
//
// A new device context holds SYSTEM_FONT (the proportional bold System font, see font.h),
// WHITE_BRUSH, BLACK_PEN, black text on an opaque white background. Logical (0, 0) is
// the DC's origin on the screen; there is no mapping mode other than MM_TEXT.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <w16/windows.h>

#include "gdi/font.h"
#include "gdi/handle_table.h"
#include "screen/region.h"
#include "screen/surface.h"

namespace w16 {

// A system colour (COLOR_x) as a COLORREF; USER defines it (user/metrics.cpp).
uint32_t sys_color(int index);

enum class GdiKind : uint8_t { brush, pen, font, palette };

struct GdiObject {
    GdiKind kind = GdiKind::brush;
    bool hollow = false;  // NULL_BRUSH, NULL_PEN: draws nothing
    HTASK owner = 0;      // the task that created it; 0 for stock objects
    Pixel color = 0;      // brush and pen colour
    const Font* font = nullptr;
};

struct DeviceContext {
    HWND hwnd = 0;
    Point origin;  // screen position of logical (0, 0)
    Region clip;   // screen coordinates
    HFONT font = 0;
    HBRUSH brush = 0;
    HPEN pen = 0;
    COLORREF text_color = RGB(0, 0, 0);
    COLORREF bk_color = RGB(255, 255, 255);
    int bk_mode = OPAQUE;
};

class Gdi {
public:
    explicit Gdi(Surface& screen);

    Surface& screen() { return screen_; }

    // ---- device contexts (made and released by the window manager)
    HDC create_dc(HWND hwnd, Point origin, const Region& clip);
    // The same with an empty clip, for a caller that builds the clip in place.
    HDC create_dc(HWND hwnd, Point origin);
    bool release_dc(HDC hdc);
    // Releases every DC still held for hwnd (the window is going away).
    void release_dcs_of(HWND hwnd);
    DeviceContext* dc(HDC hdc) { return dcs_.find(hdc); }
    void set_dc_clip(HDC hdc, const Region& clip);
    // The font selected into hdc; the default font for an invalid handle.
    const Font& dc_font(HDC hdc);

    // ---- objects
    const GdiObject* object(HGDIOBJ handle) const;
    HGDIOBJ stock_object(int index) const;  // 0 for an index that names none
    HBRUSH create_solid_brush(COLORREF color, HTASK owner);
    // Stock objects and objects selected into a DC are not deleted (FALSE).
    bool delete_object(HGDIOBJ handle);
    // Task clean-up: deletes what the task created, first putting the stock defaults
    // back into any DC that still holds one of them.
    void free_objects_of(HTASK task);
    size_t object_count() const;

    // ---- for the window manager's background erasing
    bool brush_color(HBRUSH brush, Pixel& color) const;
    // Fills screen_rect (screen coordinates) inside clip; FALSE for an invalid brush. A
    // hollow brush fills nothing and succeeds.
    bool fill_with_brush(const Region& clip, const Rect& screen_rect, HBRUSH brush);
    // The same for a class's hbrBackground, which may also be a system colour given as
    // COLOR_x + 1 (colour from sys_color).
    bool fill_with_class_brush(const Region& clip, const Rect& screen_rect, HBRUSH brush);
    // A window's background erased with its class brush: the same, but the pixels are
    // written only where the paint does not draw over them first (Surface::fill_rect_later).
    bool erase_with_class_brush(const Region& clip, const Rect& screen_rect, HBRUSH brush);

    // ---- the Windows calls
    HGDIOBJ select_object(HDC hdc, HGDIOBJ object);
    bool get_text_metrics(HDC hdc, TEXTMETRIC* tm);
    bool text_out(HDC hdc, int x, int y, const char* text, int count);
    DWORD get_text_extent(HDC hdc, const char* text, int count);
    // The advance widths of first..last (codes up to 255) into widths[0..last-first].
    bool get_char_width(HDC hdc, unsigned first, unsigned last, INT* widths);
    COLORREF set_text_color(HDC hdc, COLORREF color);
    COLORREF set_bk_color(HDC hdc, COLORREF color);
    int set_bk_mode(HDC hdc, int mode);
    // FillRect also takes a system colour as COLOR_x + 1 for the brush.
    int fill_rect(HDC hdc, const RECT* rect, HBRUSH brush);
    bool pat_blt(HDC hdc, int x, int y, int width, int height, DWORD rop);
    int stretch_dibits(HDC hdc, int dest_x, int dest_y, int dest_width, int dest_height,
                       int src_x, int src_y, int src_width, int src_height, const void* bits,
                       const BITMAPINFO* info, UINT usage, DWORD rop);

private:
    // Stock objects sit at fixed handles, so GetStockObject needs no table look-up and
    // can never collide with a created object or with a COLOR_x + 1 brush.
    static constexpr HANDLE stock_base = 0x0100;
    static constexpr int stock_count = SYSTEM_FIXED_FONT + 1;
    static constexpr HANDLE stock_handle(int index) { return HANDLE(stock_base + index); }

    bool brush_or_system_color(HBRUSH brush, bool system_colors, Pixel& color, bool& hollow) const;
    // What the three fills above share: later writes the pixels as Surface::fill_rect_later does.
    bool fill_with(const Region& clip, const Rect& screen_rect, HBRUSH brush, bool system_colors, bool later);
    bool selected_anywhere(HGDIOBJ handle) const;
    const Font& font_of(const DeviceContext& d) const;

    Surface& screen_;
    std::array<std::optional<GdiObject>, stock_count> stock_;  // 9 names none
    HandleTable<GdiObject> objects_;                            // created by programs
    HandleTable<DeviceContext> dcs_;
};

// The running session's GDI, which the GDI calls work on.
Gdi& current_gdi();

}  // namespace w16
