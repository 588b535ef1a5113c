/*
 * Path helpers, and the choice of the CD root by probing folders for either of two marker files.
 */
#include "app/kwtools.h"

#include "app/autorun_resource.h"
#include "platform/cdpath.h"
#include "platform/tempdir.h"

namespace veridon {

NativePath GetTempDir() { return SystemTempDir(); }

std::string AddBackslash(std::string_view path) {
  if (path.empty() || path.back() == '\\') return std::string(path);
  std::string out(path);
  out.push_back('\\');
  return out;
}

std::string GetCurrentDirWithBackslash() { return GetCurrentDir() + "\\"; }

bool IsCdRoot(const NativePath& folder) {
  return NativeFileExists(ResolvePathIn(folder, "registry.sig")) ||
         NativeFileExists(ResolvePathIn(folder, LoadResString(resDataFolder) + "\\data.zip"));
}

NativePath ChooseCdRoot(const NativePath& current, const NativePath& programFolder) {
  // When neither folder holds a CD, current is returned, so EnterCdRoot changes nothing. An empty
  // programFolder would only probe the current directory.
  if (IsCdRoot(current) || programFolder.empty() || !IsCdRoot(programFolder)) return current;
  return programFolder;
}

}  // namespace veridon
