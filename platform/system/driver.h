// Driving a session as a user would: keys, typing, the mouse, placing windows, closing
// them, snapshots. The launcher's scripts and the test API both go through here.
#pragma once

#include <string>

#include "system/keys.h"
#include "system/script.h"

namespace w16 {

class Session;

class Driver {
public:
    explicit Driver(Session& session) : session_(session) {}

    void press(const KeyStroke& key, int times = 1);
    void type(const std::string& text);
    void click(int x, int y);
    // The mouse moved to (x, y) with no button down.
    void hover(int x, int y) { mouse(0, x, y, false); }
    void drag(int x1, int y1, int x2, int y2);
    // The active top-level window: outer size or top-left corner, as a frame drag does.
    void resize_active(int width, int height);
    void move_active(int x, int y);
    // Closes the active window as its system menu's Close does.
    void close_active();
    // Closes every top-level window as a user would and lets the tasks end; false if
    // some task was still running after limit_ms of session time.
    bool close_all(uint64_t limit_ms = 10000);
    // Writes the screen as PNG. With cursor, or after draw_cursor_in_snapshots(true), the
    // mouse pointer is drawn in, its current shape at its last position, in what is
    // written only: the screen itself, the text capture and the repaint check never see it.
    bool snapshot(const std::string& path, std::string& error, bool cursor = false);
    void draw_cursor_in_snapshots(bool on) { cursor_in_snapshots_ = on; }
    // The wheel turned over (x, y), notches toward the user when positive.
    void wheel(int x, int y, int notches);
    // A file's text (UTF-8, or Latin 1 where it is not UTF-8) on the clipboard as CF_TEXT,
    // its lines ended with CR LF; and the clipboard's text written back as UTF-8 with the
    // line ends of this system.
    bool clipboard_from_file(const std::string& path, std::string& error);
    bool clipboard_to_file(const std::string& path, std::string& error);
    std::string text_capture();
    // Runs one script command; false with error for one that cannot be carried out.
    bool run(const ScriptCommand& command, std::string& error);

private:
    void key_event(uint16_t vk, bool down, uint8_t ch, bool shift, bool ctrl, bool alt);
    void mouse(int kind, int x, int y, bool down);
    void step();

    Session& session_;
    bool cursor_in_snapshots_ = false;
};

}  // namespace w16
