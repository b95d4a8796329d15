// One paint's work: open, decode, convert, draw, free.
#include <string.h>

#include "pcx.h"
#include "vormic.h"

char file_name[FILE_NAME_SIZE];
HWND main_window = 0;
BITMAPINFO* bitmap_info = nullptr;

static void free_image_bits(HGLOBAL handle) {
    GlobalUnlock(handle);
    GlobalFree(handle);
    image_bits = nullptr;
    image_bits_size = 0;
}

INT show_pcx_file(LPCSTR name) {
    const HDC dc = GetDC(main_window);
    OFSTRUCT open_record;
    const HFILE file = OpenFile(name, &open_record, OF_READ);
    if (file == HFILE_ERROR) {
        ReleaseDC(main_window, dc);
        return -1;
    }
    if (_lread(file, &pcx_header, PCX_HEADER_SIZE) != PCX_HEADER_SIZE) {
        ReleaseDC(main_window, dc);
        _lclose(file);
        return -2;
    }
    // Refused here, before anything is allocated: what the viewer cannot show (-2) or
    // what would not fit one block (-3).
    const INT refused = check_pcx_header();
    if (refused != 0) {
        ReleaseDC(main_window, dc);
        _lclose(file);
        return refused;
    }

    const uint32_t size = row_stride() * uint32_t(pcx_height());
    const HGLOBAL bits_handle = GlobalAlloc(GMEM_MOVEABLE, size);
    image_bits = bits_handle ? static_cast<uint8_t*>(GlobalLock(bits_handle)) : nullptr;
    if (!image_bits) {
        if (bits_handle) GlobalFree(bits_handle);
        ReleaseDC(main_window, dc);
        _lclose(file);
        return -3;
    }
    image_bits_size = size;
    // Rows that a short file leaves unwritten are the same at every paint: cleared after
    // the decode, since store_scan_line writes the rows it gets whole (another consumer
    // is not trusted to, and gets the bitmap cleared before).
    const bool rows_written_whole = line_consumer == store_scan_line;
    if (!rows_written_whole) memset(image_bits, 0, size);

    if (decode_pcx_rows(file) == -3) {
        free_image_bits(bits_handle);
        ReleaseDC(main_window, dc);
        _lclose(file);
        return -3;
    }
    if (rows_written_whole) memset(image_bits, 0, row_stride() * uint32_t(pcx_height() - decoded_rows));
    if (pcx_layout() == LAYOUT_INDEXED8) read_end_palette(file);

    const HLOCAL info_handle = build_bitmap_info();
    bitmap_info = info_handle ? static_cast<BITMAPINFO*>(LocalLock(info_handle)) : nullptr;
    if (!bitmap_info) {
        if (info_handle) LocalFree(info_handle);
        free_image_bits(bits_handle);
        ReleaseDC(main_window, dc);
        _lclose(file);
        return -3;
    }

    RECT client;
    GetClientRect(main_window, &client);
    // One pixel wider and taller than the client rectangle.
    StretchDIBits(dc, 0, 0, client.right + 1, client.bottom + 1, 0, 0, INT(pcx_width()),
                  INT(pcx_height()), image_bits, bitmap_info, DIB_RGB_COLORS, SRCCOPY);

    free_image_bits(bits_handle);
    LocalUnlock(info_handle);
    LocalFree(info_handle);
    bitmap_info = nullptr;
    ReleaseDC(main_window, dc);
    return _lclose(file);
}
