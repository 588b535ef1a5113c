/*
 * Converts text between Windows-1252 bytes, UTF-8 and UTF-16, and folds case and trims on the
 * bytes themselves. Each conversion goes through a single code point: a decoder (NextUtf8 or
 * ForEachCodePoint) yields it, and a mapper built on the kHigh table turns it into one byte, or
 * the other way round. The plain and the search conversions share the decoders and differ only in
 * the mapper, which decides what stands for a character without a byte. The functions keep no
 * state between calls, and the case functions map one byte to one byte, so lengths never change.
 */
#include "platform/ansi.h"

#include <array>

namespace veridon {
namespace {

// Code points of 0x80 to 0x9F; everything else in the code page equals its
// Latin-1 code point.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// The leading byte carries the length and the top bits, each further byte six more bits: U+20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at text[i]; advances i. Returns U+FFFD for
// malformed input (which CodePointToAnsi turns into '?'): a broken sequence,
// a code point beyond U+10FFFF or a surrogate, and an overlong form, which
// spells a character in more bytes than it needs ("\xC1\xA5" for "e") and
// would let a name or a search word pass for another.
char32_t NextUtf8(std::string_view text, std::size_t& i) {
  // The caller must ensure i < text.size(). One byte is consumed before any check, so the callers'
  // loops advance even on malformed input.
  const auto b0 = static_cast<unsigned char>(text[i++]);
  if (b0 < 0x80) return b0;
  int extra = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size()) return 0xFFFD;
    const auto b = static_cast<unsigned char>(text[i]);
    // The offending byte is not consumed and starts the next sequence: C3 followed by "A" gives
    // U+FFFD and then "A".
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  // The smallest code point that needs this many continuation bytes, indexed by extra. C1 A5
  // decodes to 0x65, below 0x80, and is refused.
  static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

}  // namespace

char32_t AnsiToCodePoint(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F) return kHigh[c - 0x80];
  return c;
}

char CodePointToAnsi(char32_t cp) {
  // 0x80 to 0x9F must go through the table: U+0080 is not in it and becomes '?', while U+0081 is
  // found at index 1 and becomes byte 0x81.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (std::size_t k = 0; k < kHigh.size(); ++k) {
    if (kHigh[k] == cp) return static_cast<char>(0x80 + k);
  }
  return '?';
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char c : ansi) AppendUtf8(out, AnsiToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  // Enough for the whole result, since each output byte uses up at least one input byte.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) out.push_back(CodePointToAnsi(NextUtf8(utf8, i)));
  return out;
}

namespace {

char CodePointToSearchText(char32_t cp) {
  switch (cp) {
    // CodePointToAnsi would find these in kHigh and return five different bytes; here they all
    // become the one marker.
    case 0x0081: case 0x008D: case 0x008F: case 0x0090: case 0x009D: return kNoAnsiChar;
    default: break;
  }
  const char c = CodePointToAnsi(cp);
  // A '?' from the mapper is genuine only if the code point was U+003F itself; otherwise it meant
  // "no such character".
  return c == '?' && cp != U'?' ? kNoAnsiChar : c;
}

// The code points of UTF-16 text, a surrogate pair as one; a lone surrogate
// stays as it is (and has no byte in the code page).
template <class F>
void ForEachCodePoint(std::u16string_view utf16, F&& f) {
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size()) {
      const char32_t lo = utf16[i + 1];
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // Each half supplies ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
        // extra step of i skips the low half.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    f(cp);
  }
}

}  // namespace

std::string Utf8ToAnsiSearchText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) out.push_back(CodePointToSearchText(NextUtf8(utf8, i)));
  return out;
}

std::string Utf16ToAnsiSearchText(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  ForEachCodePoint(utf16, [&out](char32_t cp) { out.push_back(CodePointToSearchText(cp)); });
  return out;
}

std::u16string AnsiToUtf16(std::string_view ansi) {
  std::u16string out;
  out.reserve(ansi.size());
  // The cast loses nothing: the largest code point in the table is 0x2122, so one unit per byte is
  // enough.
  for (char c : ansi) out.push_back(static_cast<char16_t>(AnsiToCodePoint(static_cast<unsigned char>(c))));
  return out;
}

std::string Utf16ToAnsi(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  ForEachCodePoint(utf16, [&out](char32_t cp) { out.push_back(CodePointToAnsi(cp)); });
  return out;
}

char AnsiUpperChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  // 0xF7 is the division sign, and 32 below it lies the multiplication sign, not a capital. 0xFF
  // is left to the switch because 0xFF - 32 would be 0xDF, "ß".
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
  switch (u) {
    case 0x9A: return static_cast<char>(0x8A);  // š Š
    case 0x9C: return static_cast<char>(0x8C);  // œ Œ
    case 0x9E: return static_cast<char>(0x8E);  // ž Ž
    case 0xFF: return static_cast<char>(0x9F);  // ÿ Ÿ
    default: return c;
  }
}

char AnsiLowerChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
  // The range stops at 0xDE so that "ß" (0xDF) does not turn into 0xFF, "ÿ".
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<char>(u + 32);
  switch (u) {
    case 0x8A: return static_cast<char>(0x9A);
    case 0x8C: return static_cast<char>(0x9C);
    case 0x8E: return static_cast<char>(0x9E);
    case 0x9F: return static_cast<char>(0xFF);
    default: return c;
  }
}

std::string AnsiUpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AnsiUpperChar(c);
  return out;
}

std::string AnsiLowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AnsiLowerChar(c);
  return out;
}

bool AnsiSameText(std::string_view a, std::string_view b) {
  // Folding keeps the length, so texts of different length cannot match: "ß" and "SS" differ.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AnsiUpperChar(a[i]) != AnsiUpperChar(b[i])) return false;
  }
  return true;
}

std::string Trim(std::string_view text) {
  // The kept text is [b, e). For a text of blanks only, b runs up to e and the result is empty.
  // The unsigned casts keep accented letters, negative where char is signed, from counting as
  // control characters.
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
  return std::string(text.substr(b, e - b));
}

}  // namespace veridon
