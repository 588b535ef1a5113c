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

namespace veridon {

// ---- result lines ----

// The proclamation number of a result line: the text up to and including its
// first blank, trimmed.
std::string NumberOfResultLine(std::string_view line);

// ---- full-text search ----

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
