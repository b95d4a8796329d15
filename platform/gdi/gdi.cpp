#include "gdi/gdi.h"

#include <algorithm>
#include <climits>

#include "gdi/dib.h"
#include "kernel/current.h"

namespace w16 {

namespace {

// Handle ranges: stock objects sit at fixed handles, so GetStockObject needs no table
// look-up and can never collide with a created object or with a COLOR_x + 1 brush.
constexpr HANDLE stock_base = 0x0100;
constexpr int stock_count = SYSTEM_FIXED_FONT + 1;
constexpr HANDLE object_first = 0x1000;
constexpr HANDLE object_last = 0x7FFF;
constexpr HANDLE dc_first = 0x8000;
constexpr HANDLE dc_last = 0xFFF0;

constexpr int max_system_color = COLOR_BTNTEXT;

Rect normalized(int x, int y, int w, int h) {
    Rect r{x, y, x + w, y + h};
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

}  // namespace

Gdi::Gdi(Surface& screen) : screen_(screen), object_cursor_(object_first), dc_cursor_(dc_first) {
    auto add = [&](int index, GdiObject o) {
        o.stock = true;
        objects_[HANDLE(stock_base + index)] = o;
    };
    auto brush = [](Pixel c) { return GdiObject{GdiKind::brush, true, false, 0, c, nullptr}; };
    add(WHITE_BRUSH, brush(make_pixel(255, 255, 255)));
    add(LTGRAY_BRUSH, brush(make_pixel(192, 192, 192)));
    add(GRAY_BRUSH, brush(make_pixel(128, 128, 128)));
    add(DKGRAY_BRUSH, brush(make_pixel(64, 64, 64)));
    add(BLACK_BRUSH, brush(make_pixel(0, 0, 0)));
    add(NULL_BRUSH, GdiObject{GdiKind::brush, true, true, 0, 0, nullptr});
    add(WHITE_PEN, GdiObject{GdiKind::pen, true, false, 0, make_pixel(255, 255, 255), nullptr});
    add(BLACK_PEN, GdiObject{GdiKind::pen, true, false, 0, make_pixel(0, 0, 0), nullptr});
    add(NULL_PEN, GdiObject{GdiKind::pen, true, true, 0, 0, nullptr});
    for (int id : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT,
                   DEVICE_DEFAULT_FONT, SYSTEM_FIXED_FONT})
        add(id, GdiObject{GdiKind::font, true, false, 0, 0, stock_font(id)});
    // No palettes are drawn with; the stock palette exists so that it can be selected.
    add(DEFAULT_PALETTE, GdiObject{GdiKind::palette, true, false, 0, 0, nullptr});
}

HANDLE Gdi::next_handle(HANDLE first, HANDLE last, HANDLE& cursor) const {
    for (int tries = 0; tries <= last - first; ++tries) {
        HANDLE h = cursor;
        cursor = cursor >= last ? first : HANDLE(cursor + 1);
        if (!objects_.count(h) && !dcs_.count(h)) return h;
    }
    return 0;
}

// ---------------------------------------------------------------- device contexts

HDC Gdi::create_dc(HWND hwnd, Point origin, const Region& clip) {
    HDC h = next_handle(dc_first, dc_last, dc_cursor_);
    if (!h) return 0;
    DeviceContext d;
    d.hwnd = hwnd;
    d.origin = origin;
    d.clip = clip;
    d.font = stock_object(SYSTEM_FONT);
    d.brush = stock_object(WHITE_BRUSH);
    d.pen = stock_object(BLACK_PEN);
    if (spare_dc_) {
        spare_dc_.key() = h;
        spare_dc_.mapped() = std::move(d);
        dcs_.insert(std::move(spare_dc_));
    } else {
        dcs_.emplace(h, std::move(d));
    }
    return h;
}

bool Gdi::release_dc(HDC hdc) {
    auto entry = dcs_.extract(hdc);
    if (!entry) return false;
    spare_dc_ = std::move(entry);
    return true;
}

void Gdi::release_dcs_of(HWND hwnd) {
    std::erase_if(dcs_, [&](const auto& entry) { return entry.second.hwnd == hwnd; });
}

DeviceContext* Gdi::dc(HDC hdc) {
    auto it = dcs_.find(hdc);
    return it == dcs_.end() ? nullptr : &it->second;
}

void Gdi::set_dc_clip(HDC hdc, const Region& clip) {
    if (DeviceContext* d = dc(hdc)) d->clip = clip;
}

const Font& Gdi::dc_font(HDC hdc) {
    const DeviceContext* d = dc(hdc);
    const GdiObject* o = d ? object(d->font) : nullptr;
    return o && o->font ? *o->font : *stock_font(SYSTEM_FONT);
}

// ---------------------------------------------------------------- objects

const GdiObject* Gdi::object(HGDIOBJ handle) const {
    auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : &it->second;
}

HGDIOBJ Gdi::stock_object(int index) const {
    if (index < 0 || index >= stock_count) return 0;
    HANDLE h = HANDLE(stock_base + index);
    return objects_.count(h) ? h : 0;  // 9 is not a stock object
}

HBRUSH Gdi::create_solid_brush(COLORREF color, HTASK owner) {
    HANDLE h = next_handle(object_first, object_last, object_cursor_);
    if (!h) return 0;
    objects_[h] = GdiObject{GdiKind::brush, false, false, owner, pixel_from_colorref(color), nullptr};
    return h;
}

bool Gdi::selected_anywhere(HGDIOBJ handle) const {
    for (const auto& [h, d] : dcs_)
        if (d.font == handle || d.brush == handle || d.pen == handle) return true;
    return false;
}

bool Gdi::delete_object(HGDIOBJ handle) {
    auto it = objects_.find(handle);
    if (it == objects_.end() || it->second.stock) return false;
    // Windows 3.0 would leave the DC with a dangling handle; refusing keeps it valid.
    if (selected_anywhere(handle)) return false;
    objects_.erase(it);
    return true;
}

void Gdi::free_objects_of(HTASK task) {
    if (!task) return;
    for (auto it = objects_.begin(); it != objects_.end();) {
        if (it->second.stock || it->second.owner != task) {
            ++it;
            continue;
        }
        for (auto& [h, d] : dcs_) {
            if (d.brush == it->first) d.brush = stock_object(WHITE_BRUSH);
            if (d.pen == it->first) d.pen = stock_object(BLACK_PEN);
            if (d.font == it->first) d.font = stock_object(SYSTEM_FONT);
        }
        it = objects_.erase(it);
    }
}

// ---------------------------------------------------------------- brushes

bool Gdi::brush_or_system_color(HBRUSH brush, bool system_colors, Pixel& color, bool& hollow) const {
    hollow = false;
    if (system_colors && brush >= 1 && brush <= max_system_color + 1) {
        color = pixel_from_colorref(sys_color(brush - 1));
        return true;
    }
    const GdiObject* o = object(brush);
    if (!o || o->kind != GdiKind::brush) return false;
    hollow = o->hollow;
    color = o->color;
    return true;
}

bool Gdi::brush_color(HBRUSH brush, Pixel& color) const {
    bool hollow;
    Pixel c;
    if (!brush_or_system_color(brush, false, c, hollow) || hollow) return false;
    color = c;
    return true;
}

bool Gdi::fill_with(const Region& clip, const Rect& screen_rect, HBRUSH brush, bool system_colors, bool later) {
    Pixel c;
    bool hollow;
    if (!brush_or_system_color(brush, system_colors, c, hollow)) return false;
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
    switch (o->kind) {
    case GdiKind::font: slot = &d->font; break;
    case GdiKind::brush: slot = &d->brush; break;
    case GdiKind::pen: slot = &d->pen; break;
    case GdiKind::palette: return 0;  // SelectPalette's business, not SelectObject's
    }
    HGDIOBJ previous = *slot;
    *slot = handle;
    return previous;
}

bool Gdi::get_text_metrics(HDC hdc, TEXTMETRIC* tm) {
    if (!tm || !dc(hdc)) return false;
    const Font& f = dc_font(hdc);
    *tm = TEXTMETRIC{};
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
    if (!d || count < 0 || (count > 0 && !text)) return false;
    if (count == 0) return true;
    screen_.draw_text(d->clip, d->origin.x + x, d->origin.y + y, dc_font(hdc), text, count,
                      pixel_from_colorref(d->text_color), pixel_from_colorref(d->bk_color),
                      d->bk_mode == OPAQUE);
    return true;
}

DWORD Gdi::get_text_extent(HDC hdc, const char* text, int count) {
    if (!dc(hdc) || count <= 0 || !text) return 0;
    const Font& f = dc_font(hdc);
    long width = std::min<long>(f.text_width(text, size_t(count)), 0xFFFF);
    return DWORD(MAKELONG(WORD(width), WORD(f.height)));
}

bool Gdi::get_char_width(HDC hdc, unsigned first, unsigned last, INT* widths) {
    if (!dc(hdc) || !widths || first > last || last > 0xFF) return false;
    const Font& f = dc_font(hdc);
    for (unsigned ch = first; ch <= last; ++ch) widths[ch - first] = INT(f.advance(uint8_t(ch)));
    return true;
}

COLORREF Gdi::set_text_color(HDC hdc, COLORREF color) {
    DeviceContext* d = dc(hdc);
    if (!d) return 0;
    COLORREF previous = d->text_color;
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
    if (!d || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    int previous = d->bk_mode;
    d->bk_mode = mode;
    return previous;
}

int Gdi::fill_rect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DeviceContext* d = dc(hdc);
    if (!d || !rect) return 0;
    Rect r = Rect{rect->left, rect->top, rect->right, rect->bottom}.offset(d->origin.x, d->origin.y);
    return fill_with_class_brush(d->clip, r, brush) ? 1 : 0;
}

bool Gdi::pat_blt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    DeviceContext* d = dc(hdc);
    if (!d) return false;
    Rect r = normalized(x, y, width, height).offset(d->origin.x, d->origin.y);
    switch (rop) {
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
    Rect dest{d->origin.x + dest_x, d->origin.y + dest_y, d->origin.x + dest_x + dest_width,
              d->origin.y + dest_y + dest_height};
    Rect src{src_x, src_y, src_x + src_width, src_y + src_height};
    return stretch_dib(screen_, d->clip, dest, src, info, bits, global_bytes_after(bits),
                       global_bytes_after(info));
}

}  // namespace w16
