// The Windows-1252 conversions at the edges and the code page's case rules.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ansi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // As Windows-1252: every byte has a code point and comes back unchanged.
  if (veridon::Utf8ToAnsi(veridon::AnsiToUtf8(bytes)) != bytes) __builtin_trap();
  if (veridon::Utf16ToAnsi(veridon::AnsiToUtf16(bytes)) != bytes) __builtin_trap();
  const std::string upper = veridon::AnsiUpperCase(bytes);
  const std::string lower = veridon::AnsiLowerCase(bytes);
  if (upper.size() != size || lower.size() != size) __builtin_trap();
  if (!veridon::AnsiSameText(bytes, upper) || !veridon::AnsiSameText(lower, upper)) __builtin_trap();
  if (veridon::Trim(bytes).size() > size) __builtin_trap();
  // As UTF-8 (a command line, a file name) and as UTF-16 (a window's text).
  const std::string ansi = veridon::Utf8ToAnsi(bytes);
  if (ansi.size() > size) __builtin_trap();
  std::u16string utf16(size / 2, u'\0');
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    utf16[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  if (veridon::Utf16ToAnsi(utf16).size() > utf16.size()) __builtin_trap();
  return 0;
}
