#include "platform/ansi.h"

#include <gtest/gtest.h>

namespace veridon {
namespace {

TEST(Ansi, CodePageTableBothWays) {
  struct Case {
    unsigned char byte;
    char32_t cp;
  } cases[] = {
      {0x41, U'A'},     {0x80, 0x20AC}, {0x8A, 0x0160}, {0x9F, 0x0178}, {0x96, 0x2013},
      {0xC4, 0x00C4},   {0xDF, 0x00DF}, {0xFF, 0x00FF}, {0xA0, 0x00A0}, {0x81, 0x0081},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnsiToCodePoint(c.byte), c.cp) << int(c.byte);
    EXPECT_EQ(static_cast<unsigned char>(CodePointToAnsi(c.cp)), c.byte) << int(c.byte);
  }
  // Every byte survives the trip through UTF-8 and UTF-16.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
  EXPECT_EQ(Utf16ToAnsi(AnsiToUtf16(all)), all);
  EXPECT_EQ(CodePointToAnsi(0x4E2D), '?');
}

TEST(Ansi, Utf8AtTheEdges) {
  EXPECT_EQ(AnsiToUtf8("\xC4pfel \x80"), "\xC3\x84pfel \xE2\x82\xAC");
  EXPECT_EQ(Utf8ToAnsi("\xC3\xBC" "ber"), "\xFC" "ber");
  // Broken sequences and characters outside the code page become "?".
  EXPECT_EQ(Utf8ToAnsi("a\xC3"), "a?");
  EXPECT_EQ(Utf8ToAnsi("a\xFFz"), "a?z");
  EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD"), "?");
  // An overlong form is no letter: "e" in two, three and four bytes, "/" in
  // two, "\xFC" in three; so are surrogates and what lies beyond U+10FFFF.
  for (const char* invalid : {"\xC1\xA5", "\xE0\x81\xA5", "\xF0\x80\x81\xA5", "\xC0\xAF", "\xE0\x83\xBC",
                              "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    EXPECT_EQ(Utf8ToAnsi(std::string("setup.") + invalid + "xe"), "setup.?xe") << invalid;
    EXPECT_EQ(Utf8ToAnsiSearchText(std::string("gr") + invalid + "ce"), "gr\x81" "ce") << invalid;
  }
  // The shortest forms at the edges stay what they are.
  EXPECT_EQ(Utf8ToAnsi("\xC2\xA0\xE0\xA0\x80\xF0\x90\x80\x80"), "\xA0??");
  EXPECT_EQ(Utf16ToAnsi(u"\U0001F600x"), "?x");
}

TEST(Ansi, SearchTextMarksWhatTheCodePageLacks) {
  struct Case {
    const char* utf8;
    std::u16string utf16;
    std::string ansi;
  } const cases[] = {
      {"\xC4\x80", u"\u0100", "\x81"},                        // Ā
      {"\xEF\xAC\x81re", u"\uFB01re", "\x81re"},              // the ligature ﬁ
      {"caf\xC3\xA9?", u"caf\u00E9?", "caf\xE9?"},             // a typed "?" stays one
      {"\xE2\x82\xAC \xC5\xA0", u"\u20AC \u0160", "\x80 \x8A"},  // € Š are in the code page
      {"\xC2\x81\xC2\x9D", u"\u0081\u009D", "\x81\x81"},      // the bytes Windows leaves undefined
      {"\xF0\x9F\x98\x80x", u"\U0001F600x", "\x81x"},          // one mark for a surrogate pair
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToAnsiSearchText(c.utf8), c.ansi) << c.utf8;
    EXPECT_EQ(Utf16ToAnsiSearchText(c.utf16), c.ansi) << c.utf8;
  }
  EXPECT_EQ(Utf8ToAnsiSearchText("a\xC3"), "a\x81");  // malformed
  EXPECT_TRUE(HoldsNoAnsiChar("x\x81"));
  EXPECT_FALSE(HoldsNoAnsiChar("x?"));
}

TEST(Ansi, UpperCase) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"abc xyz", "ABC XYZ"},
      {"\xE4\xF6\xFC", "\xC4\xD6\xDC"},  // ä ö ü
      {"\xDF", "\xDF"},                  // ß has no capital
      {"\xE9", "\xC9"},                  // é
      {"\xFF", "\x9F"},                  // ÿ -> Ÿ
      {"\x9A\x9C\x9E", "\x8A\x8C\x8E"},  // š œ ž
      {"\xF7\xB5", "\xF7\xB5"},          // ÷ and µ stay
      {"Stra\xDF" "e 12", "STRA\xDF" "E 12"},
  };
  for (const Case& c : cases) EXPECT_EQ(AnsiUpperCase(c.in), c.out) << c.in;
  EXPECT_EQ(AnsiLowerCase("\xC4\xD6\xDC" "ABC\x9F"), "\xE4\xF6\xFC" "abc\xFF");
  EXPECT_TRUE(AnsiSameText("\xE4pfel", "\xC4PFEL"));
  EXPECT_FALSE(AnsiSameText("abc", "abcd"));
  EXPECT_FALSE(AnsiSameText("\xDF", "SS"));
}

TEST(Ansi, TrimRemovesBlanksAndControlCharacters) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {" 182 ", "182"}, {"\t\r\n0182\x01", "0182"}, {"   ", ""}, {"", ""},
      {"a b", "a b"},   {std::string("\0x\0", 3), "x"}, {"\xA0x\xA0", "\xA0x\xA0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Trim(c.in), c.out);
}

}  // namespace
}  // namespace veridon
