// The PCX reader and the bitmap assembly of VORMIC: plain logic over an open file and a
// few KERNEL calls (_lread, _llseek, LocalAlloc and its relatives), no USER or GDI.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <w16/windows.h>

// ---------------------------------------------------------------- the file header

#pragma pack(push, 1)
// The file's first 128 bytes, taken as they lie (little-endian fields).
struct PcxHeader {
    uint8_t manufacturer;
    uint8_t version;         // 3: the built-in default_palette instead of colormap
    uint8_t encoding;        // 1: run-length encoded; anything else: raw bytes
    uint8_t bits_per_pixel;  // per plane
    int16_t x_min;
    int16_t y_min;
    int16_t x_max;  // inclusive
    int16_t y_max;  // inclusive
    uint16_t h_dpi;
    uint16_t v_dpi;
    uint8_t colormap[48];  // 16 triples: red, green, blue
    uint8_t reserved;
    uint8_t planes;
    uint16_t bytes_per_line;  // of one plane of one scan line
    uint16_t palette_info;
    uint16_t h_screen_size;
    uint16_t v_screen_size;
    uint8_t filler[54];
};
#pragma pack(pop)
static_assert(sizeof(PcxHeader) == 128, "the header is read whole, as it lies");

#define PCX_HEADER_SIZE 128
#define READ_BUFFER_SIZE 4000

// The header of the file being shown; read by everything below.
extern PcxHeader pcx_header;

// ---------------------------------------------------------------- layouts

// The layouts the viewer shows, by bits_per_pixel and planes, each with the DIB that
// draws it exactly.
enum PcxLayout : uint8_t {
    LAYOUT_NONE,          // anything else: refused
    LAYOUT_MONOCHROME,    // 1 plane of 1 bit -> 1-bit DIB
    LAYOUT_PLANES,        // 2 or 3 planes of 1 bit -> 4-bit DIB
    LAYOUT_PLANES4,       // 4 planes of 1 bit (16 colours) -> 4-bit DIB
    LAYOUT_PACKED2,       // 1 plane of 2 bits -> 4-bit DIB
    LAYOUT_PACKED4,       // 1 plane of 4 bits -> 4-bit DIB
    LAYOUT_INDEXED8,      // 1 plane of 8 bits, palette at the end -> 8-bit DIB
    LAYOUT_RGB,           // 3 planes of 8 bits -> 24-bit DIB
    LAYOUT_RGB_INTENSITY  // 4 planes of 8 bits, red, green, blue and intensity -> 24-bit DIB
};

// The largest bitmap the viewer asks for: one global block of 386 enhanced mode.
#define MAX_IMAGE_BYTES ((16ul << 20) - (64ul << 10))

// Geometry of pcx_header. Width and height are computed in 32 bits here; a header
// whose values do not fit 16 bits is refused by check_pcx_header.
int32_t pcx_width(void);
int32_t pcx_height(void);
uint32_t pcx_line_length(void);  // planes x bytes_per_line
PcxLayout pcx_layout(void);
// Bits per pixel of the DIB that shows a layout; 0 for LAYOUT_NONE.
uint16_t dib_bit_count(PcxLayout layout);
// Bytes per row of the bitmap: the DIB's own row size, ((width x bits + 31) / 32) x 4.
// 0 when the header describes nothing the viewer can show.
uint32_t row_stride(void);

// Tests pcx_header once, before anything is allocated: 0 when the viewer can show it;
// -2 when it describes no picture the viewer can show (sizes below 1 or beyond 16
// bits, an unsupported layout, bytes_per_line too small for the width, a scan line
// longer than 64 KB); -3 when the bitmap would exceed MAX_IMAGE_BYTES.
int16_t check_pcx_header(void);

// ---------------------------------------------------------------- the reader

// State of the run-length reader, shared by every file shown.
extern uint8_t read_buffer[READ_BUFFER_SIZE];
extern int16_t read_count;   // valid bytes in read_buffer
extern uint16_t read_index;  // next byte to hand out

// Next (value, repeat count) pair of the run-length data: 0, or -1 at the end of the
// data (the buffer is then empty again).
int16_t pcx_read_run(uint8_t* value_out, uint8_t* count_out, HFILE file);

// Receives each complete scan line (pcx_line_length() bytes) with its row number,
// 0 for the top line, always below the height.
typedef void (*PcxLineConsumer)(const uint8_t* line, int16_t row);
extern PcxLineConsumer line_consumer;  // store_scan_line unless a test replaces it

// Decodes the rest of the file into scan lines for line_consumer: 0 once the data has
// been read to its end, -3 when the scan-line buffer cannot be had (nothing is read).
int16_t decode_pcx_rows(HFILE file);
// Lines the last decode_pcx_rows handed to line_consumer (rows 0 to decoded_rows - 1).
extern int32_t decoded_rows;

// The 256-colour palette of LAYOUT_INDEXED8: the 768 bytes (red, green, blue) behind
// the marker 12 that ends the file. Valid when end_palette_found.
extern uint8_t end_palette[768];
extern bool end_palette_found;
// Looks for that palette at the end of the file (after the decode; it seeks). Sets
// end_palette_found.
void read_end_palette(HFILE file);

// ---------------------------------------------------------------- the bitmap

// The locked bitmap memory during a paint, and how many bytes it holds.
extern uint8_t* image_bits;
extern uint32_t image_bits_size;

extern const RGBQUAD default_palette[16];

// Converts one scan line of four planes of one bit into packed 4-bit pixels at
// destination: 4 bytes for each byte column of the line that holds pixels.
void planar_to_packed(const uint8_t* line, uint8_t* destination);

// The line consumer of the viewer: places file line r into bitmap row height - 1 - r
// (bottom-up), converted to the DIB's pixels, and clears the rest of that row (its
// padding), so that the row is written whole. Writes nothing outside image_bits.
void store_scan_line(const uint8_t* line, int16_t row);

// Allocates (LocalAlloc, LMEM_MOVEABLE) and fills the BITMAPINFO block for pcx_header:
// the header and its colour table. Returns the block's handle, 0 when it cannot be had.
HLOCAL build_bitmap_info(void);
