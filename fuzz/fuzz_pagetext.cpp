// A revelation page of the publisher's source tree as the mastering reads it
// for the word index: title and body words.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "tools/mastering/page_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool initialised = [] {
    veridon::edition::InitHtmlParser();
    return true;
  }();
  (void)initialised;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const veridon::edition::PageText page = veridon::edition::ReadPageText(bytes, "0001.html");
    if (page.title.empty()) __builtin_trap();
    for (const std::string& word : page.words) {
      if (word.empty()) __builtin_trap();
    }
  } catch (const veridon::edition::EMasteringError&) {
  }
  std::set<std::string> words;
  veridon::edition::AddIndexWords(bytes, words);
  return 0;
}
