// Icons: the 32 x 32, 16-colour images of .ico file images (RT_GROUP_ICON resources),
// decoded once when loaded and drawn by DrawIcon and by the window manager for
// minimized windows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <w16/windows.h>

#include "screen/geometry.h"
#include "screen/region.h"
#include "screen/surface.h"

namespace w16 {

constexpr int kIconSize = 32;

struct IconImage {
    // Row by row from the top; a transparent pixel shows what is beneath.
    std::array<Pixel, kIconSize * kIconSize> pixels{};
    std::array<bool, kIconSize * kIconSize> transparent{};
};

// The first image of a .ico file image, if it is 32 x 32 of 4 bits a pixel and lies
// wholly within the size bytes given; nothing otherwise.
std::optional<IconImage> decode_icon(const void* data, size_t size);

// Draws icon with its top-left at `at`, within clip. Transparent pixels are left alone;
// without an image, a framed white square stands for it.
void draw_icon(Surface& s, const Region& clip, Point at, const IconImage* icon);

// The icons loaded by every task of the session. Handles are never reused, so a stale
// one finds nothing rather than another icon.
class IconTable {
public:
    // One handle per resource image (its data and size): loading it again gives the
    // same handle. 0 when the table is full.
    HICON load(const void* data, size_t size);
    // The image of a handle, or nullptr for none (stock icons, undecodable data,
    // unknown handles).
    const IconImage* image(HICON icon) const;
    // Whether the handle names an icon at all, stock icons included.
    static bool is_stock(HICON icon) { return icon >= kStockBase && icon < kStockBase + 5; }
    bool known(HICON icon) const { return is_stock(icon) || slot(icon) < entries_.size(); }

    static constexpr HICON kStockBase = 0x7F00;

private:
    static constexpr HICON kFirst = 0x7000;
    size_t slot(HICON icon) const { return icon >= kFirst ? size_t(icon - kFirst) : size_t(-1); }
    struct Entry {
        const void* data;
        size_t size;
        std::optional<IconImage> image;
    };
    std::vector<Entry> entries_;
};

}  // namespace w16
