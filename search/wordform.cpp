/*
 * Upper-cases each character before testing it, so small umlauts are kept.
 */
#include "search/wordform.h"

#include "platform/ansi.h"

namespace veridon {

std::string NormaliseQueryWord(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  for (char c : word) {
    const char u = AnsiUpperChar(c);
    // Where char is signed, 0xC4 would compare as negative.
    const auto b = static_cast<unsigned char>(u);
    if ((b >= 'A' && b <= 'Z') || b == 0xC4 || b == 0xD6 || b == 0xDC || b == 0xDF) out.push_back(u);
  }
  return out;
}

}  // namespace veridon
