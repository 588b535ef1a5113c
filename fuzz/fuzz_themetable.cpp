// The theme table "07_HTML\themen.tab" as the menu reads it from the CD, and
// the split of each entry the theme window shows.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/scratch.h"
#include "search/query.h"
#include "search/themetable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = (veridon::fuzz::Scratch("fuzz_themetable") / "themen.tab").string();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::vector<std::string> table;
  try {
    veridon::ReadThemeTable(table, path);
  } catch (const veridon::EInOutError&) {
    return 0;
  }
  for (const std::string& entry : table) {
    const veridon::ThemeEntryParts parts = veridon::SplitThemeEntry(entry);
    // The parts come from the entry and say no more than it does.
    if (parts.title.size() + parts.description.size() + parts.numbers.size() > entry.size()) __builtin_trap();
  }
  return 0;
}
