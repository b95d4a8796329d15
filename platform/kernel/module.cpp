/*
 * Loads program modules as shared objects, checks the descriptor each one carries, and finds
 * module files by name. Both ways of loading end in Module::open, which takes the library handle,
 * verifies the descriptor symbol and its tables, and records the writable memory range. A private
 * copy differs only in that the file is first duplicated under a new name, while messages and
 * path() keep the original one. Lookups of resources and exports then scan the descriptor's tables
 * in place, relying on the checks made at load time.
 */
#include "kernel/module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

namespace fs = std::filesystem;

namespace w16 {

namespace {

// The result is normalised as text only, so symbolic links stay unresolved: "/a/../b.w16" becomes
// "/b.w16". If the absolute path cannot be formed, the path comes back unchanged.
std::string absolute_path(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// Checks that path names a regular file; the error names it as shown.
bool check_file(const std::string& path, const std::string& shown, std::string& error) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        error = shown + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = shown + ": not a file";
        return false;
    }
    return true;
}

// Carried through dl_iterate_phdr as its untyped data argument. The result stays {nullptr, 0} when
// the module has no memory that remains writable.
struct WritableSearch {
    uintptr_t probe;  // an address inside the module
    std::pair<uint8_t*, size_t> result{nullptr, 0};
};

// Called once per loaded object; returning 0 moves on to the next and 1 ends the walk. The first
// pass must see the whole header table, because the RELRO entry may come after the segment it
// trims.
int find_writable(dl_phdr_info* info, size_t, void* data) {
    auto& search = *static_cast<WritableSearch*>(data);
    bool ours = false;
    uintptr_t relro_end = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& ph = info->dlpi_phdr[i];
        uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        if (ph.p_type == PT_LOAD && search.probe >= start && search.probe < start + ph.p_memsz)
            ours = true;
        if (ph.p_type == PT_GNU_RELRO) relro_end = start + ph.p_memsz;
    }
    if (!ours) return 0;
    // The part under RELRO is made read-only after relocation; what stays writable is
    // what follows it. The last writable segment holds .data and .bss.
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_W)) continue;
        uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        uintptr_t end = start + ph.p_memsz;
        // With a segment from 0x3000 to 0x5000 and RELRO ending at 0x4000, the range becomes
        // 0x4000 to 0x5000. A segment wholly under RELRO shrinks to nothing and is skipped; one
        // that starts beyond RELRO is left whole.
        if (relro_end > start) start = std::min(relro_end, end);
        if (end > start)
            search.result = {reinterpret_cast<uint8_t*>(start), size_t(end - start)};
    }
    return 1;
}

// Returns the first problem found, or "" when the tables can be used. The lookups below read table
// names without testing them for null, so they depend on this check having passed.
std::string check_descriptor(const W16ModuleDescriptor& d) {
    if (!d.name || !*d.name) return "it has no module name";
    if (!d.win_main) return "it has no WinMain";
    if (d.export_count > 0 && !d.exports) return "its export table is missing";
    for (uint16_t i = 0; i < d.export_count; ++i) {
        if (!d.exports[i].name) return "export " + std::to_string(i) + " has no name";
        if (!d.exports[i].proc)
            return std::string("export ") + d.exports[i].name + " has no address";
    }
    if (d.resource_count > 0 && !d.resources) return "its resource table is missing";
    for (uint16_t i = 0; i < d.resource_count; ++i) {
        // Only null is refused here. A small integer stored as the name pointer passes, and must
        // not be read as text.
        if (!d.resources[i].name) return "resource " + std::to_string(i) + " has no name";
        // An empty resource may have a null data pointer.
        if (d.resources[i].size > 0 && !d.resources[i].data)
            return "resource " + std::to_string(i) + " has no data";
    }
    return "";
}

// MAKEINTRESOURCE(n), or "#n", as the number n.
std::optional<unsigned> integer_name(const char* name) {
    auto value = reinterpret_cast<uintptr_t>(name);
    // This test must come before name[0] is read: a value below 0x10000 is a number, not an
    // address.
    if (value < 0x10000) return unsigned(value);
    if (name[0] != '#' || !name[1]) return std::nullopt;
    unsigned n = 0;
    for (const char* c = name + 1; *c; ++c) {
        if (*c < '0' || *c > '9') return std::nullopt;
        n = n * 10 + unsigned(*c - '0');
        // Testing after each digit keeps n from overflowing. "#12" gives 1, then 12; "#65536" goes
        // over the limit at its last digit and is treated as ordinary text.
        if (n > 0xFFFF) return std::nullopt;
    }
    return n;
}

bool names_match(const char* wanted, const char* have) {
    auto a = integer_name(wanted), b = integer_name(have);
    // If either name is an integer, both must be, so "#7" matches "#007" but no text name. Past
    // this line both are real string pointers, which strcasecmp needs.
    if (a || b) return a && b && *a == *b;
    return ::strcasecmp(wanted, have) == 0;
}

bool iequals(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool ends_with_w16(const std::string& s) {
    return s.size() >= 4 && iequals(s.substr(s.size() - 4), ".w16");
}

}  // namespace

std::unique_ptr<Module> Module::open(const std::string& load_path, const std::string& path,
                                     bool private_copy, std::string& error) {
    if (!check_file(load_path, path, error)) return nullptr;
    // RTLD_NOW makes an unresolved function fail here, not at its first call. RTLD_LOCAL keeps the
    // module's symbols from serving libraries loaded later, so modules can each define the same
    // descriptor symbol.
    void* handle = ::dlopen(load_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        error = "cannot load " + path + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    std::unique_ptr<Module> m(new Module());
    // From here on the object owns the handle, so each failing return below also closes the
    // library.
    m->handle_ = handle;
    m->path_ = path;
    m->private_copy_ = private_copy;
    auto fail = [&](const std::string& why) {
        error = path + " is not a w16 module: " + why;
        return nullptr;
    };

    // dlsym searches the module's dependencies too; only the module's own symbol counts.
    void* symbol = ::dlsym(handle, W16_MODULE_SYMBOL);
    link_map* map = nullptr;
    Dl_info info{};
    void* symbol_entry = nullptr;
    // dladdr1 names the object that holds the address, and l_name is the object the handle stands
    // for; different names mean the symbol came from a dependency. The same call yields the ELF
    // symbol entry whose size is checked next.
    if (!symbol || ::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map ||
        !::dladdr1(symbol, &info, &symbol_entry, RTLD_DL_SYMENT) || !info.dli_fname ||
        std::strcmp(info.dli_fname, map->l_name) != 0)
        return fail("it has no module descriptor (" W16_MODULE_SYMBOL ")");
    auto entry = static_cast<const ElfW(Sym)*>(symbol_entry);

    // Read no further than the symbol reaches: a module with a stray symbol of that
    // name must fail here rather than be read past its end.
    size_t symbol_size = entry ? entry->st_size : 0;
    if (!entry || ELF64_ST_TYPE(entry->st_info) != STT_OBJECT || symbol_size < 8)
        return fail(W16_MODULE_SYMBOL " is not a module descriptor");
    auto d = static_cast<const W16ModuleDescriptor*>(symbol);
    if (d->magic != W16_MODULE_MAGIC) return fail("its descriptor has the wrong magic number");
    if (d->version != W16_MODULE_VERSION)
        return fail("its descriptor is version " + std::to_string(d->version) +
                    ", this platform reads version " + std::to_string(W16_MODULE_VERSION));
    // The full size is tested only after the version, so a shorter descriptor of another version
    // is reported by its version.
    if (symbol_size < sizeof(W16ModuleDescriptor))
        return fail("its descriptor is too small");
    std::string bad = check_descriptor(*d);
    if (!bad.empty()) return fail(bad);
    m->descriptor_ = d;

    // The descriptor's own address serves as the probe, since it is known to lie inside this
    // module.
    WritableSearch search{reinterpret_cast<uintptr_t>(symbol)};
    ::dl_iterate_phdr(find_writable, &search);
    m->data_segment_ = search.result;
    return m;
}

Module::~Module() {
    // The descriptor, its tables, the export addresses and the data segment all point into the
    // loaded library, so none of them may be relied on once the Module is destroyed.
    if (handle_) ::dlclose(handle_);
}

std::unique_ptr<Module> Module::load(const std::string& path, std::string& error) {
    // dlopen searches the library path for a name without a slash; a module file is
    // always taken as a path.
    std::string absolute = absolute_path(path);
    return open(absolute, absolute, false, error);
}

std::unique_ptr<Module> Module::load_private_copy(const std::string& path, std::string& error) {
    std::string original = absolute_path(path);
    if (!check_file(original, original, error)) return nullptr;

    // The host loads a file only once, and knows a file by its name and its inode, so
    // the copy gets a file of its own under a name never used before. It is unlinked as
    // soon as it is loaded. The module's own folder is the fallback for a temporary
    // folder that does not allow running code from it.
    std::vector<fs::path> dirs;
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (!ec) dirs.push_back(temp);
    dirs.push_back(fs::path(original).parent_path());

    // Failures to create or fill a copy are appended to this text, folder by folder. A failure to
    // load a finished copy replaces it with the loader's own reason.
    error = "cannot make a private copy of " + original;
    for (const fs::path& dir : dirs) {
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        std::string pattern = (dir / ("w16-" + fs::path(original).stem().string() + "-" +
                                      std::to_string(::getpid()) + "-" + std::to_string(stamp) +
                                      "-XXXXXX"))
                                  .string();
        // mkstemp writes the chosen name over the X's, so it needs a modifiable, null-terminated
        // buffer.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int out = ::mkstemp(name.data());
        if (out < 0) {
            error += std::string(": ") + dir.string() + ": " + std::strerror(errno);
            continue;
        }
        bool copied = false;
        int in = ::open(original.c_str(), O_RDONLY | O_CLOEXEC);
        if (in >= 0) {
            char buffer[65536];
            ssize_t n;
            copied = true;
            while ((n = ::read(in, buffer, sizeof buffer)) != 0) {
                if (n < 0 && errno == EINTR) continue;
                // A short write counts as failure, so a truncated copy is never loaded. A read
                // interrupted by a signal is simply retried.
                if (n < 0 || ::write(out, buffer, size_t(n)) != n) {
                    copied = false;
                    break;
                }
            }
            ::close(in);
        }
        ::close(out);
        std::string copy(name.data());
        if (!copied) {
            ::unlink(copy.c_str());
            error += ": copying failed";
            continue;
        }
        std::string why;
        // The copy is unlinked whether or not this succeeds; a loaded library stays mapped without
        // its directory entry. On failure the next folder is tried.
        auto m = open(copy, original, true, why);
        ::unlink(copy.c_str());
        if (m) return m;
        error = why;
    }
    return nullptr;
}

const W16Resource* Module::find_resource(uint16_t type, const char* name) const {
    if (!name) return nullptr;
    for (uint16_t i = 0; i < descriptor_->resource_count; ++i) {
        const W16Resource& r = descriptor_->resources[i];
        // The first match in table order wins. The type must be equal, so one name can serve
        // resources of several types.
        if (r.type == type && names_match(name, r.name)) return &r;
    }
    return nullptr;
}

Module::Proc Module::find_export(const char* name) const {
    if (!name) return nullptr;
    for (uint16_t i = 0; i < descriptor_->export_count; ++i)
        if (::strcasecmp(descriptor_->exports[i].name, name) == 0)
            return descriptor_->exports[i].proc;
    return nullptr;
}

Module::Proc Module::find_export(uint16_t ordinal) const {
    // An export whose ordinal is 0 can therefore be found only by name.
    if (ordinal == 0) return nullptr;
    for (uint16_t i = 0; i < descriptor_->export_count; ++i)
        if (descriptor_->exports[i].ordinal == ordinal) return descriptor_->exports[i].proc;
    return nullptr;
}

std::vector<std::string> default_module_dirs() {
    std::error_code ec;
    // The link gives the executable's real location, so the result does not depend on the current
    // directory. If it cannot be read, there are no default folders.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    fs::path dir = exe.parent_path();
    return {(dir / "modules").string(), (dir / W16_INSTALLED_MODULE_DIR).lexically_normal().string()};
}

// "a::b" yields a, b and then the defaults, so folders given by the caller are searched first.
std::vector<std::string> module_search_path(const char* search_path) {
    std::vector<std::string> dirs;
    for (std::string_view rest = search_path ? search_path : ""; !rest.empty();) {
        size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        if (!dir.empty()) dirs.emplace_back(dir);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    for (std::string& dir : default_module_dirs()) dirs.push_back(std::move(dir));
    return dirs;
}

std::string find_module_file(const std::string& name_or_path, const std::vector<std::string>& dirs,
                             std::string& error) {
    if (name_or_path.empty()) {
        error = "no program given";
        return "";
    }
    // A bare "prog.w16" is thus looked for relative to the current directory, and the folder list
    // is not consulted.
    if (name_or_path.find('/') != std::string::npos || ends_with_w16(name_or_path)) {
        std::error_code ec;
        if (fs::is_regular_file(name_or_path, ec)) return name_or_path;
        error = "no module file " + name_or_path;
        return "";
    }
    std::string wanted = name_or_path + ".w16";
    for (const std::string& dir : dirs) {
        std::error_code ec;
        // The exact spelling is tried before the folder is scanned. Both happen before the next
        // folder, so a differently cased file in an earlier folder beats an exact match in a later
        // one.
        fs::path exact = fs::path(dir) / wanted;
        if (fs::is_regular_file(exact, ec)) return exact.string();
        // A folder that is missing or unreadable sets ec, which skips it without an error.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::string file = it->path().filename().string();
            if (iequals(file, wanted) && it->is_regular_file(ec)) return it->path().string();
        }
    }
    error = "no program called " + name_or_path + " (looked in ";
    if (dirs.empty()) error += "no folders";
    for (size_t i = 0; i < dirs.size(); ++i) error += (i ? ", " : "") + dirs[i];
    error += ")";
    return "";
}

}  // namespace w16
