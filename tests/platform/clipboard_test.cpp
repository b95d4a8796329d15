// The clipboard as the tasks of one session share it, and the script commands that
// fill it from a file and write it out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <w16/testapi.h>

#include "../kernel/temp_dir.h"
#include "kernel/global_memory.h"
#include "system/driver.h"
#include "system/session.h"
#include "user/clipboard.h"

namespace {

HINSTANCE first_instance = 0;

// A program that waits for messages: the tests run its calls in its task.
INT waiting_main(HINSTANCE instance, HINSTANCE, LPSTR, INT) {
    if (!first_instance) first_instance = instance;
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
    return 0;
}

// Puts bytes (as given, NUL or none) on the clipboard in one format; the result of each
// call in order: open, empty, set, close.
std::string put(UINT format, const std::string& bytes) {
    std::string results;
    results += OpenClipboard(0) ? 'o' : '-';
    results += EmptyClipboard() ? 'e' : '-';
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, DWORD(bytes.size()));
    std::memcpy(GlobalLock(mem), bytes.data(), bytes.size());
    GlobalUnlock(mem);
    results += SetClipboardData(format, mem) ? 's' : '-';
    results += CloseClipboard() ? 'c' : '-';
    return results;
}

// The clipboard's data in a format, up to its NUL; "(none)" when it cannot be had.
std::string take(UINT format) {
    if (!OpenClipboard(0)) return "(not open)";
    std::string out = "(none)";
    if (HANDLE mem = GetClipboardData(format)) {
        const char* p = static_cast<const char*>(GlobalLock(mem));
        out.assign(p, strnlen(p, GlobalSize(mem)));
        GlobalUnlock(mem);
    }
    CloseClipboard();
    return out;
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        a = s.start(waiting_main, "", "PROGA");
        b = s.start(waiting_main, "", "PROGB");
        s.run_until_idle();
    }
    void TearDown() override {
        for (HTASK t : {a, b})
            if (s.running(t)) s.in_task(t, [] { PostQuitMessage(0); });
        s.run_until_idle();
    }
    template <class F>
    auto in(HTASK t, F fn) {
        decltype(fn()) result{};
        s.in_task(t, [&] { result = fn(); });
        return result;
    }

    w16::test::TestSession s;
    HTASK a = 0, b = 0;
};

TEST_F(ClipboardTest, TextPutByOneProgramIsReadByAnotherAfterTheFirstEnds) {
    EXPECT_EQ(in(a, [] { return put(CF_TEXT, "caf\xE9 \x80\r\nline 2"); }), "oesc");
    s.in_task(a, [] { PostQuitMessage(0); });
    s.run_until_idle();
    ASSERT_FALSE(s.running(a));
    EXPECT_EQ(in(b, [] { return IsClipboardFormatAvailable(CF_TEXT); }), TRUE);
    EXPECT_EQ(in(b, [] { return IsClipboardFormatAvailable(CF_OEMTEXT); }), TRUE);
    EXPECT_EQ(in(b, [] { return IsClipboardFormatAvailable(CF_DIB); }), FALSE);
    EXPECT_EQ(in(b, [] { return CountClipboardFormats(); }), 2);
    EXPECT_EQ(in(b, [] { return take(CF_TEXT); }), "caf\xE9 \x80\r\nline 2");
    // The OEM set has the e with acute but no euro sign.
    EXPECT_EQ(in(b, [] { return take(CF_OEMTEXT); }), "caf\x82 ?\r\nline 2");
    // The formats in order: the one set, then the one made from it.
    EXPECT_EQ(in(b, [] {
                  OpenClipboard(0);
                  std::string order;
                  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f))
                      order += std::to_string(f) + " ";
                  CloseClipboard();
                  return order;
              }),
              "1 7 ");
}

TEST_F(ClipboardTest, OemTextIsReadAsAnsiText) {
    // A box corner, a line, u with umlaut and the Greek alpha of code page 437.
    EXPECT_EQ(in(a, [] { return put(CF_OEMTEXT, std::string("\xDA\xC4\x81\xE0", 5)); }), "oesc");
    EXPECT_EQ(in(b, [] { return take(CF_TEXT); }), "+-\xFC" "a");
    EXPECT_EQ(in(b, [] { return take(CF_OEMTEXT); }), "\xDA\xC4\x81\xE0");
}

TEST_F(ClipboardTest, OpenByOneProgramIsClosedToOthersAndCallsNeedItOpen) {
    EXPECT_EQ(in(a, [] { return OpenClipboard(0); }), TRUE);
    EXPECT_EQ(in(b, [] { return OpenClipboard(0); }), FALSE);
    EXPECT_EQ(in(b, [] { return EmptyClipboard(); }), FALSE);
    EXPECT_EQ(in(b, [] { return CloseClipboard(); }), FALSE);
    EXPECT_EQ(in(a, [] { return CloseClipboard(); }), TRUE);
    // Not open: nothing can be set, read or emptied.
    EXPECT_EQ(in(a, [] { return EmptyClipboard(); }), FALSE);
    EXPECT_EQ(in(a, [] { return GetClipboardData(CF_TEXT); }), 0);
    EXPECT_EQ(in(a, [] { return EnumClipboardFormats(0); }), 0u);
    EXPECT_EQ(in(a, [] {
                  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 4);
                  return SetClipboardData(CF_TEXT, mem);
              }),
              0);
    // A program that ends with the clipboard open leaves it to the others.
    EXPECT_EQ(in(a, [] { return OpenClipboard(0); }), TRUE);
    s.in_task(a, [] { PostQuitMessage(0); });
    s.run_until_idle();
    EXPECT_EQ(in(b, [] { return OpenClipboard(0) && CloseClipboard(); }), TRUE);
}

TEST_F(ClipboardTest, TextIsKeptToItsNulOrToTheEndOfItsBlock) {
    struct Case {
        std::string bytes, read;
    };
    const Case cases[] = {
        {std::string("ab\0cd", 5), "ab"},
        {"no end", "no end"},  // a block without a NUL: its bytes, and no more
        {std::string("\0", 1), ""},
    };
    for (const Case& c : cases) {
        const std::string bytes = c.bytes;
        EXPECT_EQ(in(a, [bytes] { return put(CF_TEXT, bytes); }), "oesc");
        EXPECT_EQ(in(b, [] { return take(CF_TEXT); }), c.read);
    }
    // Other formats are kept whole, as bytes.
    EXPECT_EQ(in(a, [] { return put(CF_DIB, std::string("\1\0\2", 3)); }), "oesc");
    EXPECT_EQ(in(b, [] {
                  OpenClipboard(0);
                  HANDLE mem = GetClipboardData(CF_DIB);
                  const DWORD size = GlobalSize(mem);
                  CloseClipboard();
                  return size;
              }),
              3u);
}

TEST_F(ClipboardTest, EmptyingTellsThePreviousOwnerAndDataHandedOutGoesOnClose) {
    static int destroyed = 0;
    destroyed = 0;
    const HWND owner = in(a, [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_DESTROYCLIPBOARD) ++destroyed;
            return DefWindowProc(h, m, w, l);
        };
        wc.hInstance = first_instance;
        wc.lpszClassName = "owner";
        RegisterClass(&wc);
        const HWND hwnd = CreateWindow("owner", "Owner", WS_OVERLAPPED, 0, 0, 50, 50, 0, 0,
                                       wc.hInstance, nullptr);
        OpenClipboard(hwnd);
        EmptyClipboard();
        CloseClipboard();
        return hwnd;
    });
    ASSERT_NE(owner, 0);
    EXPECT_EQ(in(b, [] { return GetClipboardOwner(); }), owner);
    EXPECT_EQ(in(b, [] { return put(CF_TEXT, "x"); }), "oesc");
    EXPECT_EQ(destroyed, 1);
    const size_t blocks = s.session().global_memory().block_count_of(b);
    const HANDLE handed = in(b, [] {
        OpenClipboard(0);
        const HANDLE first = GetClipboardData(CF_TEXT);
        // Asked again while open, the same block.
        return GetClipboardData(CF_TEXT) == first ? first : HANDLE(0);
    });
    ASSERT_NE(handed, 0);
    EXPECT_EQ(s.session().global_memory().block_count_of(b), blocks + 1);
    in(b, [] { return CloseClipboard(); });
    EXPECT_EQ(s.session().global_memory().block_count_of(b), blocks);
}

// The other side of the bridge hears each change once the clipboard closes, and the
// session takes its text when a program opens the clipboard.
TEST(ClipboardBridge, OffersChangesAndTakesTheOtherSidesText) {
    w16::GlobalMemory memory;
    w16::Clipboard clipboard(memory);
    std::vector<std::optional<std::string>> offered;
    std::optional<std::string> theirs;
    clipboard.set_bridge({[&](const std::optional<std::string>& t) { offered.push_back(t); },
                          [&] { return std::exchange(theirs, std::nullopt); }});
    const HTASK task = 0x0100;
    HWND previous = 0;
    const auto text_block = [&](const std::string& text) {
        const HGLOBAL mem = memory.alloc(GMEM_MOVEABLE, DWORD(text.size() + 1), task);
        std::memcpy(memory.lock(mem), text.c_str(), text.size() + 1);
        memory.unlock(mem);
        return mem;
    };
    ASSERT_TRUE(clipboard.open(0, task));
    ASSERT_TRUE(clipboard.empty(task, previous));
    ASSERT_NE(clipboard.set(CF_TEXT, text_block("ours"), task), 0);
    EXPECT_TRUE(offered.empty()) << "nothing is offered while the clipboard is open";
    ASSERT_TRUE(clipboard.close(task));
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], "ours");
    // Opened and closed without a change: nothing new to offer.
    ASSERT_TRUE(clipboard.open(0, task));
    ASSERT_TRUE(clipboard.close(task));
    EXPECT_EQ(offered.size(), 1u);
    // Emptied, with no text put back: the other side is told there is none.
    ASSERT_TRUE(clipboard.open(0, task));
    ASSERT_TRUE(clipboard.empty(task, previous));
    ASSERT_TRUE(clipboard.close(task));
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[1], std::nullopt);
    // Their text, cut at its NUL, replaces ours when a program looks.
    theirs = std::string("theirs\0tail", 11);
    EXPECT_TRUE(clipboard.available(CF_OEMTEXT));
    EXPECT_EQ(clipboard.text(), "theirs");
    // Text from the bridge is not offered back to it.
    clipboard.put_text("again", true);
    EXPECT_EQ(offered.size(), 2u);
}

// ---------------------------------------------------------------- script commands

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST_F(ClipboardTest, ScriptCommandsFillTheClipboardFromAFileAndWriteItBack) {
    w16::TempDir dir;
    w16::Driver driver(s.session());
    std::string error;
    // UTF-8 as Windows Latin 1, a byte that is not UTF-8 as Latin 1, LF as CR LF.
    const std::string in_path =
        dir.write("in.txt", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\nzwei\r\n\xE9 \xE2\x9C\x93");
    ASSERT_TRUE(driver.clipboard_from_file(in_path, error)) << error;
    EXPECT_EQ(in(b, [] { return take(CF_TEXT); }), "Gr\xFC\xDF" "e \x80\r\nzwei\r\n\xE9 ?");
    // And back: UTF-8 with LF.
    EXPECT_EQ(in(a, [] { return put(CF_TEXT, "d\xE9j\xE0\r\nvu \x80"); }), "oesc");
    const std::string out_path = dir.file("out.txt");
    ASSERT_TRUE(driver.clipboard_to_file(out_path, error)) << error;
    EXPECT_EQ(read_file(out_path), "d\xC3\xA9j\xC3\xA0\nvu \xE2\x82\xAC");
}

TEST_F(ClipboardTest, ScriptCommandsRefuseWhatTheyCannotUseAndDestroyNothing) {
    w16::TempDir dir;
    w16::Driver driver(s.session());
    EXPECT_EQ(in(a, [] { return put(CF_TEXT, "kept"); }), "oesc");
    struct Case {
        std::string path, why;
    };
    const std::string big = dir.write("big.txt", std::string(w16::Clipboard::max_text, 'x'));
    ::mkfifo(dir.file("fifo").c_str(), 0600);
    const Case cases[] = {
        {dir.file("missing.txt"), "No such file"},
        {dir.path(), "is a folder"},
        {dir.file("fifo"), "is a fifo"},
        {big, "larger than"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(driver.clipboard_from_file(c.path, error)) << c.path;
        EXPECT_NE(error.find(c.path + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
    EXPECT_EQ(in(b, [] { return take(CF_TEXT); }), "kept");
    // Written over a folder: refused, and the folder is still there.
    std::string error;
    EXPECT_FALSE(driver.clipboard_to_file(dir.path(), error));
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
    struct stat st;
    EXPECT_EQ(::stat(dir.path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
