/*
 * Checks the rules that the edition's fixed booklet table and texts must keep. Numbers are
 * compared with the position of their row, and file names are derived again from number and title.
 * Changing a title or number therefore means changing the file name in the same row.
 */
#include "app/edition.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace veridon::edition {
namespace {

// Builds the expected name: "90/1" and a title give "90_1 ", the title and ".pdf".
std::string FileNameFor(std::string_view number, std::string_view title) {
  std::string name(number);
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  name += ' ';
  for (char c : title) {
    // The unsigned cast keeps ANSI letters such as 0xC4, negative in a signed char, from counting
    // as control characters.
    const bool forbidden = std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos ||
                           static_cast<unsigned char>(c) < 0x20;
    name += forbidden ? '_' : c;
  }
  return name + ".pdf";
}

TEST(EditionBooklets, NumberingFollowsTheCatalogueOrder) {
  const auto& rows = Booklets();
  for (int i = 0; i < 33; ++i) EXPECT_EQ(rows[i].number, std::to_string(i + 1));

  // Positions 34 to 58: ascending whole numbers with gaps; 52/53 one number in two parts.
  int previous = 33;
  // Becomes true once a number is skipped; an unbroken run would fail the test.
  bool gap = false;
  for (int pos = 34; pos <= 58; ++pos) {
    std::string number(rows[pos - 1].number);
    if (pos == 52 || pos == 53) {
      const std::string suffix = pos == 52 ? "/1" : "/2";
      ASSERT_EQ(number.substr(number.size() - 2), suffix) << pos;
      number.resize(number.size() - 2);
      const int value = std::stoi(number);
      if (pos == 52) {
        EXPECT_GT(value, previous);
        gap |= value > previous + 1;
      } else {
        EXPECT_EQ(value, previous);
      }
      // Position 53 is compared with the number stored at 52, so both parts must agree.
      previous = value;
      continue;
    }
    ASSERT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << number;
    const int value = std::stoi(number);
    EXPECT_GT(value, previous) << pos;
    gap |= value > previous + 1;
    previous = value;
  }
  EXPECT_TRUE(gap);
  // Positions 59 to 63 are E01 to E05, and 64 to 67 are S1 to S4.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(rows[58 + k].number, "E0" + std::to_string(k + 1));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(rows[63 + k].number, "S" + std::to_string(k + 1));
}

TEST(EditionBooklets, FileNamesFollowThePatternAndAreUnique) {
  std::set<std::string_view> names;
  for (const auto& row : Booklets()) {
    EXPECT_FALSE(row.title.empty());
    EXPECT_EQ(row.fileName, FileNameFor(row.number, row.title));
    // insert reports false for a name already in the set.
    EXPECT_TRUE(names.insert(row.fileName).second) << row.fileName;
  }
  EXPECT_EQ(Booklets()[16].title, Booklets()[17].title);
  EXPECT_EQ(Booklets()[51].fileName.substr(0, 5), "90_1 ");
}

TEST(EditionBooklets, OnlyPositionsSeventeenAndEighteenShareATitle) {
  std::set<std::string_view> titles;
  for (const auto& row : Booklets()) titles.insert(row.title);
  // One fewer title than rows means exactly one repeated title; the test above ties it to rows 16
  // and 17.
  EXPECT_EQ(titles.size(), kBookletCount - 1);
}

TEST(EditionTexts, AddressAndSignaturesAreFilled) {
  const auto& a = RightsHolder();
  for (std::string_view s : {a.holder, a.street, a.town, a.country, PublishersGroup(),
                             SignatoryOne(), SignatoryTwo()}) {
    EXPECT_FALSE(s.empty());
    EXPECT_EQ(s.find('\n'), std::string_view::npos);
  }
}

}  // namespace
}  // namespace veridon::edition
