/*
 * Keeps the clipboard's contents as its own bytes, one entry per format, apart from the memory
 * blocks that programs pass in and get back. A task opens it, empties, sets or gets, and closes
 * it; until then those calls fail for other tasks. Text from outside is fetched on opening, and
 * changes are offered to the outside once, on closing. The Windows calls at the end add the
 * current task and pass the request on.
 */
#include "user/clipboard.h"

#include <algorithm>
#include <cstring>

#include "kernel/global_memory.h"
#include "user/code_pages.h"
#include "user/user_context.h"
#include "user/window_manager.h"

namespace w16 {

namespace {

bool is_text(UINT format) { return format == CF_TEXT || format == CF_OEMTEXT; }

// Text up to its NUL, and never past max_text.
std::string bounded_text(const uint8_t* p, size_t n) {
    // The search stays within n bytes, so a block without a NUL is taken whole up to the limit.
    // The five bytes "ab", NUL, "cd" give "ab".
    n = std::min(n, Clipboard::max_text);
    const void* nul = std::memchr(p, 0, n);
    return std::string(reinterpret_cast<const char*>(p),
                       nul ? static_cast<const uint8_t*>(nul) - p : n);
}

// Even empty text becomes one byte, so it still counts as contents when get looks for an empty
// entry.
std::vector<uint8_t> with_nul(const std::string& text) {
    std::vector<uint8_t> out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

}  // namespace

// The pointer leads into entries_ and holds only until that vector changes.
Clipboard::Entry* Clipboard::find(UINT format) {
    for (Entry& e : entries_)
        if (e.format == format) return &e;
    return nullptr;
}

// Stored formats come first, in the order they were first set, then a text format that can be made
// from the other. With just CF_TEXT stored, the list is CF_TEXT, CF_OEMTEXT; with both stored,
// nothing is added.
std::vector<UINT> Clipboard::formats() {
    std::vector<UINT> out;
    for (const Entry& e : entries_) out.push_back(e.format);
    for (UINT f : {UINT(CF_TEXT), UINT(CF_OEMTEXT)}) {
        const UINT other = f == CF_TEXT ? CF_OEMTEXT : CF_TEXT;
        if (!find(f) && find(other)) out.push_back(f);
    }
    return out;
}

// A stored entry wins over a converted one. Conversion goes byte for byte between the two text
// formats, is done anew on each request and is not stored.
std::optional<std::vector<uint8_t>> Clipboard::bytes_of(UINT format) {
    if (Entry* e = find(format)) return e->bytes;
    if (!is_text(format)) return std::nullopt;
    Entry* other = find(format == CF_TEXT ? CF_OEMTEXT : CF_TEXT);
    if (!other) return std::nullopt;
    std::string text = bounded_text(other->bytes.data(), other->bytes.size());
    for (char& c : text)
        c = char(format == CF_TEXT ? ansi_from_oem(uint8_t(c)) : oem_from_ansi(uint8_t(c)));
    return with_nul(text);
}

// The owner goes with the contents, so empty has to read the old owner before calling this.
void Clipboard::clear() {
    entries_.clear();
    owner_ = 0;
}

void Clipboard::refresh_from_bridge() {
    if (!bridge_.fetch) return;
    std::optional<std::string> outside = bridge_.fetch();
    // No value from outside leaves both contents and owner as they are.
    if (!outside) return;
    std::string text = bounded_text(reinterpret_cast<const uint8_t*>(outside->data()),
                                    outside->size());
    clear();
    entries_.push_back({CF_TEXT, with_nul(text)});
}

bool Clipboard::open(HWND hwnd, HTASK task) {
    // Opening again with the same task and window succeeds but changes nothing: no new fetch, and
    // earlier changes stay marked for the offer.
    if (open_) return open_task_ == task && opener_ == hwnd;
    open_ = true;
    opener_ = hwnd;
    open_task_ = task;
    changed_while_open_ = false;
    refresh_from_bridge();
    return true;
}

bool Clipboard::close(HTASK task) {
    if (!opened_by(task)) return false;
    // Blocks given out by get last only until the task closes the clipboard.
    for (const HandedOut& h : handed_out_)
        if (h.task == task) memory_.free(h.mem);
    std::erase_if(handed_out_, [task](const HandedOut& h) { return h.task == task; });
    open_ = false;
    // However many changes were made, one offer goes out. It carries no value when the clipboard
    // holds no text, as after emptying it.
    if (changed_while_open_ && bridge_.offer) bridge_.offer(text());
    changed_while_open_ = false;
    return true;
}

bool Clipboard::empty(HTASK task, HWND& previous_owner) {
    previous_owner = 0;
    if (!opened_by(task)) return false;
    previous_owner = owner_;
    clear();
    // The new owner is the window named on opening, which may be 0.
    owner_ = opener_;
    changed_while_open_ = true;
    return true;
}

// A result of 0 means nothing was stored or freed, so the block is still the caller's. On success
// the handle returned is only a sign of that, since the contents now live in entries_.
HANDLE Clipboard::set(UINT format, HANDLE mem, HTASK task) {
    // Rendering on demand (a null handle) is not offered.
    if (!opened_by(task) || format == 0 || !mem) return 0;
    const DWORD size = memory_.size(mem);
    const uint8_t* p = static_cast<const uint8_t*>(memory_.lock(mem));
    if (!p || size == 0) return 0;
    std::vector<uint8_t> bytes(p, p + size);
    memory_.unlock(mem);
    // Text is kept to its NUL: the rest of the block is nobody's text.
    if (is_text(format)) bytes = with_nul(bounded_text(bytes.data(), bytes.size()));
    if (Entry* e = find(format)) e->bytes = std::move(bytes);
    else entries_.push_back({format, std::move(bytes)});
    // The block is the system's now; a program that keeps it locked keeps it until it ends.
    memory_.free(mem);
    changed_while_open_ = true;
    return mem;
}

HANDLE Clipboard::get(UINT format, HTASK task) {
    if (!opened_by(task)) return 0;
    // Asking again for the same format gives the same block, so close frees it just once.
    for (const HandedOut& h : handed_out_)
        if (h.task == task && h.format == format) return h.mem;
    std::optional<std::vector<uint8_t>> bytes = bytes_of(format);
    if (!bytes || bytes->empty()) return 0;
    // The program gets a copy owned by its task; writing to it does not alter the clipboard.
    const HGLOBAL mem = memory_.alloc(GMEM_MOVEABLE | GMEM_DDESHARE, DWORD(bytes->size()), task);
    if (!mem) return 0;
    if (void* p = memory_.lock(mem)) {
        std::memcpy(p, bytes->data(), bytes->size());
        memory_.unlock(mem);
    }
    handed_out_.push_back({task, format, mem});
    return mem;
}

bool Clipboard::available(UINT format) {
    refresh();
    const std::vector<UINT> all = formats();
    return std::find(all.begin(), all.end(), format) != all.end();
}

// Pass 0 to begin, then each result in turn, until 0 comes back. With just CF_TEXT stored: 0 gives
// CF_TEXT, that gives CF_OEMTEXT, and that gives 0. A format not in the list also ends it.
UINT Clipboard::next_format(UINT after) {
    if (!open_) return 0;
    const std::vector<UINT> all = formats();
    if (after == 0) return all.empty() ? 0 : all.front();
    auto it = std::find(all.begin(), all.end(), after);
    return it == all.end() || ++it == all.end() ? 0 : *it;
}

int Clipboard::count() {
    refresh();
    return int(formats().size());
}

void Clipboard::release_task(HTASK task) {
    // The task's blocks are freed with the rest of its memory.
    std::erase_if(handed_out_, [task](const HandedOut& h) { return h.task == task; });
    if (opened_by(task)) close(task);
}

std::optional<std::string> Clipboard::text() {
    std::optional<std::vector<uint8_t>> bytes = bytes_of(CF_TEXT);
    if (!bytes) return std::nullopt;
    return bounded_text(bytes->data(), bytes->size());
}

// Replaces everything without the clipboard being open, and leaves it without an owner. Text that
// came from the bridge is not offered back to it.
void Clipboard::put_text(std::string text, bool from_bridge) {
    text = bounded_text(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    clear();
    entries_.push_back({CF_TEXT, with_nul(text)});
    if (!from_bridge && bridge_.offer) bridge_.offer(text);
}

}  // namespace w16

// ---------------------------------------------------------------- Windows calls

namespace {

w16::UserContext& session() { return *w16::UserContext::current(); }
w16::Clipboard& clipboard() { return session().clipboard(); }
HTASK task() { return GetCurrentTask(); }

}  // namespace

BOOL OpenClipboard(HWND hwnd) { return clipboard().open(hwnd, task()); }

BOOL CloseClipboard(void) { return clipboard().close(task()); }

BOOL EmptyClipboard(void) {
    HWND previous = 0;
    if (!clipboard().empty(task(), previous)) return FALSE;
    // By now the clipboard is empty and has its new owner. The old owner's window may be gone
    // since it took ownership, hence the lookup before the message.
    if (previous && session().wm().window(previous)) SendMessage(previous, WM_DESTROYCLIPBOARD, 0, 0);
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE mem) { return clipboard().set(format, mem, task()); }

HANDLE GetClipboardData(UINT format) { return clipboard().get(format, task()); }

BOOL IsClipboardFormatAvailable(UINT format) { return clipboard().available(format); }

UINT EnumClipboardFormats(UINT format) { return clipboard().next_format(format); }

INT CountClipboardFormats(void) { return INT(clipboard().count()); }

HWND GetClipboardOwner(void) { return clipboard().owner(); }

HWND GetOpenClipboardWindow(void) { return clipboard().opener(); }
