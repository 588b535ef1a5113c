// The stages of the two searches one by one, for the tests, the fuzz targets
// and the benchmarks. The program runs a whole search through search/query.h
// (RunFulltextSearch, RunThemeSearch); only search/query.cpp and the tests
// include this header.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/Containers.h"
#include "search/query.h"

namespace veridon {

// ---- number lists ----

// The theme window's reader: takes the first number (four characters, plus a
// fifth "a" or "b") off the front of list and returns it. The caller repeats
// while list holds more than 3 characters, so a trailing fragment of 1 to 3
// characters is left.
std::string TakeNextNumber(std::string& list);

// The full-text reader: adds every number of list to set. While the reading
// position is before the last character it takes four characters (five when
// the fifth is "a" or "b"), so a trailing fragment of 2 or 3 characters counts
// as a number and a single trailing character is ignored.
void AddNumberList(std::string_view list, DSet& set);

// ---- full-text search ----

// The query word list of a search field's text: the words between blanks, in
// their normal form, stop words dropped (each word with its diagnostic). A
// normal form may be empty; it then stays a query word without hits. A word
// holding kNoAnsiChar (a character outside the code page) is one of those.
std::vector<std::string> FulltextQueryWords(std::string_view fieldText);

// Adds to hits the numbers of every WordIndex key that contains word (with the
// diagnostic "Adding Result <key> to result set" per key). Nothing when word
// is empty or WordIndex is none.
void CollectWordHits(std::string_view word, DSet& hits);

// The ordered intersection of two sets.
std::unique_ptr<DSet> IntersectSets(const DSet& a, const DSet& b);

// The AND combination: the hit set of the first word intersected with the hit
// set of each further word. words must not be empty.
std::unique_ptr<DSet> FulltextResultSet(const std::vector<std::string>& words);

// number + " " + title for each number of result that TitleIndex holds, in
// ascending order of the numbers.
std::vector<std::string> FulltextResultLines(const DSet& result);

// ---- theme search ----

// The theme query words of a field's text, in order (the text trimmed, split
// at its blanks, each word trimmed).
std::vector<std::string> ThemeQueryWords(std::string_view fieldText);

// Replaces running by the entries of table that contain word ignoring case
// (the whole entry counts) and, unless running was none, also occur in the
// old running result. Returns at once, leaving running as it is, while
// InstallationFailed is set. The empty word matches nothing, nor does a word
// holding kNoAnsiChar (a character outside the code page).
void FilterThemeLines(const std::vector<std::string>& table, ThemeResult& running, std::string_view word);

}  // namespace veridon
