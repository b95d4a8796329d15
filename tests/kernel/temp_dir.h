// A folder of its own for one test, removed with everything in it at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace w16 {

// Makes a uniquely named folder when constructed, hands out paths and writes files inside it, and
// deletes the whole tree when destroyed.
class TempDir {
public:
    TempDir() {
        std::string pattern = testing::TempDir() + "w16-kernel-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        // mkdtemp replaces the X's in place, so it needs a writable buffer ending in a NUL.
        name.push_back('\0');
        if (!mkdtemp(name.data())) ADD_FAILURE() << "mkdtemp failed for " << pattern;
        path_ = name.data();
    }
    ~TempDir() {
        // With an error code remove_all reports failure without throwing, which in a destructor
        // would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::string p = file(name);
        // The unnamed stream closes at the end of this statement, before the caller gets the path.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

private:
    std::string path_;
};

}  // namespace w16
