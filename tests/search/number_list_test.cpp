#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/query.h"
#include "search/query_stages.h"
#include "search_fixture.h"

namespace veridon {
namespace {

struct NumberListCase {
  const char* list;
  std::vector<std::string> taken;  // TakeNextNumber, in order
  std::vector<std::string> added;  // AddNumberList, as the set holds them
};

const NumberListCase kNumberLists[] = {
    {"0182", {"0182"}, {"0182"}},
    {"01820183a0184", {"0182", "0183a", "0184"}, {"0182", "0183a", "0184"}},
    {"018202310231a0232", {"0182", "0231", "0231a", "0232"}, {"0182", "0231", "0231a", "0232"}},
    // A letter other than a or b in fifth place begins the next number.
    {"0183c012", {"0183", "c012"}, {"0183", "c012"}},
    // Both leave the single trailing character.
    {"0182ab", {"0182a"}, {"0182a"}},
    {"01820", {"0182"}, {"0182"}},
    // A trailing fragment of 2 or 3 characters: ignored by one, a number of its own for the other.
    {"018201", {"0182"}, {"01", "0182"}},
    {"0182018", {"0182"}, {"018", "0182"}},
    {"018", {}, {"018"}},
    {"0", {}, {}},
    {"", {}, {}},
};

TEST(NumberList, TakeNextNumberAndAddNumberList) {
  for (const auto& c : kNumberLists) {
    SCOPED_TRACE(c.list);
    std::string list = c.list;
    std::vector<std::string> taken;
    while (list.size() > 3) taken.push_back(TakeNextNumber(list));
    EXPECT_EQ(taken, c.taken);

    DSet set;
    AddNumberList(c.list, set);
    EXPECT_EQ(test::KeysOf(set), c.added);
  }
}

TEST(NumberList, AddNumberListKeepsEachNumberOnce) {
  DSet set;
  AddNumberList("02310182", set);
  AddNumberList("01820231a", set);
  EXPECT_EQ(test::KeysOf(set), (std::vector<std::string>{"0182", "0231", "0231a"}));
}

TEST(NumberList, NumberOfResultLine) {
  EXPECT_EQ(NumberOfResultLine("0182 Of grace"), "0182");
  EXPECT_EQ(NumberOfResultLine("0231a Love  and faith"), "0231a");
  EXPECT_EQ(NumberOfResultLine("0182"), "0182");
  EXPECT_EQ(NumberOfResultLine(""), "");
}

}  // namespace
}  // namespace veridon
