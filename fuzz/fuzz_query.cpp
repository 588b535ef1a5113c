// The words of a search field: the full text's normal forms and stop words,
// the theme search's trimmed words and its filter over a small table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/query.h"
#include "search/query_stages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> table = {
      "Die Einheit|Vom Frieden - Von der Liebe|0001000200030004",
      "\xC4gypten und \xDC" "bersee||0010a0011b",
      "Stra\xDF" "e|?|",
      "||",
  };
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string& word : veridon::FulltextQueryWords(text)) {
    if (word.find(' ') != std::string::npos) __builtin_trap();
  }
  const std::vector<std::string> words = veridon::ThemeQueryWords(text);
  veridon::ThemeResult result = veridon::RunThemeSearch(table, text);
  if (words.empty() != (result == nullptr)) __builtin_trap();
  if (result != nullptr && result->size() > table.size()) __builtin_trap();
  return 0;
}
