/*
 * Pins down how a tab-separated theme line becomes an entry: field 2, a text and field 4, joined
 * by "|". One test gives single lines to ThemeTableEntry; the others put a file, a folder or
 * nothing at 07_HTML\themen.tab and call ReadThemeTable, which fills the caller's vector in file
 * order up to a Ctrl-Z. Failures are expected as EInOutError with the vector still empty.
 */
#include "search/themetable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search_fixture.h"

namespace veridon {
namespace {

struct EntryCase {
  const char* line;
  const char* entry;
};

// The text is field 3 without its last three characters if it is longer than that; if field 3 is
// empty, it is what pairs of "#" enclose in the rest of the line, joined by " - ". In the first
// case x, y and z lie outside the pairs and are dropped.
const EntryCase kEntries[] = {
    {"7\tGrace\t\t01820183\tx#Love#y#Faith#z", "Grace|Love - Faith|01820183"},
    {"7\tGrace\t\t0182\t#  ##Faith#", "Grace|Faith|0182"},   // the blank piece is skipped
    {"7\tGrace\t\t0182\t#\t#Faith#", "Grace|\t|0182"},  // a tab is not a blank: kept
    {"7\tGrace\t\t0182\t#Love", "Grace||0182"},              // no closing "#"
    {"7\tGrace\t\t0182\t#Love#Hope", "Grace|Love|0182"},      // text after the last pair
    {"7\tGrace\t\t0182\t#Love#x#Hope", "Grace|Love|0182"},    // unpaired last "#"
    {"7\tGrace\t\t0182\ta\t#Lo\tve#", "Grace|Lo\tve|0182"},  // the rest keeps its tabs
    {"7\tGrace\tOf grace abc\t0182\t#Love#", "Grace|Of grace |0182"},  // field 3 wins, loses 3
    {"7\tGrace\tabc\t0182", "Grace|abc|0182"},               // exactly three: stored whole
    {"7\tGrace\tabcd\t0182", "Grace|a|0182"},
    {"7\tGrace\t\t0182\t##", "Grace||0182"},                 // a rest of 2 characters is not used
    {"7\tGrace\t\t0182\t#ab#", "Grace|ab|0182"},
    {"7\tGrace", "Grace||"},                                 // missing fields are empty
    {"7", "||"},
    {"", "||"},
};

TEST(ThemeTable, EntryOfLine) {
  for (const auto& c : kEntries) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ThemeTableEntry(c.line), c.entry);
  }
}

using ThemeTableFile = test::SearchTest;

TEST_F(ThemeTableFile, ReadsLinesToCtrlZ) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> entries;
  };
  // Each "desc" is cut to "d". Literals are split before "2" and "ber" because a hex escape takes
  // in every hex digit that follows it.
  const Case cases[] = {
      {"LF", "1\tA\tdesc\t0182\n2\tB\tdesc\t0183\n", {"A|d|0182", "B|d|0183"}},
      {"CR LF", "1\tA\tdesc\t0182\r\n2\tB\tdesc\t0183\r\n", {"A|d|0182", "B|d|0183"}},
      {"last line without end", "1\tA\tdesc\t0182\n2\tB\tdesc\t0183", {"A|d|0182", "B|d|0183"}},
      {"empty line", "1\tA\tdesc\t0182\n\n2\tB\tdesc\t0183\n", {"A|d|0182", "||", "B|d|0183"}},
      {"Ctrl-Z ends the file", "1\tA\tdesc\t0182\n\x1A" "2\tB\tdesc\t0183\n", {"A|d|0182"}},
      {"Ctrl-Z inside a line", "1\tA\tdesc\t0182\x1A\n2\tB\tdesc\t0183\n", {"A|d|0182"}},
      {"repeated lines stay", "1\tA\tdesc\t0182\n1\tA\tdesc\t0182\n", {"A|d|0182", "A|d|0182"}},
      {"Windows-1252 kept", "1\t\xDC" "ber\tdesc\t0182\n", {"\xDC" "ber|d|0182"}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("07_HTML\\themen.tab", c.bytes);
    std::vector<std::string> table;
    ReadThemeTable(table);
    EXPECT_EQ(table, c.entries);
  }
}

TEST_F(ThemeTableFile, MissingFileIsFileNotFound) {
  std::vector<std::string> table;
  try {
    ReadThemeTable(table);
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "File not found");
  }
  EXPECT_TRUE(table.empty());
}

TEST_F(ThemeTableFile, FolderInPlaceOfTheFileIsAnError) {
  // POSIX systems let a folder be opened for reading and fail only at the read, so a successful
  // open does not prove a file.
  std::filesystem::create_directories(Native("07_HTML\\themen.tab"));
  std::vector<std::string> table;
  EXPECT_THROW(ReadThemeTable(table), EInOutError);
  EXPECT_TRUE(table.empty());
}

}  // namespace
}  // namespace veridon
