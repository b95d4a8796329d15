// Reading the console's text buffer back in tests.
#pragma once

#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "state.h"

// The lines of the text, 0 to cursor_line.
inline std::vector<std::string> text_lines() {
    const ConsoleState& cs = console_state;
    std::vector<std::string> lines;
    const char* p = cs.buffer;
    for (int i = 0; i <= cs.cursor_line; ++i) {
        std::string line(p);
        lines.push_back(line);
        p += line.size() + 1;
    }
    return lines;
}

// The first byte of line index, walked from the start of the text.
inline const char* line_pointer(int index) {
    const char* p = console_state.buffer;
    for (int i = 0; i < index; ++i) p += strlen(p) + 1;
    return p;
}

// What every write must leave behind: the sentinel, bytes of 28 and above between
// the NULs, cursor_line + 1 NULs up to buffer_used, and an output column that counts
// the last line, all inside the text area.
inline ::testing::AssertionResult text_well_formed() {
    const ConsoleState& cs = console_state;
    if (cs.buffer[-1] != 0) return ::testing::AssertionFailure() << "sentinel overwritten";
    if (uint32_t(cs.buffer_used) > cs.buffer_size - 2) {
        return ::testing::AssertionFailure() << "buffer_used " << cs.buffer_used
                                             << " outside the text area";
    }
    int nuls = 0;
    int column = 0;
    for (uint32_t i = 0; i <= cs.buffer_used; ++i) {
        unsigned char byte = static_cast<unsigned char>(cs.buffer[i]);
        if (byte == 0) {
            ++nuls;
            if (i < cs.buffer_used) column = 0;
        } else if (byte < 28) {
            return ::testing::AssertionFailure() << "byte " << int(byte) << " at " << i;
        } else {
            ++column;
        }
    }
    if (cs.buffer[cs.buffer_used] != 0) return ::testing::AssertionFailure() << "no closing NUL";
    if (nuls != cs.cursor_line + 1) {
        return ::testing::AssertionFailure() << nuls << " NULs for cursor_line " << cs.cursor_line;
    }
    if (column != cs.cursor_column) {
        return ::testing::AssertionFailure() << "last line has " << column
                                             << " bytes, cursor_column " << cs.cursor_column;
    }
    return ::testing::AssertionSuccess();
}
