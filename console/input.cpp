// Keyboard input: WM_CHAR fills a 256-slot ring; the reading functions wait on it by
// dispatching messages, and echo through the ordinary output path.
#include "state.h"

namespace {

ConsoleState& cs = console_state;

constexpr uint16_t advance(uint16_t index) {
    return static_cast<uint16_t>((index + 1) % TYPEAHEAD_SLOTS);
}

constexpr uint16_t NO_INPUT_LIMIT = 0xFFFF;

// With the array full, only keys that edit or end the line are read with echo; any
// other key beeps and is neither stored nor shown.
int16_t read_key_when_full() {
    for (;;) {
        int16_t key = vexlo_getch();
        if (key == -1) return -1;
        if (key == 0 || key == 8 || key == 10 || key == 27) return vexlo_putchar(key);
        MessageBeep(0);
    }
}

}  // namespace

LRESULT char_handler(HWND, UINT, WPARAM wparam, LPARAM) {
    if (cs.typeahead == nullptr) return 0;
    uint16_t slot = cs.typeahead_head;
    cs.typeahead_head = advance(slot);
    if (cs.typeahead_head == cs.typeahead_tail) {
        // One slot stays free, so that a full ring differs from an empty one.
        MessageBeep(0);
        cs.typeahead_head = slot;
        return 0;
    }
    cs.typeahead[slot] = LOBYTE(wparam);
    return 0;
}

int16_t vexlo_getch(void) {
    if (!cs.initialised) return 0;
    // A handler that closes the window during the wait ends the input: no key can
    // come any more, and the ring is gone.
    while (cs.initialised && cs.typeahead_head == cs.typeahead_tail) vexlo_yield();
    if (!cs.initialised) return -1;
    uint8_t key = cs.typeahead[cs.typeahead_tail];
    cs.typeahead_tail = advance(cs.typeahead_tail);
    if (key == 26) return -1;
    if (key == 13) return 10;
    return key;
}

int16_t vexlo_getchar(void) {
    if (!cs.initialised) return 0;
    int16_t key = vexlo_getch();
    // End of input shows nothing (written, -1 would show as the character 255).
    if (key == -1) return -1;
    return vexlo_putchar(key);
}

char* vexlo_gets(char* line) { return vexlo_gets_n(line, VEXLO_GETS_SIZE); }

char* vexlo_gets_n(char* line, int16_t size) {
    if (!cs.initialised || line == nullptr || size < 1) return NULL;
    cs.input_start = cs.buffer_used;
    int16_t stored = 0;
    for (;;) {
        // Closed by a handler during the last echo: that ends the input too.
        int16_t c = !cs.initialised ? -1 : stored < size - 1 ? vexlo_getchar() : read_key_when_full();
        if (c == -1) {
            cs.input_start = NO_INPUT_LIMIT;
            return NULL;
        }
        if (c == 8) {
            if (stored > 0) --stored;
        } else if (c == 27) {
            stored = 0;
        } else {
            line[stored++] = static_cast<char>(c & 0xFF);
            if ((c & 0xFF) == 0) break;
        }
    }
    cs.input_start = NO_INPUT_LIMIT;
    return line;
}

int16_t vexlo_typeahead_empty(void) {
    if (!cs.initialised) return 0;
    return cs.typeahead_head == cs.typeahead_tail ? 1 : 0;
}
