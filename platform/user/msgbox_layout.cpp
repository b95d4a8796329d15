/*
 * Turns the text, caption and type flags of a message box into a MsgBoxLayout, then answers
 * questions about that layout and paints it, keeping no state in between. msgbox_layout does the
 * measuring: it breaks the text, derives the client size from lines, icon, buttons and caption,
 * and adds the frame to centre the window. Hit testing, the Esc answer and painting read the
 * finished layout, so the mouse and the picture agree on where a button is. Text, icon and button
 * rectangles take the client corner as (0, 0); painting shifts them by the origin it is given.
 */
#include "user/msgbox_layout.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "gdi/font.h"
#include "screen/surface.h"
#include "user/metrics.h"
#include "user/nonclient.h"

namespace w16 {

namespace {

// Measuring and painting both take their font from here; with two different fonts the wrapped
// lines and centred labels would no longer fit their rectangles.
const Font& text_font() { return *stock_font(SYSTEM_FONT); }

// Sizes the frame in msgbox_layout and travels on in L.style, from which msgbox_client_area takes
// the same frame off again. WS_POPUP together with WS_CAPTION selects the dialog frame in
// nonclient.cpp.
constexpr uint32_t kStyle = WS_POPUP | WS_CAPTION | WS_DLGFRAME | WS_SYSMENU;
constexpr int kIconSize = 32;

// The spaces around the text, the icon and the buttons, in pixels.
int margin_x() { return 2 * text_font().width; }
// Multiplies before dividing, so a 16 pixel font gives 12 and not 0.
int margin_y() { return 3 * text_font().height / 4; }
int button_width() { return 8 * text_font().width; }
int button_height() { return text_font().height + 8; }
int button_gap() { return 2 * text_font().width; }

// Columns are counted in characters already written, so a dropped '\r' takes none. "ab\tc" has two
// characters at the tab, gets 8 - 2 = 6 spaces, and c lands in column 8; a tab already on a
// multiple of 8 adds a full 8. This runs before wrapping, so columns count from the start of the
// paragraph, not of the wrapped line.
std::string expand_tabs(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\t') {
            out.append(8 - out.size() % 8, ' ');
        } else if (c != '\r') {
            out += c;
        }
    }
    return out;
}

// Appends the lines of one paragraph to out, at least one even when the paragraph is empty, so
// blank lines keep their height. Each pass removes one or more characters from rest, which is what
// ends the loop.
void wrap(const std::string& para, long max_width, std::vector<std::string>& out) {
    std::string_view rest = para;
    bool any = false;
    for (;;) {
        // At least one character a line, however narrow the room.
        const size_t max_chars = std::max<size_t>(1, text_font().fit(rest, max_width));
        if (rest.size() <= max_chars) break;
        size_t end = max_chars, next = max_chars;
        // The search includes the character just past the room, so a word that fits exactly stays
        // whole: "hello world" with room for 5 finds the space at 5 and gives "hello" and "world".
        const size_t space = rest.rfind(' ', max_chars);
        if (space != std::string_view::npos) {
            size_t e = space;
            while (e > 0 && rest[e - 1] == ' ') --e;
            // With nothing but spaces before the break, e reaches 0 and the cut at max_chars
            // stands; breaking there would add an empty line.
            if (e > 0) {
                end = e;
                next = space + 1;
            }
        }
        out.emplace_back(rest.substr(0, end));
        any = true;
        rest = rest.substr(next);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
    // When trailing spaces were all that remained after a break, rest is empty and any is true, so
    // no extra blank line appears.
    if (!rest.empty() || !any) out.emplace_back(rest);
}

// Empty text gives no lines at all; without the early return it would count as one empty
// paragraph.
std::vector<std::string> break_text(std::string_view text, long max_width) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    std::vector<std::string_view> paras;
    size_t start = 0;
    // Runs one step past the end so that the last paragraph is stored without a '\n' after it.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            paras.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // "a\n\n" splits into "a", "" and "", and loses one of the empty ones. The size check keeps a
    // single paragraph from being removed.
    if (paras.size() > 1 && paras.back().empty()) paras.pop_back();
    // The string from expand_tabs lives until the end of this statement, which is enough because
    // wrap stores copies and not views.
    for (std::string_view p : paras) wrap(expand_tabs(p), max_width, lines);
    return lines;
}

// Just the first count entries of ids are filled in; the rest are zero.
struct ButtonSet {
    int ids[3];
    int count;
};

// The order of the ids is the order from left to right on screen, and also what the default button
// number counts along. MB_OK takes the default branch.
ButtonSet buttons_for(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, IDCANCEL}, 2};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, IDRETRY, IDIGNORE}, 3};
    case MB_YESNOCANCEL: return {{IDYES, IDNO, IDCANCEL}, 3};
    case MB_YESNO: return {{IDYES, IDNO}, 2};
    case MB_RETRYCANCEL: return {{IDRETRY, IDCANCEL}, 2};
    default: return {{IDOK}, 1};
    }
}

const char* button_label(int id) {
    switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "";
    }
}

}  // namespace

// Works from the inside out: lines, then client width, then the rows of text and buttons, then the
// window. The text rectangle and the button positions depend on the final client_w, so they have
// to come after its limits are applied.
MsgBoxLayout msgbox_layout(const char* text, const char* caption, UINT type, int screen_w,
                           int screen_h) {
    const Font& f = text_font();
    const Font& cf = caption_font();
    MsgBoxLayout L;
    L.style = kStyle;
    L.caption = caption ? caption : "Error";
    const UINT icon = type & MB_ICONMASK;
    // A value in the icon bits outside this range leaves L.icon at 0, and the box is laid out as
    // one without an icon.
    if (icon >= MB_ICONHAND && icon <= MB_ICONASTERISK) L.icon = icon;
    L.centred = L.icon == 0;

    // The frame around an empty client area, so its width and height are what the frame, caption
    // included, adds to any client size.
    const Rect nc = window_rect_for_client({0, 0, 0, 0}, kStyle, false);
    const int nc_w = nc.width(), nc_h = nc.height();
    const int mx = margin_x(), my = margin_y();
    const int icon_w = L.icon ? kIconSize + mx : 0;
    // Lines up to five eighths of the screen wide, and never wider than the screen.
    const int most_text = std::min(screen_w * 5 / 8, screen_w - nc_w - 2 * mx - icon_w);
    // most_text can be tiny or negative on a narrow screen; eight font widths is the least the
    // text gets.
    L.lines = break_text(text ? std::string_view(text) : std::string_view(),
                         std::max(8 * f.width, most_text));

    // The box is as wide as its longest line.
    long longest = 0;
    for (const std::string& line : L.lines) longest = std::max(longest, f.text_width(line));
    const int text_w = int(longest);
    // Empty text still takes the height of one line.
    const int text_h = std::max(1, int(L.lines.size())) * f.height;

    const ButtonSet set = buttons_for(type);
    const int bw = button_width(), bh = button_height(), gap = button_gap();
    const int buttons_w = set.count * bw + (set.count - 1) * gap;
    // The caption bar holds the system-menu box and the caption with a little room.
    const int caption_w =
        int(std::min<long>(cf.text_width(L.caption), screen_w)) + metric(SM_CXSIZE) + 2 * cf.width;

    int client_w = std::max({icon_w + text_w + 2 * mx, buttons_w + 2 * mx, caption_w});
    // The screen limits the width, but the row of buttons with its margins wins over it. A long
    // caption does not widen the box past that limit.
    client_w = std::min(client_w, std::max(buttons_w + 2 * mx, screen_w - nc_w));

    // The shorter of text and icon is centred against the taller: one 16 pixel line beside the 32
    // pixel icon starts 8 pixels below the margin.
    const int block_h = std::max(text_h, L.icon ? kIconSize : 0);
    const int text_top = my + (block_h - text_h) / 2;
    if (L.icon) L.icon_rect = {mx, my + (block_h - kIconSize) / 2, mx + kIconSize,
                               my + (block_h - kIconSize) / 2 + kIconSize};
    L.text_rect = {mx + icon_w, text_top, client_w - mx, text_top + text_h};
    // Beside an icon the rectangle still spans the longest line when client_w was limited to less.
    if (!L.centred) L.text_rect.right = std::max(L.text_rect.right, L.text_rect.left + text_w);

    const int buttons_top = my + block_h + my;
    int x = (client_w - buttons_w) / 2;
    for (int i = 0; i < set.count; ++i) {
        const Rect r{x, buttons_top, x + bw, buttons_top + bh};
        L.buttons.push_back({set.ids[i], button_label(set.ids[i]), r});
        x += bw + gap;
    }
    const int client_h = buttons_top + bh + my;
    // The default button number sits in bits 8 and up: MB_DEFBUTTON2 gives 1. MB_DEFBUTTON3 with
    // MB_YESNO gives 2, which is past the last index, so the first button is used.
    const int def = (type & MB_DEFMASK) >> 8;
    L.default_index = def < set.count ? def : 0;

    const int win_w = client_w + nc_w, win_h = client_h + nc_h;
    // A box larger than the screen keeps its top-left corner visible and runs off at the right and
    // bottom.
    const int left = std::max(0, (screen_w - win_w) / 2), top = std::max(0, (screen_h - win_h) / 2);
    L.window = {left, top, left + win_w, top + win_h};
    return L;
}

int msgbox_line_x(const MsgBoxLayout& L, size_t i) {
    if (i >= L.lines.size()) return L.text_rect.left;
    if (!L.centred) return L.text_rect.left;
    const long spare = L.text_rect.width() - text_font().text_width(L.lines[i]);
    // A line wider than text_rect has negative spare and starts at the left edge rather than
    // before it.
    return L.text_rect.left + int(std::max(0L, spare / 2));
}

int msgbox_button_at(const MsgBoxLayout& L, Point p) {
    for (size_t i = 0; i < L.buttons.size(); ++i)
        if (L.buttons[i].rect.contains(p)) return int(i);
    return -1;
}

// The button ids are nonzero, so callers can test for 0 to leave the box open, as box_proc does on
// WM_CLOSE. Yes/No and Abort/Retry/Ignore are such sets.
int msgbox_escape_result(const MsgBoxLayout& L) {
    for (const MsgBoxButton& b : L.buttons)
        if (b.id == IDCANCEL) return IDCANCEL;
    if (L.buttons.size() == 1 && L.buttons[0].id == IDOK) return IDOK;
    return 0;
}

namespace {

Rect inset(const Rect& r, int d) { return {r.left + d, r.top + d, r.right - d, r.bottom - d}; }

// A disc of the given radius centred in the square r.
void fill_disc(Surface& s, const Region& clip, const Rect& r, double radius, Pixel color) {
    const double cx = r.left + r.width() / 2.0, cy = r.top + r.height() / 2.0;
    for (int y = r.top; y < r.bottom; ++y) {
        // Measured from the middle of the pixel row. In a 32 pixel square with radius 16 the top
        // row has dy = -15.5 and half about 3.97, so it is filled from x 12 to 20.
        const double dy = y + 0.5 - cy;
        // Rows outside the circle are skipped, which also keeps the value under the square root
        // positive.
        if (std::abs(dy) >= radius) continue;
        const double half = std::sqrt(radius * radius - dy * dy);
        const int x0 = int(std::lround(cx - half)), x1 = int(std::lround(cx + half));
        s.fill_rect(clip, {x0, y, x1, y + 1}, color);
    }
}

// A glyph of f at twice its size, its cell centred in r.
void draw_big_glyph(Surface& s, const Region& clip, const Rect& r, const Font& f, char ch,
                    Pixel color) {
    // Codes above 127 would be negative where char is signed.
    const uint8_t code = static_cast<uint8_t>(ch);
    const int w = f.advance(code);
    const int x0 = r.left + (r.width() - 2 * w) / 2;
    const int y0 = r.top + (r.height() - 2 * f.height) / 2;
    for (int row = 0; row < f.height; ++row) {
        const uint16_t bits = f.row_bits(code, row);
        // A row holds 16 bits with the leftmost column in the top bit, so columns past the
        // sixteenth have nothing to draw. Each set bit becomes a 2 by 2 block.
        for (int col = 0; col < w && col < 16; ++col)
            if (bits & (0x8000 >> col))
                s.fill_rect(clip, {x0 + 2 * col, y0 + 2 * row, x0 + 2 * col + 2, y0 + 2 * row + 2},
                            color);
    }
}

// The starting colours and the 'i' serve MB_ICONASTERISK; the question mark changes the mark
// alone.
void paint_icon(Surface& s, const Region& clip, const Rect& r, UINT icon) {
    Pixel disc = make_pixel(0, 0, 128), ink = make_pixel(255, 255, 255);
    char mark = 'i';
    switch (icon) {
    case MB_ICONHAND:
        disc = make_pixel(192, 0, 0);
        mark = 'X';
        break;
    case MB_ICONQUESTION: mark = '?'; break;
    case MB_ICONEXCLAMATION:
        disc = make_pixel(255, 255, 0);
        ink = make_pixel(0, 0, 0);
        mark = '!';
        break;
    default: break;
    }
    // The black disc goes first; the coloured one, a pixel smaller in radius, covers all but a
    // thin black ring.
    fill_disc(s, clip, r, r.width() / 2.0, make_pixel(0, 0, 0));
    fill_disc(s, clip, r, r.width() / 2.0 - 1, disc);
    draw_big_glyph(s, clip, r, caption_font(), mark, ink);
}

// A push button: a black outline with its corners left out, a second one inside it for
// the bold button, and the raised or pressed face.
void paint_button(Surface& s, const Region& clip, const Rect& r, const std::string& label,
                  bool bold, bool focused, bool pressed) {
    const Pixel black = sys_pixel(COLOR_WINDOWFRAME);
    s.fill_rect(clip, {r.left + 1, r.top, r.right - 1, r.top + 1}, black);
    s.fill_rect(clip, {r.left + 1, r.bottom - 1, r.right - 1, r.bottom}, black);
    s.fill_rect(clip, {r.left, r.top + 1, r.left + 1, r.bottom - 1}, black);
    s.fill_rect(clip, {r.right - 1, r.top + 1, r.right, r.bottom - 1}, black);
    // The second outline takes a pixel from every side of the face, so the centred label does not
    // move when a button turns bold.
    Rect face = inset(r, 1);
    if (bold) {
        draw_outline(s, clip, face, black);
        face = inset(face, 1);
    }
    draw_button_face(s, clip, face, pressed);

    const Font& f = text_font();
    const int tw = int(f.text_width(label));
    int x = face.left + (face.width() - tw) / 2, y = face.top + (face.height() - f.height) / 2;
    // The dotted rectangle is placed from x and y, so it moves with the label.
    if (pressed) {
        ++x;
        ++y;
    }
    // Keeps a label wider than the button from running over the outline.
    Region inside = clip;
    inside.intersect(face);
    const Pixel bg = sys_pixel(COLOR_BTNFACE);
    s.draw_text(inside, x, y, f, label.data(), int(label.size()), sys_pixel(COLOR_BTNTEXT), bg,
                false, true);
    if (focused) {
        // A dotted rectangle around the label.
        const Rect dots{x - 2, y - 1, x + tw + 2, y + f.height + 1};
        for (int px = dots.left; px < dots.right; px += 2) {
            s.fill_rect(inside, {px, dots.top, px + 1, dots.top + 1}, black);
            s.fill_rect(inside, {px, dots.bottom - 1, px + 1, dots.bottom}, black);
        }
        for (int py = dots.top; py < dots.bottom; py += 2) {
            s.fill_rect(inside, {dots.left, py, dots.left + 1, py + 1}, black);
            s.fill_rect(inside, {dots.right - 1, py, dots.right, py + 1}, black);
        }
    }
}

}  // namespace

// Takes the frame off the window size with the same call msgbox_layout used to add it. The two
// must keep using one style and no menu, or the painted area would differ from the client size
// laid out.
Rect msgbox_client_area(const MsgBoxLayout& L, Point o) {
    const Rect nc = window_rect_for_client({0, 0, 0, 0}, L.style, false);
    return {o.x, o.y, o.x + L.window.width() - nc.width(), o.y + L.window.height() - nc.height()};
}

void paint_msgbox_client(Surface& s, const Region& clip, Point o, const MsgBoxLayout& L,
                         int focused_button, int pressed_button) {
    const Rect area = msgbox_client_area(L, o);
    // Whatever the clip holds beyond the layout's area is left alone; paint_box in msgbox.cpp
    // fills that part itself.
    Region c = clip;
    c.intersect(area);
    if (c.empty()) return;
    const Pixel bg = sys_pixel(COLOR_WINDOW);
    s.fill_rect(c, area, bg);
    if (L.icon) paint_icon(s, c, L.icon_rect.offset(o.x, o.y), L.icon);

    const Font& f = text_font();
    for (size_t i = 0; i < L.lines.size(); ++i) {
        const std::string& line = L.lines[i];
        s.draw_text(c, o.x + msgbox_line_x(L, i), o.y + L.text_rect.top + int(i) * f.height, f,
                    line.data(), int(line.size()), sys_pixel(COLOR_WINDOWTEXT), bg, true, true);
    }
    const int bold = focused_button >= 0 ? focused_button : L.default_index;
    for (size_t i = 0; i < L.buttons.size(); ++i)
        paint_button(s, c, L.buttons[i].rect.offset(o.x, o.y), L.buttons[i].label,
                     int(i) == bold, int(i) == focused_button, int(i) == pressed_button);
}

}  // namespace w16
