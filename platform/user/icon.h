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

// Little-endian reads from a span already checked to hold them.
inline uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

// The first image of an .ico (type 1) or .cur (type 2) file image, found where it is 32
// pixels wide and twice that high (its colour image above its AND mask) at this many bits
// a pixel, its header and image lying wholly within the size bytes given.
struct IconFileImage {
    const uint8_t* entry;   // its 16-byte directory entry
    const uint8_t* bitmap;  // its header and bits, length bytes
    size_t length;
    size_t header;  // the header's size: where the colour table begins
};
std::optional<IconFileImage> first_icon_file_image(const void* data, size_t size, uint16_t type,
                                                   uint16_t bits);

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
