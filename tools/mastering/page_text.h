// The text of a revelation page as the word index sees it, read with
// libxml2's HTML parser (which honours the page's charset).
#pragma once

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tools/mastering/mastering_error.h"

namespace veridon::edition {

struct PageText {
  std::string title;                // Windows-1252, blanks collapsed and trimmed
  std::set<std::string> words;      // normal forms of the body's words, none empty
};

// Call once on the main thread before pages are read on several threads.
void InitHtmlParser();

// Parses a page's bytes. `name` (UTF-8) names the page in messages. EMasteringError
// for a page that cannot be parsed or has no (or an empty) <title>.
PageText ReadPageText(std::string_view html, std::string_view name);

// The words of a body text (Windows-1252) split at white space and brought
// into the full-text query's normal form; empty forms are left out.
void AddIndexWords(std::string_view text, std::set<std::string>& words);

}  // namespace veridon::edition
