/*
 * Turns random draws and the state of the live session into input-script lines. next() makes one
 * weighted draw and hands over to an action method, which mostly asks the window manager for the
 * visible windows and their layout and picks points inside those rectangles. The draws all come
 * from the one random_, so their number and order are part of what a seed means: one draw added or
 * moved changes the rest of the script. Lines returned together are planned on a single look at
 * the session.
 */
#include "soak/generator.h"

#include <algorithm>
#include <utility>

#include "system/session.h"
#include "user/window_manager.h"

namespace w16::soak {

// The finishing step of splitmix64: the shifts fold high bits into low ones, and the
// multiplications by odd constants carry low bits upwards. Each step can be undone, so two
// different inputs never give the same output.
uint64_t Random::mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// splitmix64: small, fast, and well mixed.
uint64_t Random::next() { return mix(state_ += 0x9E3779B97F4A7C15ull); }

// With n <= 0 nothing is drawn and the sequence does not advance. The remainder favours small
// results a little, far too little to notice for the small n used here.
int Random::below(int n) { return n <= 0 ? 0 : int(next() % uint64_t(n)); }
// A range turned round gives lo without a draw. between(1, 3) is 1 + below(3), so 1, 2 or 3.
int Random::between(int lo, int hi) { return hi < lo ? lo : lo + below(hi - lo + 1); }
bool Random::chance(int percent) { return below(100) < percent; }

namespace {

// join("drag", {1, 2, 30, 40}) gives "drag 1 2 30 40".
std::string join(const char* command, std::initializer_list<int> numbers) {
    std::string line = command;
    for (int n : numbers) line += " " + std::to_string(n);
    return line;
}

std::string click_at(Point p) { return join("click", {p.x, p.y}); }

bool is_class(const Window& w, const char* name) { return w.cls && w.cls->name == name; }

// The visible top-level windows, topmost first.
std::vector<Window*> shown_windows(Session& session) {
    // The filter keeps the window manager's order, which drag() relies on when it picks among the
    // first few. The pointers serve only until the step's lines are built, before the session runs
    // again.
    std::vector<Window*> out;
    for (Window* w : session.wm().top_level_windows())
        if (w->visible()) out.push_back(w);
    return out;
}

// Keys a user presses: the console's navigation and editing keys, the menu keys, the
// system keys, and a few that mean nothing to anyone.
const char* const kKeys[] = {
    "Enter",  "Esc",   "Backspace", "Tab",   "PageUp", "PageDown", "Home",      "End",
    "Left",   "Up",    "Right",     "Down",  "Insert", "Delete",   "Space",     "F1",
    "F10",    "a",     "Z",         "7",     "Alt+O",  "Alt+Space", "Alt+F4",   "Ctrl+Z",
    "Alt+R",  "Alt+A", "Shift+Tab", "Ctrl+Home", "Ctrl+End", "Alt+Enter", "F2", "Ctrl+C",
};

// What follows Alt+Space: the system menu's letters, and Move and Size worked with keys.
std::vector<std::string> system_menu_choice(Random& r) {
    static const char* const arrows[] = {"Left", "Up", "Right", "Down"};
    // Two of the eight values share the move-or-size branch, so it comes up a quarter of the time.
    switch (r.below(8)) {
    case 0: return {"key Esc"};
    case 1: return {"key R"};
    case 2: return {"key N"};
    case 3: return {"key X"};
    case 4: return {"key C"};
    case 5:
    case 6: {
        std::vector<std::string> lines{r.below(2) ? "key M" : "key S"};
        for (int i = r.between(1, 3); i > 0; --i)
            lines.push_back(std::string("key ") + arrows[r.below(4)] + " x" + std::to_string(r.between(1, 12)));
        // The move or size is ended in the same step, three times in four with Enter.
        lines.push_back(r.chance(75) ? "key Enter" : "key Esc");
        return lines;
    }
    default: return {"key Down x" + std::to_string(r.between(1, 6)), "key Enter"};
    }
}

}  // namespace

Generator::Generator(uint64_t seed, GeneratorOptions options) : random_(seed), options_(std::move(options)) {}

Program Generator::any_program() {
    // Of seven equal values VORMIC holds two. The value for vcat falls through to vecho when there
    // is no text file to show.
    switch (random_.below(7)) {
    case 0: return {"ostrid", ""};
    case 1: return {"tamble2", ""};
    case 2: return {"tamble3", ""};
    case 3:
    case 4:
        if (!options_.pictures.empty())
            return {"VORMIC", options_.pictures[size_t(random_.below(int(options_.pictures.size())))]};
        return {"VORMIC", ""};
    case 5:
        if (!options_.large_file.empty()) return {"vcat", options_.large_file};
        [[fallthrough]];
    default: return {"vecho", ""};
    }
}

Program Generator::first_program() { return any_program(); }

std::vector<std::string> Generator::start(Session& session) {
    // At the limit the step becomes a short wait, and no program is drawn.
    if (session.scheduler().task_count() >= options_.max_tasks) return {"wait 100"};
    Program p = any_program();
    return {"start " + p.name + (p.args.empty() ? "" : " " + p.args)};
}

std::vector<std::string> Generator::click(Session& session) {
    const Rect screen = session.screen().bounds();
    // Clips the area to the screen and takes the whole screen when nothing is left, so a click
    // stays on it. Right and bottom are exclusive, hence the - 1. The braces fix the order of the
    // two draws, x before y.
    auto anywhere = [&](const Rect& area) {
        Rect a = area.intersect(screen);
        if (a.empty()) a = screen;
        return Point{random_.between(a.left, a.right - 1), random_.between(a.top, a.bottom - 1)};
    };
    std::vector<Window*> windows = shown_windows(session);
    if (windows.empty() || random_.chance(8)) return {click_at(anywhere(screen))};

    // Six clicks in ten ask for the active window; when there is none, or it is hidden, a visible
    // one is drawn instead.
    Window* w = random_.chance(60) ? session.wm().window(session.wm().active()) : nullptr;
    if (!w || !w->visible()) w = windows[size_t(random_.below(int(windows.size())))];
    NcLayout l = session.wm().layout(*w);
    const Rect parts[] = {l.caption, l.sysmenu_box, l.min_box, l.max_box, l.menu_bar, l.client,
                          l.vscroll, l.hscroll,     l.size_box, l.window};
    // Each part is as likely as the others whatever its size, so a small box is hit as often as
    // the client area. An empty part gives way to the whole window.
    Rect part = parts[random_.below(int(std::size(parts)))];
    if (part.empty()) part = l.window;
    Point p = anywhere(part);
    std::vector<std::string> lines{click_at(p)};
    // Twice at once is a double click: on the caption it maximizes, on the system-menu
    // box it closes.
    if (random_.chance(15)) lines.push_back(click_at(p));
    return lines;
}

std::vector<std::string> Generator::drag(Session& session) {
    const Rect screen = session.screen().bounds();
    // Unlike click()'s helper this does not clip to the screen, so a drag can begin off it. An
    // empty rectangle gives its top left corner.
    auto point = [&](const Rect& a) {
        return Point{random_.between(a.left, std::max(a.left, a.right - 1)),
                     random_.between(a.top, std::max(a.top, a.bottom - 1))};
    };
    std::vector<Window*> windows = shown_windows(session);
    if (windows.empty() || random_.chance(10)) {
        Point a = point(screen), b = point(screen);
        return {join("drag", {a.x, a.y, b.x, b.y})};
    }
    // One of the three topmost; the minimum keeps the index inside a shorter list.
    Window* w = windows[size_t(random_.below(std::min(int(windows.size()), 3)))];
    NcLayout l = session.wm().layout(*w);
    Point from;
    // The farthest the end may lie from the start on each axis.
    int reach = 200;
    switch (random_.below(4)) {
    case 0:  // a caption, anywhere (partly off the screen too)
        from = point(l.caption.empty() ? l.window : l.caption);
        reach = 400;
        break;
    case 1: {  // an edge or a corner of the frame
        const Rect& r = l.window;
        // 0, 1 and 2 stand for the near side, the middle and the far side. The middle on both axes
        // would be the window's inside, so it becomes the right edge. With left 40 and right 340,
        // x = 0 gives 41 and x = 2 gives 338, each one pixel in from the outermost column.
        int x = random_.below(3), y = random_.below(3);
        if (x == 1 && y == 1) x = 2;
        from = {x == 0 ? r.left + 1 : x == 2 ? r.right - 2 : random_.between(r.left, r.right - 1),
                y == 0 ? r.top + 1 : y == 2 ? r.bottom - 2 : random_.between(r.top, r.bottom - 1)};
        break;
    }
    case 2:  // along a scroll bar, over its thumb or not
        // The end keeps within 20 pixels of the starting column and may overrun the bar's ends by
        // 40. A window with both bars has its vertical one dragged, as this branch returns first.
        if (!l.vscroll.empty()) {
            from = point(l.vscroll);
            return {join("drag", {from.x, from.y, from.x + random_.between(-20, 20),
                                  random_.between(l.vscroll.top - 40, l.vscroll.bottom + 40)})};
        }
        if (!l.hscroll.empty()) {
            from = point(l.hscroll);
            return {join("drag", {from.x, from.y, random_.between(l.hscroll.left - 40, l.hscroll.right + 40),
                                  from.y + random_.between(-20, 20)})};
        }
        from = point(l.window);
        break;
    default:
        from = point(l.window);
        break;
    }
    return {join("drag", {from.x, from.y, from.x + random_.between(-reach, reach),
                          from.y + random_.between(-reach, reach)})};
}

std::vector<std::string> Generator::wheel(Session& session) {
    // Mostly over a window's client area, where a console scrolls by it.
    std::vector<Window*> windows = shown_windows(session);
    Rect area = session.screen().bounds();
    if (!windows.empty() && random_.chance(85)) {
        // A client area wholly off the screen leaves area as it was, so the point still lies on
        // the screen.
        Rect client = windows[size_t(random_.below(int(windows.size())))]->client.intersect(area);
        if (!client.empty()) area = client;
    }
    // One to six notches in either direction, never 0.
    int notches = random_.between(1, 6) * (random_.chance(50) ? 1 : -1);
    return {join("wheel", {random_.between(area.left, area.right - 1), random_.between(area.top, area.bottom - 1),
                           notches})};
}

std::vector<std::string> Generator::key() {
    std::string line = std::string("key ") + kKeys[random_.below(int(std::size(kKeys)))];
    if (random_.chance(15)) line += " x" + std::to_string(random_.between(2, 40));
    return {line};
}

std::vector<std::string> Generator::type() {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz ABCXYZ0123456789.,;:!?-+*/=()[]{}<>'\"#%&@~_|";
    std::string text;
    for (int n = random_.between(1, 24); n > 0; --n) {
        // Five values of forty write an escape. The backslash is doubled in the source so that the
        // script line holds a backslash and a letter: a real line break would end the line. The
        // alphabet has no backslash, so no other escape can arise by chance. The last draw leaves
        // out the array's closing zero.
        int roll = random_.below(40);
        if (roll == 0) text += "\\n";
        else if (roll == 1) text += "\\b";
        else if (roll == 2) text += "\\t";
        else if (roll == 3) text += "\\\\";
        else if (roll == 4) text += "\xC3\xA9";  // Latin 1 e acute, as UTF-8
        else text += alphabet[random_.below(int(sizeof alphabet - 1))];
    }
    if (random_.chance(30)) text += "\\n";
    return {"type " + text};
}

std::vector<std::string> Generator::menu(Session& session) {
    WindowManager& wm = session.wm();
    Window* active = wm.window(wm.active());
    // Without an active window there is no menu to open, so the step becomes a key press.
    if (!active) return key();
    if (is_class(*active, "#32770")) {  // a message box: answer it
        NcLayout l = wm.layout(*active);
        switch (random_.below(5)) {
        case 0: return {"key Enter"};
        case 1: return {"key Esc"};
        case 2: return {"key Space"};
        case 3: return {"key Alt+F4"};
        default: return {click_at({(l.client.left + l.client.right) / 2, l.client.bottom - 14})};
        }
    }
    NcLayout l = wm.layout(*active);
    std::vector<std::string> lines;
    // Kinds 0 and 1 need a menu bar and kind 2 a system-menu box. Where these are not there, the
    // kind falls through to the last branch, which opens the system menu by keys.
    const int kind = random_.below(4);
    if (kind == 0 && active->menu && !l.menu_bar.empty()) {
        // ostrid's menu by keys: its one popup holds Refresh and About.
        lines.push_back("key Alt+O");
        static const char* const follow[][2] = {{"key Esc", nullptr},   {"key Esc", "key Esc"},
                                                {"key A", nullptr},     {"key R", nullptr},
                                                {"key Down", "key Enter"}, {"key Right", "key Esc"},
                                                {"key Up x3", "key Enter"}};
        // A null second entry means that one key is enough.
        const auto& f = follow[random_.below(int(std::size(follow)))];
        for (const char* line : f)
            if (line) lines.push_back(line);
    } else if (kind == 1 && active->menu && !l.menu_bar.empty()) {
        // The menu bar by mouse: its first title, then an item, the bar again, or elsewhere.
        Point title{l.menu_bar.left + 16, (l.menu_bar.top + l.menu_bar.bottom) / 2};
        lines.push_back(click_at(title));
        switch (random_.below(3)) {
        // With the bar's bottom at 60 the click lands at 68 or 86, one step of 18 apart.
        case 0: lines.push_back(click_at({title.x, l.menu_bar.bottom + 8 + 18 * random_.below(2)})); break;
        case 1: lines.push_back(click_at(title)); break;
        default: lines.push_back(click_at({random_.below(session.screen().width()),
                                           random_.below(session.screen().height())}));
        }
    } else if (kind == 2 && !l.sysmenu_box.empty()) {
        // The system menu by mouse: its box, then one of its items or elsewhere.
        Point box{(l.sysmenu_box.left + l.sysmenu_box.right) / 2, (l.sysmenu_box.top + l.sysmenu_box.bottom) / 2};
        lines.push_back(click_at(box));
        // Seven rows 18 pixels apart, from 8 to 116 below the box.
        if (random_.chance(70))
            lines.push_back(click_at({box.x + 10, l.sysmenu_box.bottom + 8 + 18 * random_.below(7)}));
        else
            lines.push_back("key Esc");
    } else {
        lines.push_back("key Alt+Space");
        for (std::string& line : system_menu_choice(random_)) lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> Generator::next(Session& session) {
    const Rect screen = session.screen().bounds();
    // Each test first takes off the share of the one before, so the numbers compared are
    // percentages: 6 start, 19 click, 3 wheel, 10 drag, 18 key, 10 type, 12 menu, 5 resize, 5
    // move, 4 close, and the 8 left over wait. A roll of 30 goes to 24, 5 and then 2, which is
    // under 10: a drag. A changed share must be changed in the next subtraction too.
    int roll = random_.below(100);
    // With no task left every roll becomes a start, as there is nothing to act on.
    if (roll < 6 || session.scheduler().task_count() == 0) return start(session);
    if ((roll -= 6) < 19) return click(session);
    if ((roll -= 19) < 3) return wheel(session);
    if ((roll -= 3) < 10) return drag(session);
    if ((roll -= 10) < 18) return key();
    if ((roll -= 18) < 10) return type();
    if ((roll -= 10) < 12) return menu(session);
    // Sizes run from 0 to somewhat past the screen, and positions in the next branch from off its
    // left and top edges.
    if ((roll -= 12) < 5)
        return {join("resize", {random_.between(0, screen.width() + 60), random_.between(0, screen.height() + 40)})};
    if ((roll -= 5) < 5)
        return {join("move", {random_.between(-200, screen.width()), random_.between(-60, screen.height())})};
    if ((roll -= 5) < 4) return {"close"};
    static const int waits[] = {0, 20, 100, 500, 1100, 2500};
    return {"wait " + std::to_string(waits[random_.below(int(std::size(waits)))])};
}

}  // namespace w16::soak
