/*
 * Turns the text of an input script into ScriptCommands, line by line. Both ways in go through
 * parse_script_line, which has parse_line look the command up in commands_table and check its
 * arguments, then puts the line number in front of any error. parse_script reads a whole stream
 * and hands its commands over only when every line was good. ScriptReader::next reads a descriptor
 * and returns one command per call, so commands may already have been carried out when a later
 * line turns out wrong. Both stop gathering an overlong line soon after line_bytes and leave the
 * refusal to parse_script_line.
 */
#include "system/script.h"

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>

#include "screen/cp1252.h"

namespace w16 {

namespace {

using Kind = ScriptCommand::Kind;

// A row with numbers of 0 or more is handled by the common code at the end of parse_line. A row
// with -1 needs its own branch there, because the common code would turn the -1 into a huge count.
struct CommandInfo {
    Kind kind;
    const char* name;
    int numbers;   // how many numbers it takes; -1 for commands with other arguments
    int least;     // the range of its numbers
    int most;
    const char* usage;
};

using namespace script_limits;

constexpr std::array<CommandInfo, 15> commands_table{{
    {Kind::wait, "wait", 1, 0, wait_ms, "wait MS"},
    {Kind::type, "type", -1, 0, 0, "type TEXT"},
    {Kind::key, "key", -1, 0, 0, "key NAME [xN]"},
    {Kind::click, "click", 2, -coordinate, coordinate, "click X Y"},
    {Kind::hover, "hover", 2, -coordinate, coordinate, "hover X Y"},
    {Kind::drag, "drag", 4, -coordinate, coordinate, "drag X1 Y1 X2 Y2"},
    {Kind::resize, "resize", 2, 0, coordinate, "resize W H"},
    {Kind::move, "move", 2, -coordinate, coordinate, "move X Y"},
    {Kind::close, "close", 0, 0, 0, "close"},
    {Kind::snap, "snap", -1, 0, 0, "snap [--cursor] FILE"},
    {Kind::snaptext, "snaptext", -1, 0, 0, "snaptext FILE"},
    {Kind::start, "start", -1, 0, 0, "start PROGRAM [ARGS]"},
    {Kind::clipboard_set, "clipboard-set", -1, 0, 0, "clipboard-set FILE"},
    {Kind::clipboard_get, "clipboard-get", -1, 0, 0, "clipboard-get FILE"},
    {Kind::wheel, "wheel", 3, -coordinate, coordinate, "wheel X Y N"},
}};

bool blank(char c) { return c == ' ' || c == '\t'; }

// Runs of blanks count as one separator, so no word is ever empty; parse_number relies on that
// when it looks at word[0]. A string of blanks gives no words.
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> words;
    size_t i = 0;
    for (;;) {
        while (i < s.size() && blank(s[i])) ++i;
        if (i == s.size()) return words;
        size_t j = i;
        while (j < s.size() && !blank(s[j])) ++j;
        words.push_back(s.substr(i, j - i));
        i = j;
    }
}

// Blanks inside are kept, so a file name may contain spaces.
std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && blank(s[a])) ++a;
    while (b > a && blank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// Any run of digits is a number; one too large to hold stays above every bound, for
// the caller's range check to refuse.
bool parse_number(const std::string& word, long long& value, std::string& error) {
    size_t i = word[0] == '-' ? 1 : 0;
    if (i == word.size()) {
        error = "'" + word + "' is not a number";
        return false;
    }
    long long v = 0;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') {
            error = "'" + word + "' is not a number";
            return false;
        }
        // Stops growing at 13 digits, far below the limit of long long: twenty nines end as
        // 9999999999999. The digits after that are still checked, so a stray letter at the end is
        // found.
        if (v < 1000000000000LL) v = v * 10 + (word[i] - '0');
    }
    value = word[0] == '-' ? -v : v;
    return true;
}

// Turns the UTF-8 and escapes of a type command into Windows Latin 1, one byte per character, and
// refuses what key_for_char has no stroke for. On failure text holds what was decoded so far.
bool decode_text(const std::string& raw, std::string& text, std::string& error) {
    text.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        uint8_t c = uint8_t(raw[i]);
        if (c == '\\') {
            if (i + 1 == raw.size()) {
                error = "'\\' at the end of the line (write \\\\ for a backslash)";
                return false;
            }
            switch (raw[++i]) {
            case 'n': c = '\n'; break;
            case 't': c = '\t'; break;
            case 'b': c = '\b'; break;
            case 'e': c = 27; break;
            case '\\': c = '\\'; break;
            default:
                error = std::string("unknown escape \\") + raw[i] +
                        " (known: \\n \\t \\b \\e \\\\)";
                return false;
            }
        } else if (c >= 0x80) {
            uint32_t code = 0;
            // A length of 0 leaves c as the raw byte, which is then taken as a Latin 1 character.
            if (size_t length = utf8_sequence(raw, i, code)) {
                // Codes up to 0xFF become the byte of the same value: U+00E9, written C3 A9, gives
                // 0xE9. Higher ones need the table, where 0 means there is no such character.
                if (code <= 0xFF) {
                    c = uint8_t(code);
                } else {
                    c = cp1252_from_unicode(code);
                    if (c == 0) {
                        char u[16];
                        std::snprintf(u, sizeof u, "U+%04X", unsigned(code));
                        error = std::string("character ") + u +
                                " cannot be typed (not in Windows Latin 1)";
                        return false;
                    }
                }
                // One less than the length, because the loop's own ++i steps over the last byte.
                i += length - 1;
            }
        }
        // The stroke itself is thrown away; the call only tests that there is one. Bytes from 128
        // up always pass, while 0, 30 and 31 are refused.
        KeyStroke key;
        if (!key_for_char(c, key)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", unsigned(c));
            error = std::string("character ") + hex + " cannot be typed";
            return false;
        }
        text.push_back(char(c));
    }
    return true;
}

enum class LineResult { empty, command, error };

// Numbers and start arguments are appended to c and its other fields are set only when given, so c
// must come in newly made.
LineResult parse_line(const std::string& line, ScriptCommand& c, std::string& error) {
    size_t i = 0;
    while (i < line.size() && blank(line[i])) ++i;
    if (i == line.size() || line[i] == '#') return LineResult::empty;
    // A '#' ends the word as a blank does, so "close#now" is the command close.
    size_t j = i;
    while (j < line.size() && !blank(line[j]) && line[j] != '#') ++j;
    std::string word = line.substr(i, j - i);

    const CommandInfo* info = nullptr;
    for (const CommandInfo& k : commands_table)
        if (::strcasecmp(word.c_str(), k.name) == 0) info = &k;
    if (!info) {
        error = "unknown command '" + word + "'";
        return LineResult::error;
    }
    c.kind = info->kind;
    auto fail = [&](const std::string& why) {
        error = std::string(info->name) + ": " + why + " (" + info->usage + ")";
        return LineResult::error;
    };

    // Handled before comments are cut off, so that '#' can be typed: "type a # b" types all of "a
    // # b". Just one blank separates the command from its text; further blanks, also at the end,
    // are typed.
    if (c.kind == Kind::type) {
        if (j == line.size() || line[j] == '#' || j + 1 == line.size())
            return fail("missing text");
        std::string why;
        if (!decode_text(line.substr(j + 1), c.text, why)) return fail(why);
        return LineResult::command;
    }

    std::string rest = line.substr(j);
    // Without a '#' find gives npos and the whole rest stays. File names and program arguments
    // therefore cannot contain '#'.
    rest = rest.substr(0, rest.find('#'));
    std::vector<std::string> args = split(rest);

    switch (c.kind) {
    case Kind::key: {
        if (args.empty()) return fail("missing key name");
        if (args.size() > 2) return fail("unexpected '" + args[2] + "'");
        std::string why;
        if (!parse_key_name(args[0], c.key, why)) return fail(why);
        if (args.size() == 2) {
            const std::string& r = args[1];
            long long n = 0;
            // The size test comes first, so r[1] exists and parse_number gets at least one
            // character. "x-3" is reported as a bad count, not as one out of range.
            if (r.size() < 2 || (r[0] != 'x' && r[0] != 'X') || r[1] == '-' ||
                !parse_number(r.substr(1), n, why))
                return fail("bad repeat count '" + r + "', expected xN");
            if (n < 1 || n > repeat)
                return fail("repeat count must be from 1 to " + std::to_string(repeat));
            c.repeat = int(n);
        }
        return LineResult::command;
    }
    case Kind::snap:
        if (!args.empty() && args[0] == "--cursor") {
            c.cursor = true;
            // Cuts the text behind the option, whose name has 8 characters, instead of joining
            // args again, which would lose repeated blanks in the file name. The option counts
            // only as the first word and in lower case.
            rest = rest.substr(rest.find("--cursor") + 8);
        }
        [[fallthrough]];
    case Kind::snaptext:
    case Kind::clipboard_set:
    case Kind::clipboard_get:
        c.text = trim(rest);
        if (c.text.empty()) return fail("missing file name");
        return LineResult::command;
    case Kind::start:
        if (args.empty()) return fail("missing program");
        c.text = args[0];
        // The arguments are joined with single blanks, whatever stood between them in the script.
        for (size_t k = 1; k < args.size(); ++k) c.args += (k > 1 ? " " : "") + args[k];
        return LineResult::command;
    default:
        break;
    }

    // Only commands with a fixed count of numbers get here; for close it is 0, so any argument is
    // unexpected.
    size_t wanted = size_t(info->numbers);
    if (args.size() < wanted)
        return fail("needs " + std::to_string(wanted) + (wanted == 1 ? " number" : " numbers") +
                    ", got " + std::to_string(args.size()));
    if (args.size() > wanted) return fail("unexpected '" + args[wanted] + "'");
    for (const std::string& a : args) {
        long long v = 0;
        std::string why;
        if (!parse_number(a, v, why)) return fail(why);
        if (v < 0 && info->least == 0) return fail("'" + a + "' must not be negative");
        if (v < info->least || v > info->most)
            return fail("'" + a + "' is out of range (" + std::to_string(info->least) + " to " +
                        std::to_string(info->most) + ")");
        // The range check above has already bounded v by two int values, so the cast loses
        // nothing.
        c.numbers.push_back(int(v));
    }
    // A table row has one range for all its numbers, so the third number of wheel, its notches,
    // gets its own bound here.
    if (c.kind == Kind::wheel && std::abs(c.numbers[2]) > notches)
        return fail("'" + args[2] + "' is out of range (-" + std::to_string(notches) + " to " +
                    std::to_string(notches) + " notches)");
    return LineResult::command;
}

}  // namespace

const char* script_command_name(ScriptCommand::Kind kind) {
    for (const CommandInfo& k : commands_table)
        if (k.kind == kind) return k.name;
    return "?";
}

// There are three results: false with error, true with a command, and true with command empty for
// a blank line or a comment. Callers must look at command even after true.
bool parse_script_line(const std::string& line, int number, std::optional<ScriptCommand>& command,
                       std::string& error) {
    command.reset();
    std::string text = line;
    // Takes off the '\r' of a line ending in "\r\n" before the length is measured, so that it does
    // not count towards line_bytes.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::string why;
    if (text.size() > line_bytes) {
        why = "longer than " + std::to_string(line_bytes) + " bytes";
    } else {
        ScriptCommand c;
        c.line = number;
        switch (parse_line(text, c, why)) {
        case LineResult::empty: return true;
        case LineResult::command: command = std::move(c); return true;
        case LineResult::error: break;
        }
    }
    error = "line " + std::to_string(number) + ": " + why;
    return false;
}

namespace {

// A line is read only up to the bound (and its '\r'): a longer one is refused
// without being held whole. False at the end of the input.
bool read_bounded_line(std::istream& in, std::string& line) {
    line.clear();
    std::streambuf* buf = in.rdbuf();
    for (;;) {
        // Kept as an int, so that a byte 0xFF is not mistaken for the end of the input.
        int c = buf->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            // A last line without '\n' is still delivered; the next call then finds nothing and
            // returns false.
            return !line.empty();
        }
        if (c == '\n') return true;
        line.push_back(char(c));
        // Returns once line_bytes + 2 characters are held. Even without a final '\r' that leaves
        // line_bytes + 1, which parse_script_line refuses. The rest of the line stays unread, as
        // parse_script stops at the error.
        if (line.size() > line_bytes + 1) return true;
    }
}

}  // namespace

// Commands are collected apart and appended at the end, so on failure the caller's vector is
// unchanged. Blank lines and comments count in the line numbers.
bool parse_script(std::istream& in, std::vector<ScriptCommand>& commands, std::string& error) {
    std::vector<ScriptCommand> parsed;
    std::string line;
    std::optional<ScriptCommand> c;
    // Reading goes straight to the stream buffer, so the sentry does the stream's usual
    // preparation. The true keeps it from skipping white space, which would swallow empty lines at
    // the start and shift the line numbers.
    std::istream::sentry ready(in, true);
    for (int number = 1; ready && read_bounded_line(in, line); ++number) {
        if (!parse_script_line(line, number, c, error)) return false;
        if (c) parsed.push_back(std::move(*c));
    }
    if (in.bad()) {
        error = "the script could not be read";
        return false;
    }
    commands.insert(commands.end(), parsed.begin(), parsed.end());
    return true;
}

std::unique_ptr<ScriptReader> ScriptReader::open(const std::string& path, std::string& error) {
    // Standard input is not owned, so the destructor leaves it open.
    if (path == "-") return std::unique_ptr<ScriptReader>(new ScriptReader(STDIN_FILENO, false));
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st{};
    // Opening a folder for reading succeeds and only read would fail; this reports it at once, as
    // an error of open.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        fd = -1;
        // Set after the close, which may change errno itself.
        errno = EISDIR;
    }
    if (fd < 0) {
        error = "cannot read script " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<ScriptReader>(new ScriptReader(fd, true));
}

ScriptReader::~ScriptReader() {
    if (owned_) ::close(fd_);
}

// Serves lines from pending_ and reads more only when no full line is held. start_ is the first
// byte not yet taken, and no '\n' lies between it and scanned_. A negative timeout_ms blocks in
// read; otherwise each wait for input lasts at most that long, and Status::waiting keeps the
// partial line for the next call.
ScriptReader::Status ScriptReader::next(ScriptCommand& command, std::string& error, int timeout_ms) {
    for (;;) {
        size_t held = pending_.size() - start_;
        if (at_end_ && held == 0) return Status::end;
        // Starts where the last search ended, so a line arriving in small pieces is not searched
        // again from its beginning; start_ is the later one once lines have been taken.
        size_t end = pending_.find('\n', std::max(scanned_, start_));
        // The last line may lack its '\n'; a line past the bound is taken as it stands,
        // to be refused.
        if (end == std::string::npos && (at_end_ || held > line_bytes + 1)) end = pending_.size();
        if (end != std::string::npos) {
            std::string line = pending_.substr(start_, end - start_);
            // When the line had no '\n', end is already the size, and one more would point past
            // the buffer.
            start_ = std::min(end + 1, pending_.size());
            std::optional<ScriptCommand> c;
            if (!parse_script_line(line, ++line_, c, error)) return Status::error;
            if (c) {
                command = std::move(*c);
                return Status::command;
            }
            continue;
        }
        scanned_ = pending_.size();
        if (timeout_ms >= 0) {
            pollfd p{fd_, POLLIN, 0};
            int ready = ::poll(&p, 1, timeout_ms);
            // A signal also gives control back to the caller, whereas the read below is simply
            // repeated after one. Other poll errors go on to read, which reports them.
            if (ready == 0 || (ready < 0 && errno == EINTR)) return Status::waiting;
        }
        // What was taken goes only now, so each byte is moved at most once per read.
        pending_.erase(0, start_);
        // scanned_ was just set to the full size, so it is not below start_: with 120 bytes held
        // and 100 taken, it becomes 20.
        scanned_ -= start_;
        start_ = 0;
        char buf[16384];
        ssize_t got = ::read(fd_, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::string("the script could not be read: ") + std::strerror(errno);
            return Status::error;
        }
        // The loop goes round once more, to deliver a last line without '\n' or to return
        // Status::end. After this read is not called again.
        if (got == 0) at_end_ = true;
        pending_.append(buf, size_t(got));
    }
}

}  // namespace w16
