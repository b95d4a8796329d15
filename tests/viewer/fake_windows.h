// A small stand-in for the Windows calls the viewer makes, so that its logic and its
// paint can be tested without a session: files over memory, global and local blocks
// that count their locks and catch leaks, a device context whose StretchDIBits draws
// with the platform's own DIB code onto a surface, and enough of USER to run WinMain
// and the window procedure, with a log of the calls made.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <w16/windows.h>

#include "screen/surface.h"

namespace fake {

void reset();

// ------------------------------------------------------------ files
// A file OpenFile finds by this name; other names are opened as host files.
void add_file(const std::string& name, std::vector<uint8_t> bytes);
// _lread fails (HFILE_ERROR) once the file position has reached this offset.
void fail_reads_from(size_t offset);
struct Read {
    UINT asked;
    INT got;
};
const std::vector<Read>& reads();
int open_files();

// ------------------------------------------------------------ memory
// The n-th call from now (1 = the next one) fails; 0 fails none.
void fail_global_alloc(int n);
void fail_global_lock(int n);
void fail_local_alloc(int n);
void fail_local_lock(int n);
int live_global_blocks();
int live_local_blocks();
int locked_blocks();
size_t largest_global_block();

// ------------------------------------------------------------ display
void set_client_size(int width, int height);
// The surface StretchDIBits draws on: the client area plus one pixel each way, filled
// with background before every paint that resets it.
w16::Surface& screen();
constexpr w16::Pixel background = 0x00A0B0C0;
struct Stretch {
    INT dest_x, dest_y, dest_width, dest_height;
    INT src_x, src_y, src_width, src_height;
    UINT usage;
    DWORD rop;
    BITMAPINFOHEADER header;
    int scan_lines;  // what stretch_dib drew from
    std::vector<uint8_t> bits;  // the bitmap, biSizeImage bytes or what its block holds
};
const std::vector<Stretch>& stretches();
int live_dcs();

// ------------------------------------------------------------ USER
// Every call made, in order, as "Name(arg, ...)" with handles in hex.
const std::vector<std::string>& log();
void clear_log();
const WNDCLASS* registered_class();  // null until RegisterClass
std::string registered_class_name();
void fail_register_class();
void fail_create_window();
// Messages GetMessage hands out, in order, before the WM_QUIT that PostQuitMessage
// posts; with none left and no WM_QUIT it returns WM_QUIT with 0.
void post(UINT message, WPARAM wparam = 0, LPARAM lparam = 0);
constexpr HWND window_handle = 0x0120;
constexpr HCURSOR arrow_cursor = 0x0301;
constexpr HCURSOR wait_cursor = 0x0302;
constexpr LRESULT default_result = 0x5A5A;

}  // namespace fake
