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

// The console drops NUL bytes, so they are dropped here first and what is left is
// gathered into whole pieces: NUL-dense data costs no more writes than text.
struct Output {
    char bytes[CHUNK];
    UINT count;
};

void flush_output(Output* out) {
    if (out->count > 0) vexlo_printf("%.*s", int(out->count), out->bytes);
    out->count = 0;
}

void add_output(Output* out, const char* bytes, UINT count) {
    for (UINT i = 0; i < count; ++i) {
        if (bytes[i] == 0) continue;
        out->bytes[out->count++] = bytes[i];
        if (out->count == CHUNK) flush_output(out);
    }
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
    Output out;
    out.count = 0;
    UINT got;
    while ((got = _lread(file, chunk, CHUNK)) != 0 && got != UINT(-1)) add_output(&out, chunk, got);
    flush_output(&out);
    _lclose(file);
    return 0;
}

static const W16Export exports[] = {W16_EXPORT(WNDPROC, 1)};
static const W16Resource resources[] = {vexlo_icon_resource};

W16_MODULE("VCAT", "Shows a text file in a console window", 0, 4096, 5120, exports, 1, resources, 1);
