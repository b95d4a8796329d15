// The cursors that programs make with CreateCursor, by handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <w16/windows.h>

#include "screen/cursor_image.h"

namespace w16 {

// The cursor of Windows' own format: 32 x 32 AND and XOR bit planes, each row of 4 bytes
// with the leftmost pixel in the high bit of its first byte, and a hot spot inside.
// Nothing for another size or a hot spot outside.
std::optional<CursorImage> cursor_from_planes(int hot_x, int hot_y, int width, int height,
                                              const uint8_t* and_plane, const uint8_t* xor_plane);

// The first image of a .cur file image (a program's RT_GROUP_CURSOR resource), if it is
// 32 x 32 of 1 bit a pixel with its hot spot inside and lies wholly within the size bytes
// given; nothing otherwise.
std::optional<CursorImage> decode_cursor(const void* data, size_t size);

class CursorTable {
public:
    static constexpr size_t kMost = 1024;  // cursors alive at once

    // A handle for a new cursor of this picture, freed with its owner's other cursors
    // (0: kept for the session); 0 when kMost are alive.
    HCURSOR add(const CursorImage& picture, HTASK owner = 0);
    // One handle per resource image (its data and size): loading it again gives the same
    // handle. 0 when the data is no cursor or the table is full.
    HCURSOR load(const void* data, size_t size);
    // False for a handle that names no cursor made here.
    bool remove(HCURSOR cursor);
    // The picture of a cursor made here, or nullptr.
    const CursorImage* find(HCURSOR cursor) const;
    // The cursors a task made, when it ends, as Windows frees them.
    void release_task(HTASK task);
    size_t size() const { return alive_; }

    // Made cursors' handles: below the icons' and the system cursors' numbers.
    static constexpr HCURSOR kFirst = 0x6000;

private:
    struct Loaded {
        const void* data;
        size_t size;
        HCURSOR handle;
    };
    struct Slot {
        CursorImage picture;
        HTASK owner;
    };
    std::vector<std::optional<Slot>> slots_;
    std::vector<Loaded> loaded_;
    size_t alive_ = 0;
    size_t next_ = 0;  // where the search for a free slot begins: a freed handle waits
};

}  // namespace w16
