// The screen as a PNG file: snapshots for people and end-to-end tests.
#pragma once

#include <string>
#include <vector>

#include "screen/surface.h"

namespace w16 {

// Writes the whole surface as 8-bit RGB, by way of an OutputFile. False with error set
// when the file cannot be written; what stood at the path is then left as it was.
bool write_png(const Surface& surface, const std::string& path, std::string& error);

// Reads any PNG into 0x00RRGGBB pixels, row by row from the top (alpha is dropped,
// grey and palette images are expanded). False with error set on a missing, unreadable
// or damaged file; w, h and out are then left as they were.
bool read_png(const std::string& path, int& w, int& h, std::vector<Pixel>& out, std::string& error);

}  // namespace w16
