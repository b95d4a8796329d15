// The clipboard every task of the session shares. Data handed to SetClipboardData is
// copied out of the program's block into the clipboard's own store (the block is the
// system's from then on and is freed), so it outlives the task that put it there; what
// GetClipboardData hands out is a block of the calling task's, valid until it closes
// the clipboard. CF_TEXT and CF_OEMTEXT stand for each other: either one put there makes
// both available, the other converted on the way out.
//
// Text that comes from outside the session (the X selection, a script's file) is outside
// input: it is cut at its first NUL and at max_text bytes before it goes in.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <w16/windows.h>

namespace w16 {

class GlobalMemory;

class Clipboard {
public:
    static constexpr size_t max_text = 1u << 20;

    // Where the session's clipboard meets another's: told when the session's text
    // changes, and asked for the other's text when a program looks at the clipboard and
    // the session's own data is not the latest.
    struct Bridge {
        std::function<void(const std::optional<std::string>& text)> offer;  // nothing: no text
        // The other side's text, if it has newer text than it was last given.
        std::function<std::optional<std::string>()> fetch;
    };

    explicit Clipboard(GlobalMemory& memory) : memory_(memory) {}

    void set_bridge(Bridge bridge) { bridge_ = std::move(bridge); }

    // The Windows calls, for the calling task and window.
    bool open(HWND hwnd, HTASK task);
    bool close(HTASK task);
    // The window that had the data before, 0 for none (it is told WM_DESTROYCLIPBOARD).
    bool empty(HTASK task, HWND& previous_owner);
    HANDLE set(UINT format, HANDLE mem, HTASK task);
    HANDLE get(UINT format, HTASK task);
    bool available(UINT format);
    UINT next_format(UINT after);
    int count();
    HWND owner() const { return owner_; }
    HWND opener() const { return open_ ? opener_ : 0; }

    // What a task leaves behind when it ends: the clipboard open, blocks handed out.
    void release_task(HTASK task);

    // CF_TEXT (or CF_OEMTEXT converted), without its NUL; nothing when there is none.
    std::optional<std::string> text();
    // Takes in the other side's text when it is newer than ours, unless a program has
    // the clipboard open.
    void refresh() {
        if (!open_) refresh_from_bridge();
    }
    // Replaces everything with CF_TEXT, as a program that opens, empties, sets and
    // closes would; the bridge is told unless the text came from it.
    void put_text(std::string text, bool from_bridge = false);

private:
    struct Entry {
        UINT format;
        std::vector<uint8_t> bytes;
    };
    Entry* find(UINT format);
    // The formats to be had, those set first, then those converted from them.
    std::vector<UINT> formats();
    // The bytes of a format, converted from the other text format if need be.
    std::optional<std::vector<uint8_t>> bytes_of(UINT format);
    bool opened_by(HTASK task) const { return open_ && open_task_ == task; }
    void refresh_from_bridge();
    void clear();

    GlobalMemory& memory_;
    Bridge bridge_;
    std::vector<Entry> entries_;  // in the order they were set
    bool open_ = false;
    HWND opener_ = 0;
    HTASK open_task_ = 0;
    HWND owner_ = 0;
    bool changed_while_open_ = false;
    struct HandedOut {
        HTASK task;
        UINT format;
        HGLOBAL mem;
    };
    std::vector<HandedOut> handed_out_;
};

}  // namespace w16
