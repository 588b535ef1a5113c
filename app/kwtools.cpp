#include "app/kwtools.h"

#include "app/autorun_resource.h"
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

bool IsCdRoot(const std::filesystem::path& folder) {
  return NativeFileExists(ResolvePathIn(folder, "registry.sig")) ||
         NativeFileExists(ResolvePathIn(folder, LoadResString(resDataFolder) + "\\data.zip"));
}

std::filesystem::path ChooseCdRoot(const std::filesystem::path& current, const std::filesystem::path& programFolder) {
  if (IsCdRoot(current) || programFolder.empty() || !IsCdRoot(programFolder)) return current;
  return programFolder;
}

}  // namespace veridon
