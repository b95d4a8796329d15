// The files a soak session uses: the viewer's pictures from the test data, and a long
// text file for vcat written into a private folder of its own.
#pragma once

#include <string>
#include <vector>

#include "soak/generator.h"

namespace w16::soak {

class SoakFiles {
public:
    // Makes the folder (mode 0700, a new name) under parent and writes the text file.
    SoakFiles(const std::string& parent, const std::string& pcx_dir);
    ~SoakFiles();
    SoakFiles(const SoakFiles&) = delete;
    SoakFiles& operator=(const SoakFiles&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& folder() const { return folder_; }
    const GeneratorOptions& generator_options() const { return options_; }
    // Leaves the folder in place, for a failing script that names its file.
    void keep() { keep_ = true; }

private:
    std::string folder_;
    std::string error_;
    GeneratorOptions options_;
    bool keep_ = false;
};

}  // namespace w16::soak
