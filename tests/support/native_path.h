// CD paths as the tests write their files: the test's own mapping, kept
// apart from the program's, so that a fault in the program's is seen.
#pragma once

#include <string>
#include <string_view>

#include "platform/ansi.h"

namespace veridon::test {

// The native relative path (UTF-8, "/") of a CD path (Windows-1252, "\").
inline std::string NativeRelative(std::string_view cdPath) {
  std::string native = AnsiToUtf8(cdPath);
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

}  // namespace veridon::test
