#include "app/kwtools.h"

#include "platform/cdpath.h"
#include "platform/tempdir.h"

namespace veridon {

std::filesystem::path GetTempDir() { return SystemTempDir(); }

std::string AddBackslash(std::string_view path) {
  if (path.empty() || path.back() == '\\') return std::string(path);
  std::string out(path);
  out.push_back('\\');
  return out;
}

std::string GetCurrentDirWithBackslash() { return GetCurrentDir() + "\\"; }

}  // namespace veridon
