#include "verify/cdwalk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <utility>

#include "platform/ansi.h"
#include "platform/cdpath.h"

namespace veridon {
namespace {

bool Skipped(std::string_view name) {
  return name.empty() || name[0] == '.' || name.substr(0, 8) == "keyspace" || name == "registry.raw" ||
         name == "registry.sig";
}

struct Name {
  std::string native;  // as on disk
  unsigned char type;  // as the listing gives it (DT_UNKNOWN where the file system does not say)
};

// A folder's names in listing order. The folder is closed again before any
// of them is walked, so that a deep tree holds one folder open at a time.
std::vector<Name> ListFolder(const std::string& native) {
  std::vector<Name> names;
  DIR* d = opendir(native.empty() ? "." : native.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    names.push_back({std::string(name), e->d_type});
  }
  closedir(d);
  return names;
}

std::string JoinNative(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A real folder, not a link to one: a link is listed like a file and never
// walked, so that links cannot loop (two links to ".") or lead off the CD (a
// link to "/"). The listing says what a name is; only where it does not is
// the name's status queried.
bool IsRealFolder(const std::string& native, unsigned char type) {
  if (type != DT_UNKNOWN) return type == DT_DIR;
  struct stat st;
  return lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Lists folder `rel` (relative to the root, "" for the root itself; native:
// its native path) into out.
void WalkFolder(const std::string& native, const std::string& rel, std::vector<std::string>& out) {
  for (const Name& entry : ListFolder(native)) {
    const std::string name = Utf8ToAnsi(entry.native);
    if (Skipped(name)) continue;
    const std::string path = rel.empty() ? name : rel + "\\" + name;
    const std::string child = JoinNative(native, entry.native);
    if (IsRealFolder(child, entry.type)) {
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
