/*
 * Turns handles into drawing on one screen surface. A device context holds an origin, a clip and
 * the handles of its selected objects; a drawing call looks the context up, shifts logical
 * coordinates by the origin, resolves the brush or font and hands the result to the surface with
 * the clip. Stock objects live in a fixed array and created ones in a handle table, a split that
 * object() hides. Because contexts keep handles and not pointers, removing an object has to deal
 * with the contexts that hold it. Fills made with a brush meet in fill_with().
 */
#include "gdi/gdi.h"

#include <algorithm>
#include <climits>

#include "gdi/dib.h"
#include "kernel/current.h"

namespace w16 {

namespace {

// Handle ranges, above the stock objects' fixed handles.
constexpr HANDLE object_first = 0x1000;
constexpr HANDLE object_last = 0x7FFF;
// This range does not overlap the object range, so a DC handle passed where an object is wanted,
// or the reverse, finds nothing in the other table.
constexpr HANDLE dc_first = 0x8000;
constexpr HANDLE dc_last = 0xFFF0;

constexpr int max_system_color = COLOR_BTNTEXT;

// Accepts negative extents by swapping edges: x 10 with width -4 gives 10..6, which becomes 6..10.
Rect normalized(int x, int y, int w, int h) {
    Rect r{x, y, x + w, y + h};
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

}  // namespace

Gdi::Gdi(Surface& screen)
    : screen_(screen), objects_(object_first, object_last), dcs_(dc_first, dc_last) {
    // Slots not filled below stay empty, and that is how object() and stock_object() recognise an
    // index that names nothing.
    auto add = [&](int index, GdiObject o) { stock_[size_t(index)] = o; };
    auto brush = [](Pixel c) { return GdiObject{GdiKind::brush, false, 0, c, nullptr}; };
    add(WHITE_BRUSH, brush(make_pixel(255, 255, 255)));
    add(LTGRAY_BRUSH, brush(make_pixel(192, 192, 192)));
    add(GRAY_BRUSH, brush(make_pixel(128, 128, 128)));
    add(DKGRAY_BRUSH, brush(make_pixel(64, 64, 64)));
    add(BLACK_BRUSH, brush(make_pixel(0, 0, 0)));
    // The colour is only a filler: the hollow flag makes fill_with() return before it would be
    // used.
    add(NULL_BRUSH, GdiObject{GdiKind::brush, true, 0, 0, nullptr});
    add(WHITE_PEN, GdiObject{GdiKind::pen, false, 0, make_pixel(255, 255, 255), nullptr});
    add(BLACK_PEN, GdiObject{GdiKind::pen, false, 0, make_pixel(0, 0, 0), nullptr});
    add(NULL_PEN, GdiObject{GdiKind::pen, true, 0, 0, nullptr});
    for (int id : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT,
                   DEVICE_DEFAULT_FONT, SYSTEM_FIXED_FONT})
        add(id, GdiObject{GdiKind::font, false, 0, 0, stock_font(id)});
    // No palettes are drawn with; the stock palette exists so that it can be selected.
    add(DEFAULT_PALETTE, GdiObject{GdiKind::palette, false, 0, 0, nullptr});
}

// ---------------------------------------------------------------- device contexts

HDC Gdi::create_dc(HWND hwnd, Point origin, const Region& clip) {
    HDC h = create_dc(hwnd, origin);
    // The handle is 0 when the whole DC range is in use; then there is no context to give the clip
    // to.
    if (h) dcs_.find(h)->clip = clip;
    return h;
}

HDC Gdi::create_dc(HWND hwnd, Point origin) {
    // The table may reuse an entry from a released DC. Assigning a complete fresh context over it
    // makes sure that no colour, clip or selection of the former holder survives; the colours and
    // background mode come from the member initialisers.
    DeviceContext d;
    d.hwnd = hwnd;
    d.origin = origin;
    d.font = stock_handle(SYSTEM_FONT);
    d.brush = stock_handle(WHITE_BRUSH);
    d.pen = stock_handle(BLACK_PEN);
    return dcs_.add(std::move(d));
}

bool Gdi::release_dc(HDC hdc) { return dcs_.erase(hdc); }

void Gdi::release_dcs_of(HWND hwnd) {
    dcs_.erase_if([&](HDC, const DeviceContext& d) { return d.hwnd == hwnd; });
}

void Gdi::set_dc_clip(HDC hdc, const Region& clip) {
    if (DeviceContext* d = dc(hdc)) d->clip = clip;
}

const Font& Gdi::dc_font(HDC hdc) {
    const DeviceContext* d = dc(hdc);
    return d ? font_of(*d) : *stock_font(SYSTEM_FONT);
}

const Font& Gdi::font_of(const DeviceContext& d) const {
    const GdiObject* o = object(d.font);
    // Falls back both for a handle that no longer resolves and for an object without a font, so
    // callers can use the reference unchecked.
    return o && o->font ? *o->font : *stock_font(SYSTEM_FONT);
}

// ---------------------------------------------------------------- objects

const GdiObject* Gdi::object(HGDIOBJ handle) const {
    // Stock handles lie below the table's range and are answered from the array. Handle 0x0109
    // gives index 9, whose slot is empty, so it yields null just as an unknown handle does.
    if (handle >= stock_base && handle < stock_base + stock_count) {
        const std::optional<GdiObject>& o = stock_[size_t(handle - stock_base)];
        return o ? &*o : nullptr;
    }
    return objects_.find(handle);
}

HGDIOBJ Gdi::stock_object(int index) const {
    if (index < 0 || index >= stock_count) return 0;
    return stock_[size_t(index)] ? stock_handle(index) : 0;  // 9 is not a stock object
}

size_t Gdi::object_count() const {
    // Filled stock slots count too, so the total is above zero before a program has created
    // anything.
    return objects_.size() + size_t(std::count_if(stock_.begin(), stock_.end(),
                                                  [](const auto& o) { return o.has_value(); }));
}

HBRUSH Gdi::create_solid_brush(COLORREF color, HTASK owner) {
    // The colour is converted once, here. The owner is what free_objects_of() later matches on;
    // the result is 0 when the object range is full.
    return objects_.add(GdiObject{GdiKind::brush, false, owner, pixel_from_colorref(color), nullptr});
}

bool Gdi::selected_anywhere(HGDIOBJ handle) const {
    bool found = false;
    // for_each cannot be stopped early, so found has to keep an earlier match while the remaining
    // contexts are visited.
    dcs_.for_each([&](HDC, const DeviceContext& d) {
        found = found || d.font == handle || d.brush == handle || d.pen == handle;
    });
    return found;
}

bool Gdi::delete_object(HGDIOBJ handle) {
    // Stock objects are not in the table: they are never deleted.
    if (!objects_.find(handle)) return false;
    // Windows 3.0 would leave the DC with a dangling handle; refusing keeps it valid.
    if (selected_anywhere(handle)) return false;
    return objects_.erase(handle);
}

void Gdi::free_objects_of(HTASK task) {
    // Owner 0 means no task, so this must not sweep up objects recorded without one.
    if (!task) return;
    objects_.erase_if([&](HGDIOBJ h, const GdiObject& o) {
        if (o.owner != task) return false;
        // Contexts are repaired inside the predicate, before the table releases the entry, so none
        // is left with a handle that has stopped resolving. Unlike delete_object(), being selected
        // does not save the object.
        dcs_.for_each([&](HDC, DeviceContext& d) {
            if (d.brush == h) d.brush = stock_handle(WHITE_BRUSH);
            if (d.pen == h) d.pen = stock_handle(BLACK_PEN);
            if (d.font == h) d.font = stock_handle(SYSTEM_FONT);
        });
        return true;
    });
}

// ---------------------------------------------------------------- brushes

bool Gdi::brush_or_system_color(HBRUSH brush, bool system_colors, Pixel& color, bool& hollow) const {
    hollow = false;
    // System colours arrive as index + 1, which leaves 0 free to mean no brush: value 1 asks for
    // colour 0. These values lie below the stock handles, so the test cannot hide a real brush.
    // The colour is looked up at each call, not stored.
    if (system_colors && brush >= 1 && brush <= max_system_color + 1) {
        color = pixel_from_colorref(sys_color(brush - 1));
        return true;
    }
    const GdiObject* o = object(brush);
    // A valid handle of another kind, such as a pen, is refused, and color is left unwritten.
    if (!o || o->kind != GdiKind::brush) return false;
    hollow = o->hollow;
    color = o->color;
    return true;
}

bool Gdi::brush_color(HBRUSH brush, Pixel& color) const {
    bool hollow;
    Pixel c;
    // A hollow brush has no colour to report and counts as failure here, though fill_with() treats
    // it as success. System colour values are not accepted.
    if (!brush_or_system_color(brush, false, c, hollow) || hollow) return false;
    color = c;
    return true;
}

bool Gdi::fill_with(const Region& clip, const Rect& screen_rect, HBRUSH brush, bool system_colors, bool later) {
    Pixel c;
    bool hollow;
    if (!brush_or_system_color(brush, system_colors, c, hollow)) return false;
    // Must come before the fills, since a hollow brush still carries a pixel value that would
    // otherwise be painted.
    if (hollow) return true;
    if (later)
        screen_.fill_rect_later(clip, screen_rect, c);
    else
        screen_.fill_rect(clip, screen_rect, c);
    return true;
}

bool Gdi::fill_with_brush(const Region& clip, const Rect& screen_rect, HBRUSH brush) {
    return fill_with(clip, screen_rect, brush, false, false);
}

bool Gdi::fill_with_class_brush(const Region& clip, const Rect& screen_rect, HBRUSH brush) {
    return fill_with(clip, screen_rect, brush, true, false);
}

bool Gdi::erase_with_class_brush(const Region& clip, const Rect& screen_rect, HBRUSH brush) {
    return fill_with(clip, screen_rect, brush, true, true);
}

// ---------------------------------------------------------------- the Windows calls

HGDIOBJ Gdi::select_object(HDC hdc, HGDIOBJ handle) {
    DeviceContext* d = dc(hdc);
    const GdiObject* o = object(handle);
    if (!d || !o) return 0;
    HGDIOBJ* slot = nullptr;
    // The object's own kind picks the slot, so a program cannot put a pen where the brush belongs.
    switch (o->kind) {
    case GdiKind::font: slot = &d->font; break;
    case GdiKind::brush: slot = &d->brush; break;
    case GdiKind::pen: slot = &d->pen; break;
    case GdiKind::palette: return 0;  // SelectPalette's business, not SelectObject's
    }
    // Each kind that reaches this point has set slot. The old handle is returned so that the
    // program can select it again, which it must do before delete_object() will accept its own
    // object.
    HGDIOBJ previous = *slot;
    *slot = handle;
    return previous;
}

bool Gdi::get_text_metrics(HDC hdc, TEXTMETRIC* tm) {
    const DeviceContext* d = dc(hdc);
    if (!tm || !d) return false;
    const Font& f = font_of(*d);
    *tm = TEXTMETRIC{};
    // The structure was cleared just above, so fields not assigned here read as zero.
    tm->tmHeight = INT(f.height);
    tm->tmAscent = INT(f.ascent);
    tm->tmDescent = INT(f.descent);
    tm->tmInternalLeading = INT(f.internal_leading);
    tm->tmExternalLeading = INT(f.external_leading);
    tm->tmAveCharWidth = INT(f.width);
    tm->tmMaxCharWidth = INT(f.max_width);
    tm->tmWeight = INT(f.weight);
    tm->tmFirstChar = f.first_char;
    tm->tmLastChar = f.last_char;
    tm->tmDefaultChar = f.default_char;
    tm->tmBreakChar = ' ';
    // Bit 0 set means variable pitch. Families: 0x20 FF_SWISS, 0x30 FF_MODERN.
    tm->tmPitchAndFamily = f.proportional() ? 0x21 : 0x30;
    tm->tmCharSet = f.charset;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    return true;
}

bool Gdi::text_out(HDC hdc, int x, int y, const char* text, int count) {
    DeviceContext* d = dc(hdc);
    // Null text is accepted only together with a count of 0, which then succeeds without drawing.
    if (!d || count < 0 || (count > 0 && !text)) return false;
    if (count == 0) return true;
    screen_.draw_text(d->clip, d->origin.x + x, d->origin.y + y, font_of(*d), text, count,
                      pixel_from_colorref(d->text_color), pixel_from_colorref(d->bk_color),
                      d->bk_mode == OPAQUE);
    return true;
}

DWORD Gdi::get_text_extent(HDC hdc, const char* text, int count) {
    const DeviceContext* d = dc(hdc);
    if (!d || count <= 0 || !text) return 0;
    const Font& f = font_of(*d);
    // The width has to fit the low word of the result. Without the cap a width of 70000 would wrap
    // round to 4464.
    long width = std::min<long>(f.text_width(text, size_t(count)), 0xFFFF);
    return DWORD(MAKELONG(WORD(width), WORD(f.height)));
}

bool Gdi::get_char_width(HDC hdc, unsigned first, unsigned last, INT* widths) {
    const DeviceContext* d = dc(hdc);
    // Limiting last to 0xFF keeps the uint8_t cast below exact and the number of widths written at
    // 256 or fewer.
    if (!d || !widths || first > last || last > 0xFF) return false;
    const Font& f = font_of(*d);
    for (unsigned ch = first; ch <= last; ++ch) widths[ch - first] = INT(f.advance(uint8_t(ch)));
    return true;
}

COLORREF Gdi::set_text_color(HDC hdc, COLORREF color) {
    DeviceContext* d = dc(hdc);
    if (!d) return 0;
    COLORREF previous = d->text_color;
    // Only the three colour bytes are kept, so the top byte never comes back as part of a previous
    // colour: 0x01FFFFFF is stored as 0x00FFFFFF.
    d->text_color = color & 0x00FFFFFF;
    return previous;
}

COLORREF Gdi::set_bk_color(HDC hdc, COLORREF color) {
    DeviceContext* d = dc(hdc);
    if (!d) return 0;
    COLORREF previous = d->bk_color;
    d->bk_color = color & 0x00FFFFFF;
    return previous;
}

int Gdi::set_bk_mode(HDC hdc, int mode) {
    DeviceContext* d = dc(hdc);
    // An unknown mode leaves the current one in force. The 0 returned differs from both valid
    // modes, so failure is distinguishable.
    if (!d || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    int previous = d->bk_mode;
    d->bk_mode = mode;
    return previous;
}

int Gdi::fill_rect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DeviceContext* d = dc(hdc);
    if (!d || !rect) return 0;
    // Edges are only shifted, not swapped as in pat_blt(). With origin (100, 50), the rectangle
    // 10, 10, 20, 30 becomes 110, 60, 120, 80.
    Rect r = Rect{rect->left, rect->top, rect->right, rect->bottom}.offset(d->origin.x, d->origin.y);
    return fill_with_class_brush(d->clip, r, brush) ? 1 : 0;
}

bool Gdi::pat_blt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    DeviceContext* d = dc(hdc);
    if (!d) return false;
    Rect r = normalized(x, y, width, height).offset(d->origin.x, d->origin.y);
    switch (rop) {
    // The one operation here that depends on the selected brush; with NULL_BRUSH it succeeds and
    // draws nothing.
    case PATCOPY: return fill_with_brush(d->clip, r, d->brush);
    case BLACKNESS: screen_.fill_rect(d->clip, r, make_pixel(0, 0, 0)); return true;
    case WHITENESS: screen_.fill_rect(d->clip, r, make_pixel(255, 255, 255)); return true;
    case DSTINVERT: screen_.invert_rect(d->clip, r); return true;
    default: return false;
    }
}

int Gdi::stretch_dibits(HDC hdc, int dest_x, int dest_y, int dest_width, int dest_height,
                        int src_x, int src_y, int src_width, int src_height, const void* bits,
                        const BITMAPINFO* info, UINT usage, DWORD rop) {
    DeviceContext* d = dc(hdc);
    if (!d || usage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
    // Extents go through as given, without the swapping pat_blt() does. Only dest is moved by the
    // origin, because src is in the bitmap's own coordinates.
    Rect dest{d->origin.x + dest_x, d->origin.y + dest_y, d->origin.x + dest_x + dest_width,
              d->origin.y + dest_y + dest_height};
    Rect src{src_x, src_y, src_x + src_width, src_y + src_height};
    // Mind the order: info comes before bits, but the byte count for bits comes before the one for
    // info. Both counts are plain sizes, so swapping them would compile and apply the wrong read
    // limits.
    return stretch_dib(screen_, d->clip, dest, src, info, bits, global_bytes_after(bits),
                       global_bytes_after(info));
}

}  // namespace w16
