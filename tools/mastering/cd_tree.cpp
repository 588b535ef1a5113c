#include "tools/mastering/cd_tree.h"

#include <string>

#include "app/proclamation.h"
#include "platform/ansi.h"

namespace veridon::edition {

std::filesystem::path NativePath(const std::filesystem::path& root, std::string_view cdPath) {
  std::filesystem::path out = root;
  std::size_t start = 0;
  while (start <= cdPath.size()) {
    const std::size_t end = std::min(cdPath.find('\\', start), cdPath.size());
    const std::string_view part = cdPath.substr(start, end - start);
    if (!part.empty()) out /= AnsiToUtf8(part);
    start = end + 1;
  }
  return out;
}

std::string RevelationPagePath(std::string_view number) { return veridon::RevelationPagePath(number); }

bool IsProclamationNumber(std::string_view text) {
  if (text.size() != 4 && text.size() != 5) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return text.size() == 4 || text[4] == 'a' || text[4] == 'b';
}

}  // namespace veridon::edition
