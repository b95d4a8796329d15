// Windows Latin 1 and Unicode, both ways. Bytes below 0x80 and from 0xA0 up are the
// same code points; 0x80-0x9F hold the typographic extras.
#pragma once

#include <cstdint>
#include <string>

namespace w16 {

// The byte for a Unicode code point; 0 when Windows Latin 1 has no such character.
uint8_t cp1252_from_unicode(uint32_t code_point);
// The code point of a byte; U+FFFD for the five bytes that stand for nothing.
uint32_t unicode_from_cp1252(uint8_t byte);

// A Windows Latin 1 string as UTF-8, and as ISO Latin-1 with '?' for what it lacks.
std::string utf8_from_cp1252(const std::string& text);
std::string latin1_from_cp1252(const std::string& text);

// Decodes the UTF-8 sequence at s[i] into code, returning its length; 0 when s[i] does
// not start a well-formed sequence.
size_t utf8_sequence(const std::string& s, size_t i, uint32_t& code);
// Text from outside: UTF-8 as the Windows Latin 1 characters it spells ('?' for those
// it lacks), and bytes that are not UTF-8 as Latin 1 as they stand.
std::string cp1252_from_utf8(const std::string& text);
// Line ends: CR LF, as Windows text has them, to LF, as this system's text has them;
// and LF (alone) to CR LF.
std::string lf_from_crlf(const std::string& text);
std::string crlf_from_lf(const std::string& text);
// ISO Latin-1 as Windows Latin 1: the C1 controls, which it cannot show, become '?'.
std::string cp1252_from_latin1(const std::string& text);

}  // namespace w16
