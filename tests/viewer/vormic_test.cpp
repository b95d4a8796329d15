// The program: WinMain, the window class and window, and the window procedure, run
// against the fake USER calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "fake_windows.h"
#include "pcx_files.h"
#include "vormic.h"

namespace {

// Runs the program against the fake USER calls and judges it by the fake's log, its counters and
// the program's own globals. main_window and file_name outlive a test, so SetUp clears them along
// with the fake; otherwise one test's path or window handle could satisfy the next one's checks.
class Vormic : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        main_window = 0;
        file_name[0] = '\0';
    }
    static INT run(const char* command_line, HINSTANCE previous = 0) {
        // WinMain takes a writable command line, so it gets a copy rather than the literal. The
        // instance 0x0100 passed below turns up again in the checks of the window class and of
        // CreateWindow.
        std::string line = command_line;
        return WinMain(0x0100, previous, line.data(), SW_SHOWNORMAL);
    }
    static bool called(const std::string& prefix) {
        // rfind from position 0 can match only at the start of an entry, so "CreateWindow" finds
        // the call whatever its arguments.
        return std::any_of(fake::log().begin(), fake::log().end(),
                           [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    }
    // The log with only the calls named.
    static std::vector<std::string> calls_of(std::initializer_list<const char*> names) {
        // The result keeps the order of the log, not that of the names. The "(" added to each name
        // stops it from matching a longer one.
        std::vector<std::string> out;
        for (const std::string& e : fake::log())
            for (const char* n : names)
                if (e.rfind(std::string(n) + "(", 0) == 0) out.push_back(e);
        return out;
    }
};

TEST_F(Vormic, EmptyCommandLineEndsAtOnceWithoutAWindow) {
    EXPECT_EQ(run(""), 0);
    EXPECT_TRUE(called("RegisterClass(VORMIC)"));
    EXPECT_FALSE(called("CreateWindow"));
}

TEST_F(Vormic, ASecondInstanceRegistersNoClass) {
    // A nonzero previous instance means the class is already registered, as 16-bit Windows shares
    // it between instances of a program.
    EXPECT_EQ(run("", 0x0200), 0);
    EXPECT_FALSE(called("RegisterClass"));
}

TEST_F(Vormic, FailedRegistrationEndsTheProgram) {
    fake::fail_register_class();
    EXPECT_EQ(run("picture.pcx"), 0);
    EXPECT_FALSE(called("CreateWindow"));
}

TEST_F(Vormic, FailedWindowEndsTheProgram) {
    fake::fail_create_window();
    EXPECT_EQ(run("picture.pcx"), 0);
    EXPECT_FALSE(called("ShowWindow"));
}

TEST_F(Vormic, TheWholeCommandLineIsThePath) {
    // Queued before the run so that the message loop has an end: the window procedure answers
    // WM_DESTROY with PostQuitMessage, and WinMain returns.
    fake::post(WM_DESTROY);
    EXPECT_EQ(run(" my picture.pcx  "), 0);
    EXPECT_STREQ(file_name, " my picture.pcx  ");
    EXPECT_TRUE(called("OpenFile( my picture.pcx  , 0x0000)"));
}

TEST_F(Vormic, ACommandLineLongerThanFileNameIsRefusedNotCut) {
    // With the terminating null this fills file_name exactly; one character more must be refused.
    const std::string longest(FILE_NAME_SIZE - 1, 'a');
    fake::post(WM_DESTROY);
    EXPECT_EQ(run(longest.c_str()), 0);
    EXPECT_EQ(std::string(file_name), longest);
    EXPECT_TRUE(called("CreateWindow"));

    // Without this reset the CreateWindow and OpenFile of the first run would still be in the log.
    // No WM_DESTROY is queued this time, since a refused command line never gets as far as the
    // loop.
    fake::reset();
    file_name[0] = '\0';
    EXPECT_EQ(run((longest + "b").c_str()), 0);
    EXPECT_FALSE(called("CreateWindow"));
    EXPECT_FALSE(called("OpenFile"));
    EXPECT_STREQ(file_name, "");
}

TEST_F(Vormic, WindowClass) {
    fake::post(WM_DESTROY);
    run("x.pcx");
    const WNDCLASS* wc = fake::registered_class();
    ASSERT_NE(wc, nullptr);
    EXPECT_EQ(wc->style, 0);
    EXPECT_EQ(wc->lpfnWndProc, &VORMICWNDPROC);
    EXPECT_EQ(wc->cbClsExtra, 0);
    EXPECT_EQ(wc->cbWndExtra, 0);
    EXPECT_EQ(wc->hInstance, 0x0100);
    EXPECT_EQ(wc->hIcon, LoadIcon(0, IDI_APPLICATION));
    EXPECT_EQ(wc->hCursor, fake::arrow_cursor);
    EXPECT_EQ(wc->hbrBackground, 0x0600);
    EXPECT_TRUE(called("CreateSolidBrush(0xffffff)")) << "the COLOR_WINDOW colour";
    EXPECT_EQ(wc->lpszMenuName, nullptr);
    EXPECT_EQ(fake::registered_class_name(), "VORMIC");
}

TEST_F(Vormic, WindowAndFirstPaintBeforeTheLoop) {
    fake::post(WM_DESTROY);
    EXPECT_EQ(run("x.pcx"), 0);
    EXPECT_EQ(main_window, fake::window_handle);
    // The paint stands between UpdateWindow and PostQuitMessage, so it runs before the queued
    // WM_DESTROY is handled. EndPaint and the second SetCursor follow even though no picture is
    // drawn.
    const std::vector<std::string> expected = {
        "CreateWindow(VORMIC, PCX - DIB Example - Resize the Window!, 0x00cf0000, -32768, 0, "
        "-32768, 0, 0x0000, 0x0000, 0x0100, (nil))",
        "ShowWindow(0x0120, 1)",
        "UpdateWindow(0x0120)",
        "SetCursor(0x0302)",
        "BeginPaint(0x0120)",
        "OpenFile(x.pcx, 0x0000)",
        "EndPaint(0x0120)",
        "SetCursor(0x0301)",
        "PostQuitMessage(0)",
    };
    EXPECT_EQ(calls_of({"CreateWindow", "ShowWindow", "UpdateWindow", "SetCursor", "BeginPaint",
                        "OpenFile", "EndPaint", "PostQuitMessage"}),
              expected);
}

TEST_F(Vormic, EveryPaintLoadsTheFileAfresh) {
    const std::string path = W16_TEST_DATA_DIR "/pcx/planes4_37x11.pcx";
    fake::post(WM_SIZE, SIZENORMAL, MAKELPARAM(200, 100));
    fake::post(WM_PAINT);
    fake::post(WM_PAINT);
    fake::post(WM_DESTROY);
    EXPECT_EQ(run(path.c_str()), 0);
    // One paint comes from UpdateWindow and two from the queue. The InvalidateRect that WM_SIZE
    // causes adds no further paint under the fake.
    EXPECT_EQ(calls_of({"OpenFile"}).size(), 3u);
    EXPECT_EQ(calls_of({"StretchDIBits"}).size(), 3u);
    EXPECT_EQ(calls_of({"InvalidateRect"}), std::vector<std::string>{"InvalidateRect(0x0120, NULL, 1)"});
    EXPECT_EQ(fake::live_global_blocks() + fake::live_local_blocks() + fake::live_dcs() + fake::open_files(), 0);
}

TEST_F(Vormic, MessageTable) {
    // The procedure is called directly here, without WinMain to set the handle.
    main_window = fake::window_handle;
    struct Case {
        UINT message;
        LRESULT result;
        const char* call;  // the one call it makes, or null
    } cases[] = {
        {WM_CREATE, 0, nullptr},
        {WM_COMMAND, 0, nullptr},
        {WM_SIZE, 0, "InvalidateRect(0x0120, NULL, 1)"},
        {WM_DESTROY, 0, "PostQuitMessage(0)"},
        {WM_MOUSEMOVE, fake::default_result, "DefWindowProc(0x0120, 0x0200, 0x0007, 9)"},
        {WM_CLOSE, fake::default_result, "DefWindowProc(0x0120, 0x0010, 0x0007, 9)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        fake::clear_log();
        // 7 and 9 are arbitrary parameters; they reappear in the DefWindowProc entries, which
        // shows that unhandled messages are passed on unchanged.
        EXPECT_EQ(VORMICWNDPROC(fake::window_handle, c.message, 7, 9), c.result);
        if (c.call) {
            // Comparing the whole log also catches any extra call.
            EXPECT_EQ(fake::log(), std::vector<std::string>{c.call});
        } else {
            EXPECT_TRUE(fake::log().empty());
        }
    }
}

TEST_F(Vormic, MissingFileLeavesTheBackgroundAndThePaintEndsNormally) {
    main_window = fake::window_handle;
    std::strcpy(file_name, "missing.pcx");
    EXPECT_EQ(VORMICWNDPROC(fake::window_handle, WM_PAINT, 0, 0), 0);
    EXPECT_TRUE(calls_of({"StretchDIBits"}).empty());
    // BeginPaint must be paired with EndPaint even when the file can't be opened.
    EXPECT_EQ(calls_of({"EndPaint"}).size(), 1u);
    EXPECT_EQ(fake::live_dcs(), 0);
}

}  // namespace
