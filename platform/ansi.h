// Windows-1252 text, the system's 8-bit code page, and its conversions at the
// edges: to and from Unicode (UTF-8 at the file system and on command lines,
// UTF-16 for windows). Inside the system every text is Windows-1252.
#pragma once

#include <string>
#include <string_view>

namespace veridon {

// The Unicode code point of a Windows-1252 byte. The five bytes that the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to U+0081 etc.,
// as Windows' own conversion does.
char32_t AnsiToCodePoint(unsigned char c);
// The Windows-1252 byte of a code point, or '?' when the code page has none.
char CodePointToAnsi(char32_t cp);

std::string AnsiToUtf8(std::string_view ansi);
// Invalid UTF-8 (overlong forms and surrogates too) and code points outside
// the code page become '?'.
std::string Utf8ToAnsi(std::string_view utf8);
std::u16string AnsiToUtf16(std::string_view ansi);
std::string Utf16ToAnsi(std::u16string_view utf16);

// Search text. A character that the code page lacks can occur neither in the
// indexes nor in the theme table, so a search word holding one finds nothing.
// Turned into "?" it would find every "?" (and, since a word's normal form
// keeps letters only, the rest of the word everywhere). The search conversions
// put kNoAnsiChar for such a character instead: a byte that the code page
// leaves undefined, which they also put for the five control characters that
// Windows maps those bytes to and for malformed input, so that it stands for
// nothing a user typed.
inline constexpr char kNoAnsiChar = '\x81';
std::string Utf8ToAnsiSearchText(std::string_view utf8);
std::string Utf16ToAnsiSearchText(std::u16string_view utf16);
// Whether a text holds kNoAnsiChar, a character that matches nothing.
inline bool HoldsNoAnsiChar(std::string_view text) { return text.find(kNoAnsiChar) != std::string_view::npos; }

// The ANSI case conversions of the code page: a-z, the accented letters
// 0xE0-0xFE (except 0xF7) and 0x9A/0x9C/0x9E/0xFF gain their capitals;
// "ß" (0xDF) and "µ" have none and stay.
char AnsiUpperChar(char c);
char AnsiLowerChar(char c);
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);
// Whole-string comparison ignoring case under those conversions.
bool AnsiSameText(std::string_view a, std::string_view b);

// Removes blanks and control characters (codes 0 to 32) at both ends.
std::string Trim(std::string_view text);

}  // namespace veridon
