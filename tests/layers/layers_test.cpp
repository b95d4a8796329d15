// The platform's folders are layers, and a file may include only headers of its own
// layer or of lower ones. This reads every source file under platform/ and names each
// include that points up, by file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The layers, lowest first: the folders under platform/. include/ holds the public
// headers (<w16/...>), which every layer may include and which include only each other.
constexpr std::array<std::string_view, 6> kLayers = {"include", "screen", "kernel",
                                                     "gdi",     "user",   "system"};

std::optional<size_t> rank_of(std::string_view folder) {
    auto it = std::find(kLayers.begin(), kLayers.end(), folder);
    if (it == kLayers.end()) return std::nullopt;
    return size_t(it - kLayers.begin());
}

// The layer folder of a path under root; empty when it lies outside root.
std::string folder_of(const fs::path& root, const fs::path& path) {
    fs::path rel = path.lexically_normal().lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") return {};
    return rel.begin()->string();
}

struct Report {
    std::vector<std::string> faults;  // "FILE:LINE: why", FILE relative to root
    size_t files = 0;
    size_t includes = 0;
};

// Where an include resolves, as the compiler looks: beside the including file for a
// quoted one, then the platform folder and its public headers; nothing for a header
// from outside (the C++ library, libpng, X11).
std::optional<fs::path> resolve(const fs::path& root, const fs::path& file, const std::string& name,
                                bool quoted) {
    std::vector<fs::path> bases;
    if (quoted) bases.push_back(file.parent_path());
    bases.push_back(root);
    bases.push_back(root / "include");
    for (const fs::path& base : bases) {
        fs::path p = (base / name).lexically_normal();
        if (fs::exists(p)) return p;
    }
    // A public header made by the build (w16/version.h) is in no folder yet.
    if (name.starts_with("w16/")) return root / "include" / name;
    return std::nullopt;
}

struct Include {
    std::string name;
    bool quoted = false;
};

// The header an #include line names; nothing for any other line.
std::optional<Include> include_of(std::string_view line) {
    auto skip_blanks = [&] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skip_blanks();
    if (!line.starts_with('#')) return std::nullopt;
    line.remove_prefix(1);
    skip_blanks();
    if (!line.starts_with("include")) return std::nullopt;
    line.remove_prefix(7);
    skip_blanks();
    if (line.empty() || (line.front() != '"' && line.front() != '<')) return std::nullopt;
    const char close = line.front() == '"' ? '"' : '>';
    const size_t end = line.find(close, 1);
    if (end == std::string_view::npos || end == 1) return std::nullopt;
    return Include{std::string(line.substr(1, end - 1)), close == '"'};
}

Report check_layers(const fs::path& root) {
    Report r;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp")) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        ++r.files;
        const std::string where = file.lexically_relative(root).string();
        const std::string folder = folder_of(root, file);
        const std::optional<size_t> own = rank_of(folder);
        if (!own) {
            r.faults.push_back(where + ": the folder " + folder + " is in no layer");
            continue;
        }
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            const std::optional<Include> inc = include_of(line);
            if (!inc) continue;
            std::optional<fs::path> target = resolve(root, file, inc->name, inc->quoted);
            if (!target) continue;
            ++r.includes;
            const std::string theirs = folder_of(root, *target);
            const std::optional<size_t> rank = rank_of(theirs);
            if (!rank)
                r.faults.push_back(where + ":" + std::to_string(number) + ": includes " + inc->name +
                                   ", which is in no layer");
            else if (*rank > *own)
                r.faults.push_back(where + ":" + std::to_string(number) + ": includes " + inc->name +
                                   ", of the layer " + theirs + " above " + folder);
        }
    }
    return r;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

TEST(Layers, NoPlatformFileIncludesAHigherLayer) {
    const Report r = check_layers(W16_PLATFORM_DIR);
    EXPECT_EQ(joined(r.faults), "");
    // Reading nothing would find nothing: the check must have seen the platform.
    EXPECT_GT(r.files, 100u);
    EXPECT_GT(r.includes, 200u);
}

struct PlantedCase {
    const char* name;
    const char* file;      // under the planted platform folder
    const char* contents;  // the file, one include a line
    const char* faults;    // what the check reports, one a line
};

// Every case also holds platform/screen/surface.h, platform/kernel/task.h,
// platform/user/window.h and platform/include/w16/windows.h to include.
const PlantedCase kPlanted[] = {
    {"DownwardAndOwnLayer", "user/menu.cpp",
     "#include \"user/window.h\"\n#include \"kernel/task.h\"\n#include \"screen/surface.h\"\n", ""},
    {"PublicHeaders", "screen/png.cpp", "#include <w16/windows.h>\n#include <w16/version.h>\n", ""},
    {"OutsideHeadersIgnored", "kernel/module.cpp", "#include <vector>\n#include <png.h>\n", ""},
    {"Upward", "kernel/session.cpp", "#include \"kernel/task.h\"\n#include \"user/window.h\"\n",
     "kernel/session.cpp:2: includes user/window.h, of the layer user above kernel\n"},
    {"ScreenReachesKernel", "screen/x11/keys.cpp", "\n  #  include \"kernel/task.h\"\n",
     "screen/x11/keys.cpp:2: includes kernel/task.h, of the layer kernel above screen\n"},
    {"RelativePath", "kernel/x.h", "#include \"../user/window.h\"\n",
     "kernel/x.h:1: includes ../user/window.h, of the layer user above kernel\n"},
    {"PublicHeaderReachesInside", "include/w16/extra.h", "#include \"screen/surface.h\"\n",
     "include/w16/extra.h:1: includes screen/surface.h, of the layer screen above include\n"},
    {"FolderInNoLayer", "tools/x.cpp", "#include \"kernel/task.h\"\n", "tools/x.cpp: the folder tools is in no layer\n"},
};

class PlantedInclude : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedInclude, IsReportedByFileAndLine) {
    const PlantedCase& c = GetParam();
    const fs::path root = fs::path(std::getenv("TEST_TMPDIR")) / c.name / "platform";
    auto write = [&](const fs::path& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    };
    for (const char* header : {"screen/surface.h", "kernel/task.h", "user/window.h", "include/w16/windows.h"})
        write(header, "#pragma once\n");
    write(c.file, c.contents);
    EXPECT_EQ(joined(check_layers(root).faults), c.faults);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedInclude, ::testing::ValuesIn(kPlanted),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
