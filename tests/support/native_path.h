// CD paths as the tests write their files: the test's own mapping, kept
// apart from the program's, so that a fault in the program's is seen.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/ansi.h"

namespace veridon::test {

// The native relative path ("/" between its parts) of a CD path
// (Windows-1252, "\"), made from UTF-8, which Windows' narrow paths would
// read in another code page.
inline std::filesystem::path NativeRelative(std::string_view cdPath) {
  std::string native = AnsiToUtf8(cdPath);
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return std::filesystem::path(std::u8string(native.begin(), native.end()));
}

}  // namespace veridon::test
