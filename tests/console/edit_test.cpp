// The Edit commands of the console window's system menu, over the fake: what Copy all
// puts on the clipboard, what Paste types, and the slot they come through.
#include "console_fixture.h"

namespace {

// The command goes straight to WNDPROC and not through SendMessage, so the SendMessage entries the
// tests count are those the library itself makes while pasting.
class EditTest : public ConsoleTest {
protected:
    LRESULT command(WPARAM id) { return WNDPROC(CONSOLE_WINDOW, WM_SYSCOMMAND, id, 0); }
    // What the ring holds, in order.
    std::string ring() const {
        std::string out;
        // The walk runs from tail to head modulo 256. Equal indexes mean an empty ring, so at most
        // 255 of the 256 slots are ever in use.
        for (uint16_t i = cs.typeahead_tail; i != cs.typeahead_head; i = (i + 1) % 256)
            out += char(cs.typeahead[i]);
        return out;
    }
};

TEST_F(EditTest, TheSystemMenuGetsTheTwoCommandsBelowASeparator) {
    // This calls vexlo_init directly because start() clears the call log, and with it the menu
    // calls checked here.
    ASSERT_EQ(vexlo_init(1, 0, SW_SHOWNORMAL, 0), 1);
    const std::vector<FakeCall> got = fake_calls("GetSystemMenu");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].args, (std::vector<int32_t>{CONSOLE_WINDOW, FALSE}));
    const std::vector<FakeCall> items = fake_calls("AppendMenu");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].args, (std::vector<int32_t>{0x503, MF_SEPARATOR, 0}));
    EXPECT_EQ(items[1].args, (std::vector<int32_t>{0x503, MF_STRING, VEXLO_SC_COPY_ALL}));
    EXPECT_EQ(items[1].text, "Copy &all");
    EXPECT_EQ(items[2].args, (std::vector<int32_t>{0x503, MF_STRING, VEXLO_SC_PASTE}));
    EXPECT_EQ(items[2].text, "&Paste");
}

TEST_F(EditTest, CopyAllPutsEveryLineEndedWithCrLf) {
    struct Case {
        std::string printed, copied;
    };
    // "tab" ends at column 3, so the tab becomes five spaces, up to column 8. The last line was
    // never ended and gets no CR LF, and an empty buffer copies as empty text.
    const Case cases[] = {
        {"", ""},
        {"one\ntwo\n", "one\r\ntwo\r\n"},
        // The buffer holds tabs as the spaces they became.
        {"one\n\ntab\there\nlast", "one\r\n\r\ntab     here\r\nlast"},
    };
    for (const Case& c : cases) {
        // A fresh fake and console for each case, or the text and call counts of the case before
        // would add up.
        SetUp();
        start();
        print(c.printed);
        // Old text lets even the empty case show that the clipboard was replaced.
        fake.clipboard_text = "old";
        EXPECT_EQ(command(VEXLO_SC_COPY_ALL), 0);
        EXPECT_EQ(fake.clipboard_text, c.copied) << c.printed;
        EXPECT_EQ(fake_count("EmptyClipboard"), 1u);
        EXPECT_EQ(fake_count("CloseClipboard"), 1u);
        EXPECT_EQ(fake_count("DefWindowProc"), 0u);
        EXPECT_EQ(fake.live_global_blocks, 2) << "only the text and the ring are left";
    }
}

TEST_F(EditTest, PasteTypesTheTextThroughTheCharSlot) {
    start();
    fake.clipboard_has_text = true;
    fake.clipboard_text = "ab\r\ncd\nx\ty";
    EXPECT_EQ(command(VEXLO_SC_PASTE), 0);
    // A line end is the one CR of Enter.
    EXPECT_EQ(ring(), "ab\rcd\rx\ty");
    for (const FakeCall& c : fake_calls("SendMessage")) EXPECT_EQ(c.args[1], WM_CHAR);
    // Nine characters are sent: a, b, CR, c, d, CR, x, tab, y. Both CR LF and a lone LF count as
    // one.
    EXPECT_EQ(fake_count("SendMessage"), 9u);
    EXPECT_EQ(fake_count("MessageBeep"), 0u);
    EXPECT_EQ(fake.live_global_blocks, 2) << "the copy and the handed-out block are freed";
    // A program's own WM_CHAR handler gets what is pasted.
    static std::string seen;
    // The handler is a plain function pointer, so its lambda can capture nothing and writes to a
    // static, which must be emptied in case the test runs again.
    seen.clear();
    msg_handler_set(WM_CHAR, [](HWND, UINT, WPARAM w, LPARAM) -> LRESULT {
        seen += char(w);
        return 0;
    });
    fake.clipboard_text = "hi";
    command(VEXLO_SC_PASTE);
    EXPECT_EQ(seen, "hi");
}

TEST_F(EditTest, PastePastTheRingBeepsOnceAndDropsTheRest) {
    start();
    fake.clipboard_has_text = true;
    fake.clipboard_text = std::string(300, 'k');
    command(VEXLO_SC_PASTE);
    // Of the 300 characters 255 fit. The 256th is sent, finds the ring full and beeps, and the
    // paste stops there, hence 256 sends.
    EXPECT_EQ(ring(), std::string(255, 'k'));
    EXPECT_EQ(fake_count("MessageBeep"), 1u);
    EXPECT_EQ(fake_count("SendMessage"), 256u);
}

TEST_F(EditTest, NothingToPasteOrNoClipboardBeeps) {
    struct Case {
        BOOL opens;
        bool has_text;
    };
    for (const Case& c : {Case{TRUE, false}, Case{FALSE, true}}) {
        SetUp();
        start();
        fake.open_clipboard_result = c.opens;
        fake.clipboard_has_text = c.has_text;
        fake.clipboard_text = "text";
        command(VEXLO_SC_PASTE);
        command(VEXLO_SC_COPY_ALL);
        EXPECT_EQ(ring(), "");
        // With the clipboard open but without text only Paste beeps. When it can't be opened, Copy
        // all beeps too.
        EXPECT_EQ(fake_count("MessageBeep"), c.opens ? 1u : 2u);
        EXPECT_EQ(fake.live_global_blocks, 2);
    }
}

TEST_F(EditTest, OtherSystemCommandsGoOnAndTheSlotCanBeTaken) {
    start();
    // The odd result shows that the answer of DefWindowProc is handed back unchanged.
    fake.def_window_proc_result = 77;
    for (WPARAM id : {WPARAM(SC_CLOSE), WPARAM(SC_MOVE), WPARAM(0x0120)}) {
        fake_clear_calls();
        EXPECT_EQ(command(id), 77);
        const std::vector<FakeCall> def = fake_calls("DefWindowProc");
        ASSERT_EQ(def.size(), 1u);
        EXPECT_EQ(def[0].args, (std::vector<int32_t>{CONSOLE_WINDOW, WM_SYSCOMMAND, int32_t(id), 0}));
    }
    // The low four bits are the system's: the command is still Copy all.
    print("x");
    command(VEXLO_SC_COPY_ALL | 3);
    EXPECT_EQ(fake.clipboard_text, "x");
    // Setting a handler returns the one it replaces. With default_handler in the slot, Paste is
    // just another system command and never reaches the clipboard.
    MessageHandler library = msg_handler_set(WM_SYSCOMMAND, default_handler);
    EXPECT_EQ(library, syscommand_handler);
    fake_clear_calls();
    command(VEXLO_SC_PASTE);
    EXPECT_EQ(fake_count("OpenClipboard"), 0u);
    EXPECT_EQ(fake_count("DefWindowProc"), 1u);
}

}  // namespace
