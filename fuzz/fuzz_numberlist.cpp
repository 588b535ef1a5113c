// The two readers of a number list (a theme booklet's list, an index value):
// the theme window's TakeNextNumber loop and the full text's AddNumberList.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/Containers.h"
#include "search/query.h"
#include "search/query_stages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string list(bytes);
  std::size_t taken = 0;
  while (list.size() > 3) {
    const std::size_t before = list.size();
    const std::string number = veridon::TakeNextNumber(list);
    // Each number comes off the front of the list, and the list shrinks.
    if (list.size() >= before || number.size() > 5) __builtin_trap();
    taken += before - list.size();
  }
  if (taken + list.size() != size) __builtin_trap();

  veridon::DSet set;
  veridon::AddNumberList(bytes, set);
  if (set.Size() > size / 2 + 1) __builtin_trap();
  (void)veridon::NumberOfResultLine(bytes);
  return 0;
}
