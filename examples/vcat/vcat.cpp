// vcat FILE: shows a text file in a console window, as it comes, and stays open.
#include <string.h>

#include "vexlo.h"

namespace {

// Each piece is one write and one repaint: pieces as large as one vexlo_printf can
// format (1023 characters) keep a long file quick to show.
constexpr UINT CHUNK = 1000;

// The command line is the file name, without surrounding blanks.
void trim(char* text) {
    size_t length = strlen(text);
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t')) text[--length] = 0;
    size_t start = strspn(text, " \t");
    memmove(text, text + start, length - start + 1);
}

// The console drops NUL bytes, so they are dropped here first: the rest of the chunk
// goes in one write, however many NULs it holds ("%.*s" would stop at the first).
void print_bytes(char* bytes, UINT count) {
    UINT kept = 0;
    for (UINT i = 0; i < count; ++i)
        if (bytes[i] != 0) bytes[kept++] = bytes[i];
    if (kept > 0) vexlo_printf("%.*s", int(kept), bytes);
}

}  // namespace

INT WinMain(HINSTANCE instance, HINSTANCE previous_instance, LPSTR command_line, INT show_state) {
    // A path is refused rather than cut: a cut path could name another file.
    char name[262] = {};
    const char* line = command_line != NULL ? command_line : "";
    bool too_long = strlen(line) >= sizeof name;
    if (!too_long) strcpy(name, line);
    trim(name);
    vexlo_set_title(name[0] != 0 ? name : "vcat");
    if (!vexlo_init(instance, previous_instance, show_state, 0)) return 1;
    if (too_long) {
        vexlo_puts("vcat: the file name is too long");
        return 1;
    }
    if (name[0] == 0) {
        vexlo_puts("usage: vcat FILE");
        return 1;
    }
    OFSTRUCT of;
    HFILE file = OpenFile(name, &of, OF_READ);
    if (file == HFILE_ERROR) {
        vexlo_printf("vcat: cannot open %s\n", name);
        return 1;
    }
    char chunk[CHUNK];
    UINT got;
    while ((got = _lread(file, chunk, CHUNK)) != 0 && got != UINT(-1)) print_bytes(chunk, got);
    _lclose(file);
    return 0;
}

static const W16Export exports[] = {W16_EXPORT(WNDPROC, 1)};
static const W16Resource resources[] = {vexlo_icon_resource};

W16_MODULE("VCAT", "Shows a text file in a console window", 0, 4096, 5120, exports, 1, resources, 1);
