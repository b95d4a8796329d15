/*
 * Checks message boxes in two stages. The first tests call msgbox_layout with text, caption, type
 * bits and screen size and examine the resulting MsgBoxLayout: button sets, line breaking,
 * rectangles and limits on small screens. The MsgBoxPaint tests then hand such a layout to
 * paint_msgbox_client and read back pixels and recorded text from a Surface. Rectangles in the
 * layout are relative to the client area, except for the window itself, so painting and reading
 * back both need the client's origin on the screen.
 */
#include <gtest/gtest.h>

#include <map>

#include <w16/windows.h>

#include "gdi/font.h"
#include "screen/surface.h"
#include "user/metrics.h"
#include "user/msgbox_layout.h"
#include "user/nonclient.h"

namespace w16 {
namespace {

// Keeps the order of L.buttons, so comparing the result with a list also checks the order of the
// buttons from left to right.
std::vector<int> ids_of(const MsgBoxLayout& L) {
    std::vector<int> ids;
    for (const MsgBoxButton& b : L.buttons) ids.push_back(b.id);
    return ids;
}

std::vector<std::string> labels_of(const MsgBoxLayout& L) {
    std::vector<std::string> labels;
    for (const MsgBoxButton& b : L.buttons) labels.push_back(b.label);
    return labels;
}

TEST(MsgBoxLayout, ButtonSets) {
    struct Case {
        UINT type;
        std::vector<int> ids;
        std::vector<std::string> labels;
        int escape;
    };
    // The escape result is IDCANCEL where the set has a Cancel button and IDOK where OK stands
    // alone; the two sets with neither give 0. The last row shows that icon bits do not disturb
    // the choice of the set.
    const Case cases[] = {
        {MB_OK, {IDOK}, {"OK"}, IDOK},
        {MB_OKCANCEL, {IDOK, IDCANCEL}, {"OK", "Cancel"}, IDCANCEL},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, {"Abort", "Retry", "Ignore"}, 0},
        {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, {"Yes", "No", "Cancel"}, IDCANCEL},
        {MB_YESNO, {IDYES, IDNO}, {"Yes", "No"}, 0},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, {"Retry", "Cancel"}, IDCANCEL},
        {0x0006, {IDOK}, {"OK"}, IDOK},  // unknown set: a box that can still be closed
        {0x000F | MB_ICONHAND, {IDOK}, {"OK"}, IDOK},
    };
    for (const Case& c : cases) {
        const MsgBoxLayout L = msgbox_layout("Text", "Caption", c.type, 640, 480);
        EXPECT_EQ(ids_of(L), c.ids) << std::hex << c.type;
        EXPECT_EQ(labels_of(L), c.labels) << std::hex << c.type;
        EXPECT_EQ(msgbox_escape_result(L), c.escape) << std::hex << c.type;
        // No row carries default-button bits, so the first button is the default throughout.
        EXPECT_EQ(L.default_index, 0) << std::hex << c.type;
    }
}

TEST(MsgBoxLayout, DefaultButton) {
    struct Case {
        UINT type;
        int index;
    };
    // The default-button bits hold a zero-based index times 0x0100. An index past the last button
    // falls back to the first and is not clamped to the last: MB_DEFBUTTON3 asks for index 2,
    // Yes/No has only 0 and 1, and the result is 0.
    const Case cases[] = {
        {MB_YESNO | MB_DEFBUTTON1, 0},        {MB_YESNO | MB_DEFBUTTON2, 1},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, 2},  {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, 1},
        {MB_YESNO | MB_DEFBUTTON3, 0},        {MB_OK | MB_DEFBUTTON2, 0},  // past the last
        {MB_OK | 0x0F00, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(msgbox_layout("x", "y", c.type, 640, 480).default_index, c.index)
            << std::hex << c.type;
}

TEST(MsgBoxLayout, LinesFromText) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // A tab pads with spaces to the next multiple of eight characters: seven spaces after "a",
    // five after "abc". A carriage return before the '\n' leaves no character behind, and null
    // text gives no lines, just like empty text.
    const Case cases[] = {
        {"one\ntwo\n", {"one", "two"}},  // the empty line after the final '\n' is dropped
        {"a\n\nb", {"a", "", "b"}},
        {"a\n\n", {"a", ""}},            // only one is
        {"\n", {""}},
        {"", {}},
        {nullptr, {}},
        {"x\r\ny", {"x", "y"}},
        {"a\tb", {"a       b"}},
        {"abc\tb", {"abc     b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(msgbox_layout(c.text, "t", MB_OK, 640, 480).lines, c.lines)
            << (c.text ? c.text : "(null)");
}

TEST(MsgBoxLayout, LongLinesWrapAtSpacesAndLongWordsAreCut) {
    // Lines up to five eighths of 640 pixels: 400. In the System font "word" is 29 wide
    // and a space 6, so eleven words (379) fit and twelve (414) do not; 'x' is 8 wide.
    const Font& f = *stock_font(SYSTEM_FONT);
    // Twenty-four words and "end" need three lines: eleven words, eleven words, then "word word
    // end".
    std::string words;
    for (int i = 0; i < 24; ++i) words += "word ";
    words += "end";
    const MsgBoxLayout L = msgbox_layout(words.c_str(), "t", MB_OK, 640, 480);
    ASSERT_GT(L.lines.size(), 1u);
    std::string joined;
    // The space at a break belongs to neither line, so joining the lines with single spaces must
    // give back the input; a lost or repeated word would show up there.
    for (const std::string& line : L.lines) {
        EXPECT_LE(f.text_width(line), 400);
        EXPECT_NE(line.front(), ' ');
        EXPECT_NE(line.back(), ' ');
        joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, words);
    EXPECT_EQ(L.lines[0], "word word word word word word word word word word word");

    // With no space to break at, the word is cut at the pixel limit: 400 / 8 = 50 characters a
    // line, which leaves 20 of the 120 for the third.
    const MsgBoxLayout cut = msgbox_layout(std::string(120, 'x').c_str(), "t", MB_OK, 640, 480);
    EXPECT_EQ(cut.lines, (std::vector<std::string>{std::string(50, 'x'), std::string(50, 'x'),
                                                   std::string(20, 'x')}));
    // The 48 letters take 384 pixels and the five spaces 30 more, so the limit of 400 falls inside
    // the run of spaces. The whole run must vanish, leaving none at the end of the first line or
    // the start of the second.
    const MsgBoxLayout spaces =
        msgbox_layout((std::string(48, 'x') + "     " + "yy").c_str(), "t", MB_OK, 640, 480);
    EXPECT_EQ(spaces.lines, (std::vector<std::string>{std::string(48, 'x'), "yy"}));
}

TEST(MsgBoxLayout, ExactLayoutOfASmallBox) {
    const Font& f = *stock_font(SYSTEM_FONT);
    // The numbers below are derived from this font size, so the test stops here if the font
    // differs.
    ASSERT_EQ(f.width, 7);
    ASSERT_EQ(f.height, 13);
    // The window is centred on the screen with halves rounded down: (640 - 92) / 2 = 274 and (480
    // - 89) / 2 = 195.
    const MsgBoxLayout L = msgbox_layout("Hello", "Title", MB_OK, 640, 480);
    EXPECT_EQ(L.style, uint32_t(WS_POPUP | WS_CAPTION | WS_DLGFRAME | WS_SYSMENU));
    EXPECT_EQ(L.caption, "Title");
    // Client 84 x 61: margins of 14 around a 56-pixel button, text 13 high at 9, the
    // button 21 high 9 below it; a dialog frame of 4 and a caption of 20 around it.
    EXPECT_EQ(L.window, (Rect{274, 195, 274 + 92, 195 + 89}));
    EXPECT_EQ(L.text_rect, (Rect{14, 9, 70, 22}));
    ASSERT_EQ(L.buttons.size(), 1u);
    // The top is the text's bottom plus the gap, 22 + 9 = 31, and the bottom is 31 + 21 = 52.
    EXPECT_EQ(L.buttons[0].rect, (Rect{14, 31, 70, 52}));
    // "Hello" is 31 wide (l is 5, the others 7): centred in the 56 of the text block.
    EXPECT_EQ(msgbox_line_x(L, 0), 14 + 12);
    // Hit testing takes client coordinates and returns a button index or -1. Right and bottom
    // edges are exclusive: x = 13 is one pixel left of the button, and y = 52 is the first row
    // below it.
    EXPECT_EQ(msgbox_button_at(L, {20, 40}), 0);
    EXPECT_EQ(msgbox_button_at(L, {13, 40}), -1);
    EXPECT_EQ(msgbox_button_at(L, {20, 52}), -1);
}

TEST(MsgBoxLayout, GeometryHoldsForEverySet) {
    const char* texts[] = {"Hi", "A rather longer line of text\nand a second one", ""};
    // Counting through the sets relies on their values being consecutive, from MB_OK = 0 to
    // MB_RETRYCANCEL = 5.
    for (UINT type = MB_OK; type <= MB_RETRYCANCEL; ++type) {
        for (const char* text : texts) {
            const MsgBoxLayout L = msgbox_layout(text, "Caption", type, 640, 480);
            // Growing an empty client rectangle gives the size of the frame and caption alone, 8
            // by 28 for this style. Taking that off the window leaves the client size.
            const Rect nc = window_rect_for_client({0, 0, 0, 0}, L.style, false);
            const Rect client{0, 0, L.window.width() - nc.width(), L.window.height() - nc.height()};
            // The sum of two opposite edges is twice the centre, so it is compared with the full
            // screen size; the tolerance of 1 covers an odd remainder, as in 195 + 284 = 479.
            EXPECT_LE(std::abs(L.window.left + L.window.right - 640), 1);
            EXPECT_LE(std::abs(L.window.top + L.window.bottom - 480), 1);
            // A rectangle that equals its intersection with the client lies wholly inside it.
            EXPECT_EQ(L.text_rect.intersect(client), L.text_rect);
            for (size_t i = 0; i < L.buttons.size(); ++i) {
                const Rect& r = L.buttons[i].rect;
                EXPECT_EQ(r.intersect(client), r) << type;
                EXPECT_GE(r.top, L.text_rect.bottom);
                EXPECT_EQ(r.top, L.buttons[0].rect.top);
                if (i > 0) {
                    EXPECT_GT(r.left, L.buttons[i - 1].rect.right);
                }
            }
            // The buttons are centred.
            const int left_gap = L.buttons.front().rect.left;
            // The row is centred as a whole, so only the gaps outside its first and last button
            // are compared.
            const int right_gap = client.right - L.buttons.back().rect.right;
            EXPECT_LE(std::abs(left_gap - right_gap), 1);
            for (size_t i = 0; i < L.lines.size(); ++i)
                EXPECT_LE(msgbox_line_x(L, i) + caption_font().text_width(L.lines[i]), L.text_rect.right);
        }
    }
}

TEST(MsgBoxLayout, WideEnoughForTheCaption) {
    const std::string caption(40, 'C');
    const MsgBoxLayout L = msgbox_layout("x", caption.c_str(), MB_OK, 640, 480);
    // The caption shares its bar with the system-menu box, so the window needs room for both even
    // when the text is a single letter.
    EXPECT_GE(L.window.width(), caption_font().text_width(caption) + metric(SM_CXSIZE));
    // A caption longer than the screen is cut, the box is not.
    const MsgBoxLayout huge = msgbox_layout("x", std::string(300, 'C').c_str(), MB_OK, 640, 480);
    EXPECT_LE(huge.window.width(), 640);
    EXPECT_GE(huge.window.left, 0);
    // A null caption is replaced by "Error".
    EXPECT_EQ(msgbox_layout("x", nullptr, MB_OK, 640, 480).caption, "Error");
}

TEST(MsgBoxLayout, IconTakesRoomAtTheLeft) {
    const MsgBoxLayout L = msgbox_layout("Sure?", "Q", MB_YESNO | MB_ICONQUESTION, 640, 480);
    EXPECT_EQ(L.icon, UINT(MB_ICONQUESTION));
    EXPECT_EQ(L.icon_rect.width(), 32);
    EXPECT_EQ(L.icon_rect.height(), 32);
    // With an icon, lines start at the left edge of the text block; without one they are centred
    // in it, as in the small box above.
    EXPECT_FALSE(L.centred);
    EXPECT_GE(L.text_rect.left, L.icon_rect.right);
    EXPECT_EQ(msgbox_line_x(L, 0), L.text_rect.left);
    // One line of text is only 13 high, so here the 32-pixel icon decides how far down the buttons
    // go.
    EXPECT_GE(L.buttons[0].rect.top, L.icon_rect.bottom);
    EXPECT_TRUE(msgbox_layout("x", "y", MB_OK, 640, 480).icon_rect.empty());
}

TEST(MsgBoxLayout, SmallScreenKeepsTheBoxOnIt) {
    const MsgBoxLayout L =
        msgbox_layout(std::string(300, 'x').c_str(), "t", MB_ABORTRETRYIGNORE, 320, 200);
    // Three hundred letters in one word must not push the box past the screen's width or its
    // top-left corner.
    EXPECT_LE(L.window.width(), 320);
    EXPECT_GE(L.window.left, 0);
    EXPECT_GE(L.window.top, 0);
}

// Paints a two-line Yes/No/Cancel box, with No as the default, onto a surface prefilled with a
// marker colour. A test may replace L, but must then call SetUp() again, because origin is derived
// from the layout's window and style.
class MsgBoxPaint : public ::testing::Test {
protected:
    Surface screen{640, 480};
    const Region all{Rect{0, 0, 640, 480}};
    MsgBoxLayout L = msgbox_layout("First line\nSecond", "Title", MB_YESNOCANCEL | MB_DEFBUTTON2,
                                   640, 480);
    Point origin;

    void SetUp() override {
        // The marker differs from the scheme's colours, so a pixel that still has it was never
        // painted.
        screen.fill_rect(all, screen.bounds(), make_pixel(1, 2, 3));
        NcState st;
        st.window = L.window;
        st.style = L.style;
        const Rect client = nc_layout(st).client;
        origin = {client.left, client.top};
    }

    // The recorded text, one string per row of cells, keyed by row.
    std::map<int, std::string> text_rows() const {
        std::map<int, std::string> rows;
        // Cells are appended as they come and gaps add nothing, so separate labels in one row run
        // together.
        for (const TextCell& c : screen.text_cells(L.window)) rows[c.y] += char(c.ch);
        return rows;
    }
    Rect on_screen(const Rect& r) const { return r.offset(origin.x, origin.y); }
};

TEST_F(MsgBoxPaint, TextAndLabelsGoIntoTheTextCapture) {
    // The two last arguments are the focused and the pressed button; -1 means none, and the
    // default button then keeps the bold outline.
    paint_msgbox_client(screen, all, origin, L, -1, -1);
    const std::map<int, std::string> rows = text_rows();
    const int top = origin.y + L.text_rect.top;
    ASSERT_TRUE(rows.count(top));
    EXPECT_EQ(rows.at(top), "First line");
    EXPECT_EQ(rows.at(top + 13), "Second");
    // The labels share a row.
    const int label_row = rows.rbegin()->first;
    EXPECT_EQ(rows.at(label_row), "YesNoCancel");
    EXPECT_EQ(rows.size(), 3u);
}

TEST_F(MsgBoxPaint, Pixels) {
    paint_msgbox_client(screen, all, origin, L, -1, -1);
    const Pixel black = sys_pixel(COLOR_WINDOWFRAME);
    EXPECT_EQ(screen.get(origin.x + 1, origin.y + 1), sys_pixel(COLOR_WINDOW));
    const Rect yes = on_screen(L.buttons[0].rect), no = on_screen(L.buttons[1].rect);
    EXPECT_EQ(screen.get(yes.left + 3, yes.top + 4), sys_pixel(COLOR_BTNFACE));
    EXPECT_EQ(screen.get(yes.left + 5, yes.top), black);        // outline
    EXPECT_NE(screen.get(yes.left, yes.top), black);            // rounded corner
    // The default (second) button has the bold outline.
    EXPECT_EQ(screen.get(no.left + 5, no.top + 1), black);
    // The second row from the top tells the outlines apart: a plain one is a single pixel thick
    // there, a bold one also covers this row.
    EXPECT_NE(screen.get(yes.left + 5, yes.top + 1), black);
    EXPECT_EQ(screen.get(L.window.right, L.window.bottom), make_pixel(1, 2, 3));
}

TEST_F(MsgBoxPaint, FocusMovesTheBoldOutlineAndPressedSinks) {
    // Focus is on Cancel (2) and Yes (0) is held down; the focus takes the bold outline away from
    // the default button, No.
    paint_msgbox_client(screen, all, origin, L, 2, 0);
    const Pixel black = sys_pixel(COLOR_WINDOWFRAME);
    const Rect yes = on_screen(L.buttons[0].rect), no = on_screen(L.buttons[1].rect),
               cancel = on_screen(L.buttons[2].rect);
    EXPECT_EQ(screen.get(cancel.left + 5, cancel.top + 1), black);
    EXPECT_NE(screen.get(no.left + 5, no.top + 1), black);
    EXPECT_EQ(screen.get(yes.left + 5, yes.top + 1), sys_pixel(COLOR_BTNSHADOW));
    // The focus rectangle's dots lie between the label and the outline.
    int dots = 0;
    // The inset of 3 keeps the outline itself out of the count.
    for (int x = cancel.left + 3; x < cancel.right - 3; ++x)
        for (int y = cancel.top + 3; y < cancel.bottom - 3; ++y)
            dots += screen.get(x, y) == black;
    EXPECT_GT(dots, 20);
}

TEST_F(MsgBoxPaint, IconIsDrawnAndNotCaptured) {
    L = msgbox_layout("Careful", "Title", MB_OK | MB_ICONEXCLAMATION, 640, 480);
    // Moves the origin to the new window and wipes the surface.
    SetUp();
    paint_msgbox_client(screen, all, origin, L, -1, -1);
    const Rect icon = on_screen(L.icon_rect);
    EXPECT_EQ(screen.get(icon.left + 16, icon.top + 4), make_pixel(255, 255, 0));
    EXPECT_EQ(screen.get(icon.left, icon.top), sys_pixel(COLOR_WINDOW));  // round
    const std::map<int, std::string> rows = text_rows();
    EXPECT_EQ(rows.size(), 2u);  // the text and the label, no mark of the icon
}

TEST_F(MsgBoxPaint, ClipIsHonoured) {
    paint_msgbox_client(screen, Region(Rect{0, 0, 640, origin.y + 5}), origin, L, -1, -1);
    EXPECT_EQ(screen.get(origin.x + 1, origin.y + 1), sys_pixel(COLOR_WINDOW));
    EXPECT_EQ(screen.get(origin.x + 1, origin.y + 20), make_pixel(1, 2, 3));
    // The clip ends 5 rows into the client and the text starts at row 9, so no cell may be
    // recorded.
    EXPECT_TRUE(text_rows().empty());
}

}  // namespace
}  // namespace w16
