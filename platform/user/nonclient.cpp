/*
 * Works out where the parts of a window around its client area lie, which part a point hits, and
 * how they are painted. nc_layout turns an NcState into the rectangles of an NcLayout; nc_hit_test
 * and nc_paint take both, so the layout must come from the same state. window_rect_for_client and
 * ScrollBarShapes::get run nc_layout on a small state of their own, which keeps sizing and scroll
 * bars in step with the picture. A part the window lacks keeps its default rectangle. Several sums
 * appear in both hit testing and painting and have to change together.
 */
#include "user/nonclient.h"

#include <algorithm>

#include "gdi/font.h"
#include "screen/surface.h"
#include "user/icon.h"
#include "user/menu.h"
#include "user/metrics.h"

namespace w16 {

namespace {

enum class FrameKind { none, thin, dialog, sizing };

// dx and dy are the thickness of the frame on each side, its black lines included; both are 0 when
// there is none.
struct Frame {
    FrameKind kind = FrameKind::none;
    int dx = 0;
    int dy = 0;
};

// WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set. A plain nonzero test
// would give a caption to a window with just a border.
bool has_caption(uint32_t style) { return (style & WS_CAPTION) == WS_CAPTION; }
bool minimized(uint32_t style) { return style & WS_MINIMIZE; }
bool child(uint32_t style) { return style & WS_CHILD; }

// The first match wins: a minimized window has no frame whatever its other bits, and WS_THICKFRAME
// beats the dialog and thin frames.
Frame frame_of(uint32_t style) {
    if (minimized(style)) return {};
    if (style & WS_THICKFRAME) return {FrameKind::sizing, metric(SM_CXFRAME), metric(SM_CYFRAME)};
    // A caption already contains the WS_DLGFRAME bit, so that bit cannot tell a dialog there and
    // WS_POPUP decides instead. A captioned window that is not a popup goes on to the WS_BORDER
    // test and gets the thin frame.
    const bool dialog = has_caption(style) ? (style & WS_POPUP) != 0
                                           : (style & WS_DLGFRAME) != 0;
    if (dialog) return {FrameKind::dialog, metric(SM_CXDLGFRAME), metric(SM_CYDLGFRAME)};
    if (style & WS_BORDER) return {FrameKind::thin, metric(SM_CXBORDER), metric(SM_CYBORDER)};
    return {};
}

Rect inset(const Rect& r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right - dx, r.bottom - dy};
}

// The inside of the frame, never turned inside out.
Rect frame_inside(const Rect& window, const Frame& f) {
    // A window 6 wide with a frame of 4 would run from 4 to 2; right is raised to 4, leaving an
    // empty inside.
    Rect in = inset(window, f.dx, f.dy);
    in.right = std::max(in.right, in.left);
    in.bottom = std::max(in.bottom, in.top);
    return in;
}

// Parts get their nominal size first and are then cut to the room there is, so a very small window
// loses parts instead of drawing outside itself.
Rect cut(const Rect& r, const Rect& to) { return r.intersect(to); }

// A part together with the line under it, as hit testing sees it.
Rect with_line_below(const Rect& r) {
    // An absent part must stay empty; adding a row to it could make it catch points.
    return r.empty() ? r : Rect{r.left, r.top, r.right, r.bottom + 1};
}

constexpr int kIconCellWidth = 72;
constexpr int kIconLabelGap = 2;

// The label: the caption in one line under the icon, as wide as its text (with a pixel
// and a space each side) up to the cell's width.
Rect icon_label(const NcState& st, const Rect& icon) {
    // In a cell from 0 to 72, a text of 30 with a space of 4 gives 30 + 8 + 2 = 40, so the label
    // runs from 16 to 56.
    const Font& f = caption_font();
    const long text = f.text_width(st.caption.data(), st.caption.size());
    const long space = f.text_width(" ", 1);
    const int w = int(std::min<long>(st.window.width(), text + 2 * space + 2));
    const int mid = (st.window.left + st.window.right) / 2;
    const int top = icon.bottom + kIconLabelGap;
    return Rect{mid - w / 2, top, mid - w / 2 + w, top + f.height + 2}.intersect(st.window);
}

}  // namespace

Point icon_cell_size() {
    // Adds up the same heights as the minimized branch of nc_layout and icon_label, so a window of
    // this size shows the icon and its label whole.
    return {kIconCellWidth, kIconSize + kIconLabelGap + caption_font().height + 2};
}

// y walks down from the top of the frame past the caption and the menu bar, and the client area
// gets what is left. Scroll bars then take their room from its right and bottom, so they depend on
// the earlier parts being placed.
NcLayout nc_layout(const NcState& st) {
    NcLayout L;
    L.window = st.window;
    const uint32_t style = st.style;
    const Frame f = frame_of(style);
    const Rect in = frame_inside(st.window, f);
    const int box = metric(SM_CXSIZE);

    if (minimized(style)) {
        // A minimized window has no frame, so in is the whole cell here.
        const int x = (in.left + in.right - kIconSize) / 2;
        L.icon = cut({x, in.top, x + kIconSize, in.top + kIconSize}, in);
        L.caption = icon_label(st, L.icon);
        L.sysmenu_box = L.icon;  // where the system menu opens from; never drawn as a box
        // nc_paint leaves the client area out. With a class icon the client is therefore empty and
        // the icon is painted there; without one the icon's square is the client area, left for
        // the window itself to paint.
        L.client = st.class_icon ? Rect{L.icon.left, L.icon.top, L.icon.left, L.icon.top} : L.icon;
        return L;
    }

    int y = in.top;
    if (has_caption(style)) {
        const int h = metric(SM_CYCAPTION);
        // The metric counts the black line below the caption, hence the 1 less: a height of 20
        // gives 19 rows of caption and one of line, and the next part starts at y + 20.
        L.caption = cut({in.left, y, in.right, y + h - 1}, in);
        const Rect& c = L.caption;
        if (style & WS_SYSMENU) L.sysmenu_box = cut({c.left, c.top, c.left + box, c.bottom}, c);
        if (!child(style)) {
            int right = c.right;
            if (style & WS_MAXIMIZEBOX) {
                L.max_box = cut({right - box, c.top, right, c.bottom}, c);
                // The minimize box moves left only if there is a maximize box. With the caption
                // ending at 200 and boxes 18 wide, maximize takes 182 to 200 and minimize 164 to
                // 182; alone, minimize sits at the edge.
                right -= box;
            }
            if (style & WS_MINIMIZEBOX) L.min_box = cut({right - box, c.top, right, c.bottom}, c);
        }
        y += h;
    }
    // A child window gets no menu bar, whatever st.menu holds.
    if (st.menu != 0 && !child(style)) {
        const int h = metric(SM_CYMENU);
        L.menu_bar = cut({in.left, y, in.right, y + h - 1}, in);
        y += h;
    }

    // In a window too short for caption and menu the client area starts at the bottom edge and is
    // empty, not upside down.
    Rect client{in.left, std::min(y, in.bottom), in.right, in.bottom};
    const bool vs = style & WS_VSCROLL, hs = style & WS_HSCROLL;
    // Where there is a frame, every side of the client area has a black line beside it
    // for a scroll bar to lie on.
    const int share = f.kind == FrameKind::none ? 0 : 1;
    // With a frame, the bar's outer line lies on the frame's inner line, so the client gives up
    // one pixel less than the bar's width. A 17 pixel bar takes 16 from the client and 1 from the
    // frame.
    if (vs) client.right = std::max(client.left, in.right - (metric(SM_CXVSCROLL) - share));
    if (hs) client.bottom = std::max(client.top, in.bottom - (metric(SM_CYHSCROLL) - share));
    L.client = client;
    if (vs)
        L.vscroll = cut({client.right, client.top - share, in.right + share,
                         client.bottom + (hs ? 1 : share)},
                        st.window);
    if (hs)
        L.hscroll = cut({client.left - share, client.bottom, client.right + (vs ? 1 : share),
                         in.bottom + share},
                        st.window);
    // The corner both bars leave free. Each bar reaches one pixel into it, which is why hit
    // testing asks for it before the bars and nc_paint draws it after them.
    if (vs && hs)
        L.size_box = cut({client.right, client.bottom, in.right + share, in.bottom + share},
                         st.window);
    return L;
}

// Lays out a large sample window and carries its margins over to the given client rectangle. If
// the sample's client starts 4 pixels in on the left, the result starts 4 pixels left of client.
// Scroll bar bits in style count as well, since they narrow the sample's client area.
Rect window_rect_for_client(const Rect& client, uint32_t style, bool has_menu) {
    // The parts around the client area have fixed sizes, so a large window shows them.
    NcState st;
    st.window = {0, 0, 4096, 4096};
    // A minimized layout has no frame or caption to measure, so the bit is removed.
    st.style = style & ~uint32_t(WS_MINIMIZE);
    // nc_layout just compares the menu with 0, so any nonzero value will do.
    st.menu = has_menu ? 1 : 0;
    const Rect c = nc_layout(st).client;
    return {client.left - c.left, client.top - c.top, client.right + (st.window.right - c.right),
            client.bottom + (st.window.bottom - c.bottom)};
}

ScrollGeometry nc_scroll_geometry(const NcState& st, const NcLayout& L, bool vertical) {
    return vertical ? scroll_geometry(L.vscroll, true, st.vscroll)
                    : scroll_geometry(L.hscroll, false, st.hscroll);
}

// Remembers the shapes for the last window rectangle, style and menu flag, the inputs that place
// the bars in nc_layout. Both bars are computed at once, so asking for one and then the other
// costs a single layout. The reference points into this object, and a later call with other
// arguments overwrites what it refers to.
const ScrollGeometry& ScrollBarShapes::get(const Rect& window, uint32_t style, bool menu, int bar) {
    if (!valid_ || window != window_ || style != style_ || menu != menu_) {
        NcState st;
        st.window = window;
        st.style = style;
        st.menu = menu ? 1 : 0;
        const NcLayout L = nc_layout(st);
        bars_[SB_HORZ] = scroll_shape(L.hscroll, false);
        bars_[SB_VERT] = scroll_shape(L.vscroll, true);
        valid_ = true;
        window_ = window;
        style_ = style;
        menu_ = menu;
    }
    // Any value other than SB_VERT reads the horizontal bar, which keeps the index within the two
    // entries filled above.
    return bars_[bar == SB_VERT ? SB_VERT : SB_HORZ];
}

// The order of the tests settles overlaps: the first part that contains the point wins.
int nc_hit_test(const NcState& st, const NcLayout& L, Point p) {
    if (!L.window.contains(p)) return HTNOWHERE;
    // Comes before the client test, so the icon, its label and the space around them all act as
    // the caption.
    if (minimized(st.style)) return HTCAPTION;
    if (L.client.contains(p)) return HTCLIENT;

    const Frame f = frame_of(st.style);
    const Rect in = frame_inside(L.window, f);
    if (!in.contains(p)) {
        if (f.kind != FrameKind::sizing) return HTBORDER;
        // A corner zone reaches one caption height past the frame. With a frame of 4 and a caption
        // metric of 20 that is 24 pixels, so a point in the top band 10 from the left gives
        // HTTOPLEFT and one 30 from the left gives HTTOP.
        const int reach_x = metric(SM_CYCAPTION) + f.dx, reach_y = metric(SM_CYCAPTION) + f.dy;
        const Rect& w = L.window;
        const bool near_left = p.x < w.left + reach_x, near_right = p.x >= w.right - reach_x;
        const bool near_top = p.y < w.top + reach_y, near_bottom = p.y >= w.bottom - reach_y;
        if (p.y < in.top) return near_left ? HTTOPLEFT : near_right ? HTTOPRIGHT : HTTOP;
        if (p.y >= in.bottom)
            return near_left ? HTBOTTOMLEFT : near_right ? HTBOTTOMRIGHT : HTBOTTOM;
        // The side bands have corner zones too, so each corner is an L along both edges. In a
        // window too small for two zones, top and left win.
        if (p.x < in.left) return near_top ? HTTOPLEFT : near_bottom ? HTBOTTOMLEFT : HTLEFT;
        return near_top ? HTTOPRIGHT : near_bottom ? HTBOTTOMRIGHT : HTRIGHT;
    }
    // The boxes end where the caption does, so the black line below them counts as HTCAPTION.
    if (with_line_below(L.caption).contains(p)) {
        if (L.sysmenu_box.contains(p)) return HTSYSMENU;
        if (L.min_box.contains(p)) return HTMINBUTTON;
        if (L.max_box.contains(p)) return HTMAXBUTTON;
        return HTCAPTION;
    }
    if (with_line_below(L.menu_bar).contains(p)) return HTMENU;
    // Without a sizing frame the corner between the bars is dead space.
    if (L.size_box.contains(p)) return (st.style & WS_THICKFRAME) ? HTGROWBOX : HTNOWHERE;
    if (L.vscroll.contains(p)) return HTVSCROLL;
    if (L.hscroll.contains(p)) return HTHSCROLL;
    return HTNOWHERE;
}

// ---------------------------------------------------------------- painting

namespace {

const Pixel kWhite = make_pixel(255, 255, 255);

void paint_frame(Surface& s, const Region& clip, const NcState& st, const Frame& f) {
    const Rect& w = st.window;
    const Pixel black = sys_pixel(COLOR_WINDOWFRAME);
    if (f.kind == FrameKind::none) return;
    draw_outline(s, clip, w, black);
    if (f.kind == FrameKind::thin) return;

    const Pixel band = f.kind == FrameKind::sizing
                           ? sys_pixel(st.active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER)
                           : sys_pixel(st.active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    const Rect outer = inset(w, 1, 1);
    // Its outline falls on the frame's innermost pixel: in a frame of 4, pixel 0 is the outer
    // line, 1 and 2 the band, and 3 this line.
    const Rect line = inset(w, f.dx - 1, f.dy - 1);  // the black line inside
    // Top and bottom strips run the full width and the side strips fit between them, so the
    // corners are filled once.
    s.fill_rect(clip, {outer.left, outer.top, outer.right, line.top}, band);
    s.fill_rect(clip, {outer.left, line.bottom, outer.right, outer.bottom}, band);
    s.fill_rect(clip, {outer.left, line.top, line.left, line.bottom}, band);
    s.fill_rect(clip, {line.right, line.top, outer.right, line.bottom}, band);
    draw_outline(s, clip, line, black);

    if (f.kind != FrameKind::sizing) return;
    // Notches across the frame where the corner zones of sizing end.
    const int rx = metric(SM_CYCAPTION) + f.dx, ry = metric(SM_CYCAPTION) + f.dy;
    // The zones are the reach_x and reach_y of nc_hit_test, and the notches mislead if the two
    // differ. Where two zones would meet or overlap, the notches are left out.
    if (w.width() > 2 * rx) {
        for (int x : {w.left + rx, w.right - rx - 1}) {
            s.fill_rect(clip, {x, w.top, x + 1, line.top}, black);
            s.fill_rect(clip, {x, line.bottom, x + 1, w.bottom}, black);
        }
    }
    if (w.height() > 2 * ry) {
        for (int y : {w.top + ry, w.bottom - ry - 1}) {
            s.fill_rect(clip, {w.left, y, line.left, y + 1}, black);
            s.fill_rect(clip, {line.right, y, w.right, y + 1}, black);
        }
    }
}

void paint_sysmenu_box(Surface& s, const Region& clip, const Rect& box, bool pressed) {
    if (box.empty()) return;
    const Pixel black = sys_pixel(COLOR_WINDOWFRAME);
    s.fill_rect(clip, box, sys_pixel(pressed ? COLOR_BTNSHADOW : COLOR_BTNFACE));
    s.fill_rect(clip, {box.right - 1, box.top, box.right, box.bottom}, black);
    // The bar: white with a black outline and a grey shadow.
    const int w = std::min(13, box.width() - 5), h = 3;
    // A box too small for the bar keeps its plain face and dividing line.
    if (w <= 0 || box.height() < h + 2) return;
    // The 1 taken off the width is the dividing line: in a box 18 wide the 13 pixel bar starts 2
    // from the left.
    const int x = box.left + (box.width() - 1 - w) / 2, y = box.top + (box.height() - h) / 2;
    const Rect bar{x, y, x + w, y + h};
    // The shadow goes first; the bar then covers all of it but a line at the right and bottom.
    s.fill_rect(clip, bar.offset(1, 1), sys_pixel(COLOR_BTNSHADOW));
    s.fill_rect(clip, bar, kWhite);
    draw_outline(s, clip, bar, black);
}

void paint_size_button(Surface& s, const Region& clip, const Rect& box, bool pressed,
                       bool is_max, bool maximized) {
    if (box.empty()) return;
    const Pixel black = sys_pixel(COLOR_WINDOWFRAME);
    // The left column separates the box from whatever is beside it, so two neighbouring boxes
    // share one line.
    s.fill_rect(clip, {box.left, box.top, box.left + 1, box.bottom}, black);
    Rect face{box.left + 1, box.top, box.right, box.bottom};
    draw_button_face(s, clip, face, pressed);
    // Shifted after the face is drawn, so that the triangle moves and the button does not.
    if (pressed) face = face.offset(1, 1);
    const Pixel ink = sys_pixel(COLOR_BTNTEXT);
    if (!is_max) {
        draw_triangle(s, clip, face, Direction::down, 9, ink);
    } else if (!maximized) {
        draw_triangle(s, clip, face, Direction::up, 9, ink);
    } else {
        // Restore: one triangle up above one down.
        const int mid = face.top + face.height() / 2;
        draw_triangle(s, clip, {face.left, face.top + 1, face.right, mid}, Direction::up, 7, ink);
        draw_triangle(s, clip, {face.left, mid, face.right, face.bottom - 1}, Direction::down, 7,
                      ink);
    }
}

// The caption text, centred between the boxes, cut to that space; a text too long for
// it starts at the left.
void paint_caption_text(Surface& s, const Region& clip, const NcState& st, const NcLayout& L,
                        Pixel color) {
    // Absent boxes are empty and take nothing off; the leftmost box present sets the right limit.
    Rect area = L.caption;
    if (!L.sysmenu_box.empty()) area.left = L.sysmenu_box.right;
    if (!L.min_box.empty()) area.right = std::min(area.right, L.min_box.left);
    if (!L.max_box.empty()) area.right = std::min(area.right, L.max_box.left);
    if (area.empty() || st.caption.empty()) return;
    const Font& f = caption_font();
    // Only the characters that can show are measured and drawn.
    const size_t count = std::min(st.caption.size(), f.fit(st.caption, area.width()) + 1);
    // count is one more than fits, if there are that many characters. The extra one shows cut off
    // at the edge, and makes tw exceed the area for a long text, which selects the left-aligned
    // case below.
    const long tw = f.text_width(st.caption.data(), count);
    const int x = tw <= area.width() ? area.left + int(area.width() - tw) / 2 : area.left + 1;
    const int y = area.top + (area.height() - f.height) / 2;
    Region text_clip = clip;
    text_clip.intersect(area);
    // Only the text of client areas goes into the text capture.
    s.draw_text(text_clip, x, y, f, st.caption.data(), int(count), color, color, false, false);
}

// An icon's cell: the desktop colour, the class's icon, and the caption below it.
void paint_icon_cell(Surface& s, const Region& area, const NcState& st, const NcLayout& L) {
    // The area passed in already lacks the client, so an icon square the window paints itself is
    // not covered.
    s.fill_rect(area, L.window, sys_pixel(COLOR_BACKGROUND));
    if (st.class_icon) draw_icon(s, area, {L.icon.left, L.icon.top}, st.icon_image);
    if (L.caption.empty()) return;
    s.fill_rect(area, L.caption, sys_pixel(st.active ? COLOR_ACTIVECAPTION : COLOR_WINDOW));
    const Font& f = caption_font();
    // Measured as in paint_caption_text: a label cut to the cell's width starts one pixel in
    // instead of being centred.
    const size_t count = std::min(st.caption.size(), f.fit(st.caption, L.caption.width()) + 1);
    const long tw = f.text_width(st.caption.data(), count);
    const int x = tw <= L.caption.width() ? L.caption.left + int(L.caption.width() - tw) / 2
                                          : L.caption.left + 1;
    Region text_clip = area;
    text_clip.intersect(L.caption);
    const Pixel ink = sys_pixel(st.active ? COLOR_CAPTIONTEXT : COLOR_WINDOWTEXT);
    s.draw_text(text_clip, x, L.caption.top + 1, f, st.caption.data(), int(count), ink, ink, false,
                false);
}

}  // namespace

void nc_paint(Surface& s, const Region& clip, const NcState& st, const NcLayout& L) {
    Region area = clip;
    area.intersect(L.window);
    // Taking the client out of the region once means nothing drawn below can touch what the
    // program painted, even where a part overlaps it.
    area.subtract(L.client);
    if (area.empty()) return;
    if (minimized(st.style)) {
        paint_icon_cell(s, area, st, L);
        return;
    }
    const Pixel black = sys_pixel(COLOR_WINDOWFRAME);
    const Frame f = frame_of(st.style);
    // The frame comes first because the scroll bars are drawn over its inner line.
    paint_frame(s, area, st, f);

    if (!L.caption.empty()) {
        const Rect& c = L.caption;
        s.fill_rect(area, c, sys_pixel(st.active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        // The row nc_layout kept free by making the caption one less than its metric.
        s.fill_rect(area, {c.left, c.bottom, c.right, c.bottom + 1}, black);
        paint_caption_text(s, area, st, L,
                           sys_pixel(st.active ? COLOR_CAPTIONTEXT : COLOR_WINDOWTEXT));
        paint_sysmenu_box(s, area, L.sysmenu_box, st.pressed_part == HTSYSMENU);
        paint_size_button(s, area, L.min_box, st.pressed_part == HTMINBUTTON, false, false);
        paint_size_button(s, area, L.max_box, st.pressed_part == HTMAXBUTTON, true,
                          st.style & WS_MAXIMIZE);
    }
    if (!L.menu_bar.empty()) {
        // Without items to draw, the bar is still filled, so its space does not keep old pixels.
        if (st.menu_items)
            paint_menu_bar(s, area, *st.menu_items, L.menu_bar, st.menu_highlight);
        else
            s.fill_rect(area, L.menu_bar, sys_pixel(COLOR_MENU));
        const Rect& m = L.menu_bar;
        s.fill_rect(area, {m.left, m.bottom, m.right, m.bottom + 1}, black);
    }
    // The pressed scroll part is shared by both bars, so it is passed on just for the bar that
    // pressed_part names; the other is drawn at rest.
    if (!L.vscroll.empty())
        paint_scroll_bar(s, area, nc_scroll_geometry(st, L, true),
                         st.pressed_part == HTVSCROLL ? st.pressed_scroll_part : SCROLL_NONE);
    if (!L.hscroll.empty())
        paint_scroll_bar(s, area, nc_scroll_geometry(st, L, false),
                         st.pressed_part == HTHSCROLL ? st.pressed_scroll_part : SCROLL_NONE);
    paint_size_box(s, area, L.size_box);
}

}  // namespace w16
