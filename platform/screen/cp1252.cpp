/*
 * Converts text between Windows Latin 1, Unicode, UTF-8 and ISO Latin-1, and between line-end
 * styles. One table for 0x80-0x9F serves both directions: indexed by byte one way, searched by
 * code point the other. The string functions build on those two lookups, and text coming in as
 * UTF-8 goes through the sequence decoder first. No state is kept between calls.
 */
#include "screen/cp1252.h"

#include <array>

namespace w16 {
namespace {

// 0x80-0x9F; 0xFFFD marks the unassigned bytes.
constexpr std::array<uint16_t, 32> kHigh = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

}  // namespace

uint8_t cp1252_from_unicode(uint32_t code_point) {
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF))
        return uint8_t(code_point);
    // The table's filler must not match, or U+FFFD would come back as byte 0x81, the first
    // unassigned slot.
    if (code_point == 0xFFFD) return 0;
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == code_point) return uint8_t(0x80 + i);
    return 0;
}

uint32_t unicode_from_cp1252(uint8_t byte) {
    if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
    return byte;
}

std::string utf8_from_cp1252(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        uint32_t u = unicode_from_cp1252(c);
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            // Three bytes are enough, as no table entry exceeds 0xFFFD: byte 0x80 is U+20AC and
            // becomes E2 82 AC.
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

std::string latin1_from_cp1252(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (unicode_from_cp1252(uint8_t(c)) > 0xFF) c = '?';
    return out;
}

// The caller keeps i within s. The code may be overwritten even when 0 is returned.
size_t utf8_sequence(const std::string& s, size_t i, uint32_t& code) {
    auto byte = [&](size_t k) { return uint8_t(s[k]); };
    uint8_t b = byte(i);
    size_t length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
    if (b >= 0xF5) length = 0;
    if (length == 0 || i + length > s.size()) return 0;
    // Keeps the lead byte's payload: five bits for length 2, four for 3, three for 4.
    code = b & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, such as E0 80 80 for 0, and surrogates.
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

std::string cp1252_from_utf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = uint8_t(text[i]);
        uint32_t code = 0;
        const size_t length = c >= 0x80 ? utf8_sequence(text, i, code) : 0;
        // Both ASCII and malformed bytes land here and are copied singly, so decoding resumes at
        // the very next byte.
        if (length == 0) {
            out += char(c);
            continue;
        }
        const uint8_t mapped = cp1252_from_unicode(code);
        out += mapped ? char(mapped) : '?';
        // The loop's own increment steps over the remaining byte.
        i += length - 1;
    }
    return out;
}

std::string lf_from_crlf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

std::string crlf_from_lf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        // Looks back in the input, not the output, so an existing CR LF gains no second CR.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

std::string cp1252_from_latin1(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (uint8_t(c) >= 0x80 && uint8_t(c) < 0xA0) c = '?';
    return out;
}

}  // namespace w16
