#include "verify/cdwalk.h"

#include "platform/cdpath.h"

namespace veridon {
namespace {

bool Skipped(std::string_view name) {
  return name.empty() || name[0] == '.' || name.substr(0, 8) == "keyspace" || name == "registry.raw" ||
         name == "registry.sig";
}

// Lists folder `rel` (relative to root, "" for the root itself) into out.
void WalkFolder(const std::string& root, const std::string& rel, std::vector<std::string>& out) {
  std::string folder = root;
  if (!rel.empty()) folder += "\\" + rel;
  for (const std::string& name : FindFiles(folder + "\\*.*")) {
    if (Skipped(name)) continue;
    const std::string path = rel.empty() ? name : rel + "\\" + name;
    if (DirectoryExists(root + "\\" + path)) {
      out.push_back(">" + path);
      WalkFolder(root, path, out);
    } else {
      out.push_back(path);
    }
  }
}

}  // namespace

std::vector<std::string> WalkCdTree(std::string_view root) {
  std::vector<std::string> out;
  WalkFolder(root.empty() ? std::string(".") : std::string(root), "", out);
  return out;
}

}  // namespace veridon
