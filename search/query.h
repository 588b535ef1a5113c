// Query words and results of the two searches.
//
// The full-text search normalises its words, drops stop words, matches each
// word as a substring of the WordIndex keys and intersects the hit sets. The
// theme search trims its words and keeps the ThemeTable entries that contain
// every word, ignoring case.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/Containers.h"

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

// The proclamation number of a result line: the text up to and including its
// first blank, trimmed.
std::string NumberOfResultLine(std::string_view line);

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

struct FulltextOutcome {
  enum class Status { NoUsableWord, NoResult, Found };
  Status status = Status::NoUsableWord;
  std::vector<std::string> lines;  // when Found; may be empty if no number has a title
  std::size_t numbers = 0;         // the proclamations found, with a title or without
};

// The whole full-text search over the loaded indexes: words, hits, result
// lines. The indexes must have been loaded (LoadSearchIndexes).
FulltextOutcome RunFulltextSearch(std::string_view fieldText);

// ---- theme search ----

using ThemeResult = std::unique_ptr<std::vector<std::string>>;  // none before the first word

// The theme query words of a field's text, in order (the text trimmed, split
// at its blanks, each word trimmed).
std::vector<std::string> ThemeQueryWords(std::string_view fieldText);

// Replaces running by the entries of table that contain word ignoring case
// (the whole entry counts) and, unless running was none, also occur in the
// old running result. Returns at once, leaving running as it is, while
// InstallationFailed is set. The empty word matches nothing, nor does a word
// holding kNoAnsiChar (a character outside the code page).
void FilterThemeLines(const std::vector<std::string>& table, ThemeResult& running, std::string_view word);

// Splits fieldText word by word and filters table with each; none when the
// field has no word (or while InstallationFailed is set).
ThemeResult RunThemeSearch(const std::vector<std::string>& table, std::string_view fieldText);

// The parts of a ThemeTable entry: title, description and number list.
struct ThemeEntryParts {
  std::string title;
  std::string description;
  std::string numbers;
};
ThemeEntryParts SplitThemeEntry(std::string_view entry);

// The result lines of a booklet's number list: number + " " + title for each
// number (TakeNextNumber) that TitleIndex holds, in list order, repeats kept.
std::vector<std::string> BookletResultLines(std::string_view numbers);

}  // namespace veridon
