// Drawing device-independent bitmaps: the pixel work of StretchDIBits, usable without
// a session (the viewer's fuzz target calls it on bitmaps built from any file).
//
// Supported: BITMAPINFOHEADER (biSize >= 40), one plane, BI_RGB, 1, 4, 8 and 24 bits
// per pixel, colour tables of RGBQUAD (DIB_RGB_COLORS; biClrUsed 0 means 2^bits, more
// than 2^bits is cut to 2^bits; an index past the table draws black). Rows are padded
// to 4 bytes; biHeight > 0 is bottom-up, < 0 top-down.
//
// Coordinates: the source rectangle is in DIB coordinates, whose origin is the
// lower-left corner for a bottom-up DIB and the upper-left corner for a top-down one,
// as Windows has it. Source pixels outside the bitmap are not drawn: the destination
// pixels that map to them keep their colour.
//
// Stretching is nearest neighbour on pixel centres: destination column j (0 = left edge
// of dest) shows source column src.left + floor((2j + 1) * src_w / (2 * dest_w)), rows
// likewise from the top of the source rectangle. A 1:1 copy is the identity, an integer
// enlargement repeats every source pixel exactly n times, and a reduction by n keeps
// every n-th pixel, starting with the middle of the first group.
//
// Bounded reads: bits_available is how many bytes may be read from bits; when it holds
// fewer rows than the bitmap has, only the complete rows present are drawn (for a
// bottom-up DIB those are the bottom rows) and the rest is treated as outside the
// bitmap. info_available bounds the header and colour table the same way, and there a
// shortfall fails.
#pragma once

#include <cstddef>
#include <cstdint>

#include <w16/windows.h>

#include "screen/region.h"
#include "screen/surface.h"

namespace w16 {

// Draws src of the bitmap onto dest (screen coordinates, both extents positive),
// clipped to clip and to the surface. Returns the number of source scan lines that
// were available to draw from (those of src inside the bitmap and inside the bits
// given), however much of dest is clipped away; 0 on failure: a header it does not
// support, an empty extent, or no complete row of src available.
// simd none draws without the processor's vector paths, as a processor without them
// would: the same pixels, more slowly.
enum class Simd { any, none };
int stretch_dib(Surface& surface, const Region& clip, const Rect& dest, const Rect& src,
                const BITMAPINFO* info, const void* bits, size_t bits_available,
                size_t info_available = SIZE_MAX, Simd simd = Simd::any);

}  // namespace w16
