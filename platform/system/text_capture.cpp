#include "system/text_capture.h"

#include <algorithm>

#include "screen/cp1252.h"
#include "screen/surface.h"
#include "system/session.h"
#include "user/menu.h"
#include "user/window_manager.h"

namespace w16 {

namespace {

// The screen's bytes are Windows Latin 1 (0x80-0x9F are the euro sign, curly quotes and
// the like, not C1 controls); controls and the bytes that stand for nothing show as '?'.
char shown(char ch) {
    const auto b = uint8_t(ch);
    return b < 0x20 || unicode_from_cp1252(b) == 0xFFFD ? '?' : ch;
}

std::string rect_text(const Rect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom) + ")";
}

}  // namespace

std::string text_capture(Session& session) {
    std::string out;
    Surface& s = session.screen();
    WindowManager& wm = session.wm();
    for (Window* w : wm.desktop()->children) {
        if (!w->visible()) continue;
        out += "== " + w->text + " [" + w->cls->name + "] " + rect_text(w->rect) + " client " +
               rect_text(w->client) + ((w->style & WS_MINIMIZE) ? " (iconic)" : "") + "\n";
        if (w->menu)
            if (Menu* m = session.menus().get(w->menu)) out += menu_bar_labels(*m) + "\n";
        Region vis = wm.visible_region(*w, true);
        std::vector<std::string> rows;
        std::vector<size_t> next_free;  // per row, the column after the last proportional cell
        for (const TextCell& c : s.text_cells(w->client)) {
            if (!vis.contains({c.x, c.y}) || c.column_width <= 0 || c.cell_height <= 0) continue;
            size_t row = size_t((c.y - w->client.top) / c.cell_height);
            size_t col = size_t((c.x - w->client.left) / c.column_width);
            if (rows.size() <= row) {
                rows.resize(row + 1);
                next_free.resize(row + 1, 0);
            }
            // Narrow characters of a proportional font would share a column: each keeps
            // its own, after the one before it, so the line reads in order.
            if (c.proportional) {
                col = std::max(col, next_free[row]);
                next_free[row] = col + 1;
            }
            std::string& line = rows[row];
            // Columns hold one byte each until the line is converted.
            if (line.size() <= col) line.resize(col + 1, ' ');
            line[col] = char(c.ch);
        }
        while (!rows.empty() && rows.back().find_first_not_of(' ') == std::string::npos) rows.pop_back();
        for (std::string& line : rows) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            for (char& ch : line) ch = shown(ch);
            out += utf8_from_cp1252(line) + "\n";
        }
    }
    return out;
}

}  // namespace w16
