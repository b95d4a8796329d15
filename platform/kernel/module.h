// Program modules: loadable files that carry a module descriptor (platform/include/w16/
// module.h), and the search for them by name.
//
// A file is loaded once per process by the host's loader, so a further instance of a
// running program loads a private copy of the file (load_private_copy) and so gets its
// own globals, as a further instance gets its own data segment on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <w16/module.h>

namespace w16 {

class Module {
public:
    using Proc = void (*)(void);

    // nullptr with error set when the file is missing, is not a regular file, cannot be
    // loaded, or has no valid descriptor.
    static std::unique_ptr<Module> load(const std::string& path, std::string& error);
    // A fresh copy of the module in the file, whose globals are its own. path() still
    // names the original file.
    static std::unique_ptr<Module> load_private_copy(const std::string& path,
                                                     std::string& error);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const W16ModuleDescriptor& descriptor() const { return *descriptor_; }
    // Absolute host path of the module file.
    const std::string& path() const { return path_; }
    std::string name() const { return descriptor_->name; }
    bool protected_mode_only() const {
        return (descriptor_->flags & W16_PROTECTED_MODE_ONLY) != 0;
    }
    bool is_private_copy() const { return private_copy_; }

    // Names match without regard to case. An integer name, given as MAKEINTRESOURCE(n)
    // or as the string "#n", matches a resource named "#n" (or carrying n itself as its
    // name pointer).
    const W16Resource* find_resource(uint16_t type, const char* name) const;
    // Export names match without regard to case, as the names of a Windows module's
    // name table do. nullptr when there is no such export.
    Proc find_export(const char* name) const;
    Proc find_export(uint16_t ordinal) const;

    // The module's writable data (.data and .bss of this loaded copy), for
    // GetInstanceData: a variable lies at the same offset from the start in every copy.
    std::pair<uint8_t*, size_t> data_segment() const { return data_segment_; }

private:
    Module() = default;
    // Loads the file at load_path; path is what path() reports.
    static std::unique_ptr<Module> open(const std::string& load_path, const std::string& path,
                                        bool private_copy, std::string& error);

    void* handle_ = nullptr;
    const W16ModuleDescriptor* descriptor_ = nullptr;
    std::string path_;
    bool private_copy_ = false;
    std::pair<uint8_t*, size_t> data_segment_{nullptr, 0};
};

// Where the launcher looks for modules: modules/ beside the running executable (the
// build tree), then the folder the build installs them in, relative to it.
std::vector<std::string> default_module_dirs();

// The folders of search_path (W16_PATH: separated by ':', empty ones skipped; may be
// null), then the default ones.
std::vector<std::string> module_search_path(const char* search_path);

// A path (it contains '/' or ends with .w16) is used as it is, if the file exists; a
// name is looked up as NAME.w16 in each folder in turn, without regard to case. "" with
// error set when nothing is found.
std::string find_module_file(const std::string& name_or_path, const std::vector<std::string>& dirs,
                             std::string& error);

}  // namespace w16
