// The KERNEL calls the viewer's paint makes, over the host (files through the
// platform's own file table, memory from malloc), and GDI calls that draw nothing: what
// is left of a paint is its decoding and converting.
#include <unistd.h>

#include <cstdlib>
#include <map>

#include <w16/windows.h>

#include "kernel/file_table.h"

namespace {

w16::FileTable files;

std::map<HANDLE, void*> blocks;
HANDLE next_handle = 0x10;

HANDLE allocate(size_t bytes) {
    void* p = std::malloc(bytes);
    if (!p) return 0;
    blocks[next_handle] = p;
    return next_handle++;
}

void* find(HANDLE h) {
    auto it = blocks.find(h);
    return it == blocks.end() ? nullptr : it->second;
}

HANDLE release(HANDLE h) {
    auto it = blocks.find(h);
    if (it == blocks.end()) return h;
    std::free(it->second);
    blocks.erase(it);
    return 0;
}

}  // namespace

extern "C" {

HFILE OpenFile(LPCSTR filename, OFSTRUCT* of, UINT style) { return files.open(filename, of, style, 0); }
UINT _lread(HFILE file, void* buffer, UINT bytes) { return files.read(file, buffer, bytes); }
LONG _llseek(HFILE file, LONG offset, INT origin) { return files.seek(file, offset, origin); }
HFILE _lclose(HFILE file) { return files.close(file); }

HGLOBAL GlobalAlloc(UINT, DWORD bytes) { return allocate(bytes); }
void* GlobalLock(HGLOBAL mem) { return find(mem); }
BOOL GlobalUnlock(HGLOBAL) { return FALSE; }
HGLOBAL GlobalFree(HGLOBAL mem) { return release(mem); }
HLOCAL LocalAlloc(UINT, UINT bytes) { return allocate(bytes); }
void* LocalLock(HLOCAL mem) { return find(mem); }
BOOL LocalUnlock(HLOCAL) { return FALSE; }
HLOCAL LocalFree(HLOCAL mem) { return release(mem); }

HDC GetDC(HWND) { return 1; }
INT ReleaseDC(HWND, HDC) { return 1; }
void GetClientRect(HWND, RECT* rect) { *rect = RECT{0, 0, 639, 479}; }
INT StretchDIBits(HDC, INT, INT, INT, INT, INT, INT, INT, INT src_height, const void*,
                  const BITMAPINFO*, UINT, DWORD) {
    return src_height;
}

}  // extern "C"
