/*
 * Loads module files from disk and checks what Module reports about them: descriptor, exports,
 * resources, data segment and load errors. Module::load and load_private_copy both take a path and
 * return null with a message on failure; the copy has its own set of globals. The later tests
 * cover the step before loading, where module_search_path puts the user's folders ahead of
 * default_module_dirs and find_module_file looks through them for a program name. Some tests
 * change the current folder or TMPDIR, which belong to the whole process, and must put them back.
 */
#include "kernel/module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace w16 {
namespace {

namespace fs = std::filesystem;

std::string module_file(const std::string& name) {
    return std::string(KERNEL_TEST_MODULE_DIR) + "/" + name + ".w16";
}

using IntFn = int (*)();
using AddressFn = void* (*)();

// EXPECT only records the failure and the null pointer is still returned, so callers must check
// the result before using it. ASSERT cannot be used here because it needs a function that returns
// void.
std::unique_ptr<Module> load_or_fail(const std::string& name) {
    std::string error;
    auto m = Module::load(module_file(name), error);
    EXPECT_TRUE(m) << error;
    return m;
}

TEST(Module, DescriptorOfTestModule) {
    auto m = load_or_fail("ktest");
    ASSERT_TRUE(m);
    const W16ModuleDescriptor& d = m->descriptor();
    EXPECT_EQ(m->name(), "KTEST");
    EXPECT_STREQ(d.description, "Kernel test module");
    EXPECT_EQ(d.heap_size, 4096);
    EXPECT_EQ(d.stack_size, 5120);
    EXPECT_EQ(d.export_count, 3);
    EXPECT_NE(d.win_main, nullptr);
    EXPECT_TRUE(m->protected_mode_only());
    EXPECT_FALSE(m->is_private_copy());
    EXPECT_EQ(m->path(), fs::absolute(module_file("ktest")).lexically_normal().string());

    auto real = load_or_fail("ktest_real");
    ASSERT_TRUE(real);
    EXPECT_FALSE(real->protected_mode_only());
}

TEST(Module, RelativePathIsLoadedAsAPath) {
    // Without a slash the host's loader would search the library path instead.
    fs::path cwd = fs::current_path();
    fs::current_path(KERNEL_TEST_MODULE_DIR);
    std::string error;
    auto m = Module::load("ktest.w16", error);
    // Restored before the assertion below, which may leave the test early and would then strand
    // later tests in the wrong folder.
    fs::current_path(cwd);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->path(), fs::absolute(module_file("ktest")).lexically_normal().string());
}

TEST(Module, ExportsByNameAndOrdinal) {
    auto m = load_or_fail("ktest");
    ASSERT_TRUE(m);
    auto bump = reinterpret_cast<IntFn>(m->find_export("ktest_bump"));
    auto counter = reinterpret_cast<AddressFn>(m->find_export("ktest_counter_address"));
    ASSERT_NE(bump, nullptr);
    ASSERT_NE(counter, nullptr);
    // Read first instead of assumed: a plain load may share its globals with an earlier load of
    // the same file, so the counter need not be at its starting value.
    int before = *static_cast<int*>(counter());
    EXPECT_EQ(bump(), before + 1);
    EXPECT_EQ(m->find_export("KTEST_BUMP"), m->find_export(uint16_t(1)));
    EXPECT_EQ(m->find_export("ktest_scratch_address"), m->find_export(uint16_t(5)));
    EXPECT_EQ(m->find_export("nothing"), nullptr);
    EXPECT_EQ(m->find_export(nullptr), nullptr);
    // An ordinal is not an index into the exports: the module has 3 of them, one has the ordinal 5
    // and none has 3.
    EXPECT_EQ(m->find_export(uint16_t(3)), nullptr);
    // The cast picks the overload for ordinals; a bare 0 could just as well convert to a null
    // name.
    EXPECT_EQ(m->find_export(uint16_t(0)), nullptr);
}

TEST(Module, ResourcesByNameWithoutRegardToCase) {
    auto m = load_or_fail("ktest");
    ASSERT_TRUE(m);
    const W16Resource* icon = m->find_resource(14, "vexlo_icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_STREQ(icon->name, "VEXLO_ICON");
    EXPECT_EQ(icon->size, 4u);
    EXPECT_EQ(m->find_resource(14, "Vexlo_Icon"), icon);
    EXPECT_EQ(m->find_resource(3, "VEXLO_ICON"), nullptr);  // another type
    EXPECT_EQ(m->find_resource(14, "VEXLO"), nullptr);
    EXPECT_EQ(m->find_resource(14, nullptr), nullptr);

    // MAKEINTRESOURCE puts the number into the pointer itself, so the lookup must recognise it
    // before it reads any text through that pointer. "#7" is the same number written as text, and
    // as it is read as a number, leading zeros do not matter.
    const W16Resource* seven = m->find_resource(6, MAKEINTRESOURCE(7));
    ASSERT_NE(seven, nullptr);
    EXPECT_STREQ(static_cast<const char*>(seven->data), "seven");
    EXPECT_EQ(m->find_resource(6, "#7"), seven);
    EXPECT_EQ(m->find_resource(6, "#007"), seven);
    EXPECT_EQ(m->find_resource(6, MAKEINTRESOURCE(8)), nullptr);
    EXPECT_EQ(m->find_resource(6, "7"), nullptr);  // a name, not a number
}

TEST(Module, PrivateCopyHasItsOwnGlobals) {
    auto first = load_or_fail("ktest");
    ASSERT_TRUE(first);
    auto bump1 = reinterpret_cast<IntFn>(first->find_export("ktest_bump"));
    bump1();
    int last = bump1();

    std::string error;
    auto copy = Module::load_private_copy(module_file("ktest"), error);
    ASSERT_TRUE(copy) << error;
    EXPECT_TRUE(copy->is_private_copy());
    // A copy reports the file it was made from, not a place where it was kept for loading.
    EXPECT_EQ(copy->path(), first->path());
    auto bump2 = reinterpret_cast<IntFn>(copy->find_export("ktest_bump"));
    // Different addresses for the same function show that a second image was mapped and the loader
    // did not hand back the one already in memory.
    ASSERT_NE(bump2, bump1);
    EXPECT_EQ(bump2(), 8);  // starts fresh from 7
    EXPECT_EQ(bump1(), last + 1);  // the first is untouched

    // The earlier copy is still loaded and has counted to 8, yet this one begins at 7 again, so
    // copies share nothing with each other either.
    auto again = Module::load_private_copy(module_file("ktest"), error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(reinterpret_cast<IntFn>(again->find_export("ktest_bump"))(), 8);
}

TEST(Module, DataSegmentsLineUpBetweenCopies) {
    auto first = load_or_fail("ktest");
    ASSERT_TRUE(first);
    std::string error;
    auto copy = Module::load_private_copy(module_file("ktest"), error);
    ASSERT_TRUE(copy) << error;

    auto [base1, size1] = first->data_segment();
    auto [base2, size2] = copy->data_segment();
    ASSERT_NE(base1, nullptr);
    ASSERT_NE(base2, nullptr);
    EXPECT_EQ(size1, size2);
    EXPECT_NE(base1, base2);
    for (const char* name : {"ktest_counter_address", "ktest_scratch_address"}) {
        SCOPED_TRACE(name);
        auto p1 = static_cast<uint8_t*>(reinterpret_cast<AddressFn>(first->find_export(name))());
        auto p2 = static_cast<uint8_t*>(reinterpret_cast<AddressFn>(copy->find_export(name))());
        // Initialised (.data) and uninitialised (.bss) globals both lie inside.
        ASSERT_GE(p1, base1);
        ASSERT_LT(p1, base1 + size1);
        // A global lies at the same distance from the base in each copy, so an address can be
        // carried over: p1 - base1 + base2 is p2.
        EXPECT_EQ(p1 - base1, p2 - base2);
    }
    // The whole range is writable: GetInstanceData copies into it.
    for (uint8_t* p : {base2, base2 + size2 - 1}) {
        // Tries the first and the last byte of the range and puts each back. A page without write
        // access would crash the test here instead of failing a check.
        uint8_t keep = *p;
        *p = uint8_t(keep ^ 0xFF);
        EXPECT_EQ(*p, uint8_t(keep ^ 0xFF));
        *p = keep;
    }
}

TEST(Module, PrivateCopyLeavesNoFileBehind) {
    TempDir temp;
    const char* old = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the text that getenv returned. After that, old only
    // tells whether the variable was set at all.
    std::string saved = old ? old : "";
    setenv("TMPDIR", temp.path().c_str(), 1);
    std::string error;
    auto copy = Module::load_private_copy(module_file("ktest"), error);
    // Put back before the assertion, so that a failed load does not leave the variable changed. If
    // it was not set before, it is removed again and not left empty.
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    ASSERT_TRUE(copy) << error;
    // The copy is still loaded at this point, so its file must already be gone while it is in use,
    // not just after unloading.
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST(Module, LoadErrorsNameTheFileAndTheFault) {
    TempDir temp;
    std::string garbage = temp.write("garbage.w16", "this is not a module\n");
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {temp.file("missing.w16"), "No such file"},
        {temp.path(), "not a file"},
        {garbage, "cannot load"},
        {module_file("kbad_no_descriptor"), "no module descriptor"},
        {module_file("kbad_magic"), "wrong magic"},
        {module_file("kbad_version"), "version 99"},
        {module_file("kbad_function"), "is not a module descriptor"},
        {module_file("kbad_no_name"), "no module name"},
        {module_file("kbad_no_winmain"), "no WinMain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(Module::load(c.path, error), nullptr);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_NE(error.find(fs::path(c.path).filename().string()), std::string::npos) << error;
        // Cleared so that the text from the first call cannot satisfy the check on the second.
        // Loading a private copy must report the same fault as a plain load.
        error.clear();
        EXPECT_EQ(Module::load_private_copy(c.path, error), nullptr);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Case is ignored when matching, but the result has the spelling found on disk: MIXED gives
// Mixed.w16, a path that can be opened on a file system that tells case apart.
TEST(Module, FindModuleFileByNameInAnyCase) {
    TempDir a, b;
    a.write("other.w16", "");
    a.write("dup.w16", "");
    b.write("Mixed.w16", "");
    b.write("dup.w16", "");
    b.write("notes.txt", "");
    std::vector<std::string> dirs{a.path(), b.path()};
    struct Case {
        std::string name;
        std::string found;
    } cases[] = {
        {"mixed", b.file("Mixed.w16")},
        {"MIXED", b.file("Mixed.w16")},
        {"Mixed", b.file("Mixed.w16")},
        {"other", a.file("other.w16")},
        {"OTHER", a.file("other.w16")},
        {"dup", a.file("dup.w16")},  // the first folder wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(find_module_file(c.name, dirs, error), c.found) << error;
    }
}

TEST(Module, FindModuleFileErrors) {
    TempDir a;
    a.write("notes.txt", "");
    // The missing folder raises no error of its own; it is passed over and still named in the
    // message. notes.txt does not count as a match because only .w16 files are programs.
    std::vector<std::string> dirs{a.path(), "/nonexistent-w16-folder"};
    std::string error;
    EXPECT_EQ(find_module_file("notes", dirs, error), "");
    EXPECT_EQ(error, "no program called notes (looked in " + a.path() + ", /nonexistent-w16-folder)");
    EXPECT_EQ(find_module_file("", dirs, error), "");
    EXPECT_EQ(error, "no program given");
    EXPECT_EQ(find_module_file("x", {}, error), "");
    EXPECT_NE(error.find("no program called x"), std::string::npos);
}

TEST(Module, PathsAreUsedAsTheyStand) {
    TempDir a;
    std::string file = a.write("prog.w16", "");
    std::string error;
    // The folder list is empty, so the path can only have been taken as it stands.
    EXPECT_EQ(find_module_file(file, {}, error), file);
    EXPECT_EQ(find_module_file(a.file("prog.W16"), {}, error), "");  // paths keep their case
    EXPECT_NE(error.find("no module file"), std::string::npos);
    // A name ending in .w16 is a path, relative to the current folder.
    fs::path cwd = fs::current_path();
    fs::current_path(a.path());
    // The result stays relative, so it is only good while the current folder is the same.
    EXPECT_EQ(find_module_file("prog.w16", {"/nonexistent"}, error), "prog.w16");
    fs::current_path(cwd);
}

TEST(Module, DefaultFoldersAreBesideTheExecutable) {
    fs::path exe = fs::read_symlink("/proc/self/exe");
    std::vector<std::string> dirs = default_module_dirs();
    ASSERT_EQ(dirs.size(), 2u);
    EXPECT_EQ(dirs[0], (exe.parent_path() / "modules").string());
    // Installed, the programs are in the platform's private folder under the library folder.
    fs::path installed = fs::relative(dirs[1], exe.parent_path().parent_path());
    // The path is relative to the folder above the executable's own. For /usr/bin/prog,
    // lib/w16/modules passes, and so does a path with another folder between lib and w16, since
    // only the two ends are checked.
    EXPECT_EQ(installed.filename(), "modules");
    EXPECT_EQ(installed.parent_path().filename(), "w16");
    EXPECT_EQ(installed.begin()->string(), "lib");
}

TEST(Module, SearchPathComesFirstAndSkipsEmptyFolders) {
    std::vector<std::string> defaults = default_module_dirs();
    auto with_defaults = [&](std::vector<std::string> dirs) {
        dirs.insert(dirs.end(), defaults.begin(), defaults.end());
        return dirs;
    };
    EXPECT_EQ(module_search_path(nullptr), defaults);
    EXPECT_EQ(module_search_path(""), defaults);
    EXPECT_EQ(module_search_path("/a"), with_defaults({"/a"}));
    // Splits at the colons and drops the empty parts in the middle and at the end, leaving /a and
    // b/c. An empty part does not stand for the current folder, and a relative folder is kept as
    // written.
    EXPECT_EQ(module_search_path("/a::b/c:"), with_defaults({"/a", "b/c"}));
    EXPECT_EQ(module_search_path(":::"), defaults);

    // A program found through the path wins over an installed one of the same name.
    TempDir a;
    std::string mine = a.write("tamble2.w16", "");
    std::string error;
    EXPECT_EQ(find_module_file("TAMBLE2", module_search_path(a.path().c_str()), error), mine);
}

}  // namespace
}  // namespace w16
