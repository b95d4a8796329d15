/*
 * Collects the picture paths and writes the long text file that the generator's options name, and
 * removes the folder again on destruction unless keep() was called.
 */
#include "soak/files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "soak/runner.h"

namespace w16::soak {

SoakFiles::SoakFiles(const std::string& parent, const std::string& pcx_dir) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(pcx_dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".pcx")
            options_.pictures.push_back(entry.path().string());
    // The directory's order is the file system's: sorted, a seed means one script.
    std::sort(options_.pictures.begin(), options_.pictures.end());
    if (options_.pictures.empty()) error_ = "no .pcx files in " + pcx_dir;

    // mkdtemp replaces the X's in place, so pattern holds the real name only after the call.
    std::string pattern = parent + "/w16-soak-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        error_ = "cannot make a folder under " + parent;
        return;
    }
    folder_ = pattern;
    options_.large_file = folder_ + "/large.txt";
    std::string why;
    if (!write_large_text(options_.large_file, 6000, why)) error_ = why;
}

// folder_ stays empty when mkdtemp failed, so nothing is removed then.
SoakFiles::~SoakFiles() {
    if (keep_ || folder_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

}  // namespace w16::soak
