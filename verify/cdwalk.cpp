#include "verify/cdwalk.h"

#include <utility>

#include "platform/ansi.h"
#include "platform/cdpath.h"

namespace veridon {
namespace {

bool Skipped(std::string_view name) {
  return name.empty() || name[0] == '.' || name.substr(0, 8) == "keyspace" || name == "registry.raw" ||
         name == "registry.sig";
}

std::string JoinNative(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Lists folder `rel` (relative to the root, "" for the root itself; native:
// its native path) into out.
void WalkFolder(const std::string& native, const std::string& rel, std::vector<std::string>& out) {
  // A link is listed like a file and never walked, so that links cannot loop
  // (two links to ".") or lead off the CD (a link to "/").
  for (const NativeFolderEntry& entry : ListNativeFolder(native)) {
    const std::string name = Utf8ToAnsi(entry.native);
    if (Skipped(name)) continue;
    const std::string path = rel.empty() ? name : rel + "\\" + name;
    const std::string child = JoinNative(native, entry.native);
    if (entry.realFolder) {
      out.push_back(">" + path);
      WalkFolder(child, path, out);
    } else {
      out.push_back(path);
    }
  }
}

}  // namespace

std::vector<std::string> WalkCdTree(std::string_view root) {
  std::vector<std::string> out;
  const std::string native = root.empty() || root == "." ? std::string() : ResolvePath(root).string();
  WalkFolder(native, "", out);
  return out;
}

}  // namespace veridon
