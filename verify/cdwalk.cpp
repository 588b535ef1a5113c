#include "verify/cdwalk.h"

#include <utility>

#include "platform/ansi.h"
#include "platform/cdpath.h"

namespace veridon {

bool WalkSkips(std::string_view name) {
  return name.empty() || name[0] == '.' || name.substr(0, 8) == "keyspace" || name == "registry.raw" ||
         name == "registry.sig";
}

std::vector<std::string> WalkCdTree(std::string_view root) {
  std::vector<std::string> out;
  // The relative paths of the folders being walked, the innermost last.
  std::vector<std::string> folders{std::string()};
  const std::string native = root.empty() || root == "." ? std::string() : NativeText(ResolvePath(root));
  // A link is listed like a file and never walked, so that links cannot loop
  // (two links to ".") or lead off the CD (a link to "/").
  WalkNativeTree(
      native,
      [&](const NativeFolderEntry& entry) {
        const std::string name = Utf8ToAnsi(entry.native);
        if (WalkSkips(name)) return false;
        const std::string& rel = folders.back();
        std::string path = rel.empty() ? name : rel + "\\" + name;
        if (!entry.realFolder) {
          out.push_back(std::move(path));
          return false;
        }
        out.push_back(">" + path);
        folders.push_back(std::move(path));
        return true;
      },
      [&] { folders.pop_back(); });
  return out;
}

}  // namespace veridon
